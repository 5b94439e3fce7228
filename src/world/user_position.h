// Where the user aircraft is. g_userPosition is the engine's copy of the
// user aircraft's block, refreshed by the engine tick on the main-loop
// thread and read there (and by the start-up worker before the main loop
// runs); the simulator link keeps the last block it received beside it.
#pragma once

#include <atomic>
#include <mutex>

#include "core/geometry.h"
#include "world/sim_data.h"

extern UserSimData g_userPosition;

// The last user block the simulator sent. Written whole by the SimConnect
// thread under g_userSimDataMutex; read only as whole copies
// (gf_userSimDataCopy).
extern std::mutex g_userSimDataMutex;
extern UserSimData g_userSimData;
UserSimData gf_userSimDataCopy();

// The user aircraft's SIM ON GROUND, valid while g_userStateKnown
// (engine/sim_client.h) is set. Written by the SimConnect thread.
extern std::atomic<bool> g_userOnGround;

inline LatLon gf_userLatLon() { return {g_userPosition.latitude, g_userPosition.longitude}; }
