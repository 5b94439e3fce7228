/*
 * Checks that constructing a livery record claims its title in the shared set g_liveryTitles. The
 * six-argument constructor fills the record for the first use of a title and leaves it empty for
 * later uses, until the set is cleared. The set outlives a test, so the exact size expected after
 * the threaded test holds only if no earlier test in the same process left titles behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "liveries/livery_record.h"

namespace {

TEST(LiveryRecordTest, TheFirstSectionWithATitleMakesTheRecordALaterOneAnEmptyRecord) {
  const LiveryData first(3, "KLM", "B738", false, "AIG B738 KLM Cargo", "PH-BXA");
  EXPECT_EQ(first.airline, "KLM");
  EXPECT_EQ(first.type, "B738");
  EXPECT_EQ(first.title, "AIG B738 KLM Cargo");
  EXPECT_EQ(first.atc_id, "PH-BXA");
  EXPECT_EQ(first.folderIndex, 3);
  EXPECT_TRUE(first.cargo);  // not a passenger livery

  // Folder, airline and registration differ from the first record, so the title alone decides.
  const LiveryData again(5, "TRA", "B738", true, "AIG B738 KLM Cargo", "PH-HZA");
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(again, LiveryData());
  EXPECT_EQ(again.folderIndex, 0);
  EXPECT_FALSE(again.cargo);

  // After the end-of-scan reset the title makes a record again.
  g_liveryTitles.clear();
  const LiveryData rescanned(1, "KLM", "B738", true, "AIG B738 KLM Cargo", "");
  EXPECT_FALSE(rescanned.empty());
  EXPECT_FALSE(rescanned.cargo);
}

TEST(LiveryRecordTest, EqualityLeavesOutOnlyTheFolderIndex) {
  LiveryData a;
  a.airline = "KLM";
  a.type = "B738";
  a.title = "KLM B738";
  a.atc_id = "PH-BXA";
  a.folderIndex = 1;
  LiveryData b = a;
  b.folderIndex = 7;
  EXPECT_EQ(a, b);
  // The unary plus turns each lambda into a plain function pointer, giving the list one element
  // type. The title with a trailing space shows that titles are compared untrimmed.
  for (auto change : {+[](LiveryData& r) { r.airline = "TRA"; }, +[](LiveryData& r) { r.type = "B737"; },
                      +[](LiveryData& r) { r.title = "KLM B738 "; }, +[](LiveryData& r) { r.atc_id = "PH-BXB"; },
                      +[](LiveryData& r) { r.cargo = true; }}) {
    LiveryData c = a;
    change(c);
    EXPECT_FALSE(a == c);
  }
}

TEST(LiveryRecordTest, ScanTasksRacingForOneTitleMakeExactlyOneRecord) {
  constexpr int kTasks = 16;
  std::atomic<int> made{0};
  std::vector<std::thread> tasks;
  for (int task = 0; task < kTasks; ++task) {
    tasks.emplace_back([&made, task] {
      for (int n = 0; n < 200; ++n) {
        // 16 threads try the same 200 titles, so 3200 constructions compete for 200 records.
        const LiveryData record(task, "KLM", "B738", true, "shared title " + std::to_string(n), "");
        if (!record.empty()) {
          ++made;
        }
      }
    });
  }
  for (std::thread& task : tasks) {
    task.join();
  }
  EXPECT_EQ(made.load(), 200);
  EXPECT_EQ(g_liveryTitles.size(), 200U);
}

}  // namespace
