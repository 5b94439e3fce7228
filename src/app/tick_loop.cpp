#include "app/tick_loop.h"

#include <windows.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>

#include "airports/airport_data.h"
#include "airports/apf_state.h"
#include "engine/park_airports.h"
#include "airports/parking_state.h"
#include "core/clock.h"
#include "core/control_services.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/replay_clock.h"
#include "core/run_flags.h"
#include "core/thread_role.h"
#include "core/time_text.h"
#include "core/timer_resolution.h"
#include "core/week_slot.h"
#include "airports/stand_options.h"
#include "airports/stands.h"
#include "engine/static_parking_calc.h"
#include "engine/static_parking_place.h"
#include "engine/static_parking_renewal.h"
#include "core/window_state.h"
#include "engine/sim_client.h"
#include "engine/sim_requests.h"
#include "world/aircraft_records.h"
#include "engine/conflicts.h"
#include "engine/creation_removal.h"
#include "engine/engine_housekeeping.h"
#include "engine/engine_tick.h"
#include "engine/settle.h"
#include "engine/feed_intake.h"
#include "world/user_position.h"
#include "feed/feed_handover.h"
#include "feed/rt_client.h"
#include "liveries/livery_matching.h"
#include "ui/edit_boxes.h"
#include "ui/window_procedure.h"

bool g_notRunningLogged = false;
int g_notRunningCountdown = 100;
bool g_parkingRenewalPhase = false;

namespace {

using namespace std::chrono_literals;

constexpr auto kPass = 10ms;
// Passes of the not-running loop between its once-a-second jobs.
constexpr int kPassesPerSecond = 100;
// A jump of the simulator clock of this many seconds sets a new time shift.
constexpr std::int64_t kSimClockJump = 30;

// ---- the window's hand-overs ------------------------------------------------------

void lf_removeForTimeShift() {
  gf_takeOutLiveAircraft();
  gf_removeAllStatic();
  gf_requestParkingRenewal();
}

void lf_sendNavLights() {
  const std::uint32_t value = NAV_LIGHTS_WHILE_PARKED.value ? 1 : 0;
  for (const AircraftRecord& aircraft : g_staticAircraft) {
    if (aircraft.simState == kInSimulator) {
      gf_queueNavLights(aircraft.objectId, value);
    }
  }
  for (const LiveAircraft& aircraft : g_liveAircraft) {
    if (aircraft.simState == kInSimulator && aircraft.motionState == kParkedAtStand) {
      gf_queueNavLights(aircraft.objectId, value);
    }
  }
}

// Runs first in every 1 Hz pass, so a removal asked for by a new time shift
// always comes before the renewal it asks for.
void lf_serveWindowRequests() {
  if (gf_takeTimeShiftRemovalRequest()) {
    lf_removeForTimeShift();
  }
  if (gf_takeTrimToMaxLiveRequest()) {
    gf_trimToMaxLive();
  }
  if (gf_takeAutoRangeRequest()) {
    gf_autoRange();
  }
  const std::optional<ParkAirportRequest> parkAirport = gf_takeParkAirportRequest();
  if (parkAirport) {
    gf_addParkAirportFromWindow(parkAirport->code, parkAirport->latitude, parkAirport->longitude);
  }
  if (gf_takeNavLightsRequest()) {
    lf_sendNavLights();
  }
}

// ---- parts of the 1 Hz work -------------------------------------------------------

void lf_followSimClock() {
  if (!g_rtProfessional.load() || !SIM_TIME.value) {
    return;
  }
  const std::int64_t simEpoch = g_simEpoch.load();
  if (std::llabs(simEpoch - g_lastSimEpoch.load()) >= kSimClockJump) {
    const std::int64_t minutes = (hcy::systemEpochSeconds() - simEpoch) / 60;
    gf_setTimeShift(static_cast<int>(std::clamp<std::int64_t>(minutes, 0, std::numeric_limits<int>::max())), false);
  }
  gf_setLastSimEpoch(simEpoch);
}

void lf_flushStatic() {
  gf_removeAllStatic();
  gf_flushStaticServed();
  if (!INITIAL_LOAD_ONLY.value) {
    // In memory only: the flush holds for this run.
    INITIAL_LOAD_ONLY.value = true;
    gf_showMark(INITIAL_LOAD_ONLY);
  }
}

void lf_avoidUser() {
  const bool onGround = g_userOnGround.load();
  if (onGround && COLLISION_USER_GND.value) {
    gf_avoidUserGround();
  } else if (!onGround && COLLISION_USER_AIR.value) {
    for (LiveAircraft& aircraft : g_liveAircraft) {
      if (gf_avoidUserAir(aircraft)) {
        break;  // at most one removal per pass
      }
    }
  }
}

void lf_avoidParkedStatics() {
  if (!COLLISION_LIVE_PARKED_GND.value || g_staticAircraft.empty()) {
    return;
  }
  for (LiveAircraft& live : g_liveAircraft) {
    if (!live.onGroundMode || (live.motionState != kOnGround && live.motionState != kTaxiToStand) ||
        live.simState != kInSimulator || live.departure || live.landed ||
        (live.lat == live.staticCheckLat && live.lon == live.staticCheckLon)) {
      continue;
    }
    live.staticCheckLat = live.lat;
    live.staticCheckLon = live.lon;
    for (AircraftRecord& staticAircraft : g_staticAircraft) {
      if (live.avoidParkedStatic(staticAircraft)) {
        break;
      }
    }
  }
}

void lf_applyBlock() {
  const std::string blocked = BLOCK_CALLSIGN.value();
  if (!blocked.empty()) {
    const auto live = std::find_if(g_liveAircraft.begin(), g_liveAircraft.end(), [&blocked](const LiveAircraft& a) {
      return a.callsign == blocked && a.simState == kInSimulator;
    });
    if (live != g_liveAircraft.end()) {
      live->remove();
    }
  }
  gf_blockCallsignApplied();
}

// ---- the count jobs -------------------------------------------------------------------

// Two phases 15 counts apart: the first closes the parking controls and lets
// the Traffic Reader collect the live ids, the second renews.
void lf_parkingRenewalStep() {
  if (!g_parkingRenewal.load()) {
    return;
  }
  if (!g_parkingRenewalPhase) {
    g_parkingRenewalPhase = true;
    gf_disableParkingControls();
    gf_startLiveIdCollection();
    if (gf_hasParkAirport()) {
      gf_startParkedTrafficFetch();  // ready by the second phase
    }
    return;
  }
  g_parkingRenewalPhase = false;
  g_mainWindow.clearInfo();
  if (gf_hasParkAirport() && !g_stands.empty()) {
    gf_parkingAdjustments(gf_takeParkTrafficOnlyRenewal());
  }
  gf_clearParkingRenewal();
}

void lf_tick15(int count) {
  gf_updateRtIndicators();
  gf_centreTrafficOnUser();
  gf_updateTrafficBox();
  if (!g_reservedStand.empty()) {
    gf_clearReservedStand();
  }
  gf_serveStandReread();
  lf_parkingRenewalStep();
  if (count % 30 == 0) {
    gf_tick30();
  }
}

// Counts that are multiples of 15 skip these jobs; they are not made up.
void lf_tickOther(int count) {
  if (count % 16 == 0 && !g_parkingRenewalPhase) {
    gf_checkParkAirport(false);
  }
  if (count % 61 == 0 && !g_staticAircraft.empty()) {
    for (LiveAircraft& live : g_liveAircraft) {
      gf_removeStaticTwin(live);
    }
  }
  if (CALLSIGN_OBJECTIDS.value && MSFS_2020.value && count % 62 == 0) {
    gf_writeLiveList();
  }
}

}  // namespace

void gf_serveStandReread() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (!g_rereadReservedStand.load() || g_parkingBusy.load()) {
    return;  // a re-read while static parking is computed waits for it
  }
  std::string message;
  if (gf_checkReservedStand(true, message)) {
    g_mainWindow.setInfo(message, true);
  }
  gf_enableControl(g_rereadButton, true);
  gf_enableControl(DESTINATION, true);
  gf_standRereadServed();
}

void gf_tickWork() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  lf_serveWindowRequests();
  if (g_notRunningLogged) {
    g_notRunningLogged = false;
    gf_logString(fmt::format("{} Flight resumed", gf_hhmmss()));
    gf_setBufferAccept(true);
  }
  g_mainWindow.countStatusSecond();
  gf_refreshParkedCounts();
  g_nowSlot = gf_weekSlotNow();
  lf_followSimClock();
  ++g_tickCounter;
  gf_checkStaticTwin();
  if (gf_takeCallsignLookupRequest()) {
    gf_lookupCallsign();
  }
  if (g_flushStatic.load()) {
    lf_flushStatic();
  }
  lf_avoidUser();
  lf_avoidParkedStatics();
  if (g_blockCallsignChanged.load()) {
    lf_applyBlock();
  }
}

void gf_tickNotRunning() {
  if (!g_notRunningLogged) {
    gf_setBufferAccept(false);  // live batches are dropped from now on
    g_notRunningLogged = true;
    g_notRunningCountdown = kPassesPerSecond;
    gf_dropWaitingPositions();
    gf_logString(fmt::format("{} Flight not running", gf_hhmmss()));
  }
  gf_drainSimEvents();
  --g_notRunningCountdown;
  if (g_notRunningCountdown % kPassesPerSecond == 0) {
    // In the simulator's menus too: a destination or a time shift typed
    // there acts now, not only once a flight runs again.
    lf_serveWindowRequests();
    gf_serveStandReread();
    gf_updateTrafficBox();
  }
  if (g_notRunningCountdown <= 0) {
    g_notRunningCountdown = kPassesPerSecond;
    gf_refreshParkedCounts();
    g_nowSlot = gf_weekSlotNow();
  }
}

void gf_tick30() {
  const int count = g_tickCounter.load();
  if (g_rematchRequest.load()) {
    gf_clearNoMatchList();
    gf_rematchServed();
  }
  if (AUTO_RANGE.value) {
    gf_autoRange();
  }
  if (g_readerError.load()) {
    g_mainWindow.setError("1001: RT error");
    requestExit(SYSTEM_ERROR, 0);
  }
  if (count % 60 == 0) {
    // 20 minus the minutes gone in the current 20-minute cycle.
    g_mainWindow.renewalMinutes = (count / 1200) * 20 - count / 60 + 20;
    g_mainWindow.invalidate(MainWindow::controlsBand);
  }
  if (count % 1200 == 0) {
    gf_logNoMatchList();
    if (g_apfLoaded.load() && (!INITIAL_LOAD_ONLY.value || RT_PARKTRAFFIC_ONLY.value) && !g_parkingRenewal.load()) {
      gf_requestParkingRenewal();
    }
  }
  if (count % 86400 == 0) {
    g_tickCounter = 0;
    gf_liveryMatchingSummary();
    gf_forgetLiveriesByHexId();
  }
}

bool gf_tick() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (!g_simRunning.load()) {
    gf_tickNotRunning();
    return !gf_exitWanted();
  }
  gf_liveTick();
  bool arrived = true;
  if (!g_userDataArrived.compare_exchange_strong(arrived, false)) {
    return true;  // the rest runs once per user-aircraft reply
  }
  gf_tickWork();
  if (gf_exitWanted()) {
    return false;
  }
  const int count = g_tickCounter.load();
  if (count % 15 == 0) {
    lf_tick15(count);
  } else {
    lf_tickOther(count);
  }
  return true;
}

void mainLoop() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  try {
    gf_checkParkAirport(true);
    gf_updateRtIndicators();
    g_tickCounter = 0;
    hcy::SteadyTime deadline = hcy::steadyNow() + kPass;
    g_nowSlot = gf_weekSlotNow();
    gf_setBufferAccept(true);  // the intake accepts live batches
    gf_enableControl(CALLSIGN_2_OBJECTID, true);
    const TimerResolution resolution;
    while (gf_tick()) {
      const auto wait = deadline - hcy::steadyNow();
      if (std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() > 0) {
        hcy::sleepFor(wait);
      }
      // A reply already waiting: run the next pass at once instead of
      // sleeping out a deadline the loop has fallen behind.
      if (g_userDataArrived.load()) {
        deadline = hcy::steadyNow();
      }
      deadline += kPass;
    }
  } catch (...) {
    gf_handleException("mainLoop");
  }
}
