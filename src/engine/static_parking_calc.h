// The static parking calculation: which aircraft stand on which stands of
// the park airport now. Two sources: the parked traffic that the service
// reports around the airport, matched to stands by position, and the stands'
// occupancy options, searched back from now in half-hour steps (real options
// first, soft ones after) until the wanted number of stands is taken. The
// chosen aircraft go into g_parkCandidates for the placement.
//
// The renewal reuses the pieces: the wanted number, the parked-traffic
// match, the search of the options and the parking controls.
//
// Everything here runs on the main-loop thread.
#pragma once

#include <cstdint>

#include "core/week_slot.h"

// The last offsets (half hours) reached by the latest search of real and of
// soft options; a real search sets the soft one to -1. The renewal's
// look-back window.
extern std::int32_t g_lastRealOffset;
extern std::int32_t g_lastSoftOffset;

// The wanted number of parked aircraft from the number of stands and the
// parking percentage, capped by CUSTOM_MAX_PARK; shown with its percentage.
std::int64_t gf_wantedParkedCount();

// The full calculation, when the park airport was chosen or its file read
// again.
void gf_calculateStaticParking();

// Adds candidates from the stand options until `counted` plus the added
// ones reach `wanted`; `counted` holds the aircraft already there or chosen.
void gf_fillFromOptions(WeekSlot now, std::int64_t wanted, int counted);

// Turns the service's parked-traffic records into candidates.
void gf_matchParkedTraffic();

// The user's reserved stand and the stand under the user aircraft stay empty.
void gf_markReservedStands();

// Takes over the live callsigns and hex ids the feed collected.
void gf_refreshLiveIds();

// Logs the current week slot and returns it.
WeekSlot gf_logWeekSlotNow();

// The parking controls are closed while static parking is computed or
// placed, and opened again when it is done.
void gf_disableParkingControls();
void gf_enableParkingControls();
