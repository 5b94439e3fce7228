// The least form of what the engine's tick and creation use of the stands
// and the static parking, until their own code lands.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry.h"

struct LiveAircraft;
struct Stand;

// A static aircraft chosen for a stand and not yet placed.
struct ParkCandidate {
  std::int32_t standIndex = 0;
};
extern std::vector<ParkCandidate> g_parkCandidates;

// Places the next static aircraft of g_parkCandidates.
void gf_placeOneStatic();
// Among the stands without a live aircraft, the nearest within `radiusNm`
// that fits the aircraft; it is reserved for it. Null when none.
Stand* gf_chooseStand(const LatLon& position, const LiveAircraft& aircraft, double radiusNm, bool wide);
// Removes the live aircraft parked longest when more are parked than wanted.
void gf_limitParkedLive(bool firstSeenParked);
