// The sim states of an aircraft on its way into the simulator and out of it:
// the creation gate of a waiting live aircraft, the creation step that
// prepares it, the cancelling of queued creations and the removal
// (AircraftRecord::remove, declared with the record).
#pragma once

#include <string>
#include <vector>

#include "core/geometry.h"

struct AircraftRecord;
struct LiveAircraft;
struct Stand;

// Callsigns ending in "_" that the ghost rule took out; a waiting aircraft
// with one of them is not created. Main-loop thread.
extern std::vector<std::string> g_ghostCallsigns;
void gf_forgetGhostCallsigns();

// Distances of the gate and the creation step, nm.
inline constexpr double kUserGroundCollisionNm = gf_metresToNm(150.0);
static_assert(kUserGroundCollisionNm == 0.08099352051835854);
inline constexpr double kUserGroundAvoidNm = gf_metresToNm(500.0);
static_assert(kUserGroundAvoidNm == 0.2699784017278618);
inline constexpr double kNewcomerStandNm = gf_metresToNm(55.0);
static_assert(kNewcomerStandNm == 0.029697624190064796);
inline constexpr double kStandStopNm = gf_metresToNm(35.0);
static_assert(kStandStopNm == 0.018898488120950324);
inline constexpr double kParkAirportNm = 5.0;

// Decides, once per tick, on a live aircraft in kNotCreated: not yet, a
// front sample dropped, refused for good (removeFlag), or prepared for
// creation (LiveAircraft::prepareCreation).
void gf_creationGate(LiveAircraft& aircraft);

// Drop the queued creations of a callsign with their records; true when one
// was found. A creation already handed to the SimConnect side is not found.
bool gf_cancelLiveCreation(const std::string& callsign);

// The hold of a live aircraft on a stand (Stand::heldByLive): the stand it
// taxis to, stands on or is created on is kept from every other arrival.
// gf_holdStand makes `aircraft` the stand's holder. gf_releaseStand gives
// back the stand of `aircraft` (its standId) only when `aircraft` is the
// holder: a static aircraft, an aircraft already removed (kRemoved) or any
// other aircraft on the same stand never frees another one's hold. Every path
// that takes a live aircraft off its stand or drops its record calls it.
void gf_holdStand(Stand& stand, const AircraftRecord& aircraft);
void gf_releaseStand(const AircraftRecord& aircraft);
bool gf_cancelStaticCreation(const std::string& callsign);

// Takes every live aircraft out of the simulator: one in it is removed, a
// creation still queued is cancelled, and one whose creation has gone to the
// simulator is removed once it settles. Main-loop thread (or the exit, once
// the main loop has ended).
void gf_takeOutLiveAircraft();
