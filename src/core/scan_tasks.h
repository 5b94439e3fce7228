// The bound on concurrent scan tasks. A scan driver calls
// gf_waitForTaskSlot, then increments g_runningTasks, then starts the task;
// the task calls gf_taskDone as its last step. The wait and the increment
// are two steps, so the bound is exact only while one driver runs at a time,
// as the start-up does (liveries, then airports, on one thread).
#pragma once

#include <atomic>
#include <functional>

// The number of scan tasks allowed at once: the hardware threads, set by the
// start-up.
extern std::atomic<int> g_taskLimit;
// Scan tasks running now.
extern std::atomic<int> g_runningTasks;

// Returns once fewer than g_taskLimit tasks run.
void gf_waitForTaskSlot();

// Counts one more running task when fewer than g_taskLimit run, in one step,
// so that drivers on several threads together never pass the limit; false
// when every slot is taken.
bool gf_tryTakeTaskSlot();
// The same, waiting until a slot is free.
void gf_takeTaskSlot();
// Tests: when set, called by a slot wait each time it finds every slot
// taken, before it sleeps (under the waits' lock: it must not wait itself).
extern void (*g_taskSlotWaitHook)();

// Runs the body of a scan task (one that gives its slot back when it ends)
// inside a task that already holds a slot: while it runs, gf_taskDone on
// this thread gives nothing back, so that the body keeps to the slot of the
// task it runs in.
class TaskBodyHere {
 public:
  TaskBodyHere();
  ~TaskBodyHere();
  TaskBodyHere(const TaskBodyHere&) = delete;
  TaskBodyHere& operator=(const TaskBodyHere&) = delete;
};

template <typename Body>
decltype(auto) gf_runTaskBodyHere(Body&& body) {
  const TaskBodyHere here;
  return body();
}

// The last thing every scan task does: gives its slot back.
void gf_taskDone();
// Gives back a slot that a driver took for a task that then could not start;
// unlike gf_taskDone, also inside a TaskBodyHere.
void gf_giveBackTaskSlot();
// At start-up: no scan task runs.
void gf_resetTaskSlots();

// Calls gf_taskDone exactly once when the task's body ends, normally or by an
// exception; the task's first local.
struct TaskDoneGuard {
  TaskDoneGuard() = default;
  TaskDoneGuard(const TaskDoneGuard&) = delete;
  TaskDoneGuard& operator=(const TaskDoneGuard&) = delete;
  ~TaskDoneGuard() { gf_taskDone(); }
};

// Runs `task` on a thread of its own, as a detached thread would: it starts
// at once, whatever else runs. The threads are kept after their task and
// take the next one, so that a scan of 20000 files does not start 20000
// threads (on a loaded machine a thread start costs far more than parsing
// one aircraft.cfg); a new one starts only when every kept thread is busy.
// Throws std::system_error when no thread can be started; the task is then
// dropped without running (a packaged task in it gives a broken promise).
// The task must not let an exception escape (a packaged task does not).
void gf_startScanTask(std::function<void()> task);
// Tests: when set, called first by gf_startScanTask; one that throws
// std::system_error stands for a thread that cannot be started.
extern void (*g_scanTaskStartHook)();
