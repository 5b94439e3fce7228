// The least form of names whose own code has not landed yet.
#pragma once

#include <deque>
#include <string>

#include "engine/sim_data.h"

// The queued creations of static aircraft; the engine tick hands one to the
// simulator every 50 ticks when no live creation waits.
extern std::deque<CreateRequest> g_staticCreateQueue;

// Drops the queued creation of that callsign and its static record; false
// when none was queued.
bool gf_cancelStaticCreation(const std::string& callsign);
