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
