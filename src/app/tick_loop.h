// The heartbeat of a traffic run: 10 ms passes on the start-up worker, each
// driving one engine tick, and once per user-aircraft reply of the simulator
// the 1 Hz work with its 15-, 16-, 30-, 60-, 61-, 62-, 1200- and 86400-count
// jobs. The count stands still while no flight runs.
//
// The window's commands never touch the aircraft or the park airports on the
// GUI thread: they raise one of the requests of core/window_state.h, and the
// next 1 Hz pass carries it out, before any parking renewal.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Set on the first pass without a running flight, cleared at the next 1 Hz
// pass.
extern bool g_notRunningLogged;
// Passes left until the once-a-second jobs of a pass without a flight.
extern int g_notRunningCountdown;
// The renewal's first phase has run (g_parkingRenewal: core/window_state.h).
extern bool g_parkingRenewalPhase;

// ---- the loop ----------------------------------------------------------------------

// Runs until an exit; never lets an exception escape.
void mainLoop();
// One pass; false ends mainLoop.
bool gf_tick();
// The 1 Hz work.
void gf_tickWork();
// A pass while no flight runs.
void gf_tickNotRunning();
// The 30-count job and the jobs nested in it.
void gf_tick30();
// Carries out a pending Re-read of my_park_airports.txt.
void gf_serveStandReread();
