// Events handed to the engine: by the simulator link (objects created,
// removed, ground data) and by the feed (a callsign the user blocked). Pushed
// from any thread under g_simEventMutex; the engine tick drains them.
//
// Minimal for now: the queue and its push. The engine's drain comes with it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

enum SimEventType : std::int32_t {
  LiveCreated = 0,
  StaticCreated = 1,
  ObjectRemoved = 2,
  GroundData = 3,
  StaticCg = 4,
  CallsignBlocked = 5,
  CreateFailed = 6,
};

struct SimEvent {
  std::int32_t objectId = 0;
  std::int32_t hexid = 0;
  std::int32_t counter = 0;
  std::int32_t type = 0;  // SimEventType
  double value1 = 0.0;
  double value2 = 0.0;
};

extern std::mutex g_simEventMutex;
extern std::vector<SimEvent> g_simEvents;  // guarded by g_simEventMutex

// Appends one event under g_simEventMutex; any thread.
void gf_pushSimEvent(const SimEvent& event);
