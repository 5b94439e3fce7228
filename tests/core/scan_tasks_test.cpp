#include "core/scan_tasks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(ScanTasks, NeverMoreThanTheLimitRunAtOnce) {
  g_taskLimit = 3;
  g_runningTasks = 0;

  std::mutex gateMutex;
  std::condition_variable gateOpened;
  bool open = false;
  std::atomic<int> active{0};
  std::atomic<int> mostActive{0};
  std::atomic<int> started{0};
  constexpr int kTasks = 10;

  // Each time the driver finds every slot taken, before it sleeps.
  static std::atomic<int> waits{0};
  waits = 0;
  g_taskSlotWaitHook = [] { ++waits; };

  // The driver, as the scans run it: wait for a slot, count, start.
  std::vector<std::thread> tasks;
  std::thread driver([&] {
    for (int i = 0; i < kTasks; ++i) {
      gf_waitForTaskSlot();
      ++g_runningTasks;
      ++started;
      tasks.emplace_back([&] {
        const int now = ++active;
        int seen = mostActive.load();
        while (now > seen && !mostActive.compare_exchange_weak(seen, now)) {
        }
        {
          std::unique_lock lock(gateMutex);
          gateOpened.wait(lock, [&] { return open; });
        }
        --active;
        gf_taskDone();
      });
    }
  });

  // Three tasks hold their slots; the driver must wait for the fourth: it
  // goes to sleep in its slot wait with three started, and starts no more
  // until a slot is given back.
  const auto giveUp = std::chrono::steady_clock::now() + 20s;  // a hang guard: a driver that never waits
  while (waits.load() == 0 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_GT(waits.load(), 0);
  EXPECT_EQ(started.load(), 3);
  EXPECT_EQ(g_runningTasks.load(), 3);

  {
    std::lock_guard lock(gateMutex);
    open = true;
  }
  gateOpened.notify_all();
  driver.join();
  for (auto& task : tasks) {
    task.join();
  }
  g_taskSlotWaitHook = nullptr;
  EXPECT_EQ(started.load(), kTasks);
  EXPECT_LE(mostActive.load(), 3);
  EXPECT_EQ(g_runningTasks.load(), 0);
}

}  // namespace

namespace {

// The scan's tasks start at once, whatever else runs: tasks that wait for
// each other all get a thread, and threads kept from earlier tasks are taken
// again.
TEST(ScanTasks, EveryTaskStartsAtOnceOnAThreadOfItsOwn) {
  for (int round = 0; round < 3; ++round) {
    constexpr int kTasks = 6;
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int finished = 0;
    for (int i = 0; i < kTasks; ++i) {
      gf_startScanTask([&] {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        // None ends before all have started: with fewer threads than
        // tasks this would never end.
        changed.wait(lock, [&] { return started == kTasks; });
        ++finished;
        changed.notify_all();
      });
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return finished == kTasks; })) << "round " << round;
  }
}

}  // namespace
