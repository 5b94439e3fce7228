// The park airport's parking positions: the stand vector and the queries on
// one stand; the stand itself, its options and their week slots are plain
// data in world/stands.h.
//
// Everything here belongs to the main-loop thread and takes no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/stands.h"

// The stands of the park airport, in file order; empty when no airport file
// is loaded. index = position + 1.
extern std::vector<Stand> g_stands;

// The first stand whose index is `index`; null when there is none.
Stand* gf_standByIndex(std::int32_t index);
// The first stand whose id is exactly `id`; g_stands.end() when none.
std::vector<Stand>::iterator gf_findStand(const std::string& id);

bool gf_sameAirlineAndType(const StandOption& a, const StandOption& b);

// Looks back from half hour `start` over `offset` earlier half hours of the
// option's day for a set bit. When the look-back runs past slot 0, `carry`
// tells how many half hours remain for the previous day (at most 46), else
// -1. A start outside 0..47 is logged and gives false.
bool testRange(const StandOption& option, int start, int offset, int& carry);

// The id of the stand nearest to the position within 55 m while the user
// aircraft is on the ground; empty otherwise. The last position and its
// answer are kept, so asking again for the same position costs no search.
std::string gf_nearestStandName(double latitude, double longitude);

// Forgets the kept position and answer (the stands changed, or a restart).
void gf_clearNearestStandCache();
