// Stands of the park airport near a position.
//
// Minimal for now: no stands are loaded yet, so no position is on a stand.
#pragma once

#include <string>

// While the stands are loaded and the user aircraft is on the ground: the id
// of the stand nearest to the position within 55 m; else an empty text.
std::string gf_nearestStandName(double latitude, double longitude);
