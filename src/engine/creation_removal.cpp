#include "engine/creation_removal.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "airports/airport_data.h"
#include "engine/static_parking_place.h"
#include "airports/parking_state.h"
#include "airports/stand_learning.h"
#include "airports/stand_options.h"
#include "airports/stands.h"
#include "core/clock.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/thread_role.h"
#include "core/time_text.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "engine/conflicts.h"
#include "engine/engine_housekeeping.h"
#include "engine/engine_tick.h"
#include "engine/flight_plans.h"
#include "engine/live_motion.h"
#include "engine/sim_client.h"
#include "world/user_position.h"
#include "liveries/registration_lookup.h"

std::vector<std::string> g_ghostCallsigns;

namespace {

constexpr double kGroundPitch = 0.6 * kDegToRad;  // nose up
static_assert(kGroundPitch == 0.010471975511965976);
constexpr double kAirbornePitch = -3.0 * kDegToRad;  // nose up
static_assert(kAirbornePitch == -0.05235987755982989);

bool lf_isGhostCallsign(const std::string& callsign) { return !callsign.empty() && callsign.back() == '_'; }

template <typename Record>
void lf_eraseByHexId(std::vector<Record>& records, std::int32_t hexId) {
  if (Record* found = gf_findByHexId(records, hexId)) {
    gf_releaseStand(*found);
    *found = std::move(records.back());
    records.pop_back();
  }
}

template <typename Record>
bool lf_cancelCreation(std::deque<CreateRequest>& queue, std::vector<Record>& records, const std::string& callsign) {
  bool found = false;
  for (auto request = queue.begin(); request != queue.end();) {
    if (request->callsign == callsign) {
      lf_eraseByHexId(records, request->hexid);
      request = queue.erase(request);
      found = true;
    } else {
      ++request;
    }
  }
  return found;
}

// The user rules of the gate; true when the front sample was dropped.
bool lf_userConflict(LiveAircraft& aircraft, const PositionSample& front) {
  const UserSimData& user = g_userPosition;
  const LatLon frontPosition{front.lat, front.lon};
  const double frontDistance = gf_distanceNm(gf_userLatLon(), frontPosition);
  if (g_userOnGround.load()) {
    if (aircraft.avoidUser &&
        (user.groundVelocity > 8.0 ||
         (!front.airborne && (front.groundSpeed > 8.0 || frontDistance <= kUserGroundAvoidNm)))) {
      return true;
    }
    return COLLISION_USER_GND.value && !front.airborne && frontDistance <= kUserGroundCollisionNm;
  }
  if (!COLLISION_USER_AIR.value) {
    return false;
  }
  if (front.airborne) {
    if (aircraft.pathNearUser()) {
      aircraft.avoidUser = true;
      return true;
    }
    return false;
  }
  if (aircraft.avoidUser) {
    return true;
  }
  // An aircraft not yet created has no position of its own: its front
  // sample stands for it.
  const LatLon position = gf_hasPosition({aircraft.lat, aircraft.lon}) ? LatLon{aircraft.lat, aircraft.lon}
                                                                         : frontPosition;
  const double distance = gf_distanceNm(gf_userLatLon(), position);
  const double offsetFeet =
      std::abs(std::sin(gf_initialBearing(gf_userLatLon(), position) - user.heading)) * distance * kFeetPerNm;
  if (distance <= 1.5 && user.altitudeAboveGround < 1000.0 && offsetFeet <= 500.0) {
    aircraft.avoidUser = true;
    return true;
  }
  return false;
}

std::int32_t lf_liveInSimulator() {
  return static_cast<std::int32_t>(std::count_if(g_liveAircraft.begin(), g_liveAircraft.end(),
                                                 [](const LiveAircraft& a) { return a.simState == kInSimulator; }));
}

void lf_takeRegistration(LiveAircraft& aircraft) {
  if (aircraft.registration.empty()) {
    return;
  }
  const std::optional<RegistrationInfo> info = gf_registrationInfo(aircraft.registration);
  if (!info) {
    return;
  }
  aircraft.airline = info->airline;
  aircraft.icaoType = info->icaoType;
  aircraft.cargo = info->cargo;
  if (!info->operatorCode.empty()) {
    aircraft.airline = info->operatorCode;
  }
  if (!aircraft.hasValidCallsign()) {
    aircraft.callsign = aircraft.registration;
  }
}

bool lf_nearParkAirport(const PositionSample& sample) {
  if (g_stands.empty()) {
    return false;
  }
  std::lock_guard lock(g_parkAirportMutex);
  return !g_parkAirport.code.empty() &&
         gf_distanceNm({sample.lat, sample.lon}, {g_parkAirport.latitude, g_parkAirport.longitude}) <= kParkAirportNm;
}

}  // namespace

void gf_holdStand(Stand& stand, const AircraftRecord& aircraft) { stand.holdFor(aircraft.hexId); }

void gf_releaseStand(const AircraftRecord& aircraft) {
  if (aircraft.standId == 0 || aircraft.hexId == 0 || aircraft.simState == kRemoved) {
    return;  // no stand, no identity, or given back when it was removed
  }
  if (Stand* stand = gf_standByIndex(aircraft.standId)) {
    stand->releaseBy(aircraft.hexId);
  }
}

void AircraftRecord::remove() {
  if (simState == kNotCreated) {
    // Erased at the end of the tick: a stand it was to be created on again
    // goes with it.
    gf_releaseStand(*this);
    removeFlag = true;
    return;
  }
  if (simState == kCreationRequested) {
    // The creation is on its way or the object still settles: a removal now
    // would be lost (no object id yet) or undone by the end of the settle
    // period. It goes as soon as its settle period ends.
    settleRemoveFlag = true;
    return;
  }
  gf_releaseStand(*this);
  simState = kRemoved;
  if (objectId != 0 && g_lookupObjectId == objectId) {
    g_lookupObjectId = 0;
    g_mainWindow.setLookupText("");
    if (!CALLSIGN_2_OBJECTID.value().empty()) {
      CALLSIGN_2_OBJECTID.setValue("");
      CALLSIGN_2_OBJECTID.showValue();
    }
  }
  if (objectId != 0) {
    g_removeIdQueue.push_back(objectId);
  } else {
    gf_logError(fmt::format("removing act {} with objectId=0 ?", logText()));
  }
}

void gf_creationGate(LiveAircraft& aircraft) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  auto& samples = aircraft.samples;
  if (samples.empty()) {
    aircraft.removeFlag = true;
    return;
  }
  const PositionSample& front = samples.front();
  const bool movingOnGround = !front.airborne && front.groundSpeed > 0.0;
  if (g_engineTicks.load() < front.dueTick - (movingOnGround ? 3 : 1) * kTicksPerSecond) {
    return;
  }
  if (samples.size() == 1) {
    aircraft.removeFlag = true;
    return;
  }
  if (lf_isGhostCallsign(aircraft.callsign) &&
      std::find(g_ghostCallsigns.begin(), g_ghostCallsigns.end(), aircraft.callsign) != g_ghostCallsigns.end()) {
    aircraft.removeFlag = true;
    return;
  }
  const bool anyAirborne = std::any_of(samples.begin(), samples.end(), [](const auto& s) { return s.airborne; });
  const bool anyOnGround = std::any_of(samples.begin(), samples.end(), [](const auto& s) { return !s.airborne; });
  if ((anyAirborne && anyOnGround) || lf_userConflict(aircraft, front)) {
    samples.pop_front();
    return;
  }
  if (g_liveCreateQueue.size() > 10 && aircraft.motionState == kNew) {
    samples.pop_front();
    return;
  }
  const int maxLive = MAX_LIVE.value;
  if (maxLive != -1 && static_cast<std::int32_t>(g_toCreateIds.size()) + lf_liveInSimulator() +
                               static_cast<std::int32_t>(g_liveCreateQueue.size()) >=
                           maxLive) {
    if (gf_removeFarthestLive(gf_distanceNm(gf_userLatLon(), {front.lat, front.lon}))) {
      aircraft.removeFlag = true;
      return;
    }
  }
  const std::string blocked = BLOCK_CALLSIGN.value();
  if (!blocked.empty() && aircraft.callsign == blocked) {
    aircraft.removeFlag = true;
    return;
  }
  lf_takeRegistration(aircraft);
  if (!aircraft.hasValidCallsign()) {
    aircraft.removeFlag = true;
    return;
  }
  if (aircraft.airline.empty() && !aircraft.airlineFromCallsign()) {
    aircraft.airline = "PVT";
  }
  if (g_noMatchSet.contains(aircraft.typeAndRegText()) ||
      (lf_isGhostCallsign(aircraft.callsign) && gf_liveCallsignInUse(aircraft.callsign))) {
    aircraft.removeFlag = true;
    return;
  }
  aircraft.prepareCreation();
}

void LiveAircraft::prepareCreation() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (samples.size() >= 2 && samples[1].stop) {
    samples[0].stop = true;
    samples[0].groundSpeed = 0.0;
    samples[1].groundSpeed = 0.0;
    if (samples.size() >= 3 && samples[2].stop) {
      samples[2].groundSpeed = 0.0;
    }
  } else {
    samples[0].stop = false;
  }
  if (motionState == kNew) {
    if (!chooseLivery()) {
      g_noMatchSet.insert(typeAndRegText());
      removeFlag = true;
      return;
    }
    PositionSample& front = samples.front();
    if (front.airborne) {
      setMotionState(kAirborne);
    } else if (lf_nearParkAirport(front)) {
      LatLon place{front.lat, front.lon};
      bool search = front.stop;
      if (!search && samples.size() >= 2 && samples[1].groundSpeed <= 5.0 &&
          gf_distanceNm({samples.back().lat, samples.back().lon}, place) <= kStandStopNm) {
        place = {samples.back().lat, samples.back().lon};
        search = true;
      }
      const auto chosen = search ? gf_chooseStand(place, *this, kNewcomerStandNm, false) : g_stands.end();
      Stand* stand = chosen == g_stands.end() ? nullptr : &*chosen;
      if (stand != nullptr) {
        if ((!g_reservedStand.empty() && stand->id == g_reservedStand) ||
            stand->id == gf_nearestStandName(g_userPosition.latitude, g_userPosition.longitude)) {
          removeFlag = true;  // the user's stand is never given away
        } else if (gf_admitNewcomerAtStand(*this, *stand)) {
          front.stop = true;
          front.groundSpeed = 0.0;
          standLat = stand->latitude;
          standLon = stand->longitude;
          standHeading = stand->heading;
          standId = stand->index;
          cargoStand = stand->cargo;
          setMotionState(kParkedAtStand);
          gf_holdStand(*stand, *this);
          parkedSince = gf_systemClock100ns(hcy::systemNow());
          farthestStandDistance = 0.0;
          standTestCounter = 0;
          if (cargo) {
            markCargoStand();
          }
          samples.resize(1);
          samples.front().lat = standLat;
          samples.front().lon = standLon;
          samples.front().track = standHeading * kRadToDeg;
          if (gf_addRealOption(standId, *this, false, g_nowSlot.load(), false)) {
            gf_noteLearnedSlot(g_nowSlot.load(), hexId, true);
          }
          gf_limitParkedLive(1);
        }
      } else if (samples.size() >= 2 && samples[1].stop) {
        samples.pop_front();
        return;
      } else {
        setMotionState(kOnGround);
      }
    } else {
      setMotionState(kOnGround);
    }
  }
  if (removeFlag) {
    return;
  }
  g_twinCheckIds.push_back(static_cast<std::uint32_t>(hexId));

  const PositionSample& front = samples.front();
  lat = front.lat;
  lon = front.lon;
  if (front.airborne) {
    double climb = front.verticalSpeed;
    climb = climb > 0.0 ? std::min(climb, 2400.0) : std::max(climb, -3000.0) * 0.5;
    pitch = kAirbornePitch - (climb / 600.0) * 2.2 * kDegToRad;
  } else {
    pitch = kGroundPitch;
  }
  bank = front.hasBank ? front.bank : 0.0;
  altitude = front.altitude;
  verticalSpeedFpm = front.verticalSpeed;
  verticalSpeedFps = front.verticalSpeed / 60.0;
  airspeedOut = front.trueAirspeed;

  if (recreateHeading) {
    heading = *recreateHeading;
  } else if (motionState == kParkedAtStand) {
    heading = standHeading;
  } else if (samples.size() < 2 || samples[1].stop) {
    heading = front.track * kDegToRad;
  } else {
    heading = gf_initialBearing({front.lat, front.lon}, {samples[1].lat, samples[1].lon});
    // Created in a pushback (the feed's heading points against the way the
    // aircraft moves on the ground): it faces the way the feed says and
    // moves on tail first.
    if (gf_feedShowsTailFirst(front, samples[1])) {
      heading = samples[1].heading;
    }
  }
  heading = gf_normalHeading(heading);

  simState = kCreationRequested;
  creationSentTick = -1;
  avoidUser = false;
  g_toCreateIds.push_back(hexId);
  if (!lf_isGhostCallsign(callsign)) {
    gf_removeGhost(callsign);
  }
}

void LiveAircraft::prepareRecreate() {
  try {
    PositionSample copy = samples.at(0);
    if (motionState == kParkedAtStand) {
      if (samples.size() > 1) {
        gf_log(fmt::format("{:8}: {} {} livery change stream.size: {} !", standName(), callsign, gf_hhmmss(),
                           samples.size()));
        samples.resize(1);
      }
      samples.front().stop = true;
      copy.stop = true;
      samples.front().track = heading * kRadToDeg;
    } else {
      copy.lat = lat;
      copy.lon = lon;
      copy.bank = bank;
      copy.hasBank = true;
      copy.altitude = altitude;
      samples.front().stop = samples.front().lat == lat && samples.front().lon == lon;
    }
    copy.dueTick = g_engineTicks.load() + 1;
    samples.push_front(copy);
    simState = kToBeCreatedAgain;
  } catch (const std::exception&) {
    gf_logError("hurry up");
  }
}

bool gf_cancelLiveCreation(const std::string& callsign) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  return lf_cancelCreation(g_liveCreateQueue, g_liveAircraft, callsign);
}

bool gf_cancelStaticCreation(const std::string& callsign) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  return lf_cancelCreation(g_staticCreateQueue, g_staticAircraft, callsign);
}

void gf_takeOutLiveAircraft() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  // By index, without stepping on after a cancel: the cancel erases the
  // record and moves the last one into its place.
  for (std::size_t i = 0; i < g_liveAircraft.size();) {
    LiveAircraft& aircraft = g_liveAircraft[i];
    if (aircraft.simState == kInSimulator) {
      aircraft.remove();
    } else if (aircraft.simState == kCreationRequested) {
      const std::string callsign = aircraft.callsign;
      const std::size_t before = g_liveAircraft.size();
      if (gf_cancelLiveCreation(callsign)) {
        if (g_liveAircraft.size() < before) {
          continue;
        }
      } else {
        aircraft.settleRemoveFlag = true;
      }
    }
    ++i;
  }
}

std::string AircraftRecord::standName() const {
  if (standId == 0) {
    return "sid==0?";
  }
  if (const Stand* stand = gf_standByIndex(standId)) {
    return stand->id;
  }
  return "unknown";
}

void gf_forgetGhostCallsigns() { g_ghostCallsigns.clear(); }
