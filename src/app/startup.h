// src/app, the top layer: the program's flow (entry, start-up worker,
// traffic run, main loop, exit and restart). It may include every folder of
// src/.
//
// The spine of the program: the entry with its single-instance lock, the
// window's message loop, and the start-up worker with its initialisation and
// traffic run, which hands over to mainLoop.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#ifndef _WIN32
// Windows' own headers declare the entry point.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand);
#endif

// The body of wWinMain (which lives in the program's own sources, where the
// linker finds it): the single-instance lock, the log, then
// gf_runApplication; -1 when another copy runs, 1 when nothing can run.
int gf_runEntry(HINSTANCE instance);

// The main window's class procedure: the start message (WM_APP + 1) starts
// the start-up worker on a thread of its own, unless an exit is under way;
// every other message goes to the window's own procedure (gf_wndProc), which
// knows nothing of the program's flow.
LRESULT CALLBACK gf_programWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the window class, creates the window, posts WM_APP + 1 and runs
// the message loop; the exit code of WM_QUIT, or 0 without a window.
int gf_runApplication(HINSTANCE instance);

// Body of the start-up worker (WM_APP + 1); never lets an exception escape.
void gf_startUpHLCR();
// The start-up initialisation; throws on failure.
void gf_initialise();
// The traffic run: simulator link, login, readers, then mainLoop.
void gf_runFlight();
// True when a flight runs and the user position is valid; false when an exit
// or the user's close stopped the wait.
bool gf_waitForFlight();

// The format with both of its two placeholders filled with "HLCR".
std::string gf_formatShortName(std::string_view format);

// The start-up worker's thread object; detached right after it starts.
extern std::jthread g_startupThread;

// Start and stop of the SimConnect thread of the current run
// (g_simConnectThread): by the traffic run and by the exit, each under the
// lock.
extern std::mutex g_simConnectThreadMutex;
void gf_startSimConnectThread();
void gf_stopSimConnectThread();

