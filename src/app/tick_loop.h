// The heartbeat of a traffic run: 10 ms passes on the start-up worker, each
// driving one engine tick, and once per user-aircraft reply of the simulator
// the 1 Hz work with its 15-, 16-, 30-, 60-, 61-, 62-, 1200- and 86400-count
// jobs. The count stands still while no flight runs.
//
// The window's commands never touch the aircraft or the park airports on the
// GUI thread: they raise one of the requests below, and the next 1 Hz pass
// carries it out, before any parking renewal.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The 1 Hz count: 0 when mainLoop starts, +1 per 1 Hz pass, 0 again after
// count 86400. Read by the window (seconds to the next renewal).
extern std::atomic<int> g_tickCounter;
// Set on the first pass without a running flight, cleared at the next 1 Hz
// pass.
extern bool g_notRunningLogged;
// Passes left until the once-a-second jobs of a pass without a flight.
extern int g_notRunningCountdown;
// A renewal of the static parked aircraft is wanted; its first phase has run.
extern std::atomic<bool> g_parkingRenewal;
extern bool g_parkingRenewalPhase;
// The simulator clock (seconds since 1970) at the previous 1 Hz pass that
// followed it; the SIM_TIME box writes it too.
extern std::atomic<std::int64_t> g_lastSimEpoch;

// ---- work the window hands to the main loop ------------------------------------

// A new time shift typed in the window: take every live and static aircraft
// out, then ask for a parking renewal.
extern std::atomic<bool> g_timeShiftRemovalRequest;
// A new MAX_LIVE typed in the window: trim the live aircraft to it.
extern std::atomic<bool> g_trimToMaxLiveRequest;
// AUTO_RANGE switched on in the window: compute the range.
extern std::atomic<bool> g_autoRangeRequest;
// NAV_LIGHTS_WHILE_PARKED toggled: send its value to the parked aircraft.
extern std::atomic<bool> g_navLightsRequest;
// A destination entered in the window becomes the first park airport.
void gf_requestParkAirportFromWindow(const std::string& code, double latitude, double longitude);
// Drops every request above (before a restart).
void gf_clearWindowRequests();

// ---- the loop ----------------------------------------------------------------------

// Runs until an exit; never lets an exception escape.
void mainLoop();
// One pass; false ends mainLoop.
bool lf_tick();
// The 1 Hz work.
void lf_tickWork();
// A pass while no flight runs.
void lf_tickNotRunning();
// The 30-count job and the jobs nested in it.
void lf_tick30();
// Carries out a pending Re-read of my_park_airports.txt.
void lf_checkReservedStand();
