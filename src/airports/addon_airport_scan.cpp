#include "airports/addon_airport_scan.h"

#include <fmt/format.h>

#include <deque>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "airports/addon_airport_files.h"
#include "airports/airport_data.h"
#include "airports/airport_files.h"
#include "airports/bgl_decoder.h"
#include "airports/airport_archives.h"
#include "airports/scan_log.h"
#include "core/control_services.h"
#include "core/data_folders.h"
#include "core/file_ops.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/scan_tasks.h"
#include "core/text_files.h"
#include "core/utf.h"
#include "core/window_state.h"

namespace fs = std::filesystem;

const fs::path g_airportScanLogPath = fs::path("output") / "info" / "AirportsScanLog.txt";
const char* const g_fsBaseName = "fs-base";

namespace {

constexpr std::size_t kLongestPath = 250;  // characters; the simulator does not load longer ones
constexpr std::size_t kScanLogRoom = 2048;
constexpr const char* kSupportMail = "support@orvendale.com";

constexpr const char* kSkippedWords[] = {
    "tutorials",      "aircraft",  "bushtrip",           "discovery", "point-of-interest",
    "simobjects",     "vcockpits", "aig-aitraffic",      "justflight-aicraft",
    "fsltl",          "gsx-pro",   "gsx-world",          "landingchallenge",
};
// BGL files of these hold scenery objects or replaced airports, not stands.
constexpr const char* kNoAirportWords[] = {"statics", "AFCAD Updates", "_heliports"};

bool lf_contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

bool lf_isCandidate(const fs::directory_entry& entry, const std::string& pathText) {
  if (!entry.is_regular_file() || !lf_isBglFile(gf_pathToUtf8(entry.path().extension()))) {
    return false;
  }
  for (const char* word : kNoAirportWords) {
    if (lf_contains(pathText, word)) {
      return false;
    }
  }
  return lf_hasAirportSection(entry.path());
}

std::string lf_errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// The task's result: empty, or the error that ended it.
std::exception_ptr lf_takeResult(std::future<void>& result) {
  try {
    result.get();
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

void lf_startTask(const fs::path& file, std::deque<std::future<void>>& pending) {
  auto task = std::make_shared<std::packaged_task<void()>>([file] { lf_toParkingPositions(file); });
  pending.push_back(task->get_future());
  // Counted before the thread starts, so that the next slot test already
  // sees it running.
  ++g_runningTasks;
  try {
    gf_startScanTask([task] { (*task)(); });
  } catch (...) {
    --g_runningTasks;
    pending.pop_back();
    throw;
  }
}

void lf_removeAirportScanLog() {
  std::error_code error;
  const bool present = fs::exists(g_airportScanLogPath, error);
  if (error || (present && !fs::remove(g_airportScanLogPath, error))) {
    gf_log("problems with removing previous files (maybe still open?)");
  }
}

// Offers the generated third party airport files for offline learning.
void lf_exportTblo() {
  const std::vector<std::string> stems = gf_listXmlFiles();
  if (stems.empty()) {
    return;
  }
  fs::create_directories(g_tbloFolder);
  int copies = 0;
  for (const std::string& stem : stems) {
    const fs::path file = g_myThirdpartyFolder / gf_icaoXmlPath(stem);
    // This package ships an airport that its archived file already covers.
    if (stem == "KMCI" && gf_apfPublisher(file) == "TropicalSim") {
      fs::remove(file);
      continue;
    }
    if (!gf_offlineLearningSuitable(stem) || !gf_apfCreatorProblem(file).empty()) {
      continue;
    }
    const fs::path target = g_tbloFolder / gf_icaoXmlPath(stem);
    if (gf_copyOver(file, target)) {
      gf_log(fmt::format("{} copied to {}", stem, gf_pathToUtf8(target)));
      ++copies;
      if (fs::exists(g_myThirdpartyFolder / gf_icaoTxtPath(stem))) {
        fs::remove(file);
      }
    } else {
      gf_logError(fmt::format("\"{}\" failed to copy \"{}\"", gf_pathToUtf8(file), gf_pathToUtf8(target)));
    }
  }
  if (copies == 0) {
    gf_log("All your third party airports are done, no off line learning needed.");
    return;
  }
  g_tbloCount += copies;
  gf_log("");
  gf_log(fmt::format("Please zip the folder {} and mail it to {}, so that these airports can be learned off line",
                     gf_pathToUtf8(fs::absolute(g_tbloFolder)), kSupportMail));
}

// A TBLO folder left without entries is not kept.
void lf_dropEmptyTbloFolder() {
  std::error_code error;
  if (fs::is_directory(g_tbloFolder, error) && fs::is_empty(g_tbloFolder, error)) {
    fs::remove(g_tbloFolder, error);
  }
}

}  // namespace

bool lf_skipScanPath(const std::string& path) {
  if (path.size() >= kLongestPath || lf_contains(path, g_fsBaseName)) {
    return true;
  }
  for (const char* word : kSkippedWords) {
    if (lf_contains(path, word)) {
      return true;
    }
  }
  return false;
}

bool lf_isBglFile(const std::string& extension) { return extension == ".BGL" || extension == ".bgl"; }

void lf_scanAirportFolder(const fs::path& root) {
  const std::string rootText = gf_pathToUtf8(root);
  gf_addScanLogLine(fmt::format("Scanning for {}{}", "addon airports in ", rootText));
  std::deque<std::future<void>> pending;
  try {
    for (fs::recursive_directory_iterator entries(root), end; entries != end; ++entries) {
      try {
        const fs::directory_entry& entry = *entries;
        const std::string pathText = gf_pathToUtf8(entry.path());
        if (lf_skipScanPath(pathText)) {
          if (entry.is_directory()) {
            entries.disable_recursion_pending();
          }
          continue;
        }
        if (!lf_isCandidate(entry, pathText)) {
          continue;
        }
        if (g_exitInProgress || g_userClosed) {
          break;
        }
        gf_waitForTaskSlot();
        lf_startTask(entry.path(), pending);
        if (pending.size() > static_cast<std::size_t>(g_taskLimit.load())) {
          const std::exception_ptr error = lf_takeResult(pending.front());
          if (error) {
            gf_addScanLogLine(fmt::format("{} airports search aborted, futs inner, \n{}\n{}\n{}", "===> ",
                                          lf_errorText(error), pending.size(), pathText));
          }
          pending.pop_front();
        }
      } catch (const std::exception& error) {
        gf_addScanLogLine(
            fmt::format("{} airports search in folder {} aborted, cause: {}", "===> ", rootText, error.what()));
      }
    }
  } catch (const std::exception& error) {
    gf_addScanLogLine(fmt::format("{} airports search in folder {} aborted because of iterator problem: {}", "===> ",
                                  rootText, error.what()));
  }
  for (std::future<void>& result : pending) {
    if (const std::exception_ptr error = lf_takeResult(result)) {
      gf_addScanLogLine(
          fmt::format("{} airports search in {} aborted, futs outer error: {}", "===> ", rootText, lf_errorText(error)));
    }
  }
}

void lf_scanAirportRoot(const fs::path& root) {
  if (root.empty()) {
    return;
  }
  const std::string rootText = gf_pathToUtf8(root);
  if (!fs::exists(root)) {
    g_mainWindow.setInfo(rootText + " does not exist, skipped!", true);
  } else if (!fs::is_directory(root)) {
    g_mainWindow.setInfo(rootText + " is not a folder name, skipped!", true);
  } else {
    lf_scanAirportFolder(root);
  }
}

bool lf_scanAirportRoots(const std::vector<fs::path>& roots) {
  lf_removeAirportScanLog();
  g_tbloCount = 0;
  // The entries of an earlier scan go now, not after this scan wrote its own.
  gf_removeAllFiles(g_tbloFolder);
  {
    const std::lock_guard<std::mutex> lock(g_airportScanLogMutex);
    g_airportScanLog.reserve(kScanLogRoom);
  }
  for (const fs::path& root : roots) {
    lf_scanAirportRoot(root);
  }
  std::vector<std::string> lines;
  {
    const std::lock_guard<std::mutex> lock(g_airportScanLogMutex);
    lines.swap(g_airportScanLog);
  }
  gf_writeLines(lines, g_airportScanLogPath);
  gf_log(gf_pathToUtf8(g_airportScanLogPath) + " written");
  g_mainWindow.clearInfo();
  lf_exportTblo();
  lf_dropEmptyTbloFolder();
  if (g_airportScanSucceeded) {
    gf_log("Airports scan successful");
  }
  return g_airportScanSucceeded;
}

void gf_scanAddonAirports() {
  g_mainWindow.setInfo("Scanning for addon airports ...", false);
  gf_log("\n++++++++++++++++++++++++ airports scan starts +++++++++++++++++++++++++++++");
  std::vector<fs::path> roots;
  if (MSFS_2020.value) {
    roots.push_back(gf_simBasePath(g_officialName));
  }
  roots.push_back(gf_simBasePath(g_communityName));
  gf_readAirportNames();
  if (MSFS_2020.value) {
    gf_removeAllFiles(g_mySimaddonFolder);
  }
  gf_removeAllFiles(g_myThirdpartyFolder);
  if (!lf_scanAirportRoots(roots)) {
    g_mainWindow.setInfo("Warning: Scan has not found any add-on airports", true);
  }
  SCAN_AIRPORTS.value = false;
  SCAN_AIRPORTS.save();
  gf_showMark(SCAN_AIRPORTS);
  g_mainWindow.invalidate(MainWindow::panelBand);
  g_airportNames.clear();
  gf_log("-------------------------- airports scan ends    ----------------------------\n");
}
