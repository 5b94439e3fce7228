// The queue of SimEvents from the simulator link (and the feed's callsign
// check) to the engine, which drains it every tick.
#pragma once

#include <mutex>
#include <vector>

#include "world/sim_data.h"

// Guards g_simEvents. Taken before g_simConnectMutex, never after it.
extern std::mutex g_simEventMutex;
extern std::vector<SimEvent> g_simEvents;

// Appends one event under g_simEventMutex; any thread.
void gf_pushSimEvent(const SimEvent& event);
