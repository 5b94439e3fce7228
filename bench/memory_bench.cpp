// The program's resident memory at full scale: the data base of some 300000
// registrations, the airport data base, 20000 liveries with their index and
// registration codes, read as the start-up reads them, and then 512 live and
// 256 static aircraft running for a minute at the busy hub of
// traffic_world.h. Limit 100 MB.
//
// Measured in a child process of its own (the bench program run with
// --memory-child), so that nothing the other benchmarks built counts: the
// child reads only the prepared files (gf_startUpFolder), and the world's
// aircraft are drawn from a short list of registrations, not from the
// generator's catalogue. The simulated simulator runs inside the child (in a
// traffic run it is a process of its own); it keeps few records per object.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "airports/airport_data.h"
#include "bench_figures.h"
#include "bench_world.h"
#include "core/log.h"
#include "world/aircraft_records.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/livery_scan.h"
#include "standin/service_standin.h"
#include "traffic_world.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using hcy::bench::Figure;

constexpr double kMemoryLimitMb = 100.0;
constexpr int kRunningPasses = 6000;  // one minute

std::vector<hcy::bench::RegistrationEntry> lf_worldRegistrations(const fs::path& file) {
  std::vector<hcy::bench::RegistrationEntry> entries;
  std::ifstream in(file);
  hcy::bench::RegistrationEntry entry;
  while (in >> entry.registration >> entry.airline >> entry.type >> entry.cargo) {
    entries.push_back(entry);
  }
  return entries;
}

struct ChildResult {
  double startUpMb = 0.0;  // resident after the start-up's reading
  double runningMb = 0.0;  // resident with the aircraft running
  double peakMb = 0.0;
  int live = 0;
  int statics = 0;
  bool ok = false;
};

ChildResult lf_runChild(const fs::path& folder) {
  const fs::path output = folder / fmt::format("memory-child-{}.txt", ::getpid());
  std::string program = hcy::bench::gf_benchProgram().string();
  std::string outputText = output.string();
  std::string folderText = folder.string();
  std::string flag = "--memory-child";
  char* arguments[] = {program.data(), flag.data(), folderText.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  ChildResult result;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return result;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  std::ifstream in(output);
  std::string key;
  while (in >> key) {
    if (key == "start_up_mb") {
      in >> result.startUpMb;
    } else if (key == "running_mb") {
      in >> result.runningMb;
    } else if (key == "peak_mb") {
      in >> result.peakMb;
    } else if (key == "live") {
      in >> result.live;
    } else if (key == "static") {
      in >> result.statics;
    }
  }
  fs::remove(output);
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && result.runningMb > 0.0;
  return result;
}

void BM_ResidentMemoryFullScale(benchmark::State& state) {
  const fs::path& folder = hcy::bench::gf_startUpFolder();
  std::vector<double> running;
  std::vector<double> startUp;
  std::vector<double> peak;
  ChildResult last;
  for (auto _ : state) {
    last = lf_runChild(folder);
    if (!last.ok) {
      state.SkipWithError("the memory child failed");
      return;
    }
    running.push_back(last.runningMb);
    startUp.push_back(last.startUpMb);
    peak.push_back(last.peakMb);
  }
  const double median = hcy::bench::gf_median(running);
  state.counters["resident_mb"] = median;
  state.counters["of_limit"] = median / kMemoryLimitMb;
  state.counters["after_start_up_mb"] = hcy::bench::gf_median(startUp);
  state.counters["peak_mb"] = hcy::bench::gf_median(peak);
  state.counters["live_in_sim"] = last.live;
  state.counters["static_in_sim"] = last.statics;
  hcy::bench::gf_reportFigure(
      Figure{"resident memory, 512 live + 256 static + 20000 liveries", median, "MB", kMemoryLimitMb});
  hcy::bench::gf_reportFigure(Figure{"memory: after the start-up's reading", hcy::bench::gf_median(startUp), "MB"});
  hcy::bench::gf_reportFigure(Figure{"memory: peak (VmHWM)", hcy::bench::gf_median(peak), "MB"});
}
BENCHMARK(BM_ResidentMemoryFullScale)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

namespace hcy::bench {

int gf_memoryChild(const std::string& folder) {
  try {
    const WorkingFolder inFolder(folder);
    hcy::standin::ServiceStandin server;
    server.setDownloadFolder(fs::absolute("downloads"));
    server.start(gf_downloadPort());
    WorldOptions options;
    options.tablesReady = true;
    options.registrations = lf_worldRegistrations("world-registrations.txt");
    gf_openLog();
    gf_readDbase();
    gf_readAirports();
    gf_processScannedLiveries();
    server.stop();
    const double startUp = gf_residentMb();
    TrafficWorld world(options);
    for (int i = 0; i < kRunningPasses; ++i) {
      world.pass();
    }
    const WorldCounts counts = world.counts();
    std::cout << "start_up_mb " << startUp << "\nrunning_mb " << gf_residentMb() << "\npeak_mb " << gf_peakResidentMb()
              << "\nlive " << counts.liveInSimulator << "\nstatic " << counts.staticInSimulator << "\n"
              << std::flush;
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "memory child: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace hcy::bench
