#include "core/scan_tasks.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/thread_role.h"

std::atomic<int> g_taskLimit{1};
std::atomic<int> g_runningTasks{0};

void gf_waitForTaskSlot() {
  using namespace std::chrono_literals;
  while (g_runningTasks.load() >= g_taskLimit.load()) {
    hcy::sleepFor(10us);
  }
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

void gf_takeTaskSlot() {
  using namespace std::chrono_literals;
  while (!gf_tryTakeTaskSlot()) {
    hcy::sleepFor(10us);
  }
}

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

void gf_giveBackTaskSlot() { g_runningTasks.fetch_sub(1); }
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
