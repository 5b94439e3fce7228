// The advance of a live aircraft at its samples, the due ticks, the
// decisions and updates at a ground sample and the step of every tick.
#include "engine/live_motion.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <numbers>

#include "airports/apf_state.h"
#include "airports/stand_learning.h"
#include "core/log.h"
#include "core/thread_role.h"
#include "world/aircraft_categories.h"
#include "world/aircraft_records.h"
#include "engine/engine_tick.h"
#include "engine/sim_requests.h"

namespace {

constexpr double kMidpointMinimumNm = gf_metresToNm(50.0);
static_assert(kMidpointMinimumNm == 0.02699784017278618);
constexpr double kStandSearchNm = gf_metresToNm(35.0);
static_assert(kStandSearchNm == 0.018898488120950324);
static_assert(kNmPerMetre == 0.0005399568034557236);
constexpr double kHalfDegree = 0.5 * kDegToRad;
constexpr double kFlareMaxPitch = -4.0 * kDegToRad;  // pitch is negative nose-up
// Nose-wheel steering: while an aircraft moves on the ground its nose (its
// tail, moving tail first) stays within this of the way it moves; the turn
// rates of the taxi rules apply as long as they keep it there.
constexpr double kNoseOnPath = 5.0 * kDegToRad;
// A move of less than this in a tick (0.4 kt) tells no direction.
constexpr double kLeastMoveM = 0.002;
// The most a ground aircraft behind its samples speeds up to catch up.
constexpr double kGroundHurry = 2.0;
// A hold appends a stop that an airborne fixed-wing aircraft erases again at
// once; the restarts of one advance are bounded so that such a case waits
// for the next tick instead of spinning.
constexpr int kMaxRestarts = 64;

std::int32_t lf_now() { return g_engineTicks.load(); }

}  // namespace

bool gf_feedShowsTailFirst(const PositionSample& r, const PositionSample& t) {
  if (t.stop || t.airborne || r.airborne || !t.headingValid || t.groundSpeed > kTailFirstFastestKt ||
      (r.lat == t.lat && r.lon == t.lon)) {
    return false;
  }
  return std::abs(gf_foldAngle(t.heading - gf_initialBearing(gf_samplePlace(r), gf_samplePlace(t)))) > std::numbers::pi / 2.0;
}

double LiveAircraft::travelHeading() const {
  return tailFirst ? gf_wrapAngle(heading + std::numbers::pi) : heading;
}

void gf_queueClientEvent(std::uint32_t objectId, SimClientEvent event, std::uint32_t value) {
  std::lock_guard lock(g_simConnectMutex);
  g_clientEventQueue.push_back({objectId, static_cast<std::uint32_t>(event), value});
}

// ---------------------------------------------------------------------------
// Helpers of the due ticks

void LiveAircraft::relaxDueWindows() {
  if (dueWindowEarly > kNarrowDueWindowTicks) {
    dueWindowEarly = std::max(kNarrowDueWindowTicks, dueWindowEarly - kDueWindowStepTicks);
  }
  if (dueWindowLate > kNarrowDueWindowTicks) {
    dueWindowLate = std::max(kNarrowDueWindowTicks, dueWindowLate - kDueWindowStepTicks);
  }
}

std::int32_t LiveAircraft::clampDueTick(std::int32_t computed, std::int32_t feedTick) const {
  std::int64_t result = computed;
  if (holdCount <= 0) {
    const std::int64_t latest = static_cast<std::int64_t>(feedTick) + dueWindowLate;
    const std::int64_t earliest = static_cast<std::int64_t>(feedTick) - dueWindowEarly;
    result = result > latest ? latest : std::max(result, earliest);
  }
  return static_cast<std::int32_t>(std::max<std::int64_t>(result, lf_now()));
}

std::int32_t LiveAircraft::ticksTo(const PositionSample& sample) const {
  return std::max(25, sample.dueTick - lf_now());
}

void LiveAircraft::setNextDueIn(std::int32_t ticks) {
  PositionSample& target = samples.at(1);
  target.dueTick = clampDueTick(lf_now() + ticks, target.dueTick);
}

namespace {

// now + ticks as a due tick, saturated so that a far sample at a crawl
// cannot overflow the 32-bit counter before the clamp.
std::int32_t lf_nowPlus(double ticks) {
  const double due = static_cast<double>(lf_now()) + std::round(ticks);
  if (!(due < static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(due);
}

}  // namespace

double LiveAircraft::segmentSpeed() const {
  const PositionSample& r = samples.at(0);
  const PositionSample& t = samples.at(1);
  if (r.groundSpeed == 0.0 && t.groundSpeed == 0.0) {
    const double span = std::max(25, t.dueTick - r.dueTick);
    return std::max(1.0, gf_distanceNm(gf_samplePlace(r), gf_samplePlace(t)) * kTicksPerHour / span);
  }
  return (r.groundSpeed + t.groundSpeed) / 2.0;
}

double LiveAircraft::turnAtNext() const {
  if (samples.size() <= 2) {
    return 0.0;
  }
  return gf_foldAngle(gf_initialBearing(gf_samplePlace(samples[1]), gf_samplePlace(samples[2])) - heading);
}

void LiveAircraft::airborneDueTick() {
  PositionSample& t = samples.at(1);
  if (t.stop) {
    if (category == kRotorcraft) {
      groundDueTick();
    }
    return;
  }
  const PositionSample& r = samples[0];
  const double d = gf_distanceNm(gf_samplePlace(r), gf_samplePlace(t));
  double ticks = 0.0;
  if (landing && !t.airborne) {
    ticks = d * kTicksPerHour / (r.groundSpeed > 0.0 ? r.groundSpeed : 100.0);
  } else {
    ticks = d * kTicksPerHour / segmentSpeed();
  }
  t.dueTick = clampDueTick(lf_nowPlus(ticks), t.dueTick);
}

void LiveAircraft::groundDueTick() {
  PositionSample& t = samples.at(1);
  const PositionSample& r = samples[0];
  const std::int32_t now = lf_now();
  if (t.stop) {
    const std::int32_t g = std::max(25, t.dueTick - r.dueTick);
    const std::int32_t c = now + std::max(25, r.dueTick + g - now);
    t.dueTick = clampDueTick(c, t.dueTick);
    return;
  }
  turnRate = taxiTurnRate;
  const double d = gf_distanceNm(gf_samplePlace(r), gf_samplePlace(t));
  const double rounded = std::round(d * kTicksPerHour / segmentSpeed());
  // The final leg into a stand keeps the shortest time it was given.
  const std::int32_t least = motionState == kTaxiToStand ? kShortestFinalLegTicks : 25;
  const std::int32_t n =
      rounded > 1.0e9 ? 1000000000 : std::max(least, static_cast<std::int32_t>(rounded));
  if (curveActive() || headingTurnPending) {
    // f in degrees against a turn rate in radians per tick: the factor is
    // the one the turns were tuned with, not a unit conversion.
    const double f = headingTurnPending ? turnAngleDeg : curveTurnDeg;
    double s = std::round(f / turnRate / 100.0);
    if (s < 2.0) {
      s = 1.0;
    }
    if (f != 0.0 && d > 0.0) {
      const double q = static_cast<double>(n) / s;
      if (f <= 45.0) {
        if (q >= 1.2) {
          const double k = std::min({q * 10.0 / f, q * 30.0 * kNmPerMetre / d, q});
          if (k != 0.0) {
            turnRate = turnRate / k;
          }
        } else if (q != 0.0) {
          turnRate = turnRate / q;
        }
      } else {
        turnRate = turnRate * std::min(q, std::min(f, 90.0) / 30.0);
        if (f >= 90.0) {
          dueWindowEarly = std::max(dueWindowEarly, 20 * kTicksPerSecond);
          dueWindowLate = std::max(dueWindowLate, 20 * kTicksPerSecond);
        }
      }
    }
  }
  setNextDueIn(n);
  // An aircraft behind its samples hurries to catch up with the feed, but
  // on the ground at no more than kGroundHurry times the segment's speed
  // from where it is: a dash over the apron would look like a jump.
  const double hurried =
      gf_distanceNm({lat, lon}, gf_samplePlace(t)) * kTicksPerHour / (segmentSpeed() * kGroundHurry);
  t.dueTick = std::max(t.dueTick, lf_nowPlus(hurried));
}

// ---------------------------------------------------------------------------
// The advance

void LiveAircraft::nextPosMain() {
  const auto end = [this] {
    if (motionState != kParkedAtStand) {
      gf_learnStand(*this, motionState != kAirborne);
    }
    remove();
  };
  try {
    for (int pass = 0; pass < kMaxRestarts; ++pass) {
      if (samples.size() >= 2) {
        if (!onGroundMode && samples[1].stop && category != kRotorcraft) {
          samples.erase(samples.begin() + 1);
          continue;
        }
        nextPos();
        return;
      }
      if (samples.size() == 1 && atTrackEnd()) {
        continue;
      }
      end();
      return;
    }
  } catch (const std::exception& error) {
    gf_logError(fmt::format("nextPosMain: {}", error.what()));
    try {
      end();
    } catch (const std::exception& second) {
      gf_logError(fmt::format("nextPosMain: {}", second.what()));
    }
  }
}

void LiveAircraft::nextPos() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  clearCurve();
  curveT = 0.0;
  {
    PositionSample& r = samples.at(0);
    PositionSample& t = samples.at(1);
    if (!t.stop && t.lat == r.lat && t.lon == r.lon) {
      t.stop = true;
    }
    if (!t.stop) {
      bearingToNext = gf_initialBearing(gf_samplePlace(r), gf_samplePlace(t));
    }
  }
  if (onGroundMode) {
    tailFirst = motionState == kPushback || gf_feedShowsTailFirst(samples[0], samples[1]);
    groundAdvance();
  } else {
    tailFirst = false;
    airborneDueTick();
  }
  // The decisions above may have rebuilt the queue.
  if (samples.size() < 2) {
    return;
  }
  if (onGroundMode) {
    tailFirst = motionState == kPushback ||
                (motionState == kOnGround && tailFirst && gf_feedShowsTailFirst(samples[0], samples[1]));
    steerOntoPath();
  }
  const PositionSample& t = samples[1];
  if (t.stop) {
    latPerTick = 0.0;
    lonPerTick = 0.0;
    if (!landed && !departure) {
      relaxDueWindows();
    }
  } else {
    const double n = ticksTo(t);
    latPerTick = (t.lat - lat) / n;
    lonPerTick = gf_foldLongitude(t.lon - lon) / n;
    if (onGroundMode) {
      groundStep();
    } else {
      airborneStep();
    }
  }
  samples.pop_front();
}

// ---------------------------------------------------------------------------
// Decisions and updates at a ground sample

void LiveAircraft::groundAdvance() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  switch (motionState) {
    case kPushback: {
      const PushbackKind k = pushbackKind;
      pushbackKind = static_cast<PushbackKind>(k - 1);
      if (k == kPushbackToMidpoint) {
        // At the midpoint of a curved pushback: the feed has told the turn
        // direction by now, or the pushback ends straight.
        if (!directionKnown) {
          samples.pop_back();
        } else {
          if (turnRight) {
            samples.back() = spareSample;
          }
          if (samples.size() >= 3) {
            buildCurve();
            curveTurnDeg = 90.0;
          }
        }
      } else if (k <= kPushbackFromMidpoint) {
        bearingToNext = heading;
        gf_queueClientEvent(objectId, kEvEngineAutoStart, 0);
        setThrottle(0);
        setFlaps(1);
        setMotionState(kTaxiOut);
        pushbackKind = kPushbackFromMidpoint;
        taxiOutHoldDistance = 900.0;
        holdCount = 0;
        leftStand = false;
        groundDueTick();
        return;
      }
      break;
    }
    case kParkedAtStand:
      dueWindowLate = departure ? kDepartureLateDueWindowTicks : kWideDueWindowTicks;
      dueWindowEarly = kWideDueWindowTicks;
      if (leftStand) {
        const double b = gf_initialBearing({standLat, standLon}, gf_samplePlace(samples.back()));
        const double off = std::round(gf_foldAngle(standHeading - b) * kRadToDeg);
        if (std::abs(off) < 90.0) {
          pullOut();
        } else {
          pushBack();
        }
      }
      break;
    case kOnGround:
    case kTakeOff:
    case kAirborne:
    case kTaxiToStand:
    case kNew: {
      if (!samples[1].stop) {
        bool curveOrMidpointDone = false;
        if (samples.size() > 2 && !samples[2].stop) {
          // The turn at T from the way the aircraft moves now (the heading,
          // or the other way while it moves tail first).
          const double a =
              std::abs(gf_foldAngle(gf_initialBearing(gf_samplePlace(samples[1]), gf_samplePlace(samples[2])) - travelHeading())) *
              kRadToDeg;
          if (a > 3.0) {
            curveOrMidpointDone = true;
            const PositionSample& r = samples[0];
            const PositionSample& t = samples[1];
            const PositionSample& u = samples[2];
            if (a > 45.0 && gf_distanceNm(gf_samplePlace(r), gf_samplePlace(t)) > kMidpointMinimumNm &&
                r.groundSpeed <= kTakeOffRollKt && std::max(25, t.dueTick - r.dueTick) >= 600) {
              insertMidpoint();
            } else if (a <= 160.0 && !(r.lat == u.lat && r.lon == u.lon)) {
              buildCurve();
              curveTurnDeg = a;
            } else {
              splitSpeedChange();
            }
          }
        }
        if (!curveOrMidpointDone && !(samples.size() == 2 && holdCount > 0)) {
          splitSpeedChange();
        }
        if (!curveActive()) {
          turnAngleDeg = std::abs(gf_foldAngle(travelHeading() - bearingToNext)) * kRadToDeg;
          headingTurnPending = turnAngleDeg > 3.0;
        } else {
          headingTurnPending = false;
        }
      }
      // A stand is looked for only where a stop ends the queue, taxiing in
      // (kOnGround) at a loaded airport, and never for one leaving.
      const bool leaving = !shortStay && (previousMotionState == kParkedAtStand ||
                                          previousMotionState == kPushback || previousMotionState == kTaxiOut);
      if (samples.back().stop && motionState == kOnGround && g_apfLoaded.load() && !leaving) {
        bool chosen = false;
        if (holdCount <= 0) {
          if (samples[1].groundSpeed <= 5.0 && gf_distanceNm({lat, lon}, gf_samplePlace(samples.back())) <= kStandSearchNm) {
            chosen = chooseArrivalStand(false);
          }
        } else {
          chosen = chooseArrivalStand(shortStayCheck);
        }
        if (chosen) {
          // The final leg replaces the samples a curve was built on: the
          // curve would otherwise end at the old samples, not at the stand.
          clearCurve();
          curveT = 0.0;
        }
      }
      break;
    }
    default:
      break;
  }
  groundDueTick();
}

void LiveAircraft::groundStep() {
  const PositionSample& r = samples.at(0);
  const PositionSample& t = samples.at(1);
  if (motionState == kAirborne || motionState == kParkedAtStand) {
    setMotionState(kOnGround);
  } else if (!departure) {
    if (landed) {
      rolloutStep();
    } else {
      setThrottle(category == kRotorcraft ? 4 : 0);
    }
  } else if (category == kRotorcraft) {
    setThrottle(4);
  } else {
    const double g = r.groundSpeed;
    const double h = t.groundSpeed;
    if (g >= 25.0 || h >= 30.0) {
      setThrottle(4);
    } else if (g >= 20.0 || h >= 25.0) {
      setThrottle(2);
    } else if (g >= 15.0 || h >= 20.0) {
      setThrottle(1);
    } else {
      setThrottle(0);
    }
  }
  if (!landed && !departure) {
    relaxDueWindows();
  }
  if (flarePhase == kNoFlare && motionState != kTakeOff) {
    pitch = staticPitch;
    pitchPerTick = 0.0;
    bank = 0.0;
    bankPerTick = 0.0;
  }
  if (curveActive()) {
    planCurve(t);
  }
  signedSpeed = motionState == kPushback ? -t.groundSpeed : t.groundSpeed;
  if (departure && motionState != kTakeOff && r.groundSpeed >= kTakeOffRollKt) {
    bool someLevel = false;
    for (std::size_t i = 1; i < samples.size(); ++i) {
      someLevel = someLevel || samples[i].verticalSpeed <= 256.0;
    }
    if (someLevel) {
      if (fastEnoughAhead() && allAirborneAhead()) {
        altitudePerTick = maxClimbPerTick;
        startTakeOff();
      }
    } else {
      altitudePerTick = allAirborneAhead() ? std::max(t.altitude - altitude, 0.1) / ticksTo(t) : maxClimbPerTick;
      startTakeOff();
    }
  }
}

void LiveAircraft::steerOntoPath() {
  turningInPlace = false;
  const PositionSample& t = samples.at(1);
  if (curveActive() || t.stop ||
      (motionState != kOnGround && motionState != kTaxiToStand && motionState != kPushback)) {
    return;
  }
  const double travel = travelHeading();
  const double off = std::abs(gf_foldAngle(travel - gf_initialBearing({lat, lon}, gf_samplePlace(t))));
  // The last leg into a stand turns onto the stand's heading as well.
  const bool intoStand = motionState == kTaxiToStand && t.lat == standLat && t.lon == standLon &&
                         std::abs(gf_foldAngle(travel - standHeading)) > kNoseOnPath;
  if (off > std::numbers::pi / 2.0) {
    turningInPlace = true;
  } else if (off > kNoseOnPath || intoStand) {
    buildLeadIn();
  }
}

void LiveAircraft::keepNoseOnPath(double fromLat, double fromLon) {
  // Metres of this tick's move on the local grid.
  const double north = (lat - fromLat) * kMetresPerDegreeLatitude;
  const double east = gf_foldLongitude(lon - fromLon) * std::cos(fromLat * kDegToRad) * kMetresPerDegreeLatitude;
  if (std::hypot(north, east) < kLeastMoveM) {
    return;
  }
  double wanted = gf_wrapAngle(std::atan2(east, north));
  if (tailFirst) {
    wanted = gf_wrapAngle(wanted + std::numbers::pi);
  }
  const double off = gf_angleDifference(wanted, heading);
  if (std::abs(off) > kNoseOnPath) {
    heading = gf_wrapAngle(wanted + (off > 0.0 ? kNoseOnPath : -kNoseOnPath));
  }
}

bool LiveAircraft::allAirborneAhead() const {
  return std::all_of(samples.begin() + 1, samples.end(), [](const PositionSample& s) { return s.airborne; });
}

bool LiveAircraft::fastEnoughAhead() const {
  const double speed = kTakeOffSpeedKt.at(category);
  return std::all_of(samples.begin() + 1, samples.end(),
                     [speed](const PositionSample& s) { return s.groundSpeed >= speed; });
}

void LiveAircraft::clearCurve() {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  curve.x0 = kNaN;
  curve.x1 = kNaN;
  curve.p1North = kNaN;
  curve.p1East = kNaN;
}

// ---------------------------------------------------------------------------
// Every tick

namespace {

// The heading moves by `rate` the shorter way towards `target` while they
// differ by more than half a degree.
void lf_turnTowards(double& heading, double target, double rate) {
  const double difference = gf_angleDifference(heading, target);
  if (std::abs(difference) > kHalfDegree) {
    heading = gf_wrapAngle(heading + (difference > 0.0 ? rate : -rate));
  }
}

}  // namespace

void LiveAircraft::planCurve(const PositionSample& target) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  // The curve's length and time by pieces; a quadratic path is smooth
  // enough that 64 are exact to centimetres on a taxi turn.
  constexpr int kPieces = 64;
  const auto pieceAt = [](int i) { return (i + 0.5) / kPieces; };
  double metres = 0.0;
  for (int i = 0; i < kPieces; ++i) {
    metres += curve.metresPerUnitAt(pieceAt(i)) / kPieces;
  }
  curveLengthM = metres;
  curveTravelledM = 0.0;
  if (!(metres > 0.0)) {
    curveMetresPerTick = 0.0;
    return;
  }
  // A taxi curve keeps the segment's time at its mean speed; a pushback goes
  // round at pushback speed, whatever the straight line's time was.
  const double pushbackPerTick = target.groundSpeed * kMetresPerNm / kTicksPerHour;
  const bool pushback = motionState == kPushback && pushbackPerTick > 0.0;
  curveMetresPerTick = pushback ? pushbackPerTick : metres / ticksTo(target);
  // Where the curve bends tighter than the heading can turn at that speed,
  // the aircraft slows to the speed the turn allows, and takes longer.
  // A record without a turn rate (0) has no turn limit to slow it.
  const double fastestTurn = std::max(turnRate, taxiTurnRate);
  double ticks = 0.0;
  for (int i = 0; i < kPieces; ++i) {
    const double turnPerMetre = curve.turnPerUnitAt(pieceAt(i)) / curve.metresPerUnitAt(pieceAt(i));
    const double allowed = turnPerMetre > 0.0 && fastestTurn > 0.0 ? fastestTurn / turnPerMetre : curveMetresPerTick;
    ticks += curve.metresPerUnitAt(pieceAt(i)) / kPieces / std::min(curveMetresPerTick, allowed);
  }
  // No speed to plan with (a segment of no time left): the due tick stays.
  if (!std::isfinite(ticks)) {
    return;
  }
  PositionSample& due = samples.at(1);
  due.dueTick = pushback ? lf_nowPlus(ticks) : std::max(due.dueTick, lf_nowPlus(ticks));
}

double LiveAircraft::curveParameterStep() {
  // Steps by length, not by equal parameter steps: a curve whose control
  // point lies near one end would otherwise crawl along the short leg and
  // race along the long one.
  const double perUnit = curve.metresPerUnitAt(curveT);
  double metres = std::min(curveMetresPerTick, std::max(0.0, curveLengthM - curveTravelledM));
  // At a control point on the start the path has no length per step there:
  // one mean step off it.
  double step = perUnit > 0.0 ? metres / perUnit : curveMetresPerTick / std::max(curveLengthM, kLeastMoveM);
  const double fastestTurn = std::max(turnRate, taxiTurnRate);
  const double turn = curve.turnPerUnitAt(curveT) * step;
  if (fastestTurn > 0.0 && turn > fastestTurn) {
    step *= fastestTurn / turn;
    metres = step * perUnit;
  }
  curveTravelledM += metres;
  const double knots = metres * kTicksPerHour / kMetresPerNm;
  signedSpeed = motionState == kPushback ? -knots : knots;
  return step;
}

void LiveAircraft::tick() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const double startLat = lat;
  const double startLon = lon;
  // The heading that points the nose (moving tail first: the tail) along
  // bearingToNext.
  const double noseTowardsNext = tailFirst ? gf_wrapAngle(bearingToNext + std::numbers::pi) : bearingToNext;
  if (turningInPlace && !curveActive() && !samples.empty()) {
    // Turning where it stands: no move until the nose (tail) points at the
    // target.
    double target = gf_initialBearing({lat, lon}, gf_samplePlace(samples.front()));
    if (tailFirst) {
      target = gf_wrapAngle(target + std::numbers::pi);
    }
    lf_turnTowards(heading, target, std::max(turnRate, taxiTurnRate));
    turningInPlace = std::abs(gf_angleDifference(heading, target)) > kNoseOnPath;
  } else if (!curveActive()) {
    switch (motionState) {
      case kPushback:
      case kTaxiOut:
      case kOnGround:
        if (headingTurnPending) {
          lf_turnTowards(heading, noseTowardsNext, turnRate);
        }
        break;
      case kTaxiToStand:
        lf_turnTowards(heading, noseTowardsNext, turnRate);
        break;
      default:
        heading = gf_wrapAngle(heading + headingPerTick);
        break;
    }
    if (motionState != kTaxiOut) {
      lat += latPerTick;
      lon += lonPerTick;
    }
  } else {
    curveT = std::min(curveT + curveParameterStep(), 0.999999);
    LatLon position{lat, lon};
    double tangent = heading;
    if (curve.positionAt(curveT, position, tangent)) {
      lat = position.latitude;
      lon = position.longitude;
      if (motionState == kPushback || tailFirst) {
        tangent = gf_wrapAngle(tangent + std::numbers::pi);  // tail first
      }
      lf_turnTowards(heading, tangent, turnRate);
    } else {
      gf_log(fmt::format("{} error in curve at index: {:.2F}", callsign, curveT));
    }
  }
  if (onGroundMode && motionState != kTakeOff) {
    keepNoseOnPath(startLat, startLon);
  }
  if (motionState == kTakeOff) {
    takeOffClimbStep();
  } else {
    flareCheck();
    if (derotating) {
      derotationStep();
    } else if (flarePhase > kNoFlare) {
      bank += bankPerTick;
      altitude += altitudePerTick;
      pitch = std::max(pitch + pitchPerTick, kFlareMaxPitch);
    } else if (onGroundMode) {
      pitch = staticPitch;
      bank = 0.0;
    } else {
      bank += bankPerTick;
      altitude += altitudePerTick;
      pitch += pitchPerTick;
    }
  }
  lon = gf_normalLongitude(lon);
}
