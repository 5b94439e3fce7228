// What a livery scan could not use or changed, collected while the scan
// tasks run and written once at the end as report files under output\errors
// and output\info, with a short summary in the log.
#pragma once

#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/held_lines.h"

// The collections; each list or vector has its own mutex, held for one
// append only. g_liveryCorrections has none: only the scan driver's thread
// fills it, after the tasks have ended.
extern std::list<std::string> g_invalidAirlineLines;
extern std::mutex g_invalidAirlineMutex;
extern std::list<std::string> g_invalidModelLines;
extern std::mutex g_invalidModelMutex;
extern std::vector<std::string> g_modelFixLines;
extern std::mutex g_modelFixMutex;
extern std::list<std::string> g_invalidCfgFiles;
extern std::mutex g_invalidCfgMutex;
extern std::list<std::string> g_incompleteSections;
extern std::mutex g_incompleteSectionsMutex;
extern std::list<std::string> g_noFltsimFiles;
extern std::mutex g_noFltsimMutex;
extern std::vector<std::string> g_liveryCorrections;

// The report files, built when first asked for (from the folders of
// another file, whose globals may not be built yet while this file's are).
const std::filesystem::path& gf_invalidAirlinePath();     // errors\InvalidAirlineCodes.txt
const std::filesystem::path& gf_invalidModelPath();       // errors\InvalidAircraftCodes.txt
const std::filesystem::path& gf_modelFixPath();           // errors\Fixes.txt
const std::filesystem::path& gf_invalidCfgPath();         // errors\InvalidAircraftCfgFiles.txt
const std::filesystem::path& gf_incompleteSectionsPath();  // errors\IncompleFltsimSections.txt
const std::filesystem::path& gf_inlineRegcodesPath();     // errors\InlineRegcodes.txt
const std::filesystem::path& gf_noFltsimPath();           // info\AircraftCfgWithNoFltsimSection.txt
const std::filesystem::path& gf_liveryCorrectionsPath();  // info\AirlineModelConversions.txt
const std::filesystem::path& gf_skippedOnPriorityPath();  // info\LiveriesSkippedOnPriority.txt

// Scan tasks, any number at once. While a HeldReportLines lives on the
// thread, the lines go into it instead, each with the list it is for: the scan
// adds them (gf_addHeldReportLines) in the order of its files, and only for
// the files its walk took, so that the fix lines (written in their order, the
// other lists sorted) keep the order of the files, and a file read ahead of a
// walk that failed adds nothing.
void gf_addModelFixLine(std::string line);
void gf_addInvalidCfgLine(std::string line);
void gf_addIncompleteSectionLine(std::string line);
void gf_addNoFltsimLine(std::string line);
// "{:12} in {} " with the code and the path, then the section header.
void gf_addInvalidAirlineLine(std::string_view airline, const std::filesystem::path& path, std::string_view header);
// "{:16} in {}" with the type and the path.
void gf_addInvalidModelLine(std::string_view type, const std::filesystem::path& path);

struct HeldReportLine {
  void (*add)(std::string);  // adds the text to its list
  std::string text;
};
using HeldReportLines = LineHold<struct ReportLinesTag, HeldReportLine>;
// Adds lines held earlier to their lists, in their order.
void gf_addHeldReportLines(std::vector<HeldReportLine>& lines);

// Deletes the previous scan's files (and LiveriesScanned.xml) and an empty
// errors folder; the first failure is logged and ends the deletion.
void gf_removeLiveryReports();
// Writes every non-empty collection to its file and the summary lines.
void gf_writeLiveryReports();

// Each text followed by a line end; false, writing nothing, when the file
// cannot be opened.
bool gf_writeLineList(const std::list<std::string>& lines, const std::filesystem::path& path);
