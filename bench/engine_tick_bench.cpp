// The whole engine tick at full scale: 512 live aircraft (parked, taxiing,
// departing, airborne and arriving ones) and 256 static aircraft at a busy
// hub (traffic_world.h), one minute of main-loop passes at a time. A pass is
// gf_tick() (gf_liveTick: the simulator's events, the motion of every
// aircraft, the creation gate, the intake, the hand-overs; and once a second
// the 1 Hz work with the conflict rules and the window's counts) plus the
// dispatch of what the simulated simulator sent back, whose frame events
// flush the position updates to it.
//
// The figure is the mean program time of a pass on its core: the thread's
// CPU time for a minute of passes, without the simulated simulator's frames
// and the making of the feed's batches, over the passes; the median over the
// minutes measured. The limit is 2 % of the 10 ms tick on one core (200 us).
// Elapsed times (which a loaded machine stretches by preemption) are
// reported apart, and so is the simulator's own frame work. The flush's
// calls into the simulated simulator count as the program's: in a traffic
// run they are sends to the simulator's process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "bench_figures.h"
#include "core/data_folders.h"
#include "traffic_world.h"

namespace {

using hcy::bench::Figure;

constexpr int kPassesPerMinute = 6000;
constexpr double kTickLimitMicroseconds = 200.0;

void BM_EngineTickFullScale(benchmark::State& state) {
  const hcy::bench::ScratchFolder folder("engine-tick", true);
  const hcy::bench::WorkingFolder inFolder(folder.path());
  std::filesystem::create_directories("input");
  gf_createFolders();
  hcy::bench::TrafficWorld world(hcy::bench::WorldOptions{});
  std::vector<double> minuteMeans;    // CPU
  std::vector<double> minuteElapsed;  // wall
  std::vector<double> passes;
  double simulatorSeconds = 0.0;
  for (auto _ : state) {
    double programSeconds = 0.0;
    const double cpuStart = hcy::bench::gf_threadCpuSeconds();
    const double otherStart = world.otherCpuSeconds();
    for (int i = 0; i < kPassesPerMinute; ++i) {
      const hcy::bench::PassTimes times = world.pass();
      programSeconds += times.programSeconds;
      simulatorSeconds += times.simulatorSeconds;
      passes.push_back(times.programSeconds);
    }
    const double cpu = (hcy::bench::gf_threadCpuSeconds() - cpuStart) - (world.otherCpuSeconds() - otherStart);
    state.SetIterationTime(cpu);
    minuteMeans.push_back(cpu / kPassesPerMinute);
    minuteElapsed.push_back(programSeconds / kPassesPerMinute);
  }
  const hcy::bench::WorldCounts counts = world.counts();
  const double meanMicroseconds = 1e6 * hcy::bench::gf_median(minuteMeans);
  const double elapsedMicroseconds = 1e6 * hcy::bench::gf_median(minuteElapsed);
  std::sort(passes.begin(), passes.end());
  const double p99 = passes.empty() ? 0.0 : 1e6 * passes[passes.size() * 99 / 100];
  const double slowest = passes.empty() ? 0.0 : 1e6 * passes.back();
  state.counters["tick_us"] = meanMicroseconds;
  state.counters["of_limit"] = meanMicroseconds / kTickLimitMicroseconds;
  state.counters["elapsed_us"] = elapsedMicroseconds;
  state.counters["p99_us"] = p99;
  state.counters["max_us"] = slowest;
  state.counters["sim_us"] = 1e6 * simulatorSeconds / static_cast<double>(std::max<std::size_t>(1, passes.size()));
  state.counters["live_in_sim"] = counts.liveInSimulator;
  state.counters["live_waiting"] = counts.liveWaiting;
  state.counters["static_in_sim"] = counts.staticInSimulator;
  state.counters["static_records"] = counts.staticRecords;
  state.counters["parked"] = counts.parked;
  state.counters["on_ground"] = counts.onGround;
  state.counters["airborne"] = counts.airborne;
  hcy::bench::gf_reportFigure(
      Figure{"engine tick, 512 live + 256 static (mean pass, CPU)", meanMicroseconds, "us", kTickLimitMicroseconds});
  hcy::bench::gf_reportFigure(Figure{"engine tick: mean pass, elapsed", elapsedMicroseconds, "us"});
  hcy::bench::gf_reportFigure(Figure{"engine tick: 99th percentile pass, elapsed", p99, "us"});
  hcy::bench::gf_reportFigure(Figure{"engine tick: slowest pass, elapsed", slowest, "us"});
}
BENCHMARK(BM_EngineTickFullScale)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
