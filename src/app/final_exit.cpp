#include "app/final_exit.h"

#include <windows.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "airports/airport_data.h"
#include "engine/park_airports.h"
#include "engine/static_parking_place.h"
#include "app/startup.h"
#include "app/tick_loop.h"
#include "core/clock.h"
#include "core/control_services.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/replay_clock.h"
#include "core/run_flags.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "engine/sim_client.h"
#include "engine/sim_requests.h"
#include "engine/creation_removal.h"
#include "engine/flight_plans.h"
#include "engine/engine_housekeeping.h"
#include "engine/engine_tick.h"
#include "engine/settle.h"
#include "engine/feed_intake.h"
#include "world/user_position.h"
#include "engine/user_stand.h"
#include "feed/feed_handover.h"
#include "feed/readers.h"
#include "feed/rt_client.h"
#include "feed/rt_request.h"
#include "liveries/livery_matching.h"

std::atomic<int> g_finalExitsRunning{0};
void (*g_afterRestartReset)() = nullptr;

namespace {

// Starts FinalExit on a thread of its own, counted in g_finalExitsRunning
// until it ends.
void lf_startFinalExit(int delaySeconds) {
  g_finalExitsRunning.fetch_add(1);
  try {
    std::thread([delaySeconds] {
      FinalExit(delaySeconds);
      g_finalExitsRunning.fetch_sub(1);
    }).detach();
  } catch (...) {
    g_finalExitsRunning.fetch_sub(1);
    throw;
  }
}

using namespace std::chrono_literals;

constexpr auto kWaitStep = 100ms;
// Beyond the longest request bound, for the pauses around it.
constexpr auto kThreadWaitMargin = 15s;

// The worker leaves the main loop within a second and the readers end at
// their next check of `stop`, which also ends a request under way (and an
// exit request ends a download). Whatever the service does, no request
// outlasts its transfer bound: a thread still running after that bound and
// a margin is logged and no longer waited for.
std::chrono::milliseconds lf_threadWaitBound() {
  return std::chrono::milliseconds(g_rtTransferTimeoutMs.load()) + kThreadWaitMargin;
}

void lf_post(UINT message) {
  if (const HWND window = g_mainWindow.hwnd; window != nullptr) {
    PostMessageW(window, message, 0, 0);
  }
}

// Waits in steps until `ended` holds or the bound has passed; false when it
// did not end in time.
bool lf_waitUntil(const std::function<bool()>& ended) {
  const std::chrono::milliseconds bound = lf_threadWaitBound();
  for (auto waited = 0ms; !ended(); waited += kWaitStep) {
    if (waited >= bound) {
      return false;
    }
    hcy::sleepFor(kWaitStep);
  }
  return true;
}

void lf_waitForRunThreads() {
  const bool ended = lf_waitUntil([] {
    return !g_workerActive.load() && !g_weatherReaderRunning.load() && !g_trafficReaderRunning.load();
  });
  if (ended) {
    return;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(lf_threadWaitBound()).count();
  for (const auto& [running, name] : {std::pair{g_workerActive.load(), "start-up worker"},
                                      std::pair{g_weatherReaderRunning.load(), "Weather Reader"},
                                      std::pair{g_trafficReaderRunning.load(), "Traffic Reader"}}) {
    if (running) {
      gf_logError(fmt::format("FinalExit: the {} is still running after {} seconds", name, seconds));
    }
  }
}

// No client is reset, and the process does not end, under a request that
// still writes into its client: each ends within its own time bounds.
void lf_waitForTransfers() {
  gf_resetParkedTrafficFetch();
  bool logged = false;
  for (auto waited = 0ms; g_weatherClient.transferRunning() || g_trafficClient.transferRunning();
       waited += kWaitStep) {
    if (!logged && waited >= lf_threadWaitBound()) {
      gf_logError("FinalExit: a request to the RT service is still under way, waiting for its time bound");
      logged = true;
    }
    hcy::sleepFor(kWaitStep);
  }
}

// The readers stop at their next check; with a login the service is told
// that this session ends.
void lf_stopReaders() {
  const bool loggedIn = !g_weatherClient.guid.load().empty();
  gf_stopServiceReaders();
  if (!loggedIn) {
    hcy::sleepFor(500ms);
    return;
  }
  hcy::sleepFor(3s);
  g_trafficClient.deauthenticate();
  // The service must not be asked again within 2 s of this request: the
  // next start-up holds until then.
  LAST_EPOCH_TIME.setClamped(static_cast<int>(
      std::clamp<std::int64_t>(hcy::systemEpochSeconds(), 0, std::numeric_limits<int>::max())));
  LAST_EPOCH_TIME.save();
}

void lf_takeAircraftOut() {
  gf_takeOutLiveAircraft();
  gf_removeAllStatic();
  gf_handOverAllRemovals();
}

void lf_finalSettings() {
  g_isRestart = false;
  DESTINATION.set("");
  BLOCK_CALLSIGN.set("");
  gf_setTimeOffsetActive(false);
  if (!KEEP_SIM_TIME_PAR.value) {
    SIM_TIME.value = false;
    SIM_TIME.save();
    gf_resetTimeShift();
  } else if (SIM_TIME.value) {
    gf_resetTimeShift();
  }
  gf_liveryMatchingSummary();
  gf_logNoMatchList();
}

void lf_turnOffAndSave(CheckboxParameter& box) {
  box.value = false;
  box.save();
  gf_showMark(box);
}

// A restart scans again only when asked to; after an IPP restart the scans
// run as set.
void lf_restartReset(int reason) {
  if (reason != RESTART_IPP) {
    lf_turnOffAndSave(SCAN_LIVERIES);
    lf_turnOffAndSave(SCAN_AIRPORTS);
  }
  gf_resetRun();
}

void lf_finalExit(int delaySeconds) {
  const int reason = g_exitReason.load();
  gf_logString(fmt::format("Exiting: {}", gf_exitReasonText(reason)));
  if (reason == RESTART) {
    g_mainWindow.setInfo("Prepare for a restart ...", true);
  }
  lf_stopReaders();
  // From here on neither the worker nor a reader changes the aircraft or
  // the service clients.
  lf_waitForRunThreads();
  lf_waitForTransfers();
  lf_takeAircraftOut();
  hcy::sleepFor(1s);  // the SimConnect thread sends the removals meanwhile
  if (reason == SYSTEM_ERROR) {
    hcy::sleepFor(5s);
  } else if (reason == USER_CLOSED_SIM) {
    gf_logString(fmt::format("User closed {}", "HLCR"));
    g_userClosed = true;
  }
  gf_stopSimConnectThread();
  // The SimConnect thread may have asked, on its way out, for the user's
  // stand to be recorded; nobody else uses the park airports any more.
  gf_serveUserStandRequests();
  gf_forgetLiveriesByHexId();
  gf_removeFlightPlanFolder();
  const bool restart = reason == RESTART || reason == RESTART_IPP;
  if (restart) {
    g_isRestart = true;
    if (SIM_TIME.value) {
      gf_resetTimeShift();
    }
  } else {
    lf_finalSettings();
  }
  if (gf_hasParkAirport()) {
    gf_clearParkAirport();
  }
  if (restart) {
    // The reset clears the exit flags; a request from now on is a new exit
    // with its own FinalExit, and this one then ends without a new worker.
    lf_restartReset(reason);
    if (g_afterRestartReset != nullptr) {
      g_afterRestartReset();
    }
    if (!gf_restartCountdown(delaySeconds)) {
      return;
    }
    lf_post(kStartWorkerMessage);
    return;
  }
  gf_forgetGhostCallsigns();
  // g_exitInProgress stays set: the program ends with the next message, and
  // a second exit must not start while it goes down.
  lf_post(kEndProgramMessage);
}

}  // namespace

// Every exit request of the program ends here.
void (*g_startExit)(int delaySeconds) = &lf_startFinalExit;

void gf_resetRun() {
  g_mainWindow.clearInfo();
  gf_resetServiceClients();
  gf_forgetWndProcHwnd();
  gf_clearReaderError();
  g_userClosed.exchange(false);
  g_notRunningLogged = false;
  gf_clearParkingRenewal();
  g_parkingRenewalPhase = false;
  g_tickCounter = 0;
  // The restart put the time shift back to 0: the new run's first pass takes
  // it from the simulator's clock again (g_simEpoch, reset with the link), as
  // the program's first pass does.
  gf_setLastSimEpoch(0);
  gf_clearWindowRequests();
  gf_setLateralRange(LATERAL_RANGE.value);
  gf_resetSimLink();
  gf_resetTrafficEngine();
  g_mainWindow.resetForRestart();
  // Last: from here on a request is a new exit with its own FinalExit, which
  // walks the live list and the link; they must be reset by then.
  gf_clearExitRequest();
}

bool gf_restartCountdown(int seconds) {
  if (seconds > 0) {
    gf_logString(fmt::format("Restarting after {} seconds\n\n\n\n\n", seconds));
  }
  for (int left = seconds; left > 0; --left) {
    if (gf_exitWanted()) {
      return false;
    }
    g_mainWindow.setInfo(fmt::format("Restarting after {} second{}", left, left == 1 ? "" : "s"), false);
    hcy::sleepFor(1s);
  }
  // A close in the last second must not be lost.
  return !gf_exitWanted();
}

void gf_resetTimeShift() {
  for (IntEditParameter* part : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
    part->setClamped(0);
    part->save();
  }
}

void FinalExit(int delaySeconds) {
  const hcy::ThreadRoleScope role(hcy::ThreadRole::kFinalExit);
  try {
    lf_finalExit(delaySeconds);
  } catch (...) {
    gf_handleException("FinalExit");
    // The exit flag is still set, so no later request could end the run:
    // end the program here.
    gf_logError("FinalExit ended on an error, the program closes");
    lf_post(kEndProgramMessage);
  }
}
