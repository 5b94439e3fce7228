// Stand services of the park airport, in the least form until their own
// code lands.
#pragma once

#include <cstdint>
#include <vector>

#include "airports/stands.h"
#include "core/geometry.h"

struct AircraftInfo;

// Learned stand changes since the learned airport file was last saved.
extern std::int32_t g_learnedChanges;

// The free stand (no live aircraft holds it) nearest to `position` within
// `maxDistance` nm; g_stands.end() when none.
std::vector<Stand>::iterator gf_chooseStand(const LatLon& position, const AircraftInfo& aircraft, double maxDistance,
                                            bool byOptions);

// Keeps the parked live aircraft within the wanted number.
void gf_limitParkedLive(int arriving);
