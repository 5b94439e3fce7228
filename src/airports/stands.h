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

// Room for a large airport's stands, made once per process so that the
// loads seldom reallocate.
void gf_reserveStands();
// Empties the stands (the park airport is left, reloaded or reset) and
// forgets the nearest-stand answer, which named one of them.
void gf_forgetStands();
// After a load: numbers the stands 1..n in file order.
void gf_numberStands();
// After a load: gives back the room the airport's stands do not need.
void gf_shrinkStands();

// Before the static parking is calculated or renewed: no stand is taken,
// reserved or blocked by a taken neighbour any more.
void gf_freeAllStands();
// Numbers every stand's options 1..n anew, which switches on the options the
// last search switched off.
void gf_switchOnAllOptions();
// Marks the stand whose id is exactly `id` as reserved for the user; false
// when there is no such stand.
bool gf_markStandReserved(const std::string& id);
// The stand whose id is exactly `id`, if any, is no longer reserved.
void gf_unmarkStandReserved(const std::string& id);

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
