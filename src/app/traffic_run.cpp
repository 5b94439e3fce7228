// The traffic run: the simulator link, the wait for a flight, the service
// login, the two readers and the first data, then the main loop.
#include <windows.h>

#include <SimConnect.h>

#include <fmt/format.h>

#include <chrono>
#include <exception>

#include "app/startup.h"
#include "app/tick_loop.h"
#include "core/clock.h"
#include "core/control_services.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/replay_clock.h"
#include "core/run_flags.h"
#include "core/week_slot.h"
#include "core/window_state.h"
#include "engine/sim_client.h"
#include "engine/sim_requests.h"
#include "engine/feed_intake.h"
#include "engine/engine_housekeeping.h"
#include "world/user_position.h"
#include "feed/readers.h"
#include "feed/rt_client.h"
#include "liveries/livery_matching.h"
#include "ui/edit_boxes.h"
#include "ui/window_procedure.h"

std::mutex g_simConnectThreadMutex;

namespace {

using namespace std::chrono_literals;

// Request and definition of the user aircraft's SIM ON GROUND, once a second.
constexpr SIMCONNECT_DATA_REQUEST_ID kUserOnGroundRequest = 108;
constexpr SIMCONNECT_DATA_DEFINITION_ID kUserOnGroundDefinition = 409;
// The first traffic record is waited for this many 100 ms steps, counted
// with the wait for the buffered history.
constexpr int kFirstTrafficSteps = 150;

bool lf_userPositionValid() { return gf_hasPosition(gf_userLatLon()); }

// Marks the reader running before its thread exists, so that the exit never
// misses a reader that is about to start.
void lf_startReader(std::atomic<bool>& running, void (*body)(), const char* name) {
  running = true;
  try {
    std::thread([&running, body, name] {
      try {
        body();
      } catch (const std::exception& error) {
        gf_logError(fmt::format("{} ended by an exception: {}", name, error.what()));
      } catch (...) {
        gf_logError(fmt::format("{} ended by an exception", name));
      }
      running = false;
    }).detach();
  } catch (...) {
    running = false;
    throw;
  }
}

void lf_showReaderStatesIdle() {
  g_mainWindow.weatherReaderState = kReaderIdle;
  g_mainWindow.invalidate(MainWindow::panelBand);
  g_mainWindow.trafficReaderState = kReaderIdle;
  g_mainWindow.invalidate(MainWindow::panelBand);
}

// A standard account has no time shift: it goes to 0 quietly.
void lf_applyAccountType() {
  const bool professional = g_rtProfessional.load();
  gf_enableTimeShiftBoxes(professional);
  if (professional) {
    return;
  }
  gf_setTimeShift(0, true);
  if (KEEP_SIM_TIME_PAR.value) {
    KEEP_SIM_TIME_PAR.value = false;
    KEEP_SIM_TIME_PAR.save();
    gf_showMark(KEEP_SIM_TIME_PAR);
  }
  g_mainWindow.timeShiftAvailable = false;
  g_mainWindow.invalidate(MainWindow::panelBand);
}

void lf_waitForFirstTraffic() {
  int steps = 0;
  while (!g_historyMerged.load() && !gf_exitWanted()) {
    hcy::sleepFor(100ms);
    ++steps;
  }
  while (g_trafficClient.replayTime.load() == 0.0 && !g_exitInProgress.load() && steps < kFirstTrafficSteps) {
    hcy::sleepFor(100ms);
    ++steps;
  }
  if (g_trafficClient.replayTime.load() == 0.0) {
    gf_log("No traffic in this region?");
  }
}

void lf_runFlightSteps() {
  g_mainWindow.rtAuthenticated = false;
  g_mainWindow.simConnected = false;
  g_mainWindow.invalidate(MainWindow::panelBand);
  gf_initTrafficEngine();
  gf_reserveLiveryTables();
  gf_prepareSimQueues();
  gf_startSimConnectThread();
  if (!gf_waitForFlight() || gf_exitWanted()) {
    return;
  }
  g_mainWindow.waitingForFlight = false;
  g_mainWindow.invalidate(MainWindow::panelBand);
  if (gf_exitWanted()) {
    return;
  }
  gf_setBufferAccept(false);
  gf_updateTrafficBox();
  gf_rtLogin();
  lf_showReaderStatesIdle();
  lf_applyAccountType();
  // Like every wait of the run, these two stop on an exit request, and no
  // reader starts once one came in.
  for (int step = 0; step < 10 && g_weatherClient.guid.load().empty() && !gf_exitWanted(); ++step) {
    hcy::sleepFor(300ms);
  }
  if (gf_exitWanted()) {
    return;
  }
  lf_startReader(g_weatherReaderRunning, gf_weatherReader, "Weather Reader");
  for (int step = 0; step < 10 && g_mainWindow.qnh == 0 && !gf_exitWanted(); ++step) {
    hcy::sleepFor(300ms);
    gf_serveStandReread();
  }
  if (gf_exitWanted()) {
    return;
  }
  gf_clearHistoryMerged();
  // The centre of the range filter must be the user's before the first
  // reply comes in, or the buffered history is filtered against (0, 0) or
  // the position of the previous run.
  gf_centreTrafficOnUser();
  lf_startReader(g_trafficReaderRunning, gf_trafficReader, "Traffic Reader");
  if (g_readerError.load()) {
    g_mainWindow.setError("Reader error");
    requestExit(SYSTEM_ERROR, 0);
  }
  lf_waitForFirstTraffic();
  g_nowSlot = gf_weekSlotNow();
  mainLoop();
}

}  // namespace

void gf_startSimConnectThread() {
  std::lock_guard lock(g_simConnectThreadMutex);
  if (g_simConnectThread.joinable()) {
    g_simConnectThread.request_stop();
    g_simConnectThread.join();
  }
  g_simConnectThread = std::jthread(SimClient);
}

void gf_stopSimConnectThread() {
  std::lock_guard lock(g_simConnectThreadMutex);
  if (g_simConnectThread.joinable()) {
    g_simConnectThread.request_stop();
    g_simConnectThread.join();
  }
}

bool gf_waitForFlight() {
  while (!g_simRunning.load()) {
    hcy::sleepFor(100ms);
    if (gf_exitWanted()) {
      return false;
    }
  }
  {
    std::lock_guard lock(g_simConnectMutex);
    if (FAILED(SimConnect_RequestDataOnSimObject(g_simConnectHandle.load(), kUserOnGroundRequest, kUserOnGroundDefinition,
                                                 SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_SECOND))) {
      gf_logError("SimConnect request ac gnd/air fails");
      gf_simRequestError();
    }
  }
  while (!(g_userStateKnown.load() && lf_userPositionValid())) {
    gf_refreshUserPosition();
    hcy::sleepFor(500ms);
    if (gf_exitWanted()) {
      return false;
    }
  }
  gf_requestUserTitleModel();
  while (!lf_userPositionValid() && !gf_exitWanted()) {
    gf_refreshUserPosition();
    hcy::sleepFor(200ms);
  }
  return !gf_exitWanted();
}

void gf_runFlight() {
  try {
    lf_runFlightSteps();
  } catch (const std::exception& error) {
    g_mainWindow.setInfo(error.what(), true);
    g_mainWindow.rtAuthenticated = false;
    g_mainWindow.invalidate(MainWindow::panelBand);
    requestExit(SYSTEM_ERROR, 0);
  }
}
