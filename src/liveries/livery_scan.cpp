/*
 * Drives the livery data from the folders on disk to the index that matching reads. A scan
 * collects records in g_liveries folder by folder, corrects and sorts them, writes them to a file
 * and drops the list; the processing then reads that file back into g_liveries and builds the
 * tables from it. The two halves meet only in the file, so a start-up without a scan goes straight
 * to the second. Two atomic flags steer the rebuild: one says that the index is complete, the
 * other that it must be emptied before its next use.
 */
#include "liveries/livery_scan.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>

#include "core/control_services.h"
#include "core/exceptions.h"
#include "core/data_folders.h"
#include "core/log.h"
#include "core/memory_release.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/text.h"
#include "core/utf.h"
#include "core/window_state.h"
#include "world/aircraft_categories.h"
#include "liveries/fltsim_sections.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"
#include "liveries/liveries_scanned.h"
#include "liveries/livery_index.h"
#include "liveries/livery_matching.h"
#include "liveries/livery_record.h"
#include "liveries/registration_codes.h"
#include "liveries/registration_lookup.h"
#include "liveries/similar_types.h"
#include "liveries/livery_folder_walk.h"
#include "liveries/scan_reports.h"

namespace fs = std::filesystem;

std::atomic<bool> g_liveriesProcessed{false};

namespace {

// Raised by gf_clearLiveryIndex and taken down by the next gf_processScannedLiveries, which does
// the emptying on its own thread.
std::atomic<bool> g_liveryIndexClearRequested{false};

bool lf_exitRequested() { return g_exitInProgress.load() || g_userClosed.load(); }

// The first entry of Community whose path holds one of the words.
void lf_findPackage(const fs::path& community, std::vector<std::string>& folders,
                    std::initializer_list<std::string_view> words, std::string_view logFormat) {
  // The search ends at the first match, and the order in which a directory is iterated is
  // unspecified: with several matching packages, which one is taken is not fixed.
  for (const fs::directory_entry& entry : fs::directory_iterator(community)) {
    const std::string text = gf_pathToUtf8(entry.path());
    if (text.find("_CVT_") != std::string::npos) {
      continue;
    }
    const bool match = std::any_of(words.begin(), words.end(),
                                   [&text](std::string_view word) { return text.find(word) != std::string::npos; });
    if (match) {
      folders.push_back(text);
      gf_log(fmt::format(fmt::runtime(logFormat), text));
      return;
    }
  }
}

// Empties the index tables only. The list g_liveries, the similar-type tables and the
// g_liveriesProcessed flag stay as they are, so the caller has to deal with those.
void lf_emptyLiveryIndex() {
  g_genericLightModels.clear();
  g_genericBizjetModels.clear();
  g_genericHelicopterModels.clear();
  g_specialLiveries.clear();
  g_regcodeLiveries.clear();
  // The views before the titles they refer to.
  g_paxByType.clear();
  g_cargoByType.clear();
  g_paxByAirlineType.clear();
  g_cargoByAirlineType.clear();
  g_liveriesByAirline.clear();
}

std::vector<std::string> lf_automaticFolders() {
  std::vector<std::string> folders;
  folders.reserve(10);
  const fs::path community = gf_simBasePath(g_communityName);
  if (community.empty()) {
    return folders;
  }
  using Finder = void (*)(const fs::path&, std::vector<std::string>&);
  const Finder aig = gf_findAigFolders;
  const Finder fsltl = gf_findFsltlFolders;
  const Finder jf = gf_findJustFlightFolders;
  std::array<Finder, 3> order{aig, fsltl, jf};
  // The order decides priority, as a folder's place in the list becomes its folder index and the
  // lowest index wins under LIG_PRIORITIZE. Value 4, for example, gives fsltl, jf, aig; if no
  // fsltl package is found, jf moves up to index 1. Values outside 2 to 6 keep the order above,
  // and the user traffic folder comes last in every case.
  switch (AI_PACKAGE_ORDER.value) {
    case 2: order = {aig, jf, fsltl}; break;
    case 3: order = {fsltl, aig, jf}; break;
    case 4: order = {fsltl, jf, aig}; break;
    case 5: order = {jf, aig, fsltl}; break;
    case 6: order = {jf, fsltl, aig}; break;
    default: break;
  }
  for (const Finder finder : order) {
    finder(community, folders);
  }
  gf_findUserTrafficFolders(community, folders);
  return folders;
}

std::vector<std::string> lf_manualFolders() {
  std::vector<std::string> folders;
  folders.reserve(10);
  // Unset parameters are left out and the rest close up: with only lfolder0 and lfolder3 set, the
  // list has two entries, walked as folders 1 and 2 if both exist.
  for (const StringParameter* folder : {&lfolder0, &lfolder1, &lfolder2, &lfolder3, &lfolder4, &lfolder5, &lfolder6,
                                        &lfolder7, &lfolder8, &lfolder9}) {
    if (std::string text = folder->value(); !text.empty()) {
      folders.push_back(std::move(text));
    }
  }
  return folders;
}

}  // namespace

void gf_findAigFolders(const fs::path& community, std::vector<std::string>& folders) {
  lf_findPackage(community, folders, {"aig-aitraffic-oci"}, "Automatic AIG scan found folder: \"{}\"");
}

void gf_findFsltlFolders(const fs::path& community, std::vector<std::string>& folders) {
  lf_findPackage(community, folders, {"fsltl-traffic-base"}, "Automatic FSLTL scan found folder: \"{}\"");
}

void gf_findJustFlightFolders(const fs::path& community, std::vector<std::string>& folders) {
  // Two words, but still one folder: the first entry that matches either of them ends the search.
  lf_findPackage(community, folders, {"justflight-aircraft-traffic-fleet", "justflight-fstraffic-module"},
                 "Automatic JF scan found folder: \"{}\"");
}

void gf_findUserTrafficFolders(const fs::path& community, std::vector<std::string>& folders) {
  lf_findPackage(community, folders, {"user-aitraffic"}, "Automatic user-aitraffic scan found folder: \"{}\"");
}

void gf_scanLiveries() {
  if (SCAN_LIVERIES.value) {
    const bool automatic = LIG_AUTOMATIC.value;
    g_mainWindow.setInfo(
        std::string("Scanning ") + (LIG_PRIORITIZE.value && !automatic ? "prioritized " : "") + "for liveries ...",
        false);
    gf_log(fmt::format("\n++++++++++++++++++++++++ liveries scan {} starts ++++++++++++++++++++++++++++++++",
                       automatic ? "automatic" : "manual"));
    const std::vector<std::string> folders = automatic ? lf_automaticFolders() : lf_manualFolders();
    // Only a manual scan is stopped here. An automatic one without folders goes on with an empty
    // list and, unless an exit is pending, ends in error 43 below.
    if (!automatic && folders.empty()) {
      throw hcy::UserErrorException(
          48, "Set lfolder parameter(-s) to your liveries first, see Manual 5.1 (or check Liveries automatic)");
    }
    if (!gf_scanLiveryFolders(folders)) {
      if (automatic) {
        throw hcy::UserErrorException(43,
                                      "Automatic scan has not found any liveries, switch off automatic and set "
                                      "lfolder parameter(-s), Manual 5.1");
      }
      throw hcy::UserErrorException(53, "no liveries found");
    }
    // The errors above leave the parameter set, so a scan that failed with one of them is tried
    // again at the next start-up.
    SCAN_LIVERIES.value = false;
    SCAN_LIVERIES.save();
    gf_showMark(SCAN_LIVERIES);
    g_mainWindow.invalidate(MainWindow::controlsBand);
    gf_log("\n++++++++++++++++++++++++ liveries scan ends ++++++++++++++++++++++++++++++++\n");
    // A scan at a restart wrote a new file: the index of the earlier
    // start-up is built again from it rather than kept.
    if (g_liveriesProcessed.load()) {
      // This only raises the request; gf_processScannedLiveries at the end of this function acts
      // on it.
      gf_clearLiveryIndex();
    }
  }
  // A scan stopped by an exit wrote no file: there is nothing to read, and
  // the exit needs no index.
  if (lf_exitRequested()) {
    return;
  }
  gf_processScannedLiveries();
}

bool gf_scanLiveryFolders(const std::vector<std::string>& folders) {
  // A scan that an exit cut short (a restart during the start-up scan) left
  // its titles and report lines behind: with them this scan would drop its
  // own liveries as titles it already has.
  gf_resetLiveryScanState();
  g_liveries.clear();
  gf_removeLiveryReports();
  // After the reset above, which empties g_dontUseTitles too; the other way round the titles just
  // read would be lost.
  gf_readDontUseTitles();
  LiveryScanCounters counters;
  for (const std::string& folder : folders) {
    gf_scanOneLiveryFolder(counters, folder);
  }
  // Asked before the test for an empty list, so that a scan cut short before its first livery is
  // not reported as one that found none.
  if (lf_exitRequested()) {
    return true;
  }
  if (g_liveries.empty()) {
    g_mainWindow.liveryCount = 0;
    g_mainWindow.invalidate(MainWindow::panelBand);
    gf_resetLiveryScanState();
    g_mainWindow.clearInfo();
    return false;
  }
  if (folders.size() >= 2) {
    gf_log(fmt::format("{} in total", counters.total));
  }
  gf_prepareScannedLiveries();
  gf_writeLiveriesScanned();
  // The list has done its work once the file is written, as the processing reads the file and not
  // this list. The reports, however, have to be written before the reset, which empties their
  // collections.
  g_liveries.clear();
  gf_writeLiveryReports();
  gf_resetLiveryScanState();
  g_mainWindow.clearInfo();
  return true;
}

void gf_scanOneLiveryFolder(LiveryScanCounters& counters, const std::string& folder) {
  if (folder.empty()) {
    return;
  }
  const fs::path path = gf_utf8ToPath(folder);
  if (!fs::exists(path)) {
    gf_log(folder + " does not exist, skipped!");
    return;
  }
  if (!fs::is_directory(path)) {
    gf_log(folder + " is not a folder name, skipped!");
    return;
  }
  const std::string label = "found in " + folder;
  // Counted only for folders that exist, so the first one walked has index 1 and a skipped one
  // uses up no number. Past ten, further folders would share index 10.
  if (counters.folders < 10) {
    ++counters.folders;
  }
  if (lf_exitRequested()) {
    return;
  }
  gf_scanLiveryFolder(counters.folders, path);
  const std::size_t size = g_liveries.size();
  // This is the size of the whole list, not of this folder's share. A later folder that adds
  // nothing to a filled list therefore logs 0 instead of taking this branch.
  if (size == 0) {
    gf_log(fmt::format("No liveries {}", label));
    return;
  }
  // The walk only has to append for this to hold: with 120 liveries before the folder and 150
  // after it, 30 are its own.
  const auto added = static_cast<long long>(size - counters.previousSize);
  gf_log(fmt::format("{} liverie{} {}", added, gf_pluralS(added), label));
  counters.total += static_cast<std::size_t>(added);
  counters.previousSize = size;
}

void gf_prepareScannedLiveries() {
  // Corrections come first, so that the grouping, the sort and the duplicate test below all see
  // the final airline and type.
  for (LiveryData& livery : g_liveries) {
    gf_correctLiveryFromDbase(livery);
  }
  if (LIG_PRIORITIZE.value) {
    // For each airline and type only the liveries of the highest-priority
    // (lowest-indexed) folder that has them stay.
    std::map<std::pair<std::string, std::string>, int> best;
    for (const LiveryData& livery : g_liveries) {
      // Keeps the lowest index seen per airline and type. If one pair turns up in folders 3, 1 and
      // 1, its entry goes from 3 to 1; the livery from folder 3 is then erased and both from
      // folder 1 stay.
      const auto [at, fresh] = best.try_emplace({livery.airline, livery.type}, livery.folderIndex);
      if (!fresh) {
        at->second = std::min(at->second, livery.folderIndex);
      }
    }
    std::erase_if(g_liveries, [&best](const LiveryData& livery) {
      return livery.folderIndex > best.at({livery.airline, livery.type});
    });
  }
  // The sort brings equal records together, which std::unique needs because it compares neighbours
  // only. Being stable, it keeps equal ones in scan order, so the earliest found is the one that
  // survives.
  std::stable_sort(g_liveries.begin(), g_liveries.end(), [](const LiveryData& a, const LiveryData& b) {
    if (a.airline != b.airline) {
      return a.airline < b.airline;
    }
    if (a.type != b.type) {
      return a.type < b.type;
    }
    return a.title < b.title;
  });
  g_liveries.erase(std::unique(g_liveries.begin(), g_liveries.end()), g_liveries.end());
}

void gf_processScannedLiveries() {
  // Read and lowered in one step: a request made by another thread is either served now or stays
  // raised for the next start-up, never lost in between.
  if (g_liveryIndexClearRequested.exchange(false)) {
    g_liveriesProcessed = false;  // an emptied index is always built again
  }
  if (g_liveriesProcessed.load()) {
    gf_log("Processing scanned liveries skipped; already done in previous start-up");
  } else {
    // From an empty index every time: a processing that failed half-way
    // left the tables it had built, and this one would add to them.
    lf_emptyLiveryIndex();
    gf_readLiveriesScanned();
    g_mainWindow.liveryCount = static_cast<std::int64_t>(g_liveries.size());
    g_mainWindow.invalidate(MainWindow::panelBand);
    gf_buildAirlineIndex();
    gf_buildAirlineTypeTables();
    // Needs the airline index, whose title texts the bindings refer to, and g_liveries, whose
    // atc_id values give the in-line codes. It therefore stays behind the index build and ahead of
    // the point where the list is dropped.
    gf_bindRegcodes();
    gf_log(fmt::format("{} registration codes", g_regcodeLiveries.size()));
    gf_buildTypeTables();
    gf_log(fmt::format("{} airlines, {} pax aircraft models and {} cargo aircraft models", g_liveriesByAirline.size(),
                       g_paxByType.size(), g_cargoByType.size()));
    gf_buildSimilarTypes();
    gf_logGenericLiveries();
    for (const AircraftCategory category : kAllCategories) {
      gf_categorySummary(category);
    }
    // Set last, so that an exception in a step above leaves it false and the next call builds
    // everything anew.
    g_liveriesProcessed = true;
    g_mainWindow.invalidate(MainWindow::panelBand);
  }
  // The index holds every title from here on: the list, the file's parse
  // and the processing's working tables go, their memory back to the system.
  g_liveries = {};
  gf_releaseFreedMemory();
}

// Each collection is cleared under its own mutex, and no two are held together, so there is no
// lock order to keep. The corrections and the don't-use titles are cleared without a lock: nothing
// on another thread may be using them during this call.
void gf_resetLiveryScanState() {
  g_liveryCorrections.clear();
  {
    const std::lock_guard lock(g_invalidAirlineMutex);
    g_invalidAirlineLines.clear();
  }
  {
    const std::lock_guard lock(g_invalidModelMutex);
    g_invalidModelLines.clear();
  }
  {
    const std::lock_guard lock(g_incompleteSectionsMutex);
    g_incompleteSections.clear();
  }
  {
    const std::lock_guard lock(g_noFltsimMutex);
    g_noFltsimFiles.clear();
  }
  {
    const std::lock_guard lock(g_invalidCfgMutex);
    g_invalidCfgFiles.clear();
  }
  {
    const std::lock_guard lock(g_modelFixMutex);
    g_modelFixLines.clear();
  }
  {
    const std::lock_guard lock(g_liveryTitlesMutex);
    g_liveryTitles.clear();
  }
  g_dontUseTitles.clear();
}

void gf_clearLiveryIndex() { g_liveryIndexClearRequested = true; }

void gf_resetLiveries() {
  gf_resetLiveryScanState();
  // Emptied at once rather than by request, so no caller may still hold a view into the index.
  lf_emptyLiveryIndex();
  g_liveriesProcessed = false;
  g_liveryIndexClearRequested = false;
  g_liveries.clear();
  g_similarByType.clear();
  g_similarByAirlineType.clear();
  g_pickedTypeList.clear();
  g_regcodeMessages.clear();
  g_uncreatableLiveries.clear();
  for (std::atomic<int>& count : g_matchStepCounts) {
    count = 0;
  }
}

// Lowering this flag is enough for a rebuild, as gf_processScannedLiveries empties the tables
// itself before it fills them.
void gf_clearLiveriesProcessed() { g_liveriesProcessed = false; }
