#include "engine/settle.h"

#include <windows.h>

#include <SimConnect.h>
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "engine/static_parking_place.h"
#include "airports/parking_state.h"
#include "airports/stand_learning.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/week_slot.h"
#include "world/aircraft_categories.h"
#include "world/aircraft_records.h"
#include "engine/engine_housekeeping.h"
#include "engine/conflicts.h"
#include "engine/creation_removal.h"
#include "engine/engine_tick.h"
#include "engine/flight_plans.h"
#include "engine/sim_client.h"
#include "world/sim_events.h"
#include "engine/sim_requests.h"

std::vector<SimEvent> g_lightsToggleList;

namespace {

constexpr double kCabinLightsAboveAglFeet = 2000.0;

// A CG height outside this band is a model's fault, not a real value (ft).
constexpr double kLowestCgFeet = 1.0;
constexpr double kHighestCgFeet = 35.0;
constexpr double kLowestPitch = -1.0 * kDegToRad;
static_assert(kLowestPitch == -0.017453292519943295);
constexpr double kHighestPitch = 2.5 * kDegToRad;
static_assert(kHighestPitch == 0.04363323129985824);
constexpr double kStandInPitch = 0.7 * kDegToRad;
static_assert(kStandInPitch == 0.012217304763960306);

template <typename Record>
Record* lf_byObjectId(std::vector<Record>& records, std::int32_t objectId) {
  const auto found = std::find_if(records.begin(), records.end(), [objectId](const Record& r) {
    return r.objectId != 0 && r.objectId == static_cast<std::uint32_t>(objectId);
  });
  return found == records.end() ? nullptr : &*found;
}

// The record whose settle entry this is: the hex id and the object id both
// match. An object removed while it settled took its record along; a new
// record of the same hex id (the feed brings the aircraft back) is another
// aircraft record and must not take the entry's object.
template <typename Record>
Record* lf_settling(std::vector<Record>& records, const SimEvent& entry) {
  const auto found = std::find_if(records.begin(), records.end(), [&entry](const Record& r) {
    return r.hexId == entry.hexid && r.objectId != 0 && r.objectId == static_cast<std::uint32_t>(entry.objectId);
  });
  return found == records.end() ? nullptr : &*found;
}

// The record that waits for the object of its creation: the hex id matches,
// the creation was requested and no object has been identified for it yet.
template <typename Record>
Record* lf_waitingForObject(std::vector<Record>& records, std::int32_t hexId) {
  const auto found = std::find_if(records.begin(), records.end(), [hexId](const Record& r) {
    return r.hexId == hexId && r.simState == kCreationRequested && r.objectId == 0;
  });
  return found == records.end() ? nullptr : &*found;
}

// Every record leaves the engine's lists through here: its stand is given
// back first (only when it holds it, gf_releaseStand).
template <typename Record>
void lf_eraseAt(std::vector<Record>& records, Record* record) {
  gf_releaseStand(*record);
  *record = std::move(records.back());
  records.pop_back();
}

void lf_queueEvent(std::uint32_t objectId, SimClientEvent event, std::uint32_t value) {
  std::lock_guard lock(g_simConnectMutex);
  g_clientEventQueue.push_back({objectId, static_cast<std::uint32_t>(event), value});
}

void lf_setSpoilersRetracted(const AircraftRecord& aircraft) {
  if (aircraft.category != kRotorcraft) {
    lf_queueEvent(aircraft.objectId, kEvSpoilers, 0);
  }
}

void lf_groundData(LiveAircraft& aircraft, const SimEvent& event) {
  if (event.hexid != 0 && !aircraft.onGroundMode && aircraft.countdown <= 1) {
    aircraft.onGround();
  }
  aircraft.agl = event.value2;
  if (aircraft.onGroundMode || aircraft.countdown > 1) {
    aircraft.altitude = event.value1 + aircraft.staticCgFt;
  }
}

void lf_staticValues(LiveAircraft& aircraft, const SimEvent& event) {
  if (event.value1 < kLowestCgFeet || event.value1 > kHighestCgFeet) {
    if (LOG.value) {
      gf_logError(fmt::format("{}: static CG {:.1F}ft wrong?", aircraft.logText(), event.value1));
    }
  } else {
    aircraft.staticCgFt = event.value1;
  }
  aircraft.staticPitch = event.value2;
  if (aircraft.staticPitch <= kLowestPitch || aircraft.staticPitch > kHighestPitch) {
    aircraft.staticPitch = kStandInPitch;
  }
}

void lf_callsignBlocked(const SimEvent& event) {
  LiveAircraft* aircraft = gf_findByHexId(g_liveAircraft, event.hexid);
  if (aircraft == nullptr) {
    return;
  }
  if (aircraft->simState == kNotCreated) {
    gf_log(fmt::format("{} will be removed from buffer while blocked", aircraft->callsign));
    aircraft->removeFlag = true;
  } else if (aircraft->simState == kInSimulator) {
    gf_log(fmt::format("{} removed from simulator immediately while blocked", aircraft->callsign));
    aircraft->remove();
  }
}

void lf_createFailed(const SimEvent& event) {
  if (event.hexid > kLastStaticHexId) {
    if (LiveAircraft* aircraft = gf_findByHexId(g_liveAircraft, event.hexid)) {
      gf_addNotCreatedTitle(*aircraft);
      lf_eraseAt(g_liveAircraft, aircraft);
    }
  } else if (AircraftRecord* aircraft = gf_findByHexId(g_staticAircraft, event.hexid)) {
    gf_addNotCreatedTitle(*aircraft);
    lf_eraseAt(g_staticAircraft, aircraft);
  }
}

// An object of one of our creations that no record waits for (its record
// was dropped, gave up waiting or has an object already): it is taken out of
// the simulator again, or it would stand there frozen for the rest of the run.
void lf_removeUnclaimedObject(const SimEvent& event) {
  if (event.objectId >= 0 && event.objectId <= 2) {
    return;  // the simulator's own ids, never one of our objects
  }
  gf_logError(fmt::format("object {} of creation hexid:{} has no record waiting for it, removed", event.objectId,
                          event.hexid));
  g_removeIdQueue.push_back(static_cast<std::uint32_t>(event.objectId));
}

// The object starts its settle period.
void lf_startSettling(const SimEvent& event) {
  SimEvent entry = event;
  entry.counter = 0;
  g_lightsToggleList.push_back(entry);
}

// Settles a live object whose entry reached the end of its period.
void lf_liveSettled(SimEvent& entry) {
  entry.counter = -1;
  LiveAircraft* aircraft = lf_settling(g_liveAircraft, entry);
  if (aircraft == nullptr) {
    return;  // its object was reported removed meanwhile: the entry goes
  }
  aircraft->initialConfig();
  if (aircraft->settleRemoveFlag) {
    aircraft->remove();
  }
}

void lf_toggleLights(const SimEvent& entry) {
  std::lock_guard lock(g_simConnectMutex);
  if (FAILED(SimConnect_TransmitClientEvent(g_simConnectHandle.load(), static_cast<DWORD>(entry.objectId),
                                            kEvAllLightsToggle, 0, kSimGroup, 0))) {
    gf_logError("SimConnect gf_allLightsToggle fails");
  }
}

}  // namespace

void gf_drainSimEvents() {
  std::lock_guard lock(g_simEventMutex);
  // Handlers may add to the settle list, never to the events.
  for (const SimEvent& event : g_simEvents) {
    gf_handleSimEvent(event);
  }
  g_simEvents.clear();
  bool finished = false;
  for (SimEvent& entry : g_lightsToggleList) {
    gf_allLightsToggle(entry);
    finished = finished || entry.counter < 0;
  }
  if (finished) {
    std::erase_if(g_lightsToggleList, [](const SimEvent& entry) { return entry.counter < 0; });
  }
}

void gf_handleSimEvent(const SimEvent& event) {
  switch (event.type) {
    case LiveCreated: {
      LiveAircraft* aircraft = lf_waitingForObject(g_liveAircraft, event.hexid);
      if (aircraft == nullptr) {
        lf_removeUnclaimedObject(event);
      } else if (gf_onLiveCreated(*aircraft, event)) {
        lf_startSettling(event);
      }
      return;
    }
    case StaticCreated: {
      AircraftRecord* aircraft = lf_waitingForObject(g_staticAircraft, event.hexid);
      if (aircraft == nullptr) {
        lf_removeUnclaimedObject(event);
      } else if (event.objectId < 0 || event.objectId > 2) {
        // Known by its object from now on: a removal by the simulator while
        // it settles finds it (gf_onObjectRemoved).
        aircraft->objectId = static_cast<std::uint32_t>(event.objectId);
        lf_startSettling(event);
      }
      return;
    }
    case ObjectRemoved:
      gf_onObjectRemoved(static_cast<std::uint32_t>(event.objectId));
      return;
    case GroundData:
      if (LiveAircraft* aircraft = lf_byObjectId(g_liveAircraft, event.objectId)) {
        lf_groundData(*aircraft, event);
      }
      return;
    case StaticCg:
      if (LiveAircraft* aircraft = lf_byObjectId(g_liveAircraft, event.objectId)) {
        lf_staticValues(*aircraft, event);
      }
      return;
    case CallsignBlocked:
      lf_callsignBlocked(event);
      return;
    case CreateFailed:
      lf_createFailed(event);
      return;
    default:
      return;
  }
}

bool gf_onLiveCreated(LiveAircraft& aircraft, const SimEvent& event) {
  if (event.objectId >= 0 && event.objectId <= 2) {
    return false;  // the simulator's own ids, never one of our objects
  }
  aircraft.objectId = static_cast<std::uint32_t>(event.objectId);
  aircraft.agl = event.value2;
  if (!aircraft.samples.empty() && !aircraft.samples.front().airborne) {
    aircraft.onGroundMode = true;
    aircraft.setGear(true);
    aircraft.altitudePerTick = 0.0;
    if (aircraft.motionState == kParkedAtStand) {
      aircraft.parkedSlot = g_nowSlot.load();
      if (LOG.value && !aircraft.recreationMark) {
        gf_log(fmt::format("{:8}: {:8} parks", aircraft.standName(), aircraft.callsign));
      }
      gf_dropCandidatesOnStand(aircraft.standId);
    }
    aircraft.recreationMark = false;
    aircraft.countdown = 1;
  }
  aircraft.sendFlightPlan();
  {
    std::lock_guard lock(g_simConnectMutex);
    if (FAILED(SimConnect_RequestDataOnSimObject(g_simConnectHandle.load(), kReqStaticCg, kDefStaticValues,
                                                 aircraft.objectId, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0))) {
      gf_logError("SimConnect request StaticCG fails");
      gf_simRequestError();
    }
  }
  return true;
}

void gf_allLightsToggle(SimEvent& entry) {
  if (entry.counter < 0) {
    return;
  }
  const bool live = entry.type == LiveCreated;
  if (entry.counter < kSettleTicks) {
    const std::int32_t old = entry.counter++;
    if (live && (old == 49 || old == 99)) {
      lf_toggleLights(entry);
    }
  }
  if (entry.counter >= kSettleTicks) {
    if (live) {
      lf_liveSettled(entry);
    } else {
      gf_onStaticCreated(entry);
    }
  }
}

void LiveAircraft::initialConfig() {
  const bool airborne = samples.empty() || samples.front().airborne;
  LightSet lights;
  if (airborne) {
    lf_queueEvent(objectId, kEvEngineAutoStart, 0);
    lf_setSpoilersRetracted(*this);
    const bool low = altitude <= kLandingLightsBelowFt;
    lights = {1, 1, low ? 1 : 0, 0, 1, low ? 1 : 0, agl >= kCabinLightsAboveAglFeet ? 1 : 0};
  } else {
    lf_setSpoilersRetracted(*this);
    const bool parked = motionState == kParkedAtStand;
    std::int32_t nav = 1;
    if (parked) {
      lf_queueEvent(objectId, kEvEngineAutoShutdown, 0);
      nav = NAV_LIGHTS_WHILE_PARKED.value ? 1 : 0;
    } else {
      lf_queueEvent(objectId, kEvEngineAutoStart, 0);
    }
    lights = {nav, parked ? 0 : 1, 0, motionState == kOnGround ? 1 : 0, 0, 1, 1};
  }
  gf_queueLights(objectId, lights);
  if (!airborne) {
    setThrottle(category == kRotorcraft ? 4 : 0);
    setFlaps(motionState == kOnGround ? 1 : 0);
  }
  simState = kInSimulator;
}

void gf_onStaticCreated(SimEvent& entry) {
  entry.counter = -1;
  AircraftRecord* aircraft = lf_settling(g_staticAircraft, entry);
  if (aircraft == nullptr) {
    return;  // its object was reported removed meanwhile: the entry goes
  }
  aircraft->simState = kInSimulator;
  aircraft->objectId = static_cast<std::uint32_t>(entry.objectId);
  aircraft->park();
  if (LOG.value) {
    gf_log(fmt::format("{:8}: {:8} parked", aircraft->standName(), aircraft->callsign));
  }
  if (aircraft->settleRemoveFlag) {
    aircraft->remove();
  }
}

void gf_onObjectRemoved(std::uint32_t objectId) {
  const auto id = static_cast<std::int32_t>(objectId);
  if (LiveAircraft* aircraft = lf_byObjectId(g_liveAircraft, id)) {
    if (aircraft->simState == kToBeCreatedAgain) {
      // Its stand stays held: it is created again on it.
      aircraft->simState = kNotCreated;
      aircraft->recreationMark = true;
      aircraft->throttleIndex = 5;
      aircraft->flapsIndex = 4;
      aircraft->objectId = 0;
      return;
    }
    if (aircraft->flightPlanWritten) {
      const std::filesystem::path plan = g_flightPlanFolder / fmt::format("{}.pln", objectId);
      if (std::filesystem::exists(plan)) {
        std::filesystem::remove(plan);
      }
    }
    lf_eraseAt(g_liveAircraft, aircraft);
    return;
  }
  if (AircraftRecord* aircraft = lf_byObjectId(g_staticAircraft, id)) {
    lf_eraseAt(g_staticAircraft, aircraft);
  }
}

void gf_noteCreationSent(std::int32_t hexId, std::int32_t now) {
  if (hexId > kLastStaticHexId) {
    if (LiveAircraft* aircraft = lf_waitingForObject(g_liveAircraft, hexId)) {
      aircraft->creationSentTick = now;
    }
  } else if (AircraftRecord* aircraft = lf_waitingForObject(g_staticAircraft, hexId)) {
    aircraft->creationSentTick = now;
  }
}

namespace {

template <typename Record>
void lf_endUnidentified(std::vector<Record>& records, std::int32_t now) {
  for (std::size_t i = 0; i < records.size();) {
    Record& aircraft = records[i];
    if (aircraft.simState != kCreationRequested || aircraft.objectId != 0 || aircraft.creationSentTick < 0 ||
        now - aircraft.creationSentTick <= kIdentifyWaitTicks) {
      ++i;
      continue;
    }
    gf_logError(fmt::format("{} not identified {} s after its creation was sent, dropped", aircraft.logText(),
                            (now - aircraft.creationSentTick) / kTicksPerSecond));
    lf_eraseAt(records, &aircraft);  // the last record takes its place
  }
}

}  // namespace

void gf_endUnidentifiedCreations(std::int32_t now) {
  lf_endUnidentified(g_liveAircraft, now);
  lf_endUnidentified(g_staticAircraft, now);
}
