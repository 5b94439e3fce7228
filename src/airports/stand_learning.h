// Which stand an aircraft stands on, or will stand on, at the park airport;
// soft options learned for live aircraft whose stand nobody saw; and the
// count of the static parked aircraft shown in the window.
//
// All distances are great-circle nautical miles; radii and half wingspans
// too. Runs on the main-loop thread.
#pragma once

#include <cstdint>
#include <vector>

#include "airports/stands.h"
#include "core/geometry.h"
#include "core/week_slot.h"

struct AircraftInfo;
struct LiveAircraft;

// The nearest free stand (not held by a live aircraft) within `maxDistance`
// that fits the aircraft; a stand too small for it only within 20 m, and then
// its radius grows to the aircraft's (a learned change). With `byOptions`
// and nothing in range, the nearest fitting stand within 85 m that has a real
// option for the aircraft. Helipads only for rotorcraft, rotorcraft only on
// helipads. g_stands.end() when none.
std::vector<Stand>::iterator gf_chooseStand(const LatLon& position, const AircraftInfo& aircraft,
                                            double maxDistance, bool byOptions);

// Learns the stand of a live aircraft whose feed ends near the park airport
// without a known stand: records a soft option at the stand it most likely
// used. Without `notAirborne` only below 2500 ft above ground.
void gf_learnStand(const LiveAircraft& aircraft, bool notAirborne);

// The stand the learning picks for the aircraft at w: by kind of aircraft,
// a free fitting stand of the right kind, preferring stands with a real
// option for it and then the closest size; at small airports (up to 10
// stands) the next half hour is tried once when nothing is free.
std::vector<Stand>::iterator gf_searchStandFor(WeekSlot w, const AircraftInfo& aircraft, bool allowNextSlot);

// The static parked aircraft in the simulator (or removed from it); with
// `show` their mean time parked (hours) goes to the window.
int gf_countStaticParked(bool show);
