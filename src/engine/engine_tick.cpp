/*
 * Runs one engine tick after another on the main loop, each a fixed sequence started by
 * gf_liveTick. An id in g_toCreateIds becomes a request in g_liveCreateQueue, and lf_handOver
 * later passes that request to the SimConnect side at its own pace. Positions take another path:
 * lf_moveAircraft collects them in the write buffer, which is swapped under g_simConnectMutex at
 * the end of the aircraft step. g_engineTicks goes up last, so all steps of a tick work with the
 * same number.
 */
#include "engine/engine_tick.h"
#include "engine/user_stand.h"

#include <windows.h>

#include <SimConnect.h>

#include <algorithm>
#include <mutex>

#include "engine/static_parking_place.h"
#include "airports/parking_state.h"
#include "airports/stand_learning.h"
#include "core/log.h"
#include "world/aircraft_records.h"
#include "engine/creation_removal.h"
#include "engine/feed_intake.h"
#include "engine/conflicts.h"
#include "engine/flight_plans.h"
#include "engine/settle.h"
#include "engine/sim_client.h"
#include "engine/sim_requests.h"
#include "world/user_position.h"
#include "core/parameters.h"
#include "core/thread_role.h"

std::atomic<std::int32_t> g_engineTicks{0};
std::deque<std::uint32_t> g_removeIdQueue;
std::deque<CreateRequest> g_liveCreateQueue;
std::deque<CreateRequest> g_staticCreateQueue;
std::vector<std::int32_t> g_toCreateIds;
std::uint32_t g_lookupObjectId = 0;

namespace {

// Above this frame rate the simulator's frames come so often that a busy
// lock is soon free again: the tick waits for it rather than lose its
// positions.
constexpr float kWaitForLockAboveFps = 50.0F;

void lf_moveAircraft(LiveAircraft& aircraft, std::int32_t now) {
  // At most one sample is taken up per tick, even when several are due.
  if (!aircraft.samples.empty() && now >= aircraft.samples.front().dueTick) {
    aircraft.nextPosMain();
    aircraft.verticalSpeedFps = aircraft.verticalSpeedFpm / 60.0;
    // Looks at the sample now in front, after nextPosMain. While that one is a stop, the airspeed
    // sent is zero and tick is not called, but the position still goes out.
    const bool standing = !aircraft.samples.empty() && aircraft.samples.front().stop;
    aircraft.airspeedOut = standing ? 0.0 : aircraft.signedSpeed;
  }
  // Tested again because nextPosMain can change the state. An aircraft it took out of the
  // simulator must not send another position.
  if (aircraft.simState != kInSimulator) {
    return;
  }
  if (!aircraft.samples.empty() && !aircraft.samples.front().stop) {
    aircraft.tick();
  }
  if (aircraft.objectId != 0) {
    PositionUpdate update;
    update.position = {aircraft.lat,     aircraft.lon,      aircraft.pitch,
                       aircraft.bank,    aircraft.heading,  aircraft.altitude,
                       aircraft.verticalSpeedFps, aircraft.airspeedOut};
    update.objectId = aircraft.objectId;
    g_positionBuffers.write->push_back(update);
  }
}

void lf_swapPositionBuffers() {
  std::unique_lock lock(g_simConnectMutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    if (g_simFrameRate.load() <= kWaitForLockAboveFps) {
      // Cleared so that the next tick does not add a second position for the same aircraft. At 30
      // frames per second a busy lock costs this tick's positions; at 60 the tick waits for it.
      g_positionBuffers.write->clear();  // this tick's positions are lost
      return;
    }
    lock.lock();
  }
  g_positionBuffers.swap();
  g_positionBuffers.write->clear();
}

void lf_handOverRemoval() {
  const std::uint32_t objectId = g_removeIdQueue.front();
  g_removeIdQueue.pop_front();
  gf_queueRemove(objectId);
}

// Paced hand-over to the SimConnect side: one removal per 10 ticks, one
// creation (live first) or static placement per 50 ticks.
void lf_handOver(std::int32_t now) {
  // At tick 50 a removal and a creation may both go out, at tick 60 only a removal.
  if (now % 10 != 0) {
    return;
  }
  if (!g_removeIdQueue.empty()) {
    lf_handOverRemoval();
  }
  if (now % 50 != 0) {
    return;
  }
  if (!g_liveCreateQueue.empty()) {
    // The hex id is read before the request is moved away, and the emptied request is then popped.
    gf_noteCreationSent(g_liveCreateQueue.front().hexid, now);
    gf_queueCreate(std::move(g_liveCreateQueue.front()));
    g_liveCreateQueue.pop_front();
    // Ends the step, so static creations and park placements wait as long as live creations are
    // queued.
    return;
  }
  if (!g_staticCreateQueue.empty()) {
    gf_noteCreationSent(g_staticCreateQueue.front().hexid, now);
    gf_queueCreate(std::move(g_staticCreateQueue.front()));
    g_staticCreateQueue.pop_front();
  }
  if (!g_parkCandidates.empty()) {
    gf_placeOneStatic();
  }
}

void lf_buildCreateRequest() {
  if (g_toCreateIds.empty()) {
    return;
  }
  const std::int32_t hexId = g_toCreateIds.back();
  g_toCreateIds.pop_back();
  const LiveAircraft* aircraft = gf_findByHexId(g_liveAircraft, hexId);
  if (aircraft == nullptr) {
    return;  // erased meanwhile
  }
  CreateRequest request;
  // The position is copied now and does not follow the aircraft while the request waits. With four
  // others ahead of it in the queue that is at least 200 ticks, or two seconds.
  request.initPosition.Latitude = aircraft->lat;
  request.initPosition.Longitude = aircraft->lon;
  request.initPosition.Altitude = aircraft->altitude;
  // The records keep angles in radians, while SimConnect's initial position takes degrees.
  request.initPosition.Pitch = aircraft->pitch * kRadToDeg;
  request.initPosition.Bank = aircraft->bank * kRadToDeg;
  request.initPosition.Heading = aircraft->heading * kRadToDeg;
  request.initPosition.OnGround = 0;
  request.initPosition.Airspeed = 0;
  request.callsign = aircraft->callsign;
  request.title = aircraft->liveryTitle;
  request.hexid = aircraft->hexId;
  g_liveCreateQueue.push_back(std::move(request));
}

void lf_requestAroundUser() {
  if (g_simErrorFlag.load()) {
    return;
  }
  // Calls on the SimConnect handle share this mutex with the swap of the position buffers, so a
  // long call here can delay a tick.
  std::lock_guard lock(g_simConnectMutex);
  const HRESULT result =
      SimConnect_RequestDataOnSimObjectType(g_simConnectHandle.load(), kReqAroundUser, kDefAroundUser,
                                            static_cast<DWORD>(g_rangeMetres.load()), SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
  if (FAILED(result)) {
    gf_logError("SimConnect request ac within range fails");
    gf_simRequestError();
  }
}

}  // namespace

void gf_handOverAllRemovals() {
  while (!g_removeIdQueue.empty()) {
    lf_handOverRemoval();
  }
}

void gf_queueStaticCreation(CreateRequest&& request) { g_staticCreateQueue.push_back(std::move(request)); }

void gf_updateLiveAircraft() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const std::int32_t now = g_engineTicks.load();
  bool flagged = false;
  // By index: the gate and the motion may remove other aircraft, but no
  // record is added or erased before the loop ends.
  for (std::size_t i = 0; i < g_liveAircraft.size(); ++i) {
    LiveAircraft& aircraft = g_liveAircraft[i];
    if (aircraft.simState == kInSimulator) {
      lf_moveAircraft(aircraft, now);
    } else if (aircraft.simState == kNotCreated) {
      gf_creationGate(aircraft);
    }
    flagged = flagged || g_liveAircraft[i].removeFlag;
  }
  if (flagged) {
    // The stands are given back before the erasure, because gf_releaseStand needs the record.
    for (const LiveAircraft& aircraft : g_liveAircraft) {
      if (aircraft.removeFlag) {
        gf_releaseStand(aircraft);  // a record erased holds no stand
      }
    }
    // Erasing shifts the records behind, so a pointer or reference into g_liveAircraft taken
    // earlier no longer holds after this line.
    std::erase_if(g_liveAircraft, [](const LiveAircraft& a) { return a.removeFlag; });
  }
  lf_swapPositionBuffers();
}

void gf_liveTick() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  gf_drainSimEvents();
  gf_endUnidentifiedCreations(g_engineTicks.load());
  gf_updateLiveAircraft();
  const std::int32_t now = g_engineTicks.load();
  lf_handOver(now);
  gf_drainLiveIntake();
  // Comes after the hand-over, so a request built in tick 50 leaves in tick 100 at the earliest.
  // The intake is drained after the aircraft step in the same way, and a new record meets the
  // creation gate for the first time in the next tick.
  lf_buildCreateRequest();
  if (now % 20 == 0) {
    lf_requestAroundUser();
  }
  if (now % kTicksPerSecond == 0) {
    gf_refreshUserPosition();
    gf_serveUserStandRequests();  // asked by the SimConnect thread, served here
  }
  g_engineTicks.fetch_add(1);
}
