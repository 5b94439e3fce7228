/*
 * Collects named figures in one mutex-guarded list, turns them into the closing table, and gives
 * the benchmarks their folders, memory readings and server port. Figures go from gf_reportFigure
 * into g_figureList, and gf_figureTable reads them back through gf_figures. The two folder classes
 * tie clean-up to object lifetime: the destructor undoes what the constructor set up, except for a
 * kept folder. Memory readings and the program path come from /proc, so they need Linux.
 */
#include "bench_figures.h"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

namespace hcy::bench {

namespace {

std::mutex g_figuresMutex;
std::vector<Figure> g_figureList;  // guarded by g_figuresMutex

// The value of a "Name:  1234 kB" line of /proc/self/status, in MB.
double lf_statusMb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon is part of the match, so a key cannot hit a longer name that begins with it. A
    // line with 204800 kB gives 200 MB.
    if (line.rfind(key + ":", 0) == 0) {
      std::istringstream fields(line.substr(key.size() + 1));
      double kilobytes = 0.0;
      fields >> kilobytes;
      return kilobytes / 1024.0;
    }
  }
  return 0.0;
}

}  // namespace

double Figure::ratio() const {
  if (limit == 0.0) {
    return 0.0;
  }
  if (bound == Bound::AtMost) {
    return value / limit;
  }
  return value == 0.0 ? 0.0 : limit / value;
}

void gf_reportFigure(const Figure& figure) {
  std::lock_guard lock(g_figuresMutex);
  for (Figure& known : g_figureList) {
    if (known.name == figure.name) {
      known = figure;
      return;
    }
  }
  g_figureList.push_back(figure);
}

std::vector<Figure> gf_figures() {
  std::lock_guard lock(g_figuresMutex);
  return g_figureList;
}

std::string gf_figureTable() {
  // Works on a copy, so the mutex is free while the text is built.
  const std::vector<Figure> figures = gf_figures();
  if (figures.empty()) {
    return {};
  }
  std::size_t width = 0;
  for (const Figure& figure : figures) {
    width = std::max(width, figure.name.size());
  }
  std::string table = "\nFigures against their limits (ratio = figure against its limit; 1 or less keeps it)\n";
  for (const Figure& figure : figures) {
    const std::string value = fmt::format("{:.4g} {}", figure.value, figure.unit);
    if (figure.limit == 0.0) {
      table += fmt::format("  {:{}}  {:>14}\n", figure.name, width, value);
      continue;
    }
    const std::string limit =
        fmt::format("{} {:.4g} {}", figure.bound == Bound::AtMost ? "at most" : "at least", figure.limit, figure.unit);
    const double ratio = figure.ratio();
    table += fmt::format("  {:{}}  {:>14}   limit {:<22}  ratio {:5.2f}  {}\n", figure.name, width, value, limit, ratio,
                         ratio <= 1.0 ? "ok" : "OVER THE LIMIT");
  }
  return table;
}

double gf_median(std::vector<double> values) {
  if (values.empty()) {
    return 0.0;
  }
  std::sort(values.begin(), values.end());
  // For 1, 2, 3, 10 middle is 2 and the result is 0.5 * (2 + 3) = 2.5.
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

ScratchFolder::ScratchFolder(const std::string& stem, bool keepable) {
  if (const char* inputs = std::getenv("HLCR_BENCH_INPUTS"); keepable && inputs != nullptr && *inputs != '\0') {
    path_ = std::filesystem::path(inputs) / stem;
    kept_ = true;
    // The marker tells a finished folder from one that an interrupted run left half filled.
    // Without it the content is wiped, so markComplete belongs after the last input is written.
    reused_ = std::filesystem::exists(path_ / ".complete");
    if (!reused_) {
      std::filesystem::remove_all(path_);
      std::filesystem::create_directories(path_);
    }
    return;
  }
  static std::atomic<int> counter{0};
  std::random_device seed;
  for (;;) {
    path_ = std::filesystem::temp_directory_path() /
            fmt::format("hlcr-{}-{}-{}-{:x}", stem, ::getpid(), counter.fetch_add(1), seed() & 0xFFFFU);
    // create_directories returns false for a folder that exists already; the loop then tries the
    // next counter value.
    if (std::filesystem::create_directories(path_)) {
      break;
    }
  }
}

ScratchFolder::~ScratchFolder() {
  if (kept_) {
    return;
  }
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::markComplete() const {
  if (kept_) {
    std::ofstream(path_ / ".complete") << "generated\n";
  }
}

WorkingFolder::WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

WorkingFolder::~WorkingFolder() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

double gf_residentMb() { return lf_statusMb("VmRSS"); }
double gf_peakResidentMb() { return lf_statusMb("VmHWM"); }

int gf_downloadPort() {
  const char* host = std::getenv("HLCR_DOWNLOAD_HOST");
  const std::string text = host == nullptr ? std::string() : std::string(host);
  // The scheme has a colon too, so the last one is taken. When that is the scheme's own, atoi
  // stops at the slash and gives 0.
  const std::size_t colon = text.rfind(':');
  return colon == std::string::npos ? 0 : std::atoi(text.c_str() + colon + 1);
}

std::filesystem::path gf_benchProgram() { return std::filesystem::read_symlink("/proc/self/exe"); }

}  // namespace hcy::bench
