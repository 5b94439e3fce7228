// The engine's copy of the user aircraft's block, refreshed by the engine
// tick on the main-loop thread and read there (and by the start-up worker
// before the main loop runs).
#pragma once

#include "engine/sim_data.h"

extern UserSimData g_userPosition;
