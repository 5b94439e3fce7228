// The SimConnect functions: each takes the world's lock for its own work
// only. Messages reach the client solely through SimConnect_CallDispatch,
// which releases the lock before every call of the client's procedure, so
// the procedure may call back in (and may throw) without deadlock or loss.
#include "sim_world.h"

#include <windows.h>

#include <SimConnect.h>

#include <string>

using simstandin::Call;
using simstandin::detail::World;

namespace {

std::string lf_arg(DWORD value) { return std::to_string(value); }
std::string lf_arg(double value) { return std::to_string(value); }
std::string lf_arg(const char* text) { return text == nullptr ? std::string("null") : '"' + std::string(text) + '"'; }

template <typename First, typename... Rest>
std::string lf_args(const First& first, const Rest&... rest) {
  std::string text = lf_arg(first);
  ((text += ", ", text += lf_arg(rest)), ...);
  return text;
}

// Runs one request under the world's lock: an injected failure returns
// E_FAIL without touching the simulator; the call log gets the arguments.
template <typename Body, typename Arguments>
HRESULT lf_run(Call call, Body body, Arguments arguments) {
  World& world = World::instance();
  std::lock_guard lock(world.mutex);
  const HRESULT result = world.takeFailure(call) ? E_FAIL : body(world);
  if (world.callLogOn()) {
    world.recordCall(call, arguments(), result);
  }
  return result;
}

}  // namespace

extern "C" {

HRESULT SimConnect_Open(HANDLE* phSimConnect, LPCSTR szName, HWND hWnd, DWORD UserEventWin32, HANDLE hEventHandle,
                        DWORD ConfigIndex) {
  // No window messages and no event object: the client polls the dispatch.
  (void)hWnd;
  (void)UserEventWin32;
  (void)hEventHandle;
  World& world = World::instance();
  HRESULT result = E_FAIL;
  {
    std::lock_guard lock(world.mutex);
    if (world.takeFailure(Call::Open)) {
      world.open(nullptr, szName);  // counts the attempt, opens nothing
    } else {
      result = world.open(phSimConnect, szName);
    }
    if (world.callLogOn()) {
      world.recordCall(Call::Open, lf_args(szName, ConfigIndex), result);
    }
  }
  if (SUCCEEDED(result)) {
    world.ensureFrameThread();
  }
  return result;
}

HRESULT SimConnect_Close(HANDLE hSimConnect) {
  return lf_run(
      Call::Close, [&](World& world) { return world.close(hSimConnect); }, [] { return std::string(); });
}

HRESULT SimConnect_CallDispatch(HANDLE hSimConnect, DispatchProc pfcnDispatch, void* pContext) {
  World& world = World::instance();
  std::size_t budget = 0;
  {
    std::lock_guard lock(world.mutex);
    if (world.takeFailure(Call::CallDispatch) || pfcnDispatch == nullptr) {
      return E_FAIL;
    }
    simstandin::detail::Connection* c = world.connection(hSimConnect);
    if (c == nullptr) {
      return E_FAIL;
    }
    if (c->inbox.empty()) {
      // After the simulator quit and its last message was taken, the
      // connection is dead.
      return c->dead ? E_FAIL : S_OK;
    }
    budget = world.delivery() == simstandin::Delivery::AllPending ? c->inbox.size() : 1;
  }
  // Only the messages waiting at the call: replies to requests the procedure
  // makes come with the next call, so a procedure that asks again on every
  // reply cannot keep one call going for ever.
  for (std::size_t i = 0; i < budget; ++i) {
    simstandin::detail::Message message;
    {
      std::lock_guard lock(world.mutex);
      simstandin::detail::Connection* c = world.connection(hSimConnect);
      if (c == nullptr || c->inbox.empty()) {
        break;
      }
      message = std::move(c->inbox.front());
      c->inbox.pop_front();
    }
    // The lock is free here. A throwing procedure leaves the rest waiting
    // for the next call.
    pfcnDispatch(message.recv(), message.size, pContext);
  }
  return S_OK;
}

HRESULT SimConnect_AddToDataDefinition(HANDLE hSimConnect, SIMCONNECT_DATA_DEFINITION_ID DefineID,
                                       const char* DatumName, const char* UnitsName, SIMCONNECT_DATATYPE DatumType,
                                       float fEpsilon, DWORD DatumID) {
  return lf_run(
      Call::AddToDataDefinition,
      [&](World& world) { return world.addToDataDefinition(hSimConnect, DefineID, DatumName, UnitsName, DatumType); },
      [&] {
        return lf_args(DefineID, DatumName, UnitsName, static_cast<DWORD>(DatumType), static_cast<double>(fEpsilon),
                       DatumID);
      });
}

HRESULT SimConnect_ClearDataDefinition(HANDLE hSimConnect, SIMCONNECT_DATA_DEFINITION_ID DefineID) {
  return lf_run(
      Call::ClearDataDefinition, [&](World& world) { return world.clearDataDefinition(hSimConnect, DefineID); },
      [&] { return lf_args(DefineID); });
}

HRESULT SimConnect_SubscribeToSystemEvent(HANDLE hSimConnect, SIMCONNECT_CLIENT_EVENT_ID EventID,
                                          const char* SystemEventName) {
  return lf_run(
      Call::SubscribeToSystemEvent,
      [&](World& world) { return world.subscribe(hSimConnect, EventID, SystemEventName); },
      [&] { return lf_args(EventID, SystemEventName); });
}

HRESULT SimConnect_UnsubscribeFromSystemEvent(HANDLE hSimConnect, SIMCONNECT_CLIENT_EVENT_ID EventID) {
  return lf_run(
      Call::UnsubscribeFromSystemEvent, [&](World& world) { return world.unsubscribe(hSimConnect, EventID); },
      [&] { return lf_args(EventID); });
}

HRESULT SimConnect_MapClientEventToSimEvent(HANDLE hSimConnect, SIMCONNECT_CLIENT_EVENT_ID EventID,
                                            const char* EventName) {
  return lf_run(
      Call::MapClientEventToSimEvent, [&](World& world) { return world.mapClientEvent(hSimConnect, EventID, EventName); },
      [&] { return lf_args(EventID, EventName); });
}

HRESULT SimConnect_AddClientEventToNotificationGroup(HANDLE hSimConnect, SIMCONNECT_NOTIFICATION_GROUP_ID GroupID,
                                                     SIMCONNECT_CLIENT_EVENT_ID EventID, BOOL bMaskable) {
  return lf_run(
      Call::AddClientEventToNotificationGroup,
      [&](World& world) { return world.addToGroup(hSimConnect, GroupID, EventID); },
      [&] { return lf_args(GroupID, EventID, static_cast<DWORD>(bMaskable)); });
}

HRESULT SimConnect_SetNotificationGroupPriority(HANDLE hSimConnect, SIMCONNECT_NOTIFICATION_GROUP_ID GroupID,
                                                DWORD uPriority) {
  return lf_run(
      Call::SetNotificationGroupPriority,
      [&](World& world) { return world.setGroupPriority(hSimConnect, GroupID, uPriority); },
      [&] { return lf_args(GroupID, uPriority); });
}

HRESULT SimConnect_RequestDataOnSimObject(HANDLE hSimConnect, SIMCONNECT_DATA_REQUEST_ID RequestID,
                                          SIMCONNECT_DATA_DEFINITION_ID DefineID, SIMCONNECT_OBJECT_ID ObjectID,
                                          SIMCONNECT_PERIOD Period, SIMCONNECT_DATA_REQUEST_FLAG Flags, DWORD origin,
                                          DWORD interval, DWORD limit) {
  // Flags, origin, interval and limit are taken as their defaults (0), which
  // is all the program sends.
  return lf_run(
      Call::RequestDataOnSimObject,
      [&](World& world) { return world.requestData(hSimConnect, RequestID, DefineID, ObjectID, Period); },
      [&] { return lf_args(RequestID, DefineID, ObjectID, static_cast<DWORD>(Period), Flags, origin, interval, limit); });
}

HRESULT SimConnect_RequestDataOnSimObjectType(HANDLE hSimConnect, SIMCONNECT_DATA_REQUEST_ID RequestID,
                                              SIMCONNECT_DATA_DEFINITION_ID DefineID, DWORD dwRadiusMeters,
                                              SIMCONNECT_SIMOBJECT_TYPE type) {
  return lf_run(
      Call::RequestDataOnSimObjectType,
      [&](World& world) { return world.requestDataByType(hSimConnect, RequestID, DefineID, dwRadiusMeters, type); },
      [&] { return lf_args(RequestID, DefineID, dwRadiusMeters, static_cast<DWORD>(type)); });
}

HRESULT SimConnect_SetDataOnSimObject(HANDLE hSimConnect, SIMCONNECT_DATA_DEFINITION_ID DefineID,
                                      SIMCONNECT_OBJECT_ID ObjectID, SIMCONNECT_DATA_SET_FLAG Flags, DWORD ArrayCount,
                                      DWORD cbUnitSize, void* pDataSet) {
  return lf_run(
      Call::SetDataOnSimObject,
      [&](World& world) { return world.setData(hSimConnect, DefineID, ObjectID, ArrayCount, cbUnitSize, pDataSet); },
      [&] { return lf_args(DefineID, ObjectID, Flags, ArrayCount, cbUnitSize); });
}

HRESULT SimConnect_TransmitClientEvent(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                       SIMCONNECT_CLIENT_EVENT_ID EventID, DWORD dwData,
                                       SIMCONNECT_NOTIFICATION_GROUP_ID GroupID, SIMCONNECT_EVENT_FLAG Flags) {
  return lf_run(
      Call::TransmitClientEvent,
      [&](World& world) { return world.transmitClientEvent(hSimConnect, ObjectID, EventID, dwData); },
      [&] { return lf_args(ObjectID, EventID, dwData, GroupID, Flags); });
}

HRESULT SimConnect_AICreateNonATCAircraft(HANDLE hSimConnect, const char* szContainerTitle, const char* szTailNumber,
                                          SIMCONNECT_DATA_INITPOSITION InitPos, SIMCONNECT_DATA_REQUEST_ID RequestID) {
  return lf_run(
      Call::AICreateNonATCAircraft,
      [&](World& world) {
        return world.createNonAtcAircraft(hSimConnect, szContainerTitle, szTailNumber, InitPos, RequestID);
      },
      [&] {
        return lf_args(szContainerTitle, szTailNumber, InitPos.Latitude, InitPos.Longitude, InitPos.Altitude,
                       InitPos.Pitch, InitPos.Bank, InitPos.Heading, InitPos.OnGround, InitPos.Airspeed, RequestID);
      });
}

HRESULT SimConnect_AIRemoveObject(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                  SIMCONNECT_DATA_REQUEST_ID RequestID) {
  return lf_run(
      Call::AIRemoveObject, [&](World& world) { return world.removeObject(hSimConnect, ObjectID, RequestID); },
      [&] { return lf_args(ObjectID, RequestID); });
}

HRESULT SimConnect_AIReleaseControl(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                    SIMCONNECT_DATA_REQUEST_ID RequestID) {
  return lf_run(
      Call::AIReleaseControl, [&](World& world) { return world.releaseControl(hSimConnect, ObjectID, RequestID); },
      [&] { return lf_args(ObjectID, RequestID); });
}

HRESULT SimConnect_AISetAircraftFlightPlan(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                           const char* szFlightPlanPath, SIMCONNECT_DATA_REQUEST_ID RequestID) {
  return lf_run(
      Call::AISetAircraftFlightPlan,
      [&](World& world) { return world.setFlightPlan(hSimConnect, ObjectID, szFlightPlanPath, RequestID); },
      [&] { return lf_args(ObjectID, szFlightPlanPath, RequestID); });
}

HRESULT SimConnect_GetLastSentPacketID(HANDLE hSimConnect, DWORD* pdwError) {
  return lf_run(
      Call::GetLastSentPacketID, [&](World& world) { return world.lastSentPacketId(hSimConnect, pdwError); },
      [] { return std::string(); });
}

}  // extern "C"
