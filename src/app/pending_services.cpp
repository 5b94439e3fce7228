// Least bodies of services whose own subsystems are still being written; see
// pending_services.h. One block per subsystem; delete a block when its real
// code lands.
#include "app/pending_services.h"

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "app/run_flags.h"
#include "app/tick_loop.h"
#include "core/data_folders.h"
#include "core/log.h"
#include "core/replay_clock.h"
#include "engine/engine_tick.h"
#include "engine/feed_intake.h"
#include "feed/rt_client.h"
#include "ui/main_window.h"

// ---- the record of calls ------------------------------------------------------

namespace {

// Enough for any test; a long run stops recording rather than grow.
constexpr std::size_t kMaxCalls = 100000;

std::mutex g_callsMutex;
std::vector<std::string> g_calls;  // guarded by g_callsMutex
std::string g_failNext;            // guarded by g_callsMutex
std::vector<std::pair<std::string, std::function<void()>>> g_actions;  // guarded by g_callsMutex

void lf_enter(std::string name) {
  std::function<void()> action;
  {
    std::lock_guard lock(g_callsMutex);
    if (!g_failNext.empty() && name.rfind(g_failNext, 0) == 0) {
      g_failNext.clear();
      throw std::runtime_error(name + " failed");
    }
    for (const auto& [prefix, registered] : g_actions) {
      if (name.rfind(prefix, 0) == 0) {
        action = registered;
      }
    }
    if (g_calls.size() < kMaxCalls) {
      g_calls.push_back(std::move(name));
    }
  }
  if (action) {
    action();
  }
}

}  // namespace

namespace pending {

std::vector<std::string> calls() {
  std::lock_guard lock(g_callsMutex);
  return g_calls;
}

void clearCalls() {
  std::lock_guard lock(g_callsMutex);
  g_calls.clear();
}

void failNext(std::string name) {
  std::lock_guard lock(g_callsMutex);
  g_failNext = std::move(name);
}

void onCall(std::string name, std::function<void()> action) {
  std::lock_guard lock(g_callsMutex);
  std::erase_if(g_actions, [&name](const auto& entry) { return entry.first == name; });
  if (action) {
    g_actions.emplace_back(std::move(name), std::move(action));
  }
}

}  // namespace pending

// ---- traffic engine: records, intake, tick, conflicts, flight plans ----------

void gf_initTrafficEngine() { lf_enter("gf_initTrafficEngine"); }

void gf_resetTrafficEngine() {
  lf_enter("gf_resetTrafficEngine");
  g_liveAircraft.clear();
  g_staticAircraft.clear();
  g_removeIdQueue.clear();
  g_liveryByHexId.clear();
}

void gf_liveTick() { lf_enter("gf_liveTick"); }
void gf_lookupCallsign() { lf_enter("gf_lookupCallsign"); }
void gf_trimToMaxLive() { lf_enter("gf_trimToMaxLive"); }
void gf_writeLiveList() { lf_enter("gf_writeLiveList"); }
void gf_autoRange() { lf_enter("gf_autoRange"); }
void gf_logNoMatchList() { lf_enter("gf_logNoMatchList"); }
void gf_drainSimEvents() { lf_enter("gf_drainSimEvents"); }

bool gf_cancelLiveCreation(const std::string& callsign) {
  lf_enter(fmt::format("gf_cancelLiveCreation({})", callsign));
  return false;
}

void gf_avoidUserGround() { lf_enter("gf_avoidUserGround"); }

bool gf_avoidUserAir(LiveAircraft& aircraft) {
  lf_enter(fmt::format("gf_avoidUserAir({})", aircraft.callsign));
  return false;
}

bool gf_replaceStaticByLive(AircraftRecord& staticAircraft, LiveAircraft& live, const std::string& shortCallsign,
                            bool onGround) {
  lf_enter(fmt::format("gf_replaceStaticByLive({}, {}, {}, {})", staticAircraft.callsign, live.callsign, shortCallsign,
                       onGround));
  return false;
}

bool gf_avoidParkedStatic(LiveAircraft& live, AircraftRecord& staticAircraft) {
  lf_enter(fmt::format("avoidParkedStatic({}, {})", live.callsign, staticAircraft.callsign));
  return false;
}

void gf_removeStaticTwin(LiveAircraft& live) { lf_enter(fmt::format("gf_removeStaticTwin({})", live.callsign)); }

namespace {
std::filesystem::path lf_flightPlanFolder() { return g_dataFolder / "orig_dest"; }
}  // namespace

bool gf_createFlightPlanFolder() {
  lf_enter("gf_createFlightPlanFolder");
  if (!std::filesystem::exists(g_dataFolder)) {
    std::filesystem::create_directory(g_dataFolder);
  }
  if (!std::filesystem::exists(lf_flightPlanFolder())) {
    std::filesystem::create_directory(lf_flightPlanFolder());
  }
  return std::filesystem::exists(lf_flightPlanFolder());
}

bool gf_removeFlightPlanFolder() {
  lf_enter("gf_removeFlightPlanFolder");
  try {
    if (std::filesystem::exists(lf_flightPlanFolder())) {
      std::filesystem::remove_all(lf_flightPlanFolder());
    }
  } catch (const std::exception& error) {
    gf_logString(fmt::format("gf_removeFlightPlanFolder: {}", error.what()));
  }
  std::error_code ignored;
  return !std::filesystem::exists(lf_flightPlanFolder(), ignored);
}

// ---- liveries and aircraft data -------------------------------------------------

bool gf_readDbase() {
  lf_enter("gf_readDbase");
  return true;
}

void gf_scanLiveries() { lf_enter("gf_scanLiveries"); }
void gf_reserveLiveryTables() { lf_enter("gf_reserveLiveryTables"); }
void gf_liveryMatchingSummary() { lf_enter("gf_liveryMatchingSummary"); }

// ---- airports, stands and static parking ----------------------------------------

bool lf_readMyParkAirports() {
  lf_enter("lf_readMyParkAirports");
  return true;
}

void gf_checkParkAirport(bool go) { lf_enter(fmt::format("gf_checkParkAirport({})", go)); }
void gf_clearReservedStand() { lf_enter("gf_clearReservedStand"); }

bool gf_checkReservedStand(bool apply, std::string& /*message*/) {
  lf_enter(fmt::format("gf_checkReservedStand({})", apply));
  return false;
}

void gf_parkingAdjustments(bool switchedToParkTrafficOnly) {
  lf_enter(fmt::format("gf_parkingAdjustments({})", switchedToParkTrafficOnly));
}

void gf_disableParkingControls() { lf_enter("gf_disableParkingControls"); }
void gf_removeAllStatic() { lf_enter("gf_removeAllStatic"); }

void gf_clearParkAirport() {
  lf_enter("gf_clearParkAirport");
  std::lock_guard lock(g_parkAirportMutex);
  g_parkAirport = Airport{};
}

void gf_addParkAirportFromWindow(const std::string& code, double latitude, double longitude) {
  lf_enter(fmt::format("gf_addParkAirportFromWindow({}, {}, {})", code, latitude, longitude));
}

// ---- main window and controls ---------------------------------------------------

void gf_enableControlsAfterStart() { lf_enter("gf_enableControlsAfterStart"); }
void gf_enableTimeShiftBoxes(bool enable) { lf_enter(fmt::format("gf_enableTimeShiftBoxes({})", enable)); }

void gf_setTimeShift(int minutes, bool quiet) {
  lf_enter(fmt::format("gf_setTimeShift({}, {})", minutes, quiet));
  const int shift = std::min(minutes, 40320);
  g_timeOffsetActive = shift > 0;
  g_weatherClient.toffset = shift;
  g_trafficClient.toffset = shift;
  if (shift == 0) {
    g_mainWindow.setInfo("Time shift = 0", true);
  }
  if (!quiet) {
    g_timeShiftRemovalRequest = true;  // the aircraft go out on the main-loop thread
  }
}

void gf_setDestination(const std::string& code, double latitude, double longitude) {
  lf_enter(fmt::format("gf_setDestination({}, {}, {})", code, latitude, longitude));
}

void gf_refreshParkedCounts() { lf_enter("gf_refreshParkedCounts"); }
