// Arrival at a stand and the parked configuration.
#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>

#include "airports/airport_data.h"
#include "engine/static_parking_place.h"
#include "airports/stand_learning.h"
#include "airports/stand_options.h"
#include "airports/parking_state.h"
#include "airports/stands.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/random.h"
#include "core/time_text.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "engine/conflicts.h"
#include "engine/creation_removal.h"
#include "engine/engine_tick.h"
#include "engine/live_motion.h"
#include "world/sim_data.h"
#include "engine/sim_requests.h"
#include "world/user_position.h"

namespace {

constexpr double kNarrowSearchNm = gf_metresToNm(20.0);
static_assert(kNarrowSearchNm == 0.010799136069114472);
constexpr double kWideSearchNm = gf_metresToNm(55.0);
static_assert(kWideSearchNm == 0.029697624190064796);
constexpr double kParkedWithinNm = gf_metresToNm(2.0);
static_assert(kParkedWithinNm == 0.0010799136069114472);
constexpr std::int32_t kShortestFinalLeg = kShortestFinalLegTicks;
// The closing stop comes half a second after the stand is reached.
constexpr std::int32_t kFinalStopDelay = 50;

}  // namespace

// ---------------------------------------------------------------------------
// Choosing a stand and taxiing there

bool LiveAircraft::chooseArrivalStand(bool wide) {
  if (samples.empty()) {
    return false;
  }
  const PositionSample& last = samples.back();
  if (last.lat == standSearchLat && last.lon == standSearchLon) {
    return false;  // this stop point was searched already
  }
  standSearchLat = last.lat;
  standSearchLon = last.lon;
  const auto chosen =
      gf_chooseStand({last.lat, last.lon}, *this, wide ? kWideSearchNm : kNarrowSearchNm, wide);
  if (chosen == g_stands.end()) {
    return false;
  }
  // A copy: the rules below only mark and remove aircraft, but the stand is
  // kept by value all the same.
  const Stand stand = *chosen;
  if ((!g_reservedStand.empty() && g_reservedStand == stand.id) ||
      stand.id == gf_nearestStandName(g_userPosition.latitude, g_userPosition.longitude)) {
    return false;  // the user's reserved stand, or the one the user stands on
  }
  gf_clearStandForArrival(*this, stand);

  // The stand is held from now on, so that nobody else is sent there while
  // this aircraft taxis in; a stand chosen before is given back.
  if (standId != 0 && standId != stand.index) {
    gf_releaseStand(*this);
  }
  if (Stand* held = gf_standByIndex(stand.index)) {
    gf_holdStand(*held, *this);
  }
  standLat = stand.latitude;
  standLon = stand.longitude;
  standHeading = stand.heading;
  standId = stand.index;
  cargoStand = stand.cargo;

  samples.resize(1);
  setMotionState(kTaxiToStand);
  // A ground curve begun towards the old tail would carry the aircraft past
  // the stand: the final leg starts straight.
  curve.x0 = std::numeric_limits<double>::quiet_NaN();
  curve.x1 = std::numeric_limits<double>::quiet_NaN();
  curve.p1East = std::numeric_limits<double>::quiet_NaN();
  curve.p1North = std::numeric_limits<double>::quiet_NaN();
  curveT = 0.0;
  appendFinalLeg({stand.latitude, stand.longitude}, stand.heading);
  return true;
}

void LiveAircraft::appendFinalLeg(const LatLon& point, double headingOfStand) {
  PositionSample& last = samples.back();
  const PositionSample& front = samples.front();
  const double v = taxiInSpeed;
  const double distance = gf_distanceNm({last.lat, last.lon}, point);
  std::int32_t n = kShortestFinalLeg;
  if (v > 0.0) {
    n = std::max(kShortestFinalLeg, static_cast<std::int32_t>(std::lround(distance * kTicksPerHour / v)));
  }
  last.groundSpeed = v;

  PositionSample leg;
  leg.lat = point.latitude;
  leg.lon = point.longitude;
  leg.bank = bank;
  leg.hasBank = true;
  leg.heading = headingOfStand;
  leg.headingValid = false;
  leg.altitude = altitude;
  leg.groundSpeed = v;
  leg.track = headingOfStand * kRadToDeg;
  leg.verticalSpeed = 0.0;
  leg.trueAirspeed = v;
  leg.dueTick = front.dueTick + n;
  leg.airborne = false;
  leg.stop = point.latitude == last.lat && point.longitude == last.lon;
  leg.adsbHeading = front.adsbHeading;

  PositionSample parked = leg;
  parked.groundSpeed = 0.0;
  parked.trueAirspeed = 0.0;
  parked.stop = true;
  parked.dueTick = front.dueTick + n + kFinalStopDelay;

  // `last` and `front` are not used after the queue grows.
  samples.push_back(leg);
  samples.push_back(parked);
  bearingToNext = headingOfStand;
  if (holdCount > 0) {
    holdCount = 0;
    dueWindowEarly = kWideDueWindowTicks;
    dueWindowLate = departure ? kDepartureLateDueWindowTicks : kWideDueWindowTicks;
  }
}

// ---------------------------------------------------------------------------
// Arrival and the parked state

void LiveAircraft::arriveAtStand() {
  if (gf_distanceNm({lat, lon}, {standLat, standLon}) > kParkedWithinNm) {
    // Missed: it goes on as an ordinary ground aircraft and gives the stand
    // back, so that the stand neither stays held without a holder nor is
    // freed later, when another aircraft may hold it, by this one's removal.
    setMotionState(kOnGround);
    gf_releaseStand(*this);
    standId = 0;
    return;
  }
  setMotionState(kParkedAtStand);
  if (Stand* stand = gf_standByIndex(standId)) {
    gf_holdStand(*stand, *this);
  }
  parkedSlot = g_nowSlot.load();
  if (shortStay && LOG.value) {
    gf_log(fmt::format("          towed aircraft {} parks", logText()));
  }
  if (samples.empty()) {
    throw std::out_of_range("invalid deque<T> subscript");
  }
  samples.front().stop = true;
  parkedSince = gf_systemClock100ns(hcy::systemNow());
  farthestStandDistance = 0.0;
  standTestCounter = 0;
  markCargoStand();
  park();
  if (LOG.value) {
    gf_log(fmt::format("{:8}: {:8} arrived at stand", standName(), callsign));
  }
  g_twinCheckIds.push_back(static_cast<std::uint32_t>(hexId));
  if (!airline.empty() && cargo == cargoStand) {
    if (gf_addRealOption(standId, *this, false, parkedSlot, false)) {
      gf_noteLearnedSlot(parkedSlot, hexId, true);
      gf_limitParkedLive(0);
    }
  }
}

void LiveAircraft::markCargoStand() {
  if (!cargo || cargoStand) {
    return;
  }
  Stand* stand = gf_standByIndex(standId);
  if (stand == nullptr) {
    return;
  }
  stand->learnCargo();
  gf_countLearnedChange();
  gf_logError(fmt::format("{} stand: {}, cargo attribute set to true, {} parked here", gf_parkAirportCode(),
                          standName(), logText()));
}

void AircraftRecord::park() {
  setThrottle(0);
  setFlaps(0);
  LightSet lights;
  lights.nav = NAV_LIGHTS_WHILE_PARKED.value ? 1 : 0;
  lights.beacon = 0;
  lights.landing = 0;
  lights.taxi = 0;
  lights.strobes = 0;
  lights.logo = 1;
  // Most parked airliners show a lit cabin; a freighter's hold stays dark.
  lights.cabin = !cargoStand && g_threadRng() % 10 <= 8 ? 1 : 0;
  {
    std::lock_guard lock(g_simConnectMutex);
    g_clientEventQueue.push_back({objectId, kEvEngineAutoShutdown, 0});
  }
  gf_queueLights(objectId, lights);
}
