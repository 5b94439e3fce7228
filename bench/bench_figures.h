// The figures the benchmarks measure against their limits. Each
// benchmark records its figure here as well as in its own counters; the
// bench program's main prints them all, one line each, after the runs:
//
//   engine tick, 512 live + 256 static   93.1 us   limit 200 us   0.47 of limit   ok
//
// A ratio of 1 or less keeps the limit. For a figure that must stay above
// its limit (a share of a rate) the ratio is limit / figure, so that 1 or
// less means kept there too.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace hcy::bench {

enum class Bound { AtMost, AtLeast };

struct Figure {
  std::string name;
  double value = 0.0;
  std::string unit;
  double limit = 0.0;  // 0 = a figure without a limit (reported only)
  Bound bound = Bound::AtMost;

  // Figure / limit for an upper bound, limit / figure for a lower one; 0
  // without a limit.
  double ratio() const;
};

// Records (or replaces, by name) one figure.
void gf_reportFigure(const Figure& figure);
// Every figure recorded, in the order they were first recorded.
std::vector<Figure> gf_figures();
// The table that main prints.
std::string gf_figureTable();

// The median of the values (the mean of the middle two for an even count);
// 0 for none.
double gf_median(std::vector<double> values);

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes; the working folder is not changed.
//
// For profiling runs: with HLCR_BENCH_INPUTS naming a folder, a kept
// folder is <that folder>/<stem> instead, never removed, and reused() tells
// whether it held the inputs of an earlier run already (then they are not
// generated again).
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& stem, bool keepable = false);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  bool reused() const { return reused_; }
  // Marks a kept folder complete, for the next run's reused().
  void markComplete() const;

 private:
  std::filesystem::path path_;
  bool kept_ = false;
  bool reused_ = false;
};

// Makes `folder` the working folder until the object goes.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// The resident set of this process now and at its peak, in MB (VmRSS and
// VmHWM of /proc/self/status); 0 when unknown.
double gf_residentMb();
double gf_peakResidentMb();

// The loopback port of HLCR_DOWNLOAD_HOST, where a benchmark that reads the
// downloads starts its stand-in server (bench_main.cpp).
int gf_downloadPort();

// The bench program's own path (for the child runs of the memory figure).
std::filesystem::path gf_benchProgram();

}  // namespace hcy::bench
