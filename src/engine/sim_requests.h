// What the program asks of the simulator: the lock around every SimConnect
// call made outside the SimConnect thread's own open, set-up, dispatch and
// close; the count of failed requests (the third one restarts the run); and
// the four queues that the engine fills at its own pace and the SimConnect
// thread sends on each simulator frame, in the order positions, client
// events, creations, removals.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "world/sim_data.h"

// Guards every SimConnect call made while it is held, the three queues and
// the send position buffer. Taken after g_simEventMutex or g_bufferMutex,
// never before them; while holding it the link may take the log and status
// locks.
extern std::mutex g_simConnectMutex;

// The engine writes a tick's positions into `write` (its own, no lock); the
// tick swaps the two under the lock, and the frame flush sends and empties
// `send`.
struct PositionBuffers {
  std::vector<PositionUpdate> first;
  std::vector<PositionUpdate> second;
  std::vector<PositionUpdate>* write = &first;
  std::vector<PositionUpdate>* send = &second;

  void swap() { std::swap(write, send); }
  // Both emptied, pointing at the first and the second buffer again.
  void reset();
};

extern std::vector<CreateRequest> g_simCreateQueue;
extern std::vector<std::uint32_t> g_simRemoveQueue;
extern std::vector<ClientEventRequest> g_clientEventQueue;
extern PositionBuffers g_positionBuffers;
// The flight stopped: the positions written and not yet sent are dropped
// (under g_simConnectMutex).
void gf_dropWaitingPositions();
// Creations sent and not yet identified; SimConnect thread only while it
// runs.
extern std::vector<PendingCreate> g_pendingCreates;

// Failed requests since the start-up or the last restart (under the lock).
extern std::atomic<int> g_simFailureCount;
// Three or more failures: requests 101 and 109 stop and the frames send
// nothing but removals until the restart.
extern std::atomic<bool> g_simErrorFlag;

// Room for 256 entries in the queues and lists, then the error flag
// cleared. Before the SimConnect thread starts; takes no lock.
void gf_prepareSimQueues();

// Sends request 109 for the user block unless the error flag is set, and
// returns a copy of the last block received (not the one just asked for).
UserSimData gf_requestUserPosition();
// g_userPosition becomes gf_requestUserPosition's answer.
void gf_refreshUserPosition();
// Requests 106 and 107: the user aircraft's title and model.
void gf_requestUserTitleModel();
// Takes a new AI object from the simulator's AI and queues the three freeze
// events for it. SimConnect thread, from the dispatch.
void gf_releaseAndFreeze(std::uint32_t objectId);

void gf_queueCreate(CreateRequest&& request);
void gf_queueRemove(std::uint32_t objectId);
// Seven events: nav, beacon, landing, taxi, strobes, logo, cabin.
void gf_queueLights(std::uint32_t objectId, const LightSet& lights);
// Landing lights on below this altitude (ft), off above it: the FL100 rule.
inline constexpr double kLandingLightsBelowFt = 10000.0;
void gf_queueNavLights(std::uint32_t objectId, std::uint32_t value);
void gf_queueCabinLights(std::uint32_t objectId, std::uint32_t value);

// Counts one failed request; from the third on shows the count, sets the
// error flag and asks for a restart in 10 s. Call with the lock held.
void gf_simRequestError();

// Sends the queued work, once per simulator frame, on the SimConnect thread.
// Only tries the lock: when it is busy everything waits for the next frame.
void gf_flushSimQueues();

// One creation and one removal; from the flush, with the lock held.
void gf_createInSim(const CreateRequest& request);
void gf_removeFromSim(std::uint32_t objectId);

// The queues and lists emptied (their room kept), the failure count 0.
void gf_resetSimQueues();
