// Which thread runs this code. Each of the program's threads names its role
// on its first line (the window, the start-up worker that becomes the main
// loop, the SimConnect thread, the two service readers, the parked-traffic
// fetch, the exit, the scan tasks); a function whose state belongs to one
// thread checks the caller's role on its first line. A call from the wrong
// thread stops the program at once and names the function and both threads,
// instead of racing unseen on state that takes no lock.
//
// The checks are on in every build except the Windows release build (mingw,
// NDEBUG), where they compile away; a build may set HLCR_THREAD_CHECKS itself.
#pragma once

#ifndef HLCR_THREAD_CHECKS
#if defined(_WIN32) && defined(NDEBUG)
#define HLCR_THREAD_CHECKS 0
#else
#define HLCR_THREAD_CHECKS 1
#endif
#endif

namespace hcy {

enum class ThreadRole : unsigned char {
  kNone,           // a thread that has named no role
  kGui,            // the window's message loop
  kMainLoop,       // the start-up worker, which runs the main loop
  kSimConnect,     // the simulator link: open, dispatch, close
  kTrafficReader,  // the service's traffic loop
  kWeatherReader,  // the service's weather loop
  kParkedFetch,    // the parked-traffic request of one calculation
  kFinalExit,      // the exit and the restart's reset
  kScanTask,       // a task of the livery or add-on airport scan
};

// The role's name as the report gives it: "the main loop", "a scan task".
const char* threadRoleName(ThreadRole role);

// This thread's role; kNone until it names one.
ThreadRole currentThreadRole();

// Names this thread's role for the scope's lifetime and puts the previous
// one back after it (a test that plays two threads in turn, a thread entry
// called on a test's own thread).
class ThreadRoleScope {
 public:
  explicit ThreadRoleScope(ThreadRole role);
  ~ThreadRoleScope();
  ThreadRoleScope(const ThreadRoleScope&) = delete;
  ThreadRoleScope& operator=(const ThreadRoleScope&) = delete;

 private:
  ThreadRole previous_;
};

// The function that checked, and where its check stands. Filled in at the
// caller by the compiler's builtins (GCC and Clang, which also serve the
// fuzz build's libstdc++, where std::source_location is missing).
struct CheckPlace {
  const char* function;
  const char* file;
  int line;
};

// Writes "Wrong thread: <function> (<file>:<line>) belongs to <owner>,
// called on <caller>" to the standard error and the log, then aborts.
[[noreturn]] void reportWrongThread(CheckPlace place, ThreadRole owner, ThreadRole alsoOwner);

// The caller belongs to `owner`, or to either of two owners where a second
// thread takes the state over once the first has ended.
inline void requireThread(ThreadRole owner, ThreadRole alsoOwner, const char* function = __builtin_FUNCTION(),
                          const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
#if HLCR_THREAD_CHECKS
  const ThreadRole role = currentThreadRole();
  if (role != owner && role != alsoOwner) {
    reportWrongThread({function, file, line}, owner, alsoOwner);
  }
#else
  static_cast<void>(owner);
  static_cast<void>(alsoOwner);
  static_cast<void>(function);
  static_cast<void>(file);
  static_cast<void>(line);
#endif
}

inline void requireThread(ThreadRole owner, const char* function = __builtin_FUNCTION(),
                          const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  requireThread(owner, owner, function, file, line);
}

}  // namespace hcy
