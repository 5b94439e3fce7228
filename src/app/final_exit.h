// The one place where a run ends or restarts: the exit thread that
// requestExit starts (through g_startExit) and its restart countdown.
#pragma once

#include <atomic>
#include <string_view>

// Body of the exit thread started by requestExit, with the exit reason
// already in g_exitReason. Never lets an exception escape.
void FinalExit(int delaySeconds);

// Exit threads started by requestExit that have not finished yet.
extern std::atomic<int> g_finalExitsRunning;

// Tests only: runs on the exit thread the moment a restart's reset has
// cleared the exit request, before the countdown; a close from here on is an
// exit of its own. Null in the program.
extern void (*g_afterRestartReset)();

// Shows "Restarting after {} second{}" once a second; false when an exit
// request or the user's close cut it short.
bool gf_restartCountdown(int seconds);

// The state of every part of the run back to where a fresh start-up expects
// it; the aircraft data base, the settings and the log stay. Restarts and
// tests.
void gf_resetRun();

// The three time-shift settings back to 0, each saved.
void gf_resetTimeShift();
