// What the engine does with the simulator's answers: new objects
// identified, objects removed, ground data and static values, blocked
// callsigns and refused creations; and the settle period of every new
// object (its lights toggled twice, then its first configuration).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine_tick.h"
#include "world/sim_data.h"

struct LiveAircraft;

// New objects in their settle period; `counter` counts its ticks (0 at
// entry, −1 when done). Guarded by g_simEventMutex.
extern std::vector<SimEvent> g_lightsToggleList;

// Ticks of the settle period, and the ticks at which the lights are toggled.
inline constexpr std::int32_t kSettleTicks = 200;

// Ticks a record whose creation went to the SimConnect side waits for its
// object to be identified (30 s): a creation call that failed, or an object
// whose ATC id is not the callsign asked for, is never identified.
inline constexpr std::int32_t kIdentifyWaitTicks = 30 * kTicksPerSecond;

// Under g_simEventMutex: every waiting event in arrival order, then one tick
// of every settling object. First step of every engine tick, and of every
// main-loop pass while no flight runs.
void gf_drainSimEvents();
void gf_handleSimEvent(const SimEvent& event);
// The live aircraft's object was identified; false when the id is refused.
bool gf_onLiveCreated(LiveAircraft& aircraft, const SimEvent& event);
// One settle tick of one entry.
void gf_allLightsToggle(SimEvent& entry);
void gf_onStaticCreated(SimEvent& entry);
void gf_onObjectRemoved(std::uint32_t objectId);

// The creation of the record with this hex id (static ids up to 10000) was
// handed to the SimConnect side at tick `now`: its wait for the object begins.
void gf_noteCreationSent(std::int32_t hexId, std::int32_t now);
// Records still in kCreationRequested without an object kIdentifyWaitTicks after
// their creation was sent are dropped, with their stand given back; the
// feed brings a live aircraft back as a new record. An object identified
// after that is removed as unclaimed. Every engine tick, after the events.
void gf_endUnidentifiedCreations(std::int32_t now);
