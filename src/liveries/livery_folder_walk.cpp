#include "liveries/livery_folder_walk.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/log.h"
#include "core/exceptions.h"
#include "core/scan_tasks.h"
#include "core/split_walk.h"
#include "core/text.h"
#include "core/utf.h"
#include "liveries/aircraft_cfg.h"
#include "liveries/ivao_liveries.h"
#include "liveries/livery_path_text.h"
#include "liveries/livery_record.h"
#include "liveries/scan_reports.h"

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

// One aircraft.cfg read on a scan task, with the lines its reading logged,
// its report lines and its title claims, held for the walk to add in the
// order of the files.
struct FileRead {
  Results liveries;
  std::exception_ptr error;  // the reader's, in place of liveries
  std::vector<std::string> logLines;
  std::vector<HeldReportLine> reportLines;
  std::vector<TitleClaim> claims;
};
// An entry that could not be examined: its error line.
struct EntryFailure {
  std::string line;
};
using WalkItem = std::variant<FileRead, EntryFailure>;

WalkStep lf_examineEntry(const fs::directory_entry& entry, std::vector<WalkItem>& items) {
  std::string pathText;
  bool pruned = false;
  try {
    // UTF-8, not the ANSI code page's narrow text: on Windows that
    // conversion throws for a character the code page lacks.
    pathText = gf_pathToUtf8(entry.path());
    pruned = gf_prunedPath(pathText);
    if (lf_isAircraftCfg(entry)) {
      return WalkStep::kWork;
    }
  } catch (const std::exception& error) {
    items.emplace_back(EntryFailure{fmt::format("liveries search in {} aborted, cause: {}", pathText, error.what())});
  }
  return pruned ? WalkStep::kNotBelow : WalkStep::kOn;
}

void lf_readFile(int folderIndex, const fs::directory_entry& entry, const LiveryFileReader& standard,
                 const LiveryFileReader& ivao, std::vector<WalkItem>& items) {
  try {
    const LiveryFileReader& reader = gf_isIvaoPath(gf_backslashPathText(entry.path())) ? ivao : standard;
    FileRead read;
    {
      HeldLogLines logLines;
      HeldReportLines reportLines;
      HeldTitleClaims claims;
      try {
        read.liveries = gf_runTaskBodyHere([&] { return reader(folderIndex, entry.path()); });
      } catch (...) {
        read.error = std::current_exception();
      }
      read.logLines = logLines.take();
      read.reportLines = reportLines.take();
      read.claims = claims.take();
    }
    items.emplace_back(std::move(read));
  } catch (const std::exception& error) {
    items.emplace_back(EntryFailure{
        fmt::format("liveries search in {} aborted, cause: {}", gf_pathToUtf8(entry.path()), error.what())});
  }
}

// The files' results, taken as a walk on one thread that starts a task per
// file takes them: each file's lines and title claims when its task starts,
// its liveries
// once more than g_taskLimit tasks are pending (the oldest first), the rest
// after the walk. So the liveries and the lines come in the order of the
// files, and a walk that fails keeps the liveries it would have taken so
// far.
class ResultTaking {
 public:
  void take(WalkItem&& item) {
    if (const EntryFailure* failure = std::get_if<EntryFailure>(&item)) {
      gf_logError(failure->line);
      return;
    }
    FileRead& read = std::get<FileRead>(item);
    gf_logHeldLines(read.logLines);
    gf_addHeldReportLines(read.reportLines);
    // A reader that failed keeps the titles it claimed before it failed.
    gf_settleTitleClaims(read.claims, read.liveries);
    pending_.push_back(std::move(read));
    if (pending_.size() > limit_) {
      takeOldest("inner");
    }
  }

  // After a failed walk: the results not yet taken are lost.
  void dropPending() { pending_.clear(); }

  void takeAll() {
    while (!pending_.empty()) {
      takeOldest("outer");
    }
  }

 private:
  void takeOldest(std::string_view where) {
    FileRead oldest = std::move(pending_.front());
    pending_.pop_front();
    if (oldest.error) {
      gf_logError(fmt::format("liveries search aborted, futs {}, {}", where, gf_errorText(oldest.error)));
    } else {
      lf_moveToLiveries(std::move(oldest.liveries));
    }
  }

  std::deque<FileRead> pending_;
  const std::size_t limit_ = static_cast<std::size_t>(std::max(0, g_taskLimit.load()));
};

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
  const SplitWalk<WalkItem> walk(lf_examineEntry, [folderIndex, &standard, &ivao](const fs::directory_entry& entry,
                                                                                 std::vector<WalkItem>& items) {
    lf_readFile(folderIndex, entry, standard, ivao, items);
  });
  ResultTaking taking;
  walk.run(
      folder, [&taking](WalkItem&& item) { taking.take(std::move(item)); },
      [&taking, &folder](const std::string& error) {
        gf_logError(fmt::format("liveries search in folder {} aborted because of iterator problem: {}",
                                gf_backslashPathText(folder), error));
        taking.dropPending();
      });
  taking.takeAll();
}
