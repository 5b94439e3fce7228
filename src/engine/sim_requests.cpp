#include "engine/sim_requests.h"

#include <fmt/format.h>

#include <string>

#include "core/log.h"
#include "core/run_flags.h"
#include "core/thread_role.h"
#include "core/time_text.h"
#include "core/window_state.h"
#include "engine/sim_client.h"
#include "world/user_position.h"

std::mutex g_simConnectMutex;
std::vector<CreateRequest> g_simCreateQueue;
std::vector<std::uint32_t> g_simRemoveQueue;
std::vector<ClientEventRequest> g_clientEventQueue;
PositionBuffers g_positionBuffers;
std::vector<PendingCreate> g_pendingCreates;
std::atomic<int> g_simFailureCount{0};
std::atomic<bool> g_simErrorFlag{false};

namespace {

constexpr std::size_t kQueueRoom = 256;

template <typename T>
void lf_reserve(std::vector<T>& queue) {
  if (queue.capacity() < kQueueRoom) {
    queue.reserve(kQueueRoom);
  }
}

bool lf_isAiObject(std::uint32_t objectId) { return objectId > g_userObjectId.load(); }

// Creations sent since the last reset; numbers their request ids.
// SimConnect thread, or under g_simConnectMutex.
std::uint32_t lf_createSerial = 0;

std::uint32_t lf_nextCreateRequestId() { return kReqCreateFirst + (lf_createSerial++ % kReqCreateCount); }

void lf_appendEvent(std::uint32_t objectId, std::uint32_t eventId, std::uint32_t value) {
  g_clientEventQueue.push_back({objectId, eventId, value});
}

void lf_sendPositions(HANDLE handle) {
  for (const PositionUpdate& update : *g_positionBuffers.send) {
    if (!lf_isAiObject(update.objectId)) {
      continue;
    }
    AiPositionData data = update.position;
    SimConnect_SetDataOnSimObject(handle, kDefAiPosition, update.objectId, 0, 0, sizeof data, &data);
  }
  g_positionBuffers.send->clear();
}

void lf_sendClientEvents(HANDLE handle) {
  for (const ClientEventRequest& event : g_clientEventQueue) {
    // Id 0 stands for the user's own aircraft: an event meant for an object
    // not yet created would freeze or reconfigure the user's aircraft.
    if (!lf_isAiObject(event.objectId)) {
      continue;
    }
    // A flaps event goes out between two releases of the object from the
    // simulator's AI (the second only when the event went out).
    const bool flaps = event.eventId == kEvFlaps;
    if (flaps) {
      SimConnect_AIReleaseControl(handle, event.objectId, kReqReleaseControl);
    }
    if (FAILED(SimConnect_TransmitClientEvent(handle, event.objectId, event.eventId, event.value, kSimGroup, 0))) {
      g_mainWindow.setInfo(fmt::format("SimConnect TransmitClientEvent: {} fails", event.eventId), true);
    } else if (flaps) {
      SimConnect_AIReleaseControl(handle, event.objectId, kReqReleaseControl);
    }
  }
  g_clientEventQueue.clear();
}

}  // namespace

void PositionBuffers::reset() {
  first.clear();
  second.clear();
  write = &first;
  send = &second;
}

void gf_prepareSimQueues() {
  lf_reserve(g_positionBuffers.first);
  lf_reserve(g_positionBuffers.second);
  lf_reserve(g_simCreateQueue);
  lf_reserve(g_simRemoveQueue);
  lf_reserve(g_pendingCreates);
  lf_reserve(g_addedObjectIds);
  g_simErrorFlag = false;
}

void gf_simRequestError() {
  const int count = ++g_simFailureCount;
  if (count >= 3) {
    g_mainWindow.setInfo(fmt::format("SimConnect request error {}, see Log.txt", count), true);
    g_simErrorFlag = true;
    g_simExitRequest(RESTART, 10);
  }
}

UserSimData gf_requestUserPosition() {
  if (!g_simErrorFlag) {
    std::lock_guard lock(g_simConnectMutex);
    if (FAILED(SimConnect_RequestDataOnSimObject(g_simConnectHandle, kReqUserBlock, kDefUserBlock,
                                                 SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0))) {
      gf_logError("SimConnect request user ac position fails");
      gf_simRequestError();
    }
  }
  return gf_userSimDataCopy();
}

void gf_refreshUserPosition() { g_userPosition = gf_requestUserPosition(); }

void gf_requestUserTitleModel() {
  std::lock_guard lock(g_simConnectMutex);
  if (FAILED(SimConnect_RequestDataOnSimObject(g_simConnectHandle, kReqUserTitle, kDefUserTitle,
                                               SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0))) {
    gf_logError("SimConnect request user ac title fails");
    gf_simRequestError();
  }
  if (FAILED(SimConnect_RequestDataOnSimObject(g_simConnectHandle, kReqUserModel, kDefUserModel,
                                               SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0))) {
    gf_logError("SimConnect reques user ac model fails");
    gf_simRequestError();
  }
}

void gf_releaseAndFreeze(std::uint32_t objectId) {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  std::lock_guard lock(g_simConnectMutex);
  SimConnect_AIReleaseControl(g_simConnectHandle, objectId, kReqReleaseControl);
  lf_appendEvent(objectId, kEvFreezeLatLon, 1);
  lf_appendEvent(objectId, kEvFreezeAltitude, 1);
  lf_appendEvent(objectId, kEvFreezeAttitude, 1);
}

void gf_queueCreate(CreateRequest&& request) {
  std::lock_guard lock(g_simConnectMutex);
  g_simCreateQueue.push_back(std::move(request));
}

void gf_queueRemove(std::uint32_t objectId) {
  std::lock_guard lock(g_simConnectMutex);
  g_simRemoveQueue.push_back(objectId);
}

void gf_queueLights(std::uint32_t objectId, const LightSet& lights) {
  std::lock_guard lock(g_simConnectMutex);
  lf_appendEvent(objectId, kEvNavLights, static_cast<std::uint32_t>(lights.nav));
  lf_appendEvent(objectId, kEvBeaconLights, static_cast<std::uint32_t>(lights.beacon));
  lf_appendEvent(objectId, kEvLandingLights, static_cast<std::uint32_t>(lights.landing));
  lf_appendEvent(objectId, kEvTaxiLights, static_cast<std::uint32_t>(lights.taxi));
  lf_appendEvent(objectId, kEvStrobes, static_cast<std::uint32_t>(lights.strobes));
  lf_appendEvent(objectId, kEvLogoLights, static_cast<std::uint32_t>(lights.logo));
  lf_appendEvent(objectId, kEvCabinLights, static_cast<std::uint32_t>(lights.cabin));
}

void gf_queueNavLights(std::uint32_t objectId, std::uint32_t value) {
  std::lock_guard lock(g_simConnectMutex);
  lf_appendEvent(objectId, kEvNavLights, value);
}

void gf_queueCabinLights(std::uint32_t objectId, std::uint32_t value) {
  std::lock_guard lock(g_simConnectMutex);
  lf_appendEvent(objectId, kEvCabinLights, value);
}

void gf_flushSimQueues() {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  std::unique_lock lock(g_simConnectMutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    return;
  }
  const HANDLE handle = g_simConnectHandle;
  if (g_simErrorFlag) {
    // The run restarts. Removals still go out: they are how the restart
    // takes our objects out of the simulator.
    g_positionBuffers.send->clear();
    g_clientEventQueue.clear();
    g_simCreateQueue.clear();
  } else {
    lf_sendPositions(handle);
    lf_sendClientEvents(handle);
    for (const CreateRequest& request : g_simCreateQueue) {
      gf_createInSim(request);
    }
    g_simCreateQueue.clear();
  }
  for (const std::uint32_t objectId : g_simRemoveQueue) {
    gf_removeFromSim(objectId);
  }
  g_simRemoveQueue.clear();
}

void gf_createInSim(const CreateRequest& request) {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  const HANDLE handle = g_simConnectHandle;
  const std::string& title = request.title;
  const std::uint32_t requestId = lf_nextCreateRequestId();
  if (FAILED(SimConnect_AICreateNonATCAircraft(handle, title.c_str(), request.callsign.c_str(), request.initPosition,
                                               requestId))) {
    gf_logString(fmt::format("! Simcon call to create ac in sim failed, hexid:{}, liv: \"{}\", callsign: {}",
                             request.hexid, title, request.callsign));
    gf_simRequestError();
    return;
  }
  DWORD packetId = 0;
  if (FAILED(SimConnect_GetLastSentPacketID(handle, &packetId))) {
    gf_logError("GetLastSentPacketID");
    packetId = 0;
  }
  g_pendingCreates.push_back({packetId, request.hexid, request.callsign, requestId, 0});
}

void gf_removeFromSim(std::uint32_t objectId) {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  if (!lf_isAiObject(objectId)) {
    gf_logString(fmt::format("{}!Simconnect call to remove AI ac with objectId {}", gf_hhmmss(), objectId));
    return;
  }
  if (FAILED(SimConnect_AIRemoveObject(g_simConnectHandle, objectId, kReqRemove))) {
    gf_logString(fmt::format("{}!Simconnect call to remove AI ac from sim failed, id {}?", gf_hhmmss(), objectId));
    gf_simRequestError();
  }
}

void gf_dropWaitingPositions() {
  std::lock_guard lock(g_simConnectMutex);
  g_positionBuffers.first.clear();
  g_positionBuffers.second.clear();
}

void gf_resetSimQueues() {
  std::lock_guard lock(g_simConnectMutex);
  g_positionBuffers.reset();
  g_simCreateQueue.clear();
  g_simRemoveQueue.clear();
  g_clientEventQueue.clear();
  g_pendingCreates.clear();
  lf_createSerial = 0;
  g_simFailureCount = 0;
}
