/*
 * Collects report lines from scan tasks running at the same time and turns them into files and log
 * lines once the scan is over. A line goes through lf_add, which either appends it under its
 * list's mutex or, while the thread holds its lines, parks it together with the function that will
 * add it later. Writing takes no mutex, so the tasks must have ended and held lines must have been
 * added before gf_writeLiveryReports runs. Removal and writing both belong to the main-loop
 * thread.
 */
#include "liveries/scan_reports.h"

#include <fmt/format.h>

#include <fstream>
#include <utility>

#include "core/data_folders.h"
#include "core/log.h"
#include "core/text.h"
#include "core/text_files.h"
#include "core/thread_role.h"
#include "liveries/livery_path_text.h"

namespace fs = std::filesystem;

std::list<std::string> g_invalidAirlineLines;
std::mutex g_invalidAirlineMutex;
std::list<std::string> g_invalidModelLines;
std::mutex g_invalidModelMutex;
std::vector<std::string> g_modelFixLines;
std::mutex g_modelFixMutex;
std::list<std::string> g_invalidCfgFiles;
std::mutex g_invalidCfgMutex;
std::list<std::string> g_incompleteSections;
std::mutex g_incompleteSectionsMutex;
std::list<std::string> g_noFltsimFiles;
std::mutex g_noFltsimMutex;
std::vector<std::string> g_liveryCorrections;

const fs::path& gf_invalidAirlinePath() {
  // The path is built once, even when several threads ask first at the same moment, and then kept.
  // The folder global must therefore have its final value before the first call; a later change
  // goes unnoticed. The same holds for the path functions below.
  static const fs::path path = g_outputErrorsFolder / "InvalidAirlineCodes.txt";
  return path;
}

const fs::path& gf_invalidModelPath() {
  static const fs::path path = g_outputErrorsFolder / "InvalidAircraftCodes.txt";
  return path;
}

const fs::path& gf_modelFixPath() {
  static const fs::path path = g_outputErrorsFolder / "Fixes.txt";
  return path;
}

const fs::path& gf_invalidCfgPath() {
  static const fs::path path = g_outputErrorsFolder / "InvalidAircraftCfgFiles.txt";
  return path;
}

const fs::path& gf_incompleteSectionsPath() {
  static const fs::path path = g_outputErrorsFolder / "IncompleFltsimSections.txt";
  return path;
}

const fs::path& gf_inlineRegcodesPath() {
  static const fs::path path = g_outputErrorsFolder / "InlineRegcodes.txt";
  return path;
}

const fs::path& gf_noFltsimPath() {
  static const fs::path path = g_outputInfoFolder / "AircraftCfgWithNoFltsimSection.txt";
  return path;
}

const fs::path& gf_liveryCorrectionsPath() {
  static const fs::path path = g_outputInfoFolder / "AirlineModelConversions.txt";
  return path;
}

const fs::path& gf_skippedOnPriorityPath() {
  static const fs::path path = g_outputInfoFolder / "LiveriesSkippedOnPriority.txt";
  return path;
}

namespace {

// Appends the line to the list, or holds it while a HeldReportLines lives on
// the thread.
template <auto& Lines, auto& Mutex>
void lf_add(std::string line) {
  if (std::vector<HeldReportLine>* held = HeldReportLines::current()) {
    // The address of this very instantiation records which list and mutex the line is for, so
    // lines for different lists can share one vector and keep their order.
    held->push_back(HeldReportLine{&lf_add<Lines, Mutex>, std::move(line)});
    return;
  }
  const std::lock_guard lock(Mutex);
  Lines.push_back(std::move(line));
}

// Sorts a list collection and writes it to the errors (or info) folder,
// then logs its summary line.
void lf_writeSortedList(std::list<std::string>& lines, const fs::path& path, std::string_view summary,
                        bool pluralInSummary) {
  // An empty collection leaves neither a file nor a summary line, which is why a report file
  // exists only when it has something to say.
  if (lines.empty()) {
    return;
  }
  // Tasks add their lines in whatever order they run; sorting makes the file the same for the same
  // set of lines.
  lines.sort();
  // create_directory makes only the last folder of the path. If the one above it is absent it
  // throws, and gf_writeLiveryReports ends the reports.
  if (!fs::exists(path.parent_path())) {
    fs::create_directory(path.parent_path());
  }
  gf_writeLineList(lines, path);
  const std::string pathText = gf_backslashPathText(path);
  const auto count = static_cast<long long>(lines.size());
  // The flag must match the summary text: three placeholders (count, plural ending, path) when
  // true, two (count, path) when false. The text is a run-time format, so the compiler does not
  // check this.
  if (pluralInSummary) {
    gf_log(fmt::format(fmt::runtime(summary), count, gf_pluralS(count), pathText));
  } else {
    gf_log(fmt::format(fmt::runtime(summary), count, pathText));
  }
}

void lf_writeVector(const std::vector<std::string>& lines, const fs::path& path, std::string_view summary) {
  if (lines.empty()) {
    return;
  }
  if (!fs::exists(path.parent_path())) {
    fs::create_directory(path.parent_path());
  }
  // Not sorted, unlike the lists above: the lines keep the order in which they were added.
  gf_writeLines(lines, path);
  gf_log(fmt::format(fmt::runtime(summary), lines.size(), gf_backslashPathText(path)));
}

}  // namespace

void gf_addModelFixLine(std::string line) { lf_add<g_modelFixLines, g_modelFixMutex>(std::move(line)); }

void gf_addInvalidCfgLine(std::string line) { lf_add<g_invalidCfgFiles, g_invalidCfgMutex>(std::move(line)); }

void gf_addIncompleteSectionLine(std::string line) {
  lf_add<g_incompleteSections, g_incompleteSectionsMutex>(std::move(line));
}

void gf_addNoFltsimLine(std::string line) { lf_add<g_noFltsimFiles, g_noFltsimMutex>(std::move(line)); }

void gf_addInvalidAirlineLine(std::string_view airline, const fs::path& path, std::string_view header) {
  // The code comes first and is padded to 12 characters, so sorting groups the lines by code and
  // the paths line up: "ABC" gets nine spaces before " in ". A longer code is not cut, it only
  // pushes its path to the right.
  std::string line = fmt::format("{:12} in {} ", airline, gf_backslashPathText(path));
  line += header;
  lf_add<g_invalidAirlineLines, g_invalidAirlineMutex>(std::move(line));
}

void gf_addInvalidModelLine(std::string_view type, const fs::path& path) {
  // Padded to 16 here, so "B738" is followed by twelve spaces before " in ".
  lf_add<g_invalidModelLines, g_invalidModelMutex>(fmt::format("{:16} in {}", type, gf_backslashPathText(path)));
}

void gf_addHeldReportLines(std::vector<HeldReportLine>& lines) {
  // Each line goes through lf_add again, so the hold must have ended on this thread; otherwise the
  // lines would be held once more instead of reaching their lists. The texts are moved out, so the
  // vector must not be added a second time.
  for (HeldReportLine& line : lines) {
    line.add(std::move(line.text));
  }
}

void gf_removeLiveryReports() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  try {
    // Pointers, because an initializer list cannot hold references and a list of paths would copy
    // each one.
    for (const fs::path* path : {&gf_noFltsimPath(), &g_liveriesScannedPath, &gf_skippedOnPriorityPath(),
                                 &gf_inlineRegcodesPath(), &gf_invalidAirlinePath(), &gf_invalidModelPath(), &gf_modelFixPath(),
                                 &gf_invalidCfgPath(), &gf_incompleteSectionsPath()}) {
      if (fs::exists(*path)) {
        fs::remove(*path);
      }
    }
    // Only an empty folder goes: a file the user keeps there stops it.
    if (fs::exists(g_outputErrorsFolder)) {
      fs::remove(g_outputErrorsFolder);
    }
  } catch (const std::exception& error) {
    gf_log(fmt::format("problems with removing previous files: {}", error.what()));
  }
}

void gf_writeLiveryReports() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  try {
    // Only the five collections that are written to the errors folder count; empty aircraft.cfg
    // files and live data corrections are information and still allow "No errors".
    const bool noErrors = g_invalidAirlineLines.empty() && g_invalidModelLines.empty() && g_modelFixLines.empty() &&
                          g_invalidCfgFiles.empty() && g_incompleteSections.empty();
    gf_log(noErrors ? "\nNo errors" : "\nErrors:");
    lf_writeSortedList(g_invalidAirlineLines, gf_invalidAirlinePath(), "{} invalid airline code{}, see {}", true);
    lf_writeSortedList(g_invalidModelLines, gf_invalidModelPath(), "{} invalid model code{}, see {}", true);
    lf_writeVector(g_modelFixLines, gf_modelFixPath(), "{} code fixes, see {}");
    lf_writeSortedList(g_invalidCfgFiles, gf_invalidCfgPath(), "{} invalid aircraft.cfg files, see {}", false);
    lf_writeSortedList(g_incompleteSections, gf_incompleteSectionsPath(), "{} incomplete [fltsim.x] sections, see {}",
                       false);
    gf_log("\nInformation:");
    lf_writeSortedList(g_noFltsimFiles, gf_noFltsimPath(), "{} empty aircraft.cfg files, see {}", false);
    lf_writeVector(g_liveryCorrections, gf_liveryCorrectionsPath(),
                   "{} liveries updated with real live data from dbase, see {}");
  } catch (...) {
    // A folder that cannot be tested or made ends the reports quietly; the
    // scan itself has succeeded.
  }
}

bool gf_writeLineList(const std::list<std::string>& lines, const fs::path& path) {
  // Copied into a vector because gf_writeLines is called with one; the list itself stays
  // unchanged.
  return gf_writeLines(std::vector<std::string>(lines.begin(), lines.end()), path);
}
