// State shared by the static parking code.
//
// Minimal for now: the user's reserved stand. It is set and read on the
// main-loop thread (the park-airport code and the parked-traffic parser).
#pragma once

#include <string>

extern std::string g_reservedStand;  // id of the user's reserved stand; empty = none
