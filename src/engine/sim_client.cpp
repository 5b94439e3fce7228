/*
 * Runs one simulator link from open to close on a single thread. SimClient retries the open until
 * it succeeds, publishes the handle under g_simConnectMutex, has gf_simSetup declare the layouts
 * and events, and then pumps messages into gf_simDispatch until a stop request. A stop closes the
 * connection quietly, a user error ends only the thread, and any other exception closes the link
 * and requests the program's exit. gf_resetSimLink prepares the shared state for another run and
 * must wait until the thread has ended.
 */
#include "engine/sim_client.h"

#include <windows.h>

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <exception>
#include <span>
#include <string>

#include "core/clock.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/thread_role.h"
#include "core/time_text.h"
#include "core/timer_resolution.h"
#include "core/window_state.h"
#include "engine/sim_dispatch.h"
#include "engine/sim_requests.h"
#include "engine/user_aircraft.h"

using namespace std::chrono_literals;

std::atomic<HANDLE> g_simConnectHandle{nullptr};
LatLon g_previousUserPosition;
std::atomic<std::uint32_t> g_userObjectId{2};
std::atomic<float> g_simFrameRate{0.0F};
int g_frameCount = 0;
std::atomic<std::int64_t> g_simEpoch{0};
std::string g_userStandName;
std::atomic<bool> g_beforeSimConnect{true};
std::vector<std::uint32_t> g_addedObjectIds;
std::atomic<bool> g_userAtStandRequested{false};
std::jthread g_simConnectThread;
void (*g_simExitRequest)(int reason, int delaySeconds) = &requestExit;

namespace {

constexpr int kMostMessagesPerPass = 10000;

// One field of a data definition. The order of the entries is the byte order of the reply, which
// the dispatch copies into a struct with memcpy, so a list and its struct must change together.
struct Datum {
  const char* name;
  const char* unit;  // null: the datum has no unit
  SIMCONNECT_DATATYPE type;
};

// Appends to the definition rather than replacing it: a second call with the same id continues the
// layout where the first ended.
void lf_define(HANDLE handle, DWORD definition, std::span<const Datum> datums) {
  for (const Datum& datum : datums) {
    SimConnect_AddToDataDefinition(handle, definition, datum.name, datum.unit, datum.type, 0.0F, SIMCONNECT_UNUSED);
  }
}

// The braced list lives until the end of the calling statement, so the span over it stays valid
// for the whole call.
void lf_define(HANDLE handle, DWORD definition, std::initializer_list<Datum> datums) {
  lf_define(handle, definition, std::span<const Datum>(datums.begin(), datums.size()));
}

// Numeric fields are all eight bytes wide, flags included: the on-ground reply, for instance, is
// read into a std::int64_t.
constexpr SIMCONNECT_DATATYPE kFloat64 = SIMCONNECT_DATATYPE_FLOAT64;
constexpr SIMCONNECT_DATATYPE kInt64 = SIMCONNECT_DATATYPE_INT64;

// Position and attitude: the head of both the AI position block and the
// user's block.
constexpr std::array<Datum, 6> kPlacementDatums{{{"Plane Latitude", "degree", kFloat64},
                                                 {"Plane Longitude", "degree", kFloat64},
                                                 {"Plane Pitch degrees", "radians", kFloat64},
                                                 {"Plane Bank degrees", "radians", kFloat64},
                                                 {"Plane Heading degrees true", "radians", kFloat64},
                                                 {"Plane Altitude", "feet", kFloat64}}};

// Takes the connection away from every other caller, then closes it; the
// simulator removes what the connection created. Steps shared by the
// failure path and the stop.
void lf_closeConnection() {
  g_mainWindow.simConnected = false;
  g_mainWindow.invalidate(MainWindow::panelBand);
  HANDLE handle = nullptr;
  {
    // Callers use the handle under this lock, so taking it waits for a call under way, and later
    // callers find null. From here on only the local copy reaches the connection, which lets the
    // clean-up below run unlocked.
    std::lock_guard lock(g_simConnectMutex);
    handle = g_simConnectHandle.exchange(nullptr);
  }
  for (const DWORD definition : {kDefUserTitle, kDefUserModel, kDefUserOnGround, kDefAiPosition, kDefUserBlock,
                                 kDefControls, kDefAroundUser, kDefStaticValues, kDefLightStates}) {
    SimConnect_ClearDataDefinition(handle, definition);
  }
  for (const DWORD event : {kSysSim, kSysObjectAdded, kSysObjectRemoved, kSysFrame, kSysFlightLoaded}) {
    SimConnect_UnsubscribeFromSystemEvent(handle, event);
  }
  if (FAILED(SimConnect_Close(handle))) {
    gf_logError("SimConnect close failed!");
  }
}

// SimConnect_CallDispatch hands over the next message only (the real
// library; others hand over all that wait): each pass takes every message
// waiting, so that the link keeps up with a frame event, replies and
// object events every frame. The bound keeps the stop request heard while
// the simulator sends without a pause.
void lf_dispatchWaiting(HANDLE handle) {
  // Ends when a call fails or hands over nothing, seen by the unchanged counter. With three
  // messages waiting and one handed over per call, the fourth call leaves the counter as it was
  // and ends the pass.
  for (int message = 0; message < kMostMessagesPerPass; ++message) {
    const std::uint64_t before = gf_simMessagesHandedOver();
    const HRESULT result = SimConnect_CallDispatch(handle, gf_simDispatch, nullptr);
    // gf_simDispatch keeps an exception instead of throwing it through SimConnect's own frames; it
    // resumes here. While one is kept, further messages are counted but not handled.
    gf_rethrowDispatchException();
    if (FAILED(result) || gf_simMessagesHandedOver() == before) {
      return;
    }
  }
}

void lf_dispatchUntilStopped(HANDLE handle, const std::stop_token& stop) {
  const TimerResolution resolution;
  while (!stop.stop_requested()) {
    lf_dispatchWaiting(handle);
    hcy::sleepFor(1ms, stop);
  }
}

void lf_onLinkFailure(std::string_view text) {
  g_mainWindow.setError(text);
  g_simRunning = false;
  gf_simClose();
}

}  // namespace

void gf_simSetup() {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  // Read without the lock, as only this thread writes it during a run. SimClient must have stored
  // the handle before calling.
  const HANDLE handle = g_simConnectHandle;
  SimConnect_SubscribeToSystemEvent(handle, kSysSim, "Sim");
  SimConnect_SubscribeToSystemEvent(handle, kSysObjectAdded, "ObjectAdded");
  SimConnect_SubscribeToSystemEvent(handle, kSysObjectRemoved, "ObjectRemoved");
  SimConnect_SubscribeToSystemEvent(handle, kSysFlightLoaded, "FlightLoaded");
  SimConnect_SubscribeToSystemEvent(handle, kSysFrame, "Frame");

  // STRINGV has no fixed length, so the reader takes the rest of the message as the text; the
  // STRING32 below is read as at most 32 bytes.
  lf_define(handle, kDefUserTitle, {{"TITLE", nullptr, SIMCONNECT_DATATYPE_STRINGV}});
  lf_define(handle, kDefUserModel, {{"ATC MODEL", nullptr, SIMCONNECT_DATATYPE_STRING32}});
  lf_define(handle, kDefUserOnGround, {{"SIM ON GROUND", "Bool", kInt64}});
  lf_define(handle, kDefAiPosition, kPlacementDatums);
  lf_define(handle, kDefAiPosition,
            {{"Vertical Speed", "feet per second", kFloat64}, {"Airspeed True", "knots", kFloat64}});
  lf_define(handle, kDefUserBlock, kPlacementDatums);
  // Follows the six placement fields, giving twelve fields of 8 bytes, 96 in all. lf_onUserBlock
  // ignores a reply shorter than its struct.
  lf_define(handle, kDefUserBlock,
            {{"Plane Alt Above Ground", "feet", kFloat64},
             {"Ground Velocity", "knots", kFloat64},
             {"ZULU TIME", "Seconds", kInt64},
             {"ZULU DAY OF YEAR", "Number", kInt64},
             {"ZULU YEAR", "Number", kInt64},
             {"LIGHT STATES", "Mask", kInt64}});
  lf_define(handle, kDefStaticValues,
            {{"Static CG to Ground", "feet", kFloat64}, {"Static Pitch", "radians", kFloat64}});
  lf_define(handle, kDefLightStates, {{"Light On States", "Mask", kInt64}});
  // Three 8-byte numbers and a 32-byte text, 56 bytes. The text is matched with the callsigns of
  // pending creations and may fill its field without a terminating zero.
  lf_define(handle, kDefAroundUser,
            {{"Plane Alt Above Ground", "feet", kFloat64},
             {"Ground Altitude", "feet", kFloat64},
             {"SIM ON GROUND", "Bool", kInt64},
             {"ATC ID", nullptr, SIMCONNECT_DATATYPE_STRING32}});

  static constexpr std::array<std::pair<DWORD, const char*>, 17> kClientEvents{{
      {kEvGear, "GEAR_SET"},
      {kEvEngineAutoStart, "ENGINE_AUTO_START"},
      {kEvEngineAutoShutdown, "ENGINE_AUTO_SHUTDOWN"},
      {kEvThrottle, "THROTTLE_SET"},
      {kEvFlaps, "FLAPS_SET"},
      {kEvSpoilers, "SPOILERS_SET"},
      {kEvNavLights, "NAV_LIGHTS_SET"},
      {kEvBeaconLights, "BEACON_LIGHTS_SET"},
      {kEvLandingLights, "LANDING_LIGHTS_SET"},
      {kEvTaxiLights, "TAXI_LIGHTS_SET"},
      {kEvStrobes, "STROBES_SET"},
      {kEvLogoLights, "LOGO_LIGHTS_SET"},
      {kEvCabinLights, "CABIN_LIGHTS_SET"},
      {kEvAllLightsToggle, "ALL_LIGHTS_TOGGLE"},
      {kEvFreezeLatLon, "FREEZE_LATITUDE_LONGITUDE_SET"},
      {kEvFreezeAltitude, "FREEZE_ALTITUDE_SET"},
      {kEvFreezeAttitude, "FREEZE_ATTITUDE_SET"},
  }};
  for (const auto& [id, name] : kClientEvents) {
    SimConnect_MapClientEventToSimEvent(handle, id, name);
  }

  lf_define(handle, kDefControls,
            {{"SPOILERS HANDLE POSITION", "percent", kFloat64},
             {"GENERAL ENG THROTTLE LEVER POSITION:1", "percent", kFloat64},
             {"GENERAL ENG THROTTLE LEVER POSITION:2", "percent", kFloat64}});

  // Every event but ENGINE_AUTO_START, in the group of the highest priority.
  for (const DWORD id : {kEvNavLights, kEvBeaconLights, kEvLandingLights, kEvTaxiLights, kEvStrobes, kEvLogoLights,
                         kEvCabinLights, kEvAllLightsToggle, kEvFlaps, kEvSpoilers, kEvGear, kEvEngineAutoShutdown,
                         kEvThrottle, kEvFreezeLatLon, kEvFreezeAltitude, kEvFreezeAttitude}) {
    SimConnect_AddClientEventToNotificationGroup(handle, kSimGroup, id, TRUE);
  }
  SimConnect_SetNotificationGroupPriority(handle, kSimGroup, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

void gf_simClose() {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  lf_closeConnection();
  // With an exit already under way the connection is still closed, but no second exit is
  // requested.
  if (g_exitInProgress) {
    return;
  }
  gf_logString(fmt::format("{} Flight Simulator no longer connected, {} will stop ...", gf_hhmmss(), "HLCR"));
  g_simExitRequest(SIM_WAS_CLOSED, 0);
}

void SimClient(std::stop_token stop) {
  // Declared outside the try block because the catch handlers reach gf_simClose, which demands
  // this role.
  const hcy::ThreadRoleScope role(hcy::ThreadRole::kSimConnect);
  try {
    // Keeps the retries, one each second, from setting the same message again.
    bool waitingShown = false;
    while (!g_exitInProgress && !g_userClosed && !stop.stop_requested()) {
      if (!waitingShown) {
        g_mainWindow.setInfo(fmt::format("Waiting for MSFS {} ...", MSFS_2020.value ? "2020" : "2024"), true);
        waitingShown = true;
      }
      HANDLE handle = nullptr;
      if (FAILED(SimConnect_Open(&handle, "HLCR", nullptr, 0, nullptr, 0))) {
        hcy::sleepFor(1s, stop);
        continue;
      }
      {
        // Must precede gf_simSetup, which takes the handle from the global.
        std::lock_guard lock(g_simConnectMutex);
        g_simConnectHandle = handle;
      }
      g_beforeSimConnect.exchange(false);
      gf_simSetup();
      // Returns only on a stop request, so the outer loop repeats for failed opens and never
      // reconnects after a good one.
      lf_dispatchUntilStopped(handle, stop);
      // Stopped for an exit or a restart: closing makes the simulator take
      // out every object of ours still there, and leaves no connection
      // behind for the next run.
      lf_closeConnection();
    }
  } catch (const hcy::UserErrorException& error) {
    // The link stops; the program runs on without it.
    g_mainWindow.setError(error.what());
  } catch (const std::exception& error) {
    lf_onLinkFailure(error.what());
  } catch (...) {
    lf_onLinkFailure("Exception in SimClient");
  }
  // Reached on every way out, handled exceptions included.
  g_userAtStandRequested = true;
}

void gf_resetSimLink() {
  HANDLE leftOpen = nullptr;
  {
    // Other threads may still look at the handle, although the SimConnect thread is gone.
    std::lock_guard lock(g_simConnectMutex);
    leftOpen = g_simConnectHandle.exchange(nullptr);
  }
  // A thread that ended on a user error leaves its connection open.
  if (leftOpen != nullptr) {
    SimConnect_Close(leftOpen);
  }
  g_userObjectId = 2;
  g_simRunning.exchange(false);
  g_userDataArrived.exchange(false);
  g_userStateKnown = false;
  g_beforeSimConnect.exchange(true);
  g_addedObjectIds.clear();
  gf_resetSimQueues();
  g_userStandName.clear();
  g_userTitle.clear();
  g_userHalfSpanNm.reset();
  {
    std::lock_guard lock(g_userSimDataMutex);
    g_userSimData = {};
  }
  // A position kept from the last run could make the first user block look like a jump of over 10
  // NM and request another restart.
  g_previousUserPosition = {};
  // The ending thread sets this as its last step, so clearing it holds only once that thread has
  // finished.
  g_userAtStandRequested = false;
  // The frame rate of the next simulator is measured anew.
  g_simFrameRate = 0.0F;
  g_frameCount = 0;
  g_userOnGround = false;
  g_simEpoch = 0;
}
