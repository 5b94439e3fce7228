// The bound on concurrent scan tasks. A scan driver calls
// gf_waitForTaskSlot, then increments g_runningTasks, then starts the task;
// the task calls gf_taskDone as its last step. The wait and the increment
// are two steps, so the bound is exact only while one driver runs at a time,
// as the start-up does (liveries, then airports, on one thread).
#pragma once

#include <atomic>

// The number of scan tasks allowed at once: the hardware threads, set by the
// start-up.
extern std::atomic<int> g_taskLimit;
// Scan tasks running now.
extern std::atomic<int> g_runningTasks;

// Returns once fewer than g_taskLimit tasks run, testing every 10 us.
void gf_waitForTaskSlot();

// The last thing every scan task does.
void gf_taskDone();
