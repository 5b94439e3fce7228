// The split walk itself: what it does when the taker of its items fails.
#include "core/split_walk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/scan_tasks.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class SplitWalkTest : public hcy::test::InTempFolder {};

// The second item's taker throws: nothing after it is taken, every file is
// still worked on and every task has ended when the error reaches the
// caller.
TEST_F(SplitWalkTest, ATakerThatThrowsEndsTheHandOverOnceEveryTaskHasEnded) {
  for (const char* name : {"a/one", "a/two", "b/one", "b/two", "c/one", "c/two"}) {
    hcy::test::writeFile(fs::path("root") / name, "");
  }
  g_taskLimit = 2;
  g_runningTasks = 0;
  std::atomic<int> worked{0};
  const SplitWalk<std::string> walk(
      [](const fs::directory_entry& entry, std::vector<std::string>&) {
        return entry.is_regular_file() ? WalkStep::kWork : WalkStep::kOn;
      },
      [&worked](const fs::directory_entry& entry, std::vector<std::string>& items) {
        ++worked;
        items.push_back(entry.path().string());
      });
  std::vector<std::string> taken;
  const auto take = [&taken](std::string&& item) {
    taken.push_back(item);
    if (taken.size() == 2) {
      throw std::runtime_error("taker failed");
    }
  };
  EXPECT_THROW(walk.run(fs::absolute("root"), take, [](const std::string&) {}), std::runtime_error);
  EXPECT_EQ(taken.size(), 2U);
  EXPECT_EQ(worked.load(), 6);
  EXPECT_EQ(g_runningTasks.load(), 0);
}

}  // namespace
