// The engine's making of aircraft: an AircraftInfo from a feed record (its
// category and half span from the data base), the stand name of a placed
// aircraft, and new live aircraft from the feed's records with the gates
// that refuse them. The records themselves are plain data in world/.
#pragma once

#include "world/aircraft_records.h"
#include "world/traffic_records.h"

// Builds a new live aircraft from a record whose hex id no live aircraft has,
// unless its type, category or altitude refuses it (silently). The record's
// texts are moved out.
void gf_newLiveAircraft(LiveTrafficRecord& record);
// The part after the gates: appends the aircraft to g_liveAircraft.
void gf_createLiveAircraft(LiveTrafficRecord& record);
// Airborne below 10000 ft within 120 ft of the park airport's elevation is
// no real report (a transponder on the ground): refused.
bool gf_altitudeTestOk(const LiveTrafficRecord& record);
