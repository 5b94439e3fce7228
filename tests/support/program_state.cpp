#include "support/program_state.h"

#include <windows.h>

#include "win32_standin.h"

#include "airports/airport_data.h"
#include "engine/park_airports.h"
#include "app/final_exit.h"
#include "airports/parking_state.h"
#include "engine/static_parking_calc.h"
#include "core/clock.h"
#include "core/downloads.h"
#include "core/run_flags.h"
#include "core/window_state.h"
#include "feed/feed_handover.h"
#include "feed/readers.h"
#include "feed/rt_client.h"
#include "feed/rt_request.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/service_hosts.h"
#include "core/thread_role.h"
#include "engine/sim_requests.h"
#include "liveries/aircraft_dbase.h"
#include "engine/engine_housekeeping.h"
#include "liveries/livery_matching.h"
#include "liveries/livery_scan.h"

namespace hcy::test {

namespace {

// The service's time bounds as the program starts (constant-initialised,
// so read here before any test lowers them).
const long kConnectTimeoutMs = g_rtConnectTimeoutMs.load();
const long kTransferTimeoutMs = g_rtTransferTimeoutMs.load();
const long kLogoutTimeoutMs = g_rtLogoutTimeoutMs.load();
const long kDownloadConnectSeconds = g_downloadConnectSeconds.load();
const long kDownloadLowSpeedSeconds = g_downloadLowSpeedSeconds.load();
const long kDownloadTotalSeconds = g_downloadTotalSeconds.load();

}  // namespace

void gf_resetProgramState() {
  // A window a test left (the program ends its process with its window
  // still there) would keep painting into the next test's message loops.
  {
    const ThreadRoleScope gui(ThreadRole::kGui);  // their procedures run here
    for (HWND window : win32_standin::topLevelWindows()) {
      DestroyWindow(window);
    }
    win32_standin::pumpMessages();  // the quit message a destroyed main window posts
  }
  win32_standin::clearMessageBoxes();
  g_mainWindow.hwnd = nullptr;
  // What the window shows and a restart keeps, a new process starts without.
  g_mainWindow.resetForRestart();
  g_mainWindow.lookupText.clear();
  g_mainWindow.liveryCount = -1;
  g_mainWindow.renewalMinutes = 0;
  g_mainWindow.parkPercent = 0;
  g_mainWindow.reservedStandFound = false;
  // A log a test left open would take the next test's lines into its file.
  gf_closeLog();
  hcy::resetClock();
  gf_resetServiceHosts();
  g_rtConnectTimeoutMs = kConnectTimeoutMs;
  g_rtTransferTimeoutMs = kTransferTimeoutMs;
  g_rtLogoutTimeoutMs = kLogoutTimeoutMs;
  g_downloadConnectSeconds = kDownloadConnectSeconds;
  g_downloadLowSpeedSeconds = kDownloadLowSpeedSeconds;
  g_downloadTotalSeconds = kDownloadTotalSeconds;
  gf_resetParameters();
  // The automatic range step's marks, as a process starts: a range left at
  // its minimum would stop every flying aircraft's extensions.
  g_rangeAtMinimum = false;
  g_userLateralRange = LATERAL_RANGE.value;
  g_userMaxLive = -1;
  gf_clearDbase();
  gf_resetLiveries();
  gf_releaseLiveryTables();
  gf_resetAirportData();
  gf_resetParkAirportCheck();
  gf_resetSimQueues();
  // Three failed requests set the flag for the rest of the run; the next
  // traffic run clears it as it prepares the queues, but a test that starts
  // a step of the run on its own finds it as a new process would.
  g_simErrorFlag = false;
  gf_resetRun();
  gf_forgetTrafficEngineInit();
  // A restart keeps its data base and knows it is one; a process starts
  // without either.
  g_isRestart = false;
  g_dbaseLoaded = false;
  g_historyMerged = false;
  // What the restart leaves as it is on purpose, or sets otherwise than the
  // process starts: the indicators' latches are set at a restart, the pacing
  // and the parked records come with the next login and request, the
  // reserved stand with the next park airport.
  g_trafficClient.indicatorLatch = false;
  g_weatherClient.indicatorLatch = false;
  for (RtClient* client : {static_cast<RtClient*>(&g_trafficClient), static_cast<RtClient*>(&g_weatherClient)}) {
    client->rrl = kDefaultPauseMs;
    client->wrrl = kDefaultPauseMs;
  }
  g_trafficClient.parkedRecords.clear();
  g_trafficClient.parkedBox = kInitialQueryBox;
  {
    std::lock_guard lock(g_trafficClient.idMutex);
    g_trafficClient.liveHexIds.clear();
  }
  gf_setReservedStand({});
  // The renewal looks back as far as the last search of the options did;
  // a search of an earlier test is none of the next one's.
  g_lastRealOffset = -1;
  g_lastSoftOffset = -1;
  g_liveCallsigns.clear();
  g_liveHexIds.clear();
}

}  // namespace hcy::test
