// Rules that take an aircraft out because it stands in another's way, would
// touch its wings, duplicates it or would collide with it or with the user
// aircraft. Each compares one pair; the loser is removed (or, for a newcomer
// at a stand, refused the stand). Main-loop thread only.
//
// Wing clearances compare great-circle distances in nm with sums of half
// wingspans in nm: the stand rules take the spans of the types, the
// collision rules the spans stored with the aircraft.
#pragma once

#include <string>

#include "core/geometry.h"

struct AircraftRecord;
struct LiveAircraft;
struct Stand;

// The user's position at the last static-aircraft pass of
// gf_avoidUserGround; while the user stands still the statics are not
// tested again.
extern LatLon g_userGroundCheckPos;

// A new live aircraft first seen standing wants `stand`: the live holder of
// the stand and the live aircraft parked on adjacent stands decide whether
// it may have it (a holder may be removed instead). When it may, the static
// aircraft in the way make room; false: the newcomer is refused and flagged
// for removal, never to be created.
bool gf_admitNewcomerAtStand(LiveAircraft& newcomer, const Stand& stand);

// A taxiing live aircraft has chosen `stand` for its arrival: the live
// aircraft parked on it or touching it from an adjacent stand are removed,
// and so are the static ones.
void gf_clearStandForArrival(LiveAircraft& arriving, const Stand& stand);

// The static aircraft on `stand`, and those on adjacent stands whose wings
// would touch the live aircraft's, make way for it.
void gf_clearStaticsAtStand(const LiveAircraft& live, const Stand& stand);

// A live aircraft flying as `callsign` followed by "_" is a ghost of the one
// with `callsign`: it is removed and its callsign recorded in
// g_ghostCallsigns.
void gf_removeGhost(const std::string& callsign);

// True when the static aircraft in the simulator is the same aircraft as the
// live one (same hex id, registration, or same or coupled callsign); the
// caller removes it. `shortCallsign` is the live callsign without its last
// character; `onGround` the live aircraft's onGroundMode.
bool gf_replaceStaticByLive(AircraftRecord& staticAircraft, LiveAircraft& live, const std::string& shortCallsign,
                            bool onGround);

// One queued id of g_twinCheckIds per call (the 1 Hz work calls it once a
// pass): a live aircraft that stands where a static one of the same flight
// was parked takes its place. Main-loop thread.
void gf_checkStaticTwin();

// A live aircraft on the ground in the simulator takes out its static twin
// (callsign followed by "*", or the same registration).
void gf_removeStaticTwin(LiveAircraft& live);

// The user aircraft is airborne: removes `live` when it is about to collide
// with it; true when removed.
bool gf_avoidUserAir(LiveAircraft& live);

// The user aircraft is on the ground: removes the first live aircraft on the
// ground whose wings would touch the user's, else (when the user moved) the
// first static aircraft that would.
void gf_avoidUserGround();
