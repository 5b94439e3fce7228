/*
 * Prepares and clears the engine's shared containers around a traffic run and does the main loop's
 * small jobs on the live aircraft. gf_initTrafficEngine works once per process, while
 * gf_resetTrafficEngine empties the records, the queues and the intake before a restart, so a
 * later run starts on empty containers. The lookup, the trim and the live list walk g_liveAircraft
 * and count only aircraft in kInSimulator. gf_autoRange turns the user's position into a lateral
 * range under g_rangeMutex, and the lists at the end collect liveries that failed and aircraft
 * that found none.
 */
#include "engine/engine_housekeeping.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "airports/airport_data.h"
#include "engine/static_parking_place.h"
#include "airports/parking_state.h"
#include "airports/stand_learning.h"
#include "engine/park_airports.h"
#include "airports/stand_options.h"
#include "airports/stands.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/text_files.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "engine/creation_removal.h"
#include "engine/engine_tick.h"
#include "engine/feed_intake.h"
#include "engine/settle.h"
#include "engine/sim_client.h"
#include "world/sim_events.h"
#include "world/user_position.h"
#include "feed/rt_client.h"
#include "liveries/livery_matching.h"

const std::filesystem::path g_liveListPath{"Callsign2ObjectId.txt"};

namespace {

// The 20th livery the simulator cannot create ends the program: the
// installation is broken, not one livery.
constexpr std::size_t kMaxUncreatable = 20;
// The lead in distance, in nm, that a later aircraft needs to replace the candidate found so far.
// With distances of 10.00, 10.05 and 10.15 the second is passed over and the third taken, so of
// two nearly equal aircraft the earlier record stays the choice.
constexpr double kCandidateMarginNm = 0.1;

// A missing file is no error. A file that cannot be removed raises
// std::filesystem::filesystem_error in the caller, because the overloads without an error code are
// used.
void lf_deleteLiveList() {
  if (std::filesystem::exists(g_liveListPath)) {
    std::filesystem::remove(g_liveListPath);
  }
}

bool g_engineInitialised = false;  // the first traffic run of the process has begun

}  // namespace

void gf_forgetTrafficEngineInit() { g_engineInitialised = false; }

void gf_initTrafficEngine() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (g_engineInitialised) {
    return;
  }
  g_engineInitialised = true;
  g_liveAircraft.reserve(512);
  g_staticAircraft.reserve(256);
  gf_reserveStands();
  gf_reserveParkingLists();
  {
    // Both lists are touched under g_simEventMutex here, as in the reset.
    std::lock_guard lock(g_simEventMutex);
    g_simEvents.reserve(256);
    g_lightsToggleList.reserve(128);
  }
  g_toCreateIds.reserve(64);
  g_ghostCallsigns.reserve(64);
  // The Traffic Reader hands its batches to the engine's intake.
  g_trafficClient.batchIntake = intakeTrafficBatch;
  lf_deleteLiveList();
}

void gf_resetTrafficEngine() {
  gf_resetParkAirports();
  // -1 stands for no value in both fields. They are read before they are overwritten, so the
  // statistics band is repainted only when it had a value to take away.
  const bool shown = g_mainWindow.staticMeanFit.load() != -1.0F || g_mainWindow.liveMeanFit.load() != -1.0F;
  g_mainWindow.staticMeanFit = -1.0F;
  g_mainWindow.liveMeanFit = -1.0F;
  if (shown) {
    g_mainWindow.invalidate(MainWindow::statsBand);
  }
  {
    std::lock_guard lock(g_simEventMutex);
    g_simEvents.clear();
    g_lightsToggleList.clear();
  }
  g_ghostCallsigns.clear();
  g_liveryByHexId.clear();
  g_toCreateIds.clear();
  g_removeIdQueue.clear();
  g_liveCreateQueue.clear();
  g_staticCreateQueue.clear();
  g_staticAircraft.clear();
  {
    // The Traffic Reader fills this list, so it is emptied under the mutex that the reader takes.
    std::lock_guard lock(g_bufferMutex);
    g_liveIntake.clear();
  }
  lf_deleteLiveList();
  g_liveAircraft.clear();
  g_noMatchSet.clear();
  g_twinCheckIds.clear();
  g_userPosition = UserSimData{};
  // A new run counts its ticks, its uncreatable liveries and its learned
  // stands from the start, with the intake closed until its main loop runs.
  g_engineTicks = 0;
  // Takes g_bufferMutex itself. It must stay outside the locked block above, since a std::mutex
  // cannot be locked twice by one thread.
  gf_setBufferAccept(false);
  gf_forgetUncreatableLiveries();
}

void gf_lookupCallsign() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const std::string callsign = CALLSIGN_2_OBJECTID.value();
  // The first match wins. An aircraft still waiting for its creation has no object to show and is
  // reported as unknown.
  for (const LiveAircraft& aircraft : g_liveAircraft) {
    if (aircraft.simState == kInSimulator && aircraft.callsign == callsign) {
      g_lookupObjectId = aircraft.objectId;
      g_mainWindow.setLookupText(fmt::format("= {}", aircraft.objectId));
      return;
    }
  }
  g_mainWindow.setLookupText("");
  g_mainWindow.setInfo(fmt::format("callsign \"{}\" is unknown", callsign), true);
}

bool gf_removeFarthestLive(double minimumNm) {
  double best = minimumNm;
  const LiveAircraft* candidate = nullptr;
  for (const LiveAircraft& aircraft : g_liveAircraft) {
    if (aircraft.simState != kInSimulator) {
      continue;
    }
    // The distance comes from the record's own lat and lon, the position the engine last computed,
    // and not from a question to the simulator.
    const double distance = gf_distanceNm(gf_userLatLon(), {aircraft.lat, aircraft.lon});
    if (distance > best + kCandidateMarginNm) {
      candidate = &aircraft;
      best = distance;
    }
  }
  if (candidate == nullptr) {
    return true;
  }
  // The search holds a pointer to const, so the record is fetched again by its hex id to call
  // remove on it.
  if (LiveAircraft* aircraft = gf_findByHexId(g_liveAircraft, candidate->hexId)) {
    aircraft->remove();
  }
  return false;
}

void gf_trimToMaxLive() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const int maxLive = MAX_LIVE.value;
  // The default value of MAX_LIVE means no limit, so nothing is counted or removed.
  if (maxLive == MAX_LIVE.defaultValue) {
    return;
  }
  const auto inSimulator = std::count_if(g_liveAircraft.begin(), g_liveAircraft.end(),
                                         [](const LiveAircraft& a) { return a.simState == kInSimulator; });
  // The count is taken once and each pass removes one aircraft: 53 in the simulator with a limit
  // of 50 gives three passes. A negative excess gives none. The minimum of -1 lets even an
  // aircraft at the user's own position qualify, since 0 is more than -0.9. Each pass relies on
  // remove taking its aircraft out of kInSimulator, or the next one would choose it again.
  for (auto excess = inSimulator - maxLive; excess > 0; --excess) {
    gf_removeFarthestLive(-1.0);
  }
}

void gf_writeLiveList() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  std::vector<std::string> lines;
  for (const LiveAircraft& aircraft : g_liveAircraft) {
    if (aircraft.simState != kInSimulator) {
      continue;
    }
    const std::string parked =
        aircraft.motionState == kParkedAtStand ? fmt::format("Parked at {}", aircraft.standName()) : "";
    lines.push_back(fmt::format("{} {:9} {} {}: {} {}", aircraft.onGroundMode ? "Gnd" : "Air", aircraft.callsign,
                                aircraft.airline, aircraft.icaoType, aircraft.objectId, parked));
  }
  // The lines begin with Air or Gnd and then the callsign padded to nine characters, so the sort
  // puts airborne aircraft first and orders each group by callsign.
  std::sort(lines.begin(), lines.end());
  gf_writeLines(lines, g_liveListPath);
}

void (*g_autoRangeDecidedHook)() = nullptr;

void gf_autoRange() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  int range = 40;
  const double altitude = g_userPosition.altitude;
  if (g_userOnGround.load()) {
    range = 10;
  } else if (altitude > AUTO_RANGE_ABOVE_HEIGHT.value) {
    range = 100;
  } else if (altitude > AIRPORT_HEIGHT.value) {
    range = 40;
  } else {
    const double distance = g_parkAirports.empty()
                                ? 10000.0
                                : gf_distanceNm(gf_userLatLon(), {g_parkAirports.front().latitude,
                                                                  g_parkAirports.front().longitude});
    if (distance <= 7.0) {
      range = 10;
    } else if (distance < 37.0) {
      // The range reaches 3 nm past the airport and joins the fixed values at both ends: 7.1 nm
      // gives 10, 20.4 nm gives 23 and 36.9 nm gives 40. From 37 nm on, or without a park airport,
      // the 40 set at the top stays.
      range = static_cast<int>(std::round(distance)) + 3;
    }
  }
  bool changed = false;
  {
    std::lock_guard lock(g_rangeMutex);
    // Turned off since this step was asked for: the user's range stands.
    if (!AUTO_RANGE.value) {
      return;
    }
    if (g_autoRangeDecidedHook != nullptr) {
      g_autoRangeDecidedHook();
    }
    // Compared later with the stored value and not with range, because setClamped may cut the
    // range to a limit that was already in force.
    const int before = LATERAL_RANGE.value;
    LATERAL_RANGE.setClamped(range);
    gf_deriveRange(range);
    gf_setRangeAtMinimum(range == 10);
    // Told apart under the lock: once it is let go, a switch to off may
    // already have put the user's range back, which is not this step's to show.
    changed = LATERAL_RANGE.value != before;
  }
  if (changed) {
    LATERAL_RANGE.showValue();
    gf_updateTrafficBox();
  }
}

void gf_addNotCreatedTitle(const AircraftInfo& aircraft) {
  g_mainWindow.setInfo(
      fmt::format("{} \"{}\" could not be created by your Sim!", aircraft.callsign, aircraft.liveryTitle), true);
  // Added before the size is tested, so the livery that reaches the limit is itself listed when
  // the exception leaves this method.
  gf_addUncreatableLivery(aircraft.liveryTitle);
  g_notCreatedList.push_back(aircraft.icaoType + " " + aircraft.airline);
  if (g_uncreatableLiveries.size() >= kMaxUncreatable) {
    const std::string message = fmt::format("there are too many liveries that could not be created by {}!", "MSFS");
    gf_log(fmt::format("\n{}Error 81, {}\n", "===> ", message));
    throw hcy::UserErrorException(81, fmt::format("{}, see Log.txt", message));
  }
}

void gf_logNoMatchList() {
  if (g_noMatchSet.empty() || !LOG.value) {
    return;
  }
  gf_log("\nNo match found for: ");
  for (const std::string& entry : g_noMatchSet) {
    gf_log(entry);
  }
  gf_log("");
}

void gf_clearNoMatchList() { g_noMatchSet.clear(); }
