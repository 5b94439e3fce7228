#include "core/scan_tasks.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "core/clock.h"

std::atomic<int> g_taskLimit{1};
std::atomic<int> g_runningTasks{0};

void gf_waitForTaskSlot() {
  using namespace std::chrono_literals;
  while (g_runningTasks.load() >= g_taskLimit.load()) {
    hcy::sleepFor(10us);
  }
}

void gf_taskDone() { g_runningTasks.fetch_sub(1); }

namespace {

// The kept task threads. Never destroyed: idle threads still wait on it when
// the process ends.
struct TaskThreads {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> waiting;  // tasks not yet taken
  int idle = 0;      // threads waiting for a task
  int starting = 0;  // threads started that have not yet looked for one

  void run() {
    std::unique_lock lock(mutex);
    --starting;
    for (;;) {
      while (waiting.empty()) {
        ++idle;
        wake.wait(lock);
        --idle;
      }
      std::function<void()> task = std::move(waiting.front());
      waiting.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // its captures go before the thread waits again
      lock.lock();
    }
  }
};

TaskThreads& lf_taskThreads() {
  static TaskThreads* const threads = new TaskThreads;
  return *threads;
}

}  // namespace

void gf_startScanTask(std::function<void()> task) {
  TaskThreads& threads = lf_taskThreads();
  std::unique_lock lock(threads.mutex);
  threads.waiting.push_back(std::move(task));
  // Every waiting task has a free thread of its own, or gets a new one.
  if (threads.waiting.size() <= static_cast<std::size_t>(threads.idle + threads.starting)) {
    lock.unlock();
    threads.wake.notify_one();
    return;
  }
  ++threads.starting;
  try {
    std::thread([&threads] { threads.run(); }).detach();
  } catch (...) {
    --threads.starting;
    threads.waiting.pop_back();
    throw;
  }
}
