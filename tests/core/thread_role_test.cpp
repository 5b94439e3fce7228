#include "core/thread_role.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <thread>

#include "core/scan_tasks.h"

namespace {

using hcy::ThreadRole;
using hcy::ThreadRoleScope;

void lf_simConnectOnly() { hcy::requireThread(ThreadRole::kSimConnect); }
void lf_mainLoopOrExit() { hcy::requireThread(ThreadRole::kMainLoop, ThreadRole::kFinalExit); }

class ThreadCheck : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(_WIN32) && !HLCR_THREAD_CHECKS
    GTEST_SKIP() << "the checks compile away in the Windows release build";
#endif
    // The program's kept task threads may run: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(ThreadCheck, ACallOnAnotherThreadStopsNamingTheFunctionItsOwnerAndTheCaller) {
  const ThreadRoleScope mainLoop(ThreadRole::kMainLoop);
  EXPECT_DEATH(lf_simConnectOnly(),
               "Wrong thread: lf_simConnectOnly \\(.*thread_role_test.cpp:[0-9]+\\) belongs to the SimConnect thread, "
               "called on the main loop");
  const ThreadRoleScope link(ThreadRole::kSimConnect);
  lf_simConnectOnly();  // on its own thread it goes on
}

TEST_F(ThreadCheck, EitherOfTwoOwnersMayCallAndAThirdThreadMayNot) {
  for (const ThreadRole owner : {ThreadRole::kMainLoop, ThreadRole::kFinalExit}) {
    const ThreadRoleScope role(owner);
    lf_mainLoopOrExit();
  }
  const ThreadRoleScope gui(ThreadRole::kGui);
  EXPECT_DEATH(lf_mainLoopOrExit(),
               "lf_mainLoopOrExit .* belongs to the main loop or the FinalExit thread, called on the GUI thread");
}

TEST_F(ThreadCheck, AThreadThatNamedNoRoleIsReported) {
  const ThreadRoleScope link(ThreadRole::kSimConnect);  // this thread's, not the new one's
  EXPECT_DEATH(std::thread(lf_simConnectOnly).join(),
               "belongs to the SimConnect thread, called on a thread without a role");
}

TEST(ThreadRole, AScopeNamesTheRoleAndPutsThePreviousOneBack) {
  const ThreadRole before = hcy::currentThreadRole();
  {
    const ThreadRoleScope reader(ThreadRole::kTrafficReader);
    {
      const ThreadRoleScope fetch(ThreadRole::kParkedFetch);
      EXPECT_EQ(hcy::currentThreadRole(), ThreadRole::kParkedFetch);
      std::thread([] { EXPECT_EQ(hcy::currentThreadRole(), ThreadRole::kNone); }).join();
    }
    EXPECT_EQ(hcy::currentThreadRole(), ThreadRole::kTrafficReader);
  }
  EXPECT_EQ(hcy::currentThreadRole(), before);
}

TEST(ThreadRole, EachRoleHasAName) {
  std::set<std::string> names;
  for (int role = 0; role <= static_cast<int>(ThreadRole::kScanTask); ++role) {
    names.insert(hcy::threadRoleName(static_cast<ThreadRole>(role)));
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(ThreadRole::kScanTask) + 1);
  EXPECT_EQ(names.count(hcy::threadRoleName(static_cast<ThreadRole>(255))), 0u);
}

TEST(ThreadRole, ScanTasksRunAsScanTasks) {
  std::promise<ThreadRole> seen;
  gf_startScanTask([&seen] { seen.set_value(hcy::currentThreadRole()); });
  EXPECT_EQ(seen.get_future().get(), ThreadRole::kScanTask);
}

}  // namespace
