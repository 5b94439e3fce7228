// Process-wide run flags and the exit request, read by every thread.
#pragma once

#include <atomic>
#include <chrono>
#include <string_view>

enum ExitReason : int {
  NOT_YET_SET = 0,
  SIM_WAS_CLOSED = 1,
  RESTART = 2,
  RESTART_IPP = 3,
  USER_CLOSED_SIM = 4,
  SYSTEM_ERROR = 5,
};

// The text the log and the messages show for a reason ("USER CLOSED SIM");
// throws std::out_of_range for a value that is no reason.
std::string_view gf_exitReasonText(int reason);

extern std::atomic<bool> g_exitInProgress;
extern std::atomic<bool> g_userClosed;
extern std::atomic<bool> g_simRunning;
extern std::atomic<bool> g_userDataArrived;
extern std::atomic<bool> g_userStateKnown;
extern std::atomic<bool> g_readerError;
extern std::atomic<bool> g_historyMerged;
extern std::atomic<bool> g_workerActive;
extern bool g_isRestart;
extern bool g_dbaseLoaded;
extern bool g_mainLoopActive;  // written only under g_bufferMutex

extern std::atomic<int> g_exitReason;

// An exit has begun or the user closed the window: every waiting loop of the
// run gives up.
bool gf_exitWanted();

// Sleeps for `duration` of program time, in steps of 100 ms, and ends early
// once an exit is wanted: a wait that only shows the user a message must not
// hold up the close.
void gf_sleepUnlessExit(std::chrono::nanoseconds duration);

// Ends the exit request once a restart has reset the run. The reason goes
// back before the flag clears: a request that finds the flag cleared keeps
// the reason it sets.
void gf_clearExitRequest();

// Ends or restarts the run: only the first request counts. Hands the exit
// to g_startExit and returns at once; `delaySeconds` is the restart
// countdown.
void requestExit(int reason, int delaySeconds);

// Where requestExit hands the exit, with the reason already in g_exitReason:
// starts the program's exit (FinalExit, on a thread of its own) and returns
// at once; throws when it cannot start. Defined by the program's flow
// (app/final_exit.cpp), which the exit belongs to; set to null, an exit
// request only raises the flags.
extern void (*g_startExit)(int delaySeconds);

// Called by a reader thread whose loop ended with an error; `restartWanted`
// when the service asked for a new login (401).
void gf_readerStopped(std::string_view readerName, bool restartWanted);
// Before a restart: no reader of the new run has stopped yet.
void gf_clearReaderError();
// Before a run's first request: its buffered history has not been merged yet.
void gf_clearHistoryMerged();
