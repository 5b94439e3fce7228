// The SimConnect thread: it opens the connection to the simulator (retrying
// every second while the simulator is not there), declares the program's
// data definitions, client events and subscriptions, and then calls the
// dispatch about every millisecond until it is asked to stop. Everything the
// simulator says enters the program in the dispatch (engine/sim_dispatch.h).
//
// Opening, set-up, dispatch and closing run on this thread alone, without
// g_simConnectMutex; every other SimConnect call holds that lock
// (engine/sim_requests.h).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/geometry.h"
#include "world/sim_data.h"
#include "world/user_position.h"

// ---------------------------------------------------------------------------
// State of the link, process-wide.

// The open connection, null while there is none. Written only by the
// SimConnect thread, while it holds g_simConnectMutex; read by every caller
// under that lock.
extern std::atomic<HANDLE> g_simConnectHandle;

// The position of the user block before the last one (the last one is
// world/user_position.h's g_userSimData).
extern LatLon g_previousUserPosition;  // SimConnect thread only

// The user aircraft's object id from the user-block replies; 2 until the
// first. Ids above it are AI objects; nothing of ours goes to ids at or
// below it.
extern std::atomic<std::uint32_t> g_userObjectId;
// The simulator's frame rate, sampled every 30 frames; 0 before the first
// sample.
extern std::atomic<float> g_simFrameRate;
extern int g_frameCount;  // frames since the last sample; SimConnect thread only
// The simulator's UTC clock in seconds since 1970 (professional accounts).
extern std::atomic<std::int64_t> g_simEpoch;
// The stand last found under the user aircraft; main-loop thread only.
extern std::string g_userStandName;
// True until the first successful open of a run.
extern std::atomic<bool> g_beforeSimConnect;
// Object ids announced by "ObjectAdded" that no around-the-user reply has
// shown yet; SimConnect thread only while it runs.
extern std::vector<std::uint32_t> g_addedObjectIds;
// Set by the SimConnect thread when the user's reserved stand should be
// recorded (a flight or flight file loaded, the thread ending); served on
// the main-loop thread by gf_serveUserStandRequests (engine/user_stand.h).
extern std::atomic<bool> g_userAtStandRequested;

// The SimConnect thread of the current traffic run.
extern std::jthread g_simConnectThread;

// The exit request the link makes (requestExit); tests that watch the link's
// restarts put a recorder here.
extern void (*g_simExitRequest)(int reason, int delaySeconds);

// ---------------------------------------------------------------------------
// The thread.

// Body of the SimConnect thread. A stop request ends it: the dispatch loop
// ends, the connection is closed (the simulator then removes every object
// of ours still there) and the thread returns.
void SimClient(std::stop_token stop);

// Subscriptions, data definitions, client events and their group, in the
// order the simulator is told them; results are ignored. SimConnect thread.
void gf_simSetup();

// After a failure of the link: clears the definitions, unsubscribes, closes
// the connection and, unless an exit is in progress, ends the program with
// SIM_WAS_CLOSED. SimConnect thread.
void gf_simClose();

// Before a restart, once the SimConnect thread has ended: the link's state
// back to its start values (a connection a failed thread left open is
// closed), the queues emptied.
void gf_resetSimLink();
