// The two scans of the start-up at full scale, with all cores (a task limit
// of the machine's hardware threads, as the start-up sets it):
//
// - the livery scan of a Community folder of 20000 aircraft.cfg files in
//   2000 packages (gf_scanLiveryFolders: the walk, one parse task per file,
//   the corrections, sort and de-duplication, LiveriesScanned.xml and the
//   report files);
// - the add-on airport scan of 300 BGL files, each in a package of its own
//   with its manifest (as gf_scanAddonAirports without its parameter and
//   window steps: the airport names read while the previous generated files
//   go, the walk with one decoding task per file, the publisher look-up,
//   the generated airport files, the scan log and the TBLO export with its
//   offline-learning test of each of the 281 generated thirdparty files).
//
// Each is compared with the time `cat` takes to read the same files (warm
// cache), measured in the same run: cat and scan alternate, and the figure
// is the median over the pairs of scan time / cat time. Limit 1.0. The
// parallel part of each scan alone (walk and tasks) is reported too, and so
// is the CPU time of the scan's own thread, which takes the tasks' results
// in walk order and works on them (the serial part; the walk's top level
// runs on a thread beside it).
//
// The scans' downloads (the don't-use titles before the livery scan, the
// stock files the offline-learning test fetches for every generated third
// party airport) go to the download host of bench_main.cpp, where nothing
// listens during these benchmarks: each costs a refused connection, so the
// figure holds the program's own work for each test (its easy handle, the
// connection attempt, the scratch file made and removed) but no server's
// round trip, which no machine-local figure can stand for.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "airports/addon_airport_scan.h"
#include "airports/airport_data.h"
#include "airports/scan_log.h"
#include "core/clock.h"
#include "bench_figures.h"
#include "bench_world.h"
#include "core/data_folders.h"
#include "core/file_ops.h"
#include "core/log.h"
#include "core/scan_tasks.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/liveries_scanned.h"
#include "liveries/livery_folder_walk.h"
#include "liveries/livery_scan.h"

namespace fs = std::filesystem;

namespace {

using hcy::bench::Figure;

constexpr int kLiveryPackages = 2000;
constexpr int kLiveryFiles = 20000;
constexpr int kAirportFiles = 300;
constexpr double kScanLimit = 1.0;

struct ScanInputs {
  explicit ScanInputs(const std::string& stem) : root(stem, true) {}
  hcy::bench::ScratchFolder root;
  fs::path community;
  fs::path work;
  fs::path fileList;  // NUL-separated, for xargs -0 cat
  std::vector<fs::path> files;
  std::uintmax_t bytes = 0;
};

void lf_writeFileList(ScanInputs& inputs) {
  inputs.fileList = inputs.root.path() / "files.list";
  std::ofstream list(inputs.fileList, std::ios::binary);
  for (const fs::path& file : inputs.files) {
    list << file.string() << '\0';
  }
}

void lf_readFileList(ScanInputs& inputs) {
  inputs.fileList = inputs.root.path() / "files.list";
  std::ifstream list(inputs.fileList, std::ios::binary);
  for (std::string path; std::getline(list, path, '\0');) {
    inputs.files.emplace_back(path);
  }
}

void lf_prepareWorkFolder(const fs::path& work) {
  fs::create_directories(work / "input");
  const hcy::bench::WorkingFolder inWork(work);
  gf_createFolders();
}

ScanInputs& lf_liveryInputs() {
  static const std::unique_ptr<ScanInputs> inputs = [] {
    auto made = std::make_unique<ScanInputs>("livery-scan");
    made->community = made->root.path() / "sim" / "Community";
    made->work = made->root.path() / "work";
    if (made->root.reused()) {
      lf_readFileList(*made);
    } else {
      made->files = hcy::bench::gf_writeLiveryPackages(hcy::bench::gf_catalogue(), made->community, kLiveryPackages,
                                                       kLiveryFiles);
      lf_prepareWorkFolder(made->work);
      lf_writeFileList(*made);
      made->root.markComplete();
    }
    made->bytes = hcy::bench::gf_totalBytes(made->files);
    return made;
  }();
  return *inputs;
}

ScanInputs& lf_airportInputs() {
  static const std::unique_ptr<ScanInputs> inputs = [] {
    auto made = std::make_unique<ScanInputs>("airport-scan");
    made->community = made->root.path() / "sim" / "Community";
    made->work = made->root.path() / "work";
    if (made->root.reused()) {
      lf_readFileList(*made);
    } else {
      made->files = hcy::bench::gf_writeAirportPackages(made->community, kAirportFiles);
      lf_prepareWorkFolder(made->work);
      hcy::bench::gf_writeAirportDatabase(made->work / "input", 40000);
      lf_writeFileList(*made);
      made->root.markComplete();
    }
    made->bytes = hcy::bench::gf_totalBytes(made->files);
    return made;
  }();
  return *inputs;
}

// The publishers of the data base (600 groups of two names, as many as the
// real one has) and their third-party airports, which gf_fillDbaseTables
// leaves empty.
void lf_fillPublisherTables() {
  g_dbPublisherGroups.clear();
  g_dbThirdParties20.clear();
  for (int n = 0; n < 600; ++n) {
    g_dbPublisherGroups.push_back({fmt::format("Publisher{:03}", n), fmt::format("PUBLISHER{:03}", n)});
    g_dbThirdParties20.push_back(
        {fmt::format("Publisher{:03}", n), {fmt::format("{}{}", hcy::bench::gf_addonIcao(n % 150 + 150), 120)}});
  }
}

double lf_seconds(const std::function<void()>& work) {
  const auto start = hcy::steadyNow();
  work();
  return std::chrono::duration<double>(hcy::steadyNow() - start).count();
}

double lf_cpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// CPU time of the calling thread, seconds.
double lf_threadCpuSeconds() { return lf_cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

// CPU time of all the benchmark's threads (the scan's own, its walk's and its
// tasks'; not the cat processes, which are children), seconds.
double lf_processCpuSeconds() { return lf_cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

double lf_catSeconds(const ScanInputs& inputs) {
  const std::string command = fmt::format("xargs -0 cat < '{}' > /dev/null", inputs.fileList.string());
  return lf_seconds([&command] {
    if (std::system(command.c_str()) != 0) {
      throw std::runtime_error("cat failed");
    }
  });
}

void lf_scanLiveriesOnce(const ScanInputs& inputs) {
  if (!gf_scanLiveryFolders({inputs.community.string()})) {
    throw std::runtime_error("the livery scan found nothing");
  }
}

void lf_scanAirportsOnce(const ScanInputs& inputs) {
  // As gf_scanAddonAirports, without its parameter and window steps.
  gf_readNamesAndScanAirportRoots({inputs.community});
  g_airportNames.clear();
}

// Alternating cat and scan; the figure is the median of the ratios of the
// pairs (each scan against the cat just before it, so that both saw about
// the same load of the machine).
void lf_runScanBenchmark(benchmark::State& state, ScanInputs& inputs, const std::function<void()>& scan,
                         const std::string& name, double limit = kScanLimit,
                         const std::function<void()>& prepare = {}) {
  const hcy::bench::WorkingFolder inWork(inputs.work);
  gf_openLog();
  hcy::bench::gf_fillDbaseTables(hcy::bench::gf_catalogue());
  lf_fillPublisherTables();
  g_taskLimit = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  g_runningTasks = 0;
  // Warm the cache and the allocator.
  lf_catSeconds(inputs);
  if (prepare) {
    prepare();
  }
  scan();
  std::vector<double> scans;
  std::vector<double> cats;
  std::vector<double> ratios;
  std::vector<double> driverCpu;
  std::vector<double> totalCpu;
  for (auto _ : state) {
    if (prepare) {
      prepare();  // untimed
    }
    const double cat = lf_catSeconds(inputs);
    const double cpuBefore = lf_threadCpuSeconds();
    const double totalCpuBefore = lf_processCpuSeconds();
    const double seconds = lf_seconds(scan);
    driverCpu.push_back(lf_threadCpuSeconds() - cpuBefore);
    totalCpu.push_back(lf_processCpuSeconds() - totalCpuBefore);
    cats.push_back(cat);
    scans.push_back(seconds);
    ratios.push_back(seconds / cat);
    state.SetIterationTime(seconds);
  }
  gf_closeLog();
  const double scanMedian = hcy::bench::gf_median(scans);
  const double catMedian = hcy::bench::gf_median(cats);
  const double ratio = hcy::bench::gf_median(ratios);
  state.counters["files"] = static_cast<double>(inputs.files.size());
  state.counters["MB"] = static_cast<double>(inputs.bytes) / 1e6;
  state.counters["scan_ms"] = 1000.0 * scanMedian;
  state.counters["cat_ms"] = 1000.0 * catMedian;
  state.counters["x_cat"] = ratio;
  state.counters["x_cat_of_medians"] = scanMedian / catMedian;
  state.counters["driver_cpu_ms"] = 1000.0 * hcy::bench::gf_median(driverCpu);
  state.counters["total_cpu_ms"] = 1000.0 * hcy::bench::gf_median(totalCpu);
  if (limit > 0.0) {
    state.counters["of_limit"] = ratio / limit;
  }
  hcy::bench::gf_reportFigure(Figure{name + ", all cores", ratio, "x cat", limit});
  hcy::bench::gf_reportFigure(Figure{name + ": scan", 1000.0 * scanMedian, "ms"});
  hcy::bench::gf_reportFigure(Figure{name + ": cat", 1000.0 * catMedian, "ms"});
  // The scan's own thread: the serial part, whatever the machine's load.
  hcy::bench::gf_reportFigure(
      Figure{name + ": CPU of the scan's own thread", 1000.0 * hcy::bench::gf_median(driverCpu), "ms"});
  // All its threads: what the scan asks of the machine's cores, which other
  // processes take from it when the machine is busy.
  hcy::bench::gf_reportFigure(
      Figure{name + ": CPU of all the scan's threads", 1000.0 * hcy::bench::gf_median(totalCpu), "ms"});
}

void BM_LiveryScanAllCores(benchmark::State& state) {
  ScanInputs& inputs = lf_liveryInputs();
  lf_runScanBenchmark(
      state, inputs, [&inputs] { lf_scanLiveriesOnce(inputs); }, "livery scan, 20000 aircraft.cfg");
  // How many liveries the scan made (from its file).
  const hcy::bench::WorkingFolder inWork(inputs.work);
  gf_readLiveriesScanned();
  state.counters["liveries"] = static_cast<double>(g_liveries.size());
  g_liveries.clear();
}
BENCHMARK(BM_LiveryScanAllCores)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// The part of the livery scan that runs in parallel: the folder walk with
// its parse tasks (gf_scanLiveryFolder), without the corrections, the sort
// and the files written after it. Reported, no limit of its own.
void BM_LiveryWalkAndParseAllCores(benchmark::State& state) {
  ScanInputs& inputs = lf_liveryInputs();
  lf_runScanBenchmark(
      state, inputs,
      [&inputs] {
        g_liveries.clear();
        gf_scanLiveryFolder(1, inputs.community);
        g_liveries.clear();
        gf_resetLiveryScanState();
      },
      "livery walk and parse only", 0.0);
}
BENCHMARK(BM_LiveryWalkAndParseAllCores)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU time of the calling thread for the airport names' read (median of
// nine), seconds: the scan's own thread reads them before its walk starts,
// so they come before every decoding task's work.
double lf_airportNamesReadSeconds(const ScanInputs& inputs) {
  const hcy::bench::WorkingFolder inWork(inputs.work);
  gf_openLog();
  std::vector<double> reads;
  for (int n = 0; n < 9; ++n) {
    const double before = lf_threadCpuSeconds();
    gf_readAirportNames();
    reads.push_back(lf_threadCpuSeconds() - before);
    g_airportNames.clear();
  }
  gf_closeLog();
  return hcy::bench::gf_median(reads);
}

void BM_AirportScanAllCores(benchmark::State& state) {
  ScanInputs& inputs = lf_airportInputs();
  lf_runScanBenchmark(
      state, inputs, [&inputs] { lf_scanAirportsOnce(inputs); }, "add-on airport scan, 300 BGL");
  const double namesRead = lf_airportNamesReadSeconds(inputs);
  state.counters["names_read_cpu_ms"] = 1000.0 * namesRead;
  hcy::bench::gf_reportFigure(
      Figure{"add-on airport scan, 300 BGL: CPU of its airport names' read", 1000.0 * namesRead, "ms"});
}
BENCHMARK(BM_AirportScanAllCores)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// The part of the airport scan that runs in parallel: the walk of the root
// with its decoding tasks (gf_scanAirportRoot), without the removal of the
// previous files, the scan log and the TBLO export (whose offline-learning
// test asks the download server once for every generated third party
// airport). Reported, no limit of its own.
void BM_AirportWalkAndDecodeAllCores(benchmark::State& state) {
  ScanInputs& inputs = lf_airportInputs();
  lf_runScanBenchmark(
      state, inputs,
      [&inputs] {
        gf_readAirportNames();
        gf_scanAirportRoot(inputs.community);
        {
          const std::lock_guard<std::mutex> lock(g_airportScanLogMutex);
          g_airportScanLog.clear();
        }
        g_airportNames.clear();
      },
      "airport walk and decode only", 0.0,
      [] {
        gf_removeAllFiles(g_mySimaddonFolder);
        gf_removeAllFiles(g_myThirdpartyFolder);
      });
}
BENCHMARK(BM_AirportWalkAndDecodeAllCores)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
