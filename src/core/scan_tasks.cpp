#include "core/scan_tasks.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/thread_role.h"

std::atomic<int> g_taskLimit{1};
std::atomic<int> g_runningTasks{0};

namespace {

// Slot waits sleep until a slot is given back. Polling instead (every 10 us)
// cost a wake-up each time, and on a loaded machine each of those waited for
// a core of its own before it saw the free slot, while the slot stayed idle.
std::mutex g_slotMutex;
std::condition_variable g_slotGivenBack;
// A bound on each sleep: the counts are also set straight (the start-up's
// limit, a reset), without a wake-up.
constexpr auto kSlotRecheck = std::chrono::milliseconds(1);

template <typename Ready>
void lf_waitForSlot(Ready ready) {
  std::unique_lock lock(g_slotMutex);
  while (!ready()) {
    if (g_taskSlotWaitHook != nullptr) {
      g_taskSlotWaitHook();
    }
    g_slotGivenBack.wait_for(lock, kSlotRecheck);
  }
}

}  // namespace

void (*g_taskSlotWaitHook)() = nullptr;

void gf_waitForTaskSlot() {
  lf_waitForSlot([] { return g_runningTasks.load() < g_taskLimit.load(); });
}

bool gf_tryTakeTaskSlot() {
  int running = g_runningTasks.load();
  while (running < g_taskLimit.load()) {
    if (g_runningTasks.compare_exchange_weak(running, running + 1)) {
      return true;
    }
  }
  return false;
}

void gf_takeTaskSlot() { lf_waitForSlot(gf_tryTakeTaskSlot); }

namespace {

thread_local int t_bodiesHere = 0;  // task bodies running inside a task on this thread

}  // namespace

TaskBodyHere::TaskBodyHere() { ++t_bodiesHere; }

TaskBodyHere::~TaskBodyHere() { --t_bodiesHere; }

void gf_taskDone() {
  if (t_bodiesHere == 0) {
    gf_giveBackTaskSlot();
  }
}

void gf_giveBackTaskSlot() {
  g_runningTasks.fetch_sub(1);
  // A waiter tests the count under the lock and sleeps in one step, so once
  // the lock was had here, any waiter that saw the slot taken is asleep and
  // gets the wake-up.
  { const std::lock_guard lock(g_slotMutex); }
  g_slotGivenBack.notify_all();
}
void gf_resetTaskSlots() { g_runningTasks.store(0); }

namespace {

// One kept thread, while it waits for its next task. Each has a wake-up of
// its own: with one condition variable for all of them, the tasks of a
// walk that start sub-tasks side by side queued up inside its signal.
struct IdleThread {
  std::condition_variable wake;
  std::function<void()> task;  // the next task; guarded by the threads' mutex
};

// The kept task threads. Never destroyed: idle threads still wait on it when
// the process ends.
struct TaskThreads {
  std::mutex mutex;
  std::vector<IdleThread*> idle;  // the one that went idle last first

  [[noreturn]] void run(std::function<void()> task) {
    IdleThread self;  // this thread never ends, so it outlives every wake-up
    for (;;) {
      task();
      task = nullptr;  // its captures go before the thread waits again
      std::unique_lock lock(mutex);
      idle.push_back(&self);
      self.wake.wait(lock, [&self] { return static_cast<bool>(self.task); });
      task = std::move(self.task);
      self.task = nullptr;
    }
  }
};

TaskThreads& lf_taskThreads() {
  static TaskThreads* const threads = new TaskThreads;
  return *threads;
}

}  // namespace

void (*g_scanTaskStartHook)() = nullptr;

void gf_startScanTask(std::function<void()> task) {
  if (g_scanTaskStartHook != nullptr) {
    g_scanTaskStartHook();
  }
  TaskThreads& threads = lf_taskThreads();
  {
    std::unique_lock lock(threads.mutex);
    if (!threads.idle.empty()) {
      IdleThread* thread = threads.idle.back();
      threads.idle.pop_back();
      thread->task = std::move(task);
      lock.unlock();
      thread->wake.notify_one();
      return;
    }
  }
  // A thread that cannot start drops the task with its lambda.
  std::thread([&threads, first = std::move(task)]() mutable {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kScanTask);
    threads.run(std::move(first));
  }).detach();
}
