// The engine's side of the hand-over from the live traffic feed: each batch
// of records gets the engine ticks at which its positions fall due; a live
// batch waits in the intake slot for the engine tick, a buffered one is
// merged at once. Each record is then merged into the live aircraft with its
// hex id, or becomes a new live aircraft.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "world/traffic_records.h"

// Guards g_liveIntake and g_mainLoopActive. Taken before g_simConnectMutex,
// never after it, and never together with g_simEventMutex.
extern std::mutex g_bufferMutex;
// The intake slot: one whole live batch at a time, drained from its end by
// the engine tick.
extern std::vector<LiveTrafficRecord> g_liveIntake;
// The livery title each hex id got, kept for the next time the aircraft
// appears: own copies of the titles. Main-loop thread.
extern std::unordered_map<std::int32_t, std::string> g_liveryByHexId;
// Forgets every kept title: a returning aircraft is matched afresh.
void gf_forgetLiveriesByHexId();

// Opens or closes the intake slot for live batches (g_mainLoopActive).
void gf_setBufferAccept(bool on);

// Called on the Traffic Reader thread with its batch: age 30 for a live
// batch, 0, 6, 12, 18, 24 for the buffered ones. Leaves the batch empty. A
// live batch that finds the slot busy or closed is dropped.
void intakeTrafficBatch(std::vector<LiveTrafficRecord>& batch, int ageSeconds);

// The engine tick's share of the slot: under g_bufferMutex, merges and
// removes its last record, then the new last one. Main-loop thread.
void gf_drainLiveIntake();

// Merges one record into the live aircraft with its hex id, or builds a new
// live aircraft from it. The record's texts may be moved out.
void gf_mergeOrCreateLive(LiveTrafficRecord& record);

// Builds a new live aircraft from a record whose hex id no live aircraft has,
// unless its type, category or altitude refuses it (silently). The record's
// texts are moved out.
void gf_newLiveAircraft(LiveTrafficRecord& record);
// The part after the gates: appends the aircraft to g_liveAircraft.
void gf_createLiveAircraft(LiveTrafficRecord& record);
// Airborne below 10000 ft within 120 ft of the park airport's elevation is
// no real report (a transponder on the ground): refused.
bool gf_altitudeTestOk(const LiveTrafficRecord& record);
