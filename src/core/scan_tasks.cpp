#include "core/scan_tasks.h"

#include <chrono>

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
