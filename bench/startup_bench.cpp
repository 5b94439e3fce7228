// The start-up's reading with 20000 installed liveries: the aircraft data
// base (dbase.zip of some 300000 registrations, downloaded from a stand-in of
// the download server on a loopback port, unpacked and read: gf_readDbase),
// then LiveriesScanned.xml with the livery index, the registration codes (in
// line and from AIG-regcodes.zip, downloaded too), the type tables, the
// similar types and the summaries (gf_processScannedLiveries). Limit 400 ms.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "core/clock.h"
#include "bench_figures.h"
#include "bench_world.h"
#include "core/data_folders.h"
#include "core/log.h"
#include "core/scan_tasks.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/liveries_scanned.h"
#include "liveries/livery_scan.h"
#include "standin/service_standin.h"

namespace fs = std::filesystem;

namespace {

using hcy::bench::Figure;

constexpr double kStartUpLimitSeconds = 0.4;
constexpr std::size_t kLiveries = 20000;

double lf_secondsSince(hcy::SteadyTime start) {
  return std::chrono::duration<double>(hcy::steadyNow() - start).count();
}

}  // namespace

namespace hcy::bench {

const fs::path& gf_startUpFolder() {
  static const std::unique_ptr<ScratchFolder> folder = [] {
    auto made = std::make_unique<ScratchFolder>("startup", true);
    if (made->reused()) {
      return made;
    }
    const Catalogue& catalogue = gf_catalogue();
    const WorkingFolder inFolder(made->path());
    fs::create_directories("input");
    gf_createFolders();
    g_liveries = gf_liveries(catalogue, kLiveries);
    gf_writeDownloads(catalogue, g_liveries, "downloads");
    gf_writeLiveriesScanned();
    g_liveries.clear();
    gf_writeAirportDatabase("input", 40000);
    // For the world of the memory benchmark: registrations to draw its
    // aircraft from, so that its child needs no catalogue of its own.
    std::ofstream world("world-registrations.txt");
    for (std::size_t n = 0; n < catalogue.registrations.size(); n += 60) {
      const RegistrationEntry& entry = catalogue.registrations[n];
      world << entry.registration << ' ' << entry.airline << ' ' << entry.type << ' ' << entry.cargo << '\n';
    }
    made->markComplete();
    return made;
  }();
  return folder->path();
}

}  // namespace hcy::bench

namespace {

void BM_StartUpWith20000Liveries(benchmark::State& state) {
  const hcy::bench::WorkingFolder inFolder(hcy::bench::gf_startUpFolder());
  hcy::standin::ServiceStandin server;
  server.setDownloadFolder(fs::absolute("downloads"));
  server.start(hcy::bench::gf_downloadPort());
  gf_openLog();
  // The start-up sets the task bound before it reads the data base.
  g_taskLimit = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  g_runningTasks = 0;
  std::vector<double> totals;
  std::vector<double> dbase;
  std::vector<double> index;
  std::size_t registrations = 0;
  for (auto _ : state) {
    gf_clearLiveryIndex();  // the index of the previous round is built again
    const auto start = hcy::steadyNow();
    gf_readDbase();
    const double dbaseSeconds = lf_secondsSince(start);
    gf_processScannedLiveries();
    const double total = lf_secondsSince(start);
    state.SetIterationTime(total);
    totals.push_back(total);
    dbase.push_back(dbaseSeconds);
    index.push_back(total - dbaseSeconds);
    registrations = g_dbRegistrations.size();
  }
  gf_closeLog();
  server.stop();
  const double median = hcy::bench::gf_median(totals);
  state.counters["start_up_ms"] = 1000.0 * median;
  state.counters["dbase_ms"] = 1000.0 * hcy::bench::gf_median(dbase);
  state.counters["liveries_ms"] = 1000.0 * hcy::bench::gf_median(index);
  state.counters["of_limit"] = median / kStartUpLimitSeconds;
  state.counters["registrations"] = static_cast<double>(registrations);
  hcy::bench::gf_reportFigure(
      Figure{"start-up with 20000 liveries", 1000.0 * median, "ms", 1000.0 * kStartUpLimitSeconds});
  hcy::bench::gf_reportFigure(
      Figure{"start-up: data base (300000 registrations)", 1000.0 * hcy::bench::gf_median(dbase), "ms"});
  hcy::bench::gf_reportFigure(
      Figure{"start-up: LiveriesScanned.xml and the index", 1000.0 * hcy::bench::gf_median(index), "ms"});
}
BENCHMARK(BM_StartUpWith20000Liveries)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
