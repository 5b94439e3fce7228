// The engine's copy of the user aircraft's block, refreshed by the engine
// tick on the main-loop thread and read there (and by the start-up worker
// before the main loop runs).
#pragma once

#include "core/geometry.h"
#include "engine/sim_data.h"

extern UserSimData g_userPosition;

inline LatLon gf_userLatLon() { return {g_userPosition.latitude, g_userPosition.longitude}; }
