#include "engine/sim_dispatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "core/exceptions.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/replay_clock.h"
#include "core/run_flags.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "engine/sim_client.h"
#include "world/sim_events.h"
#include "engine/sim_requests.h"
#include "world/traffic_records.h"
#include "engine/user_aircraft.h"

namespace {

// The exception of the message being handled, raised again after
// SimConnect_CallDispatch returns. SimConnect thread only.
std::exception_ptr lf_dispatchException;
// Messages the simulator handed to the procedure so far. SimConnect thread
// only.
std::uint64_t lf_messagesHandedOver = 0;

// Ground data only for aircraft this low above the ground (feet).
constexpr double kGroundDataHeight = 2500.0;
constexpr double kTeleportNm = 10.0;

// A text field that may fill all of its bytes without a terminating zero.
std::string lf_fieldText(const char* field, std::size_t fieldSize) {
  return std::string(field, strnlen(field, fieldSize));
}

// The data block of a SIMOBJECT_DATA message: its bytes after the header.
const char* lf_dataOf(const SIMCONNECT_RECV_SIMOBJECT_DATA& data) {
  return reinterpret_cast<const char*>(&data) + kSimObjectDataOffset;
}
std::size_t lf_dataSize(DWORD size) { return size > kSimObjectDataOffset ? size - kSimObjectDataOffset : 0; }

template <typename Block>
bool lf_readBlock(const SIMCONNECT_RECV_SIMOBJECT_DATA& data, DWORD size, Block& block) {
  if (lf_dataSize(size) < sizeof block) {
    return false;
  }
  std::memcpy(&block, lf_dataOf(data), sizeof block);
  return true;
}

// Days from 1 January 1970 to 1 January of `year` (proleptic Gregorian).
std::int64_t lf_daysToNewYear(std::int64_t year) {
  const std::int64_t y = year - 1;  // January counts in the year before (March-based)
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = 306;  // 1 January, counted from 1 March
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The simulator's clock reads a date of its calendar (years 1 to 9999). A
// block that says otherwise is no date: taken as one, its numbers would
// overflow the seconds count.
bool lf_isSimDate(const UserSimData& block) {
  return block.zuluYear >= 1 && block.zuluYear <= 9999 && block.zuluDayOfYear >= 1 && block.zuluDayOfYear <= 366 &&
         block.zuluTime >= 0 && block.zuluTime <= 86400;
}

void lf_onUserBlock(const SIMCONNECT_RECV_SIMOBJECT_DATA& data, DWORD size) {
  UserSimData block;
  if (!lf_readBlock(data, size, block)) {
    return;
  }
  block.altitude = std::max(block.altitude, 0.0);
  {
    std::lock_guard lock(g_userSimDataMutex);
    g_userSimData = block;
  }
  const LatLon position{block.latitude, block.longitude};
  if (gf_hasPosition(g_previousUserPosition) && gf_distanceNm(g_previousUserPosition, position) > kTeleportNm) {
    gf_log("Teleport");
    g_simExitRequest(RESTART, 45);
  }
  g_previousUserPosition = position;
  if (g_rtProfessional && lf_isSimDate(block)) {
    g_simEpoch.exchange((lf_daysToNewYear(block.zuluYear) + block.zuluDayOfYear - 1) * 86400 + block.zuluTime);
  }
  g_userObjectId = data.dwObjectID;
}

void lf_onUserOnGround(const SIMCONNECT_RECV_SIMOBJECT_DATA& data, DWORD size) {
  std::int64_t onGround = 0;
  // A short reply tells no state, but it is the second's reply all the same.
  if (lf_readBlock(data, size, onGround)) {
    const UserSimData user = gf_userSimDataCopy();
    if (gf_hasPosition({user.latitude, user.longitude})) {
      g_userOnGround = onGround != 0;
      g_userStateKnown = true;
    }
  }
  g_userDataArrived.exchange(true);
}

// A reply whose data is one text (TITLE, STRINGV; ATC MODEL, STRING32).
std::string lf_textReply(const SIMCONNECT_RECV_SIMOBJECT_DATA& data, DWORD size, std::size_t fieldSize) {
  return lf_fieldText(lf_dataOf(data), std::min(fieldSize, lf_dataSize(size)));
}

// The simulator names the object a creation of ours became, by the
// creation's request id.
void lf_onAssignedObjectId(const SIMCONNECT_RECV_ASSIGNED_OBJECT_ID& assigned) {
  const auto pending = std::find_if(g_pendingCreates.begin(), g_pendingCreates.end(),
                                    [&](const PendingCreate& p) { return p.requestId == assigned.dwRequestID; });
  if (pending != g_pendingCreates.end()) {
    pending->objectId = assigned.dwObjectID;
  }
}

// The creation a new object came from: the one the simulator named it for,
// else the one whose callsign is its ATC id. The simulator may give an
// object the registration of its livery instead of the tail number asked
// for, so the ATC id alone does not always tell.
std::vector<PendingCreate>::iterator lf_pendingCreateOf(std::uint32_t objectId, const std::string& atcId) {
  const auto named = std::find_if(g_pendingCreates.begin(), g_pendingCreates.end(),
                                  [&](const PendingCreate& p) { return p.objectId == objectId; });
  if (named != g_pendingCreates.end() || atcId.empty()) {
    return named;
  }
  return std::find_if(g_pendingCreates.begin(), g_pendingCreates.end(),
                      [&](const PendingCreate& p) { return p.objectId == 0 && p.callsign == atcId; });
}

// A new object around the user: one of ours when it came from a creation we
// sent.
void lf_identifyNewObject(std::uint32_t objectId, const AroundUserData& block, const std::string& atcId) {
  std::int32_t hexid = 0;
  const auto pending = lf_pendingCreateOf(objectId, atcId);
  if (pending != g_pendingCreates.end()) {
    hexid = pending->hexid;
    if (pending->callsign != atcId) {
      gf_log(fmt::format("oid: {} is our \"{}\", the simulator calls it \"{}\"", objectId, pending->callsign, atcId));
    }
    *pending = std::move(g_pendingCreates.back());
    g_pendingCreates.pop_back();
  }
  if (hexid == 0) {
    gf_logError(fmt::format("just created, but not by {}, oid: {}, callsign \"{}\" unknown", "HLCR", objectId, atcId));
    return;
  }
  gf_releaseAndFreeze(objectId);
  SimEvent event;
  event.objectId = static_cast<std::int32_t>(objectId);
  event.hexid = hexid;
  if (hexid <= kLastStaticHexId) {
    event.type = StaticCreated;
  } else {
    event.type = LiveCreated;
    event.value2 = block.altitudeAboveGround;
  }
  gf_pushSimEvent(event);
}

void lf_forgetAddedObject(std::vector<std::uint32_t>::iterator entry) {
  *entry = g_addedObjectIds.back();
  g_addedObjectIds.pop_back();
}

void lf_onEvent(const SIMCONNECT_RECV_EVENT& event) {
  switch (event.uEventID) {
    case kSysSim: {
      const bool running = event.dwData == 1;
      g_simRunning.exchange(running);
      g_mainWindow.flightRunning = running;
      g_mainWindow.invalidate(MainWindow::panelBand);
      break;
    }
    case kSysFlightLoaded:
      gf_logError("Flight loaded");
      g_userAtStandRequested = true;
      g_simExitRequest(RESTART, 45);
      break;
    default:
      break;
  }
}

void lf_onObjectAddRemove(const SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE& event) {
  // The kind as the simulator sent it: newer simulators send kinds that the
  // enumeration does not list, and such a value must not be read as one.
  DWORD kind = 0;
  static_assert(sizeof kind == sizeof event.eObjType);
  std::memcpy(&kind, &event.eObjType, sizeof kind);
  if (kind != SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT) {
    return;
  }
  const std::uint32_t objectId = event.dwData;
  if (event.uEventID == kSysObjectAdded) {
    if (objectId > g_userObjectId) {
      g_addedObjectIds.push_back(objectId);
    }
  } else if (event.uEventID == kSysObjectRemoved) {
    // An object that left before any reply showed it is no longer new.
    if (const auto entry = std::find(g_addedObjectIds.begin(), g_addedObjectIds.end(), objectId);
        entry != g_addedObjectIds.end()) {
      lf_forgetAddedObject(entry);
    }
    SimEvent removed;
    removed.objectId = static_cast<std::int32_t>(objectId);
    removed.type = ObjectRemoved;
    gf_pushSimEvent(removed);
  }
}

void lf_onFrame(const SIMCONNECT_RECV_EVENT_FRAME& frame) {
  gf_flushSimQueues();
  if (++g_frameCount >= 30) {
    g_frameCount = 0;
    g_simFrameRate.exchange(frame.fFrameRate);
  }
}

// The fixed part of a message of this kind fits in the message.
template <typename Message>
const Message* lf_as(const SIMCONNECT_RECV* recv, DWORD size) {
  return size >= sizeof(Message) ? static_cast<const Message*>(recv) : nullptr;
}

void lf_handle(const SIMCONNECT_RECV* recv, DWORD size) {
  switch (recv->dwID) {
    case SIMCONNECT_RECV_ID_EXCEPTION:
      if (const auto* m = lf_as<SIMCONNECT_RECV_EXCEPTION>(recv, size)) {
        gf_onSimException(*m);
      }
      break;
    case SIMCONNECT_RECV_ID_OPEN:
      if (const auto* m = lf_as<SIMCONNECT_RECV_OPEN>(recv, size)) {
        gf_onSimOpen(*m);
      }
      break;
    case SIMCONNECT_RECV_ID_QUIT:
      g_simRunning.exchange(false);
      break;
    case SIMCONNECT_RECV_ID_EVENT:
      if (const auto* m = lf_as<SIMCONNECT_RECV_EVENT>(recv, size)) {
        lf_onEvent(*m);
      }
      break;
    case SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE:
      if (const auto* m = lf_as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>(recv, size)) {
        lf_onObjectAddRemove(*m);
      }
      break;
    case SIMCONNECT_RECV_ID_EVENT_FILENAME:
      gf_logError("New file loaded");
      g_userAtStandRequested = true;
      g_simExitRequest(RESTART, 45);
      break;
    case SIMCONNECT_RECV_ID_EVENT_FRAME:
      if (const auto* m = lf_as<SIMCONNECT_RECV_EVENT_FRAME>(recv, size)) {
        lf_onFrame(*m);
      }
      break;
    case SIMCONNECT_RECV_ID_SIMOBJECT_DATA:
      if (size >= kSimObjectDataOffset) {
        gf_onSimObjectData(*static_cast<const SIMCONNECT_RECV_SIMOBJECT_DATA*>(recv), size);
      }
      break;
    case SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE:
      if (size >= kSimObjectDataOffset) {
        gf_onSimObjectDataByType(*static_cast<const SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE*>(recv), size);
      }
      break;
    case SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID:
      if (const auto* m = lf_as<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>(recv, size)) {
        lf_onAssignedObjectId(*m);
      }
      break;
    case SIMCONNECT_RECV_ID_CLIENT_DATA:
    case SIMCONNECT_RECV_ID_EVENT_EX1:
      break;
    default:
      gf_logString(fmt::format("! Unknown Dispatch dwID {}", recv->dwID));
      break;
  }
}

}  // namespace

void CALLBACK gf_simDispatch(SIMCONNECT_RECV* pData, DWORD cbData, void* /*pContext*/) {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  ++lf_messagesHandedOver;
  if (pData == nullptr || cbData < sizeof(SIMCONNECT_RECV) || lf_dispatchException) {
    return;
  }
  try {
    lf_handle(pData, cbData);
  } catch (...) {
    lf_dispatchException = std::current_exception();
  }
}

std::uint64_t gf_simMessagesHandedOver() {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  return lf_messagesHandedOver;
}

void gf_rethrowDispatchException() {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  if (lf_dispatchException) {
    std::exception_ptr kept = std::exchange(lf_dispatchException, nullptr);
    std::rethrow_exception(kept);
  }
}

void gf_onSimOpen(const SIMCONNECT_RECV_OPEN& open) {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  const std::string name = lf_fieldText(open.szApplicationName, sizeof open.szApplicationName);
  if (name.empty()) {
    gf_log("! Simulator name empty?");
    return;
  }
  g_mainWindow.simConnected = true;
  g_mainWindow.invalidate(MainWindow::panelBand);

  std::string filtered;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u) || std::isdigit(u) || std::isspace(u)) {
      filtered += c;
    }
  }
  std::string simText;
  if (filtered == "KittyHawk") {
    if (!MSFS_2020.value) {
      throw hcy::UserErrorException(
          71, fmt::format("MSFS 2020 is running ..., switch Sim or toggle the Install path checkbox of {}", "HLCR"));
    }
    simText = fmt::format("{} ({}.{}.{}.{})", "MSFS 2020", open.dwApplicationVersionMajor,
                          open.dwApplicationVersionMinor, open.dwApplicationBuildMajor, open.dwApplicationBuildMinor);
  } else if (filtered == "SunRise") {
    if (MSFS_2020.value) {
      throw hcy::UserErrorException(
          71, fmt::format("MSFS 2024 is running ..., switch Sim or toggle the Install path checkbox of {}", "HLCR"));
    }
    simText = "MSFS 2024";
  } else {
    throw hcy::UserErrorException(77, fmt::format("\"{}\" not being MSFS 2020 or MSFS 2024 connects ... ? ", filtered));
  }
  gf_logString(simText + " connected ");
  g_mainWindow.setSimText(simText);
  g_mainWindow.clearInfo();
}

void gf_onSimException(const SIMCONNECT_RECV_EXCEPTION& exception) {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  switch (exception.dwException) {
    case SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID: {
      // Quiet while the simulator reports no user position yet (a flight
      // still loading).
      const UserSimData user = gf_userSimDataCopy();
      if (gf_hasPosition({user.latitude, user.longitude})) {
        gf_logError("SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID");
      }
      break;
    }
    case SIMCONNECT_EXCEPTION_VERSION_MISMATCH:
      throw hcy::UserErrorException(95, fmt::format("Simconnect Version Mismatch, dwindex: {} ", exception.dwIndex));
    case SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS:
      g_mainWindow.setInfo("SimConnect: too many objects (max 1000)", true);
      break;
    case SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE:
      gf_log("SIMCON EXCEP 19");
      break;
    case SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED: {
      std::int32_t hexid = 0;
      const auto pending = std::find_if(g_pendingCreates.begin(), g_pendingCreates.end(),
                                        [&](const PendingCreate& p) { return p.packetId == exception.dwSendID; });
      if (pending != g_pendingCreates.end()) {
        hexid = pending->hexid;
        *pending = std::move(g_pendingCreates.back());
        g_pendingCreates.pop_back();
      }
      if (hexid != 0) {
        SimEvent failed;
        failed.hexid = hexid;
        failed.type = CreateFailed;
        gf_pushSimEvent(failed);
      }
      break;
    }
    case SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED:
      gf_logError("Simconnect Exception: load flight plan failed");
      break;
    case SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE:
      gf_log("SIMCON EXCEP 24");
      break;
    default:
      gf_logError(fmt::format("SIMCON EXCEP {}", exception.dwException));
      break;
  }
}

void gf_onSimObjectData(const SIMCONNECT_RECV_SIMOBJECT_DATA& data, DWORD size) {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  switch (data.dwRequestID) {
    case kReqStaticCg: {
      StaticValuesData values;
      if (lf_readBlock(data, size, values)) {
        SimEvent event;
        event.objectId = static_cast<std::int32_t>(data.dwObjectID);
        event.type = StaticCg;
        event.value1 = values.staticCgToGround;
        event.value2 = values.staticPitch;
        gf_pushSimEvent(event);
      }
      break;
    }
    case kReqUserTitle:
      // A STRINGV text: as long as it is, ended by a zero within the message.
      gf_onUserTitle(lf_textReply(data, size, lf_dataSize(size)));
      break;
    case kReqUserModel:
      gf_onUserModel(lf_textReply(data, size, 32));
      break;
    case kReqUserOnGround:
      lf_onUserOnGround(data, size);
      break;
    case kReqUserBlock:
      lf_onUserBlock(data, size);
      break;
    default:
      break;
  }
}

void gf_onSimObjectDataByType(const SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE& data, DWORD size) {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  const std::uint32_t objectId = data.dwObjectID;
  AroundUserData block;
  if (data.dwRequestID != kReqAroundUser || objectId <= g_userObjectId || !lf_readBlock(data, size, block)) {
    return;
  }
  const std::string atcId = lf_fieldText(block.atcId, sizeof block.atcId);
  if (const auto added = std::find(g_addedObjectIds.begin(), g_addedObjectIds.end(), objectId);
      added != g_addedObjectIds.end()) {
    lf_forgetAddedObject(added);
    lf_identifyNewObject(objectId, block, atcId);
    return;
  }
  // Our static aircraft carry callsigns ending in "*" and give no ground data.
  if (block.altitudeAboveGround <= kGroundDataHeight && !atcId.empty() && atcId.back() != '*') {
    SimEvent ground;
    ground.objectId = static_cast<std::int32_t>(objectId);
    ground.hexid = static_cast<std::int32_t>(block.onGround);
    ground.type = GroundData;
    ground.value1 = block.groundAltitude;
    ground.value2 = block.altitudeAboveGround;
    gf_pushSimEvent(ground);
  }
}
