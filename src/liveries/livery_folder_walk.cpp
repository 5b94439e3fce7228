#include "liveries/livery_folder_walk.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <deque>
#include <future>
#include <iterator>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>

#include "core/log.h"
#include "core/scan_tasks.h"
#include "core/text.h"
#include "core/utf.h"
#include "liveries/aircraft_cfg.h"
#include "liveries/ivao_liveries.h"
#include "liveries/livery_path_text.h"

namespace fs = std::filesystem;

namespace {

using Results = std::vector<LiveryData>;

constexpr std::array<std::string_view, 9> kPruneWords = {"airport",    "lvfr",       "mkstudios", "simwings", "fsdreamteam",
                                                          "navigraph", "flytampa",   "inibuilds", "_CVT_"};
constexpr std::size_t kPathLengthLimit = 250;  // characters

// A regular file (links followed) whose stem is "AIRCRAFT" and extension
// ".CFG" in upper case, that is whose name is "AIRCRAFT.CFG". The name is
// tested first, and the type comes from the directory listing unless the
// entry is a link: a status query of the file system for each of the tens
// of thousands of entries of a large Community folder made the serial walk
// the slowest part of the scan.
bool lf_isAircraftCfg(const fs::directory_entry& entry) {
  if (gf_upperAscii(gf_pathToUtf8(entry.path().filename())) != "AIRCRAFT.CFG") {
    return false;
  }
  return entry.is_regular_file();
}

void lf_moveToLiveries(Results&& results) {
  std::move(results.begin(), results.end(), std::back_inserter(g_liveries));
}

}  // namespace

bool gf_prunedPath(const std::string& pathText) {
  if (gf_utf8CharacterCount(pathText) >= kPathLengthLimit) {
    return true;
  }
  return std::any_of(kPruneWords.begin(), kPruneWords.end(),
                     [&pathText](std::string_view word) { return pathText.find(word) != std::string::npos; });
}

bool gf_isIvaoPath(const std::string& pathText) {
  return pathText.find("ivao_x-csl") != std::string::npos || pathText.find("IVAO_MTL") != std::string::npos;
}

void gf_scanLiveryFolder(int folderIndex, const fs::path& folder) {
  gf_scanLiveryFolderWith(folderIndex, folder, gf_searchLiveriesinFile, gf_searchIvaoLiveriesInFile);
}

void gf_scanLiveryFolderWith(int folderIndex, const fs::path& folder, const LiveryFileReader& standard,
                             const LiveryFileReader& ivao) {
  std::deque<std::future<Results>> pending;
  try {
    for (auto walk = fs::recursive_directory_iterator(folder); walk != fs::recursive_directory_iterator(); ++walk) {
      const fs::directory_entry& entry = *walk;
      std::string pathText;
      try {
        // UTF-8, not the ANSI code page's narrow text: on Windows that
        // conversion throws for a character the code page lacks.
        pathText = gf_pathToUtf8(entry.path());
        if (gf_prunedPath(pathText)) {
          walk.disable_recursion_pending();
        }
        if (!lf_isAircraftCfg(entry)) {
          continue;
        }
        gf_waitForTaskSlot();
        const LiveryFileReader& reader = gf_isIvaoPath(gf_backslashPathText(entry.path())) ? ivao : standard;
        auto task = std::make_shared<std::packaged_task<Results(int, fs::path)>>(reader);
        pending.push_back(task->get_future());
        // Counted before the thread starts, so that the bound is exact; a
        // thread that cannot start never runs, and never releases its slot.
        g_runningTasks.fetch_add(1);
        try {
          gf_startScanTask([task, folderIndex, path = entry.path()] { (*task)(folderIndex, path); });
        } catch (...) {
          g_runningTasks.fetch_sub(1);
          throw;
        }
      } catch (const std::exception& error) {
        gf_logError(fmt::format("liveries search in {} aborted, cause: {}", pathText, error.what()));
        continue;
      }
      if (pending.size() > static_cast<std::size_t>(std::max(0, g_taskLimit.load()))) {
        std::future<Results> oldest = std::move(pending.front());
        pending.pop_front();
        try {
          lf_moveToLiveries(oldest.get());
        } catch (const std::exception& error) {
          gf_logError(fmt::format("liveries search aborted, futs inner, {}", error.what()));
        }
      }
    }
  } catch (const std::exception& error) {
    gf_logError(fmt::format("liveries search in folder {} aborted because of iterator problem: {}",
                            gf_backslashPathText(folder), error.what()));
    // The results of this folder's remaining tasks are dropped; still wait
    // for the tasks, so that none is left adding report lines or titles
    // while the scan resets them.
    for (std::future<Results>& future : pending) {
      future.wait();
    }
    return;
  }
  while (!pending.empty()) {
    std::future<Results> oldest = std::move(pending.front());
    pending.pop_front();
    try {
      lf_moveToLiveries(oldest.get());
    } catch (const std::exception& error) {
      gf_logError(fmt::format("liveries search aborted, futs outer, {}", error.what()));
    }
  }
}
