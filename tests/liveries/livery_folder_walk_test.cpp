// The walk of a livery folder: which files reach which reader, how many
// tasks run at once, and the order of the liveries in the list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/scan_tasks.h"
#include "core/log.h"
#include "liveries/livery_folder_walk.h"
#include "liveries/livery_record.h"
#include "liveries/scan_reports.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::loggedLines;
using hcy::test::writeFile;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

class FolderWalkTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override { g_taskLimit = 2; }

  // A reader that notes which files it got and gives one livery named
  // after the file's folder.
  LiveryFileReader recorder(const char* kind) {
    return [this, kind](int index, fs::path path) {
      {
        const std::lock_guard lock(mutex_);
        seen_.push_back(std::string(kind) + " " + path.parent_path().filename().string());
      }
      LiveryData livery;
      livery.title = path.parent_path().filename().string();
      livery.folderIndex = index;
      gf_taskDone();
      return std::vector<LiveryData>{livery};
    };
  }

  // Packages A, B and C of one aircraft.cfg each, in the order a walk meets
  // them.
  static std::vector<fs::path> threePackagesInWalkOrder() {
    for (const char* name : {"A", "B", "C"}) {
      writeFile(fs::path("lib") / name / "aircraft.cfg", "");
    }
    std::vector<fs::path> walkOrder;
    for (const auto& entry : fs::directory_iterator("lib")) {
      walkOrder.push_back(fs::absolute(entry.path()));
    }
    return walkOrder;
  }

  std::vector<std::string> seen() {
    const std::lock_guard lock(mutex_);
    return seen_;
  }

  static std::vector<std::string> listTitles() {
    std::vector<std::string> titles;
    for (const LiveryData& livery : g_liveries) {
      titles.push_back(livery.title);
    }
    return titles;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> seen_;
};

TEST_F(FolderWalkTest, LiveriesKeepTheWalkOrderWhateverTheTasksTake) {
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    writeFile(fs::path("lib") / name / "aircraft.cfg", "");
  }
  // The order in which a walk meets the files.
  std::vector<std::string> walkOrder;
  for (const auto& entry : fs::recursive_directory_iterator("lib")) {
    if (entry.path().filename() == "aircraft.cfg") {
      walkOrder.push_back(entry.path().parent_path().filename().string());
    }
  }
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  const LiveryFileReader slowFirst = [&](int, fs::path path) {
    const int now = ++running;
    most = std::max(most.load(), now);
    const std::string name = path.parent_path().filename().string();
    const auto position = std::find(walkOrder.begin(), walkOrder.end(), name) - walkOrder.begin();
    // The first file takes longest, the last one ends first.
    hcy::sleepFor(std::chrono::milliseconds(40 * (5 - position)));
    LiveryData livery;
    livery.title = name;
    --running;
    gf_taskDone();
    return std::vector<LiveryData>{livery};
  };
  gf_scanLiveryFolderWith(1, fs::absolute("lib"), slowFirst, slowFirst);
  EXPECT_EQ(listTitles(), walkOrder);
  EXPECT_LE(most.load(), 2);
  EXPECT_EQ(g_runningTasks.load(), 0);
}

// Packages of several files each, read side by side; each package's files
// wait until every later package has been read, so the last package ends
// first. The liveries, the lines the readers log and their model fixes all
// come in the order in which a walk meets the files.
TEST_F(FolderWalkTest, PackagesReadSideBySideKeepTheWalkOrder) {
  constexpr int kPackages = 4;
  for (int package = 0; package < kPackages; ++package) {
    for (const char* aircraft : {"one", "two", "three"}) {
      writeFile(fs::path("lib") / ("pkg" + std::to_string(package)) / "SimObjects" / aircraft / "aircraft.cfg", "");
    }
  }
  std::vector<std::string> walkOrder;
  for (const auto& entry : fs::recursive_directory_iterator("lib")) {
    if (entry.path().filename() == "aircraft.cfg") {
      walkOrder.push_back(entry.path().parent_path().parent_path().parent_path().filename().string() + "/" +
                          entry.path().parent_path().filename().string());
    }
  }
  g_taskLimit = 32;  // every package and folder a task of its own, and none waits for a slot
  std::mutex mutex;
  std::condition_variable changed;
  std::array<int, kPackages> left{};
  left.fill(3);
  std::vector<std::string> finished;
  const LiveryFileReader reader = [&](int, fs::path path) {
    const std::string package = path.parent_path().parent_path().parent_path().filename().string();
    const std::string name = package + "/" + path.parent_path().filename().string();
    const int index = package.back() - '0';
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return std::all_of(left.begin() + index + 1, left.end(), [](int n) { return n == 0; }); });
    }
    gf_log("read " + name);
    gf_addModelFixLine("fix " + name);
    {
      const std::lock_guard lock(mutex);
      --left[static_cast<std::size_t>(index)];
      finished.push_back(name);
    }
    changed.notify_all();
    LiveryData livery;
    livery.title = name;
    gf_taskDone();
    return std::vector<LiveryData>{livery};
  };
  g_modelFixLines.clear();
  const std::vector<std::string> lines =
      loggedLines([&] { gf_scanLiveryFolderWith(1, fs::absolute("lib"), reader, reader); });
  ASSERT_EQ(finished.size(), walkOrder.size());
  EXPECT_NE(finished, walkOrder);  // the order of finishing differs indeed
  EXPECT_EQ(listTitles(), walkOrder);
  std::vector<std::string> read;
  std::vector<std::string> fixes;
  for (const std::string& name : walkOrder) {
    read.push_back("read " + name);
    fixes.push_back("fix " + name);
  }
  EXPECT_EQ(lines, read);
  EXPECT_EQ(g_modelFixLines, fixes);
  EXPECT_EQ(g_runningTasks.load(), 0);
  g_modelFixLines.clear();
}

// Two packages hold one title; the later one in the walk is read first. The
// earlier one still makes the record, and the later one's section is the one
// reported as a duplicate. A title twice in one file is refused at once.
TEST_F(FolderWalkTest, ATitleInTwoPackagesGoesToTheFirstInTheWalkWhicheverIsReadFirst) {
  for (const char* name : {"pkgA", "pkgB"}) {
    writeFile(fs::path("lib") / name / "aircraft.cfg", "");
  }
  std::vector<std::string> walkOrder;
  for (const auto& entry : fs::directory_iterator("lib")) {
    walkOrder.push_back(entry.path().filename().string());
  }
  g_taskLimit = 8;
  std::mutex mutex;
  std::condition_variable changed;
  bool laterRead = false;
  bool twiceInOneFile = true;
  const LiveryFileReader reader = [&](int, fs::path path) {
    const std::string name = path.parent_path().filename().string();
    const bool earlier = name == walkOrder[0];
    if (earlier) {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return laterRead; });
    }
    std::vector<LiveryData> result;
    if (gf_claimLiveryTitle("Shared", "duplicate in " + name)) {
      LiveryData livery;
      livery.title = "Shared";
      livery.atc_id = name;
      result.push_back(livery);
    }
    if (earlier) {
      twiceInOneFile = gf_claimLiveryTitle("Shared", "again in " + name);
    } else {
      const std::lock_guard lock(mutex);
      laterRead = true;
    }
    changed.notify_all();
    gf_taskDone();
    return result;
  };
  loggedLines([&] { gf_scanLiveryFolderWith(1, fs::absolute("lib"), reader, reader); });
  ASSERT_EQ(g_liveries.size(), 1U);
  EXPECT_EQ(g_liveries[0].atc_id, walkOrder[0]);
  EXPECT_FALSE(twiceInOneFile);
  EXPECT_THAT(g_incompleteSections,
              UnorderedElementsAre("duplicate in " + walkOrder[1], "again in " + walkOrder[0]));
}

// A package read while the walk had already failed before it adds nothing:
// neither its title, nor its report lines, nor its log lines.
TEST_F(FolderWalkTest, AWalkErrorLeavesNoTraceOfPackagesReadBeyondIt) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder removed during the walk is not listed on Windows";
#endif
  const std::vector<fs::path> walkOrder = threePackagesInWalkOrder();
  ASSERT_EQ(walkOrder.size(), 3U);
  // One task at a time: the first file's reading removes the second folder,
  // whose walk then fails, and the third folder is read after that.
  g_taskLimit = 1;
  std::atomic<bool> lastRead{false};
  const LiveryFileReader reader = [&](int, fs::path path) {
    const std::string name = path.parent_path().filename().string();
    if (path.parent_path() == walkOrder[0]) {
      fs::remove_all(walkOrder[1]);
    } else {
      lastRead = true;
    }
    gf_log("read " + name);
    gf_addIncompleteSectionLine("report " + name);
    gf_addModelFixLine("fix " + name);
    gf_claimLiveryTitle("title " + name);
    gf_taskDone();
    return std::vector<LiveryData>{};
  };
  const std::vector<std::string> lines =
      loggedLines([&] { gf_scanLiveryFolderWith(1, fs::absolute("lib"), reader, reader); });
  ASSERT_TRUE(lastRead.load());
  const std::string first = walkOrder[0].filename().string();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0], "read " + first);
  EXPECT_THAT(lines[1], testing::HasSubstr("aborted because of iterator problem: "));
  EXPECT_THAT(g_incompleteSections, ElementsAre("report " + first));
  EXPECT_THAT(g_modelFixLines, ElementsAre("fix " + first));
  EXPECT_THAT(g_liveryTitles, UnorderedElementsAre("title " + first));
}

TEST_F(FolderWalkTest, FileNamesPrunedFoldersAndTheIvaoReader) {
  writeFile("lib/Mixed/Aircraft.CFG", "");
  writeFile("lib/Bak/aircraft.cfg.bak", "");
  writeFile("lib/Other/aircraft.txt", "");
  writeFile("lib/xinibuildsx/Inside/aircraft.cfg", "");
  writeFile("lib/IVAO_MTL/SimObjects/Airplanes/IVAO_B738/aircraft.cfg", "");
  // In a folder of its own: Windows' names ignore case, and a lower-case
  // ivao_mtl beside IVAO_MTL would be the same folder there.
  writeFile("lib/more/ivao_mtl/SimObjects/Airplanes/IVAO_A320/aircraft.cfg", "");
  gf_scanLiveryFolderWith(4, fs::absolute("lib"), recorder("standard"), recorder("ivao"));
  EXPECT_THAT(seen(), UnorderedElementsAre("standard Mixed", "ivao IVAO_B738", "standard IVAO_A320"));
  ASSERT_EQ(g_liveries.size(), 3U);
  EXPECT_EQ(g_liveries[0].folderIndex, 4);
}

TEST_F(FolderWalkTest, AnAirportFolderIsExaminedButNotEntered) {
  writeFile("my-airport-pack/aircraft.cfg", "");
  writeFile("my-airport-pack/Sub/aircraft.cfg", "");
  gf_scanLiveryFolderWith(1, fs::absolute("my-airport-pack"), recorder("standard"), recorder("ivao"));
  EXPECT_THAT(seen(), ElementsAre("standard my-airport-pack"));
}

TEST_F(FolderWalkTest, PathsOf250BytesAreNotEntered) {
  const std::string root = fs::absolute("lib").string();
  // Full path texts of the two folders: exactly 249 and 250 bytes.
  const std::string short249 = root + "/" + std::string(249 - root.size() - 1, 'a');
  const std::string long250 = root + "/" + std::string(250 - root.size() - 1, 'b');
  ASSERT_EQ(short249.size(), 249U);
  writeFile(fs::path(short249) / "aircraft.cfg", "");
  writeFile(fs::path(long250) / "aircraft.cfg", "");
  gf_scanLiveryFolderWith(1, root, recorder("standard"), recorder("ivao"));
  EXPECT_THAT(seen(), ElementsAre("standard " + fs::path(short249).filename().string()));
}

TEST_F(FolderWalkTest, AFailingReaderLosesOnlyItsOwnFile) {
  for (const char* name : {"A", "B", "C", "D"}) {
    writeFile(fs::path("lib") / name / "aircraft.cfg", "");
  }
  const LiveryFileReader failsOnB = [](int, fs::path path) {
    const std::string name = path.parent_path().filename().string();
    gf_taskDone();
    if (name == "B") {
      throw std::runtime_error("broken file");
    }
    LiveryData livery;
    livery.title = name;
    return std::vector<LiveryData>{livery};
  };
  const std::vector<std::string> lines =
      loggedLines([&failsOnB] { gf_scanLiveryFolderWith(1, fs::absolute("lib"), failsOnB, failsOnB); });
  EXPECT_THAT(listTitles(), UnorderedElementsAre("A", "C", "D"));
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(lines[0] == "===> liveries search aborted, futs inner, broken file" ||
              lines[0] == "===> liveries search aborted, futs outer, broken file")
      << lines[0];
}

TEST_F(FolderWalkTest, AFolderThatCannotBeWalkedIsLogged) {
  const std::vector<std::string> lines = loggedLines(
      [this] { gf_scanLiveryFolderWith(1, fs::absolute("missing"), recorder("standard"), recorder("ivao")); });
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_THAT(lines[0], testing::StartsWith("===> liveries search in folder "));
  EXPECT_THAT(lines[0], testing::HasSubstr("aborted because of iterator problem: "));
  EXPECT_TRUE(g_liveries.empty());
}

TEST_F(FolderWalkTest, AWalkErrorDropsThePendingResultsOnlyAfterTheirTasksEnded) {
#ifdef _WIN32
  // The walk's error comes from entering a folder removed after its parent
  // was listed; Windows' listing drops a removed folder instead, so the walk
  // there has no error to end on.
  GTEST_SKIP() << "a folder removed during the walk is not listed on Windows";
#endif
  const std::vector<fs::path> walkOrder = threePackagesInWalkOrder();
  ASSERT_EQ(walkOrder.size(), 3U);
  // One task at a time: the walk waits at the second file until the first
  // task has removed the folder the walk enters last, so that entering it
  // fails while the second task is still running.
  g_taskLimit = 1;
  std::atomic<bool> secondEnded{false};
  const LiveryFileReader reader = [&](int, fs::path path) {
    const bool first = path.parent_path() == walkOrder[0];
    if (first) {
      fs::remove_all(walkOrder[2]);
    }
    gf_taskDone();
    if (!first) {
      hcy::sleepFor(std::chrono::milliseconds(150));
      secondEnded = true;
    }
    LiveryData livery;
    livery.title = path.parent_path().filename().string();
    return std::vector<LiveryData>{livery};
  };
  const std::vector<std::string> lines =
      loggedLines([&] { gf_scanLiveryFolderWith(1, fs::absolute("lib"), reader, reader); });
  EXPECT_TRUE(secondEnded.load());  // waited for, though its result is dropped
  EXPECT_EQ(listTitles(), std::vector<std::string>{walkOrder[0].filename().string()});
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_THAT(lines[0], testing::HasSubstr("aborted because of iterator problem: "));
  EXPECT_EQ(g_runningTasks.load(), 0);
}

}  // namespace
