// src/engine: the simulator link, the live engine (records, motion,
// creation and removal, conflicts, flight plans), the static parking and the
// park airports. It may include src/core, src/world, src/liveries,
// src/airports and src/feed.
//
// The engine's 100 Hz tick and the containers it drains: the simulator's
// events, every live aircraft's step, the paced hand-over of removals,
// creations and static placements to the SimConnect side, the intake of feed
// records and the requests for the aircraft around the user and the user's
// own position.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "world/sim_data.h"

// Engine ticks of 10 ms since the process started; written by the main loop,
// read by the Traffic Reader when it gives a batch its due ticks.
extern std::atomic<std::int32_t> g_engineTicks;

// Object ids to remove from the simulator; the tick hands one over every 10
// ticks. Main-loop thread.
extern std::deque<std::uint32_t> g_removeIdQueue;
// Creations waiting for the SimConnect side; the tick hands one over every 50
// ticks, live ones first. Main-loop thread.
extern std::deque<CreateRequest> g_liveCreateQueue;
extern std::deque<CreateRequest> g_staticCreateQueue;
// Queues a static placement's creation behind the others.
void gf_queueStaticCreation(CreateRequest&& request);
// Hex ids of live aircraft released by the creation step whose creation
// request is still to be built (one per tick, newest first).
extern std::vector<std::int32_t> g_toCreateIds;

// The object id that the callsign lookup shows in the window; 0 = none.
// Main-loop thread.
extern std::uint32_t g_lookupObjectId;

// Ticks the main loop runs per second, and per minute.
inline constexpr std::int32_t kTicksPerSecond = 100;
inline constexpr std::int32_t kTicksPerMinute = 60 * kTicksPerSecond;

// At the exit: every removal still queued goes to the SimConnect side at
// once, in queue order. Main-loop thread, or the exit after it ended.
void gf_handOverAllRemovals();

// One engine tick; main-loop thread, while a flight runs.
void gf_liveTick();
// The per-aircraft step of the tick: motion of the aircraft in the
// simulator, the creation gate of the waiting ones, the erasure of flagged
// records and the hand-over of the tick's positions.
void gf_updateLiveAircraft();
