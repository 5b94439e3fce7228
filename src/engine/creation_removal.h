// The sim states of an aircraft: creation, settle and removal.
//
// Minimal for now: the removal (AircraftRecord::remove, complete) and the
// ghost callsigns the creation gate refuses; creation and the settle period
// come with the engine's creation code.
#pragma once

#include <string>
#include <vector>

// Callsigns ending in "_" that the ghost rule took out; a waiting aircraft
// with one of them is not created. Main-loop thread.
extern std::vector<std::string> g_ghostCallsigns;

// Takes every live aircraft out of the simulator: one in it is removed, a
// creation still queued is cancelled, and one whose creation has gone to the
// simulator is removed once it settles. Main-loop thread (or the exit, once
// the main loop has ended).
void gf_takeOutLiveAircraft();
