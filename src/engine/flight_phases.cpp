// Take-off, flight, approach and landing of a live aircraft between the
// feed's samples, and the actuators that send throttle, flaps and gear to
// the simulator.
//
// Pitch is negative nose-up, as the simulator counts it.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "airports/airport_data.h"
#include "airports/stand_learning.h"
#include "core/log.h"
#include "core/parameters.h"
#include "world/aircraft_categories.h"
#include "world/aircraft_records.h"
#include "engine/engine_tick.h"
#include "engine/live_motion.h"
#include "engine/sim_client.h"
#include "world/sim_data.h"
#include "engine/sim_requests.h"
#include "feed/rt_client.h"

namespace {

// Data words of THROTTLE_SET and FLAPS_SET by index.
constexpr std::array<std::uint32_t, 5> kThrottleValues{0, 4914, 8191, 11468, 16383};
// Index 4 sends 0 just as index 0 does, but setFlaps compares indices, not values, so a change
// between the two still queues an event.
constexpr std::array<std::uint32_t, 5> kFlapsValues{0, 3072, 10240, 16383, 0};
constexpr std::uint32_t kSpoilersRetracted = 0;
constexpr std::uint32_t kSpoilersExtended = 16383;

// Light sets: nav, beacon, landing, taxi, strobes, logo, cabin.
constexpr LightSet kDepartureLights{1, 1, 1, 1, 1, 1, 0};
constexpr LightSet kLowLights{1, 1, 1, 1, 1, 1, 1};
constexpr LightSet kHighLights{1, 1, 0, 0, 0, 0, 1};
constexpr LightSet kRunwayExitLights{1, 1, 0, 1, 0, 1, 1};

// Per category, radians (per tick for the rates).
constexpr std::array<double, 6> kMaxBank{40.0 * kDegToRad, 35.0 * kDegToRad, 30.0 * kDegToRad,
                                         20.0 * kDegToRad, 90.0 * kDegToRad, 75.0 * kDegToRad};
// At 100 ticks a second the first entry, 0.035° per tick, allows 3.5° of bank change in a second.
constexpr std::array<double, 6> kMaxBankRate{0.035 * kDegToRad, 0.0275 * kDegToRad, 0.02 * kDegToRad,
                                             0.015 * kDegToRad, 0.1 * kDegToRad,   0.06 * kDegToRad};
constexpr std::array<double, 6> kMaxPitchRate{0.01 * kDegToRad,  0.0085 * kDegToRad, 0.0075 * kDegToRad,
                                              0.005 * kDegToRad, 0.03 * kDegToRad,   0.03 * kDegToRad};

constexpr double kFlarePitch = -4.0 * kDegToRad;
constexpr double kNearParkAirportNm = 10.0;

// The indexed setters remember what they last sent; this one does not, so each call for anything
// but a rotorcraft queues an event.
void lf_setSpoilers(const AircraftRecord& aircraft, std::uint32_t value) {
  if (aircraft.category != kRotorcraft) {
    gf_queueClientEvent(aircraft.objectId, kEvSpoilers, value);
  }
}

// Spoilers handle and the two throttle levers, percent, written straight
// onto the object (definition 401); a Light aircraft has neither.
void lf_writeControls(const AircraftRecord& aircraft, double spoilers, double throttle) {
  if (aircraft.category == kLight) {
    return;
  }
  std::lock_guard lock(g_simConnectMutex);
  HANDLE handle = g_simConnectHandle.load();
  // Object 0 and the ids up to the user's are never ours to steer.
  if (handle == nullptr || aircraft.objectId <= g_userObjectId.load()) {
    return;
  }
  double values[3] = {spoilers, throttle, throttle};
  SimConnect_SetDataOnSimObject(handle, kDefControls, aircraft.objectId, 0, 0, sizeof values, values);
}

// The setters call this before they queue an event or store the index, so a refused index leaves
// the aircraft as it was.
[[noreturn]] void lf_badIndex() { throw std::out_of_range("invalid array<T, N> subscript"); }

// The limit must not be negative: std::clamp needs its lower bound at or below the upper one.
double lf_limit(double value, double limit) { return std::clamp(value, -limit, limit); }

// The park airport's IATA code, elevation and position; the code is empty
// when none is set. Main-loop thread, the airport's only writer.
const Airport& lf_parkAirport() { return g_parkAirport; }

bool lf_hasParkAirport() { return !g_parkAirport.code.empty(); }

}  // namespace

// ---------------------------------------------------------------------------
// Actuators

void AircraftRecord::setThrottle(std::int32_t index) {
  // An unchanged index queues nothing, so the configuration steps may ask for the same setting
  // again and again.
  if (index == throttleIndex) {
    return;
  }
  if (index < 0 || index > 5) {
    lf_badIndex();
  }
  // Index 5 is accepted but has no data word: it is only remembered, so a later call with 0 to 4
  // counts as a change and is sent.
  if (index != 5) {
    gf_queueClientEvent(objectId, kEvThrottle, kThrottleValues[static_cast<std::size_t>(index)]);
  }
  throttleIndex = index;
}

void AircraftRecord::setFlaps(std::int32_t index) {
  if (index == flapsIndex || category == kRotorcraft) {
    return;
  }
  if (index < 0 || index > 4) {
    lf_badIndex();
  }
  gf_queueClientEvent(objectId, kEvFlaps, kFlapsValues[static_cast<std::size_t>(index)]);
  flapsIndex = index;
}

// Unlike throttle and flaps, no last state is kept here: repeated calls queue repeated events.
void AircraftRecord::setGear(bool down) {
  if (category == kRotorcraft) {
    return;
  }
  gf_queueClientEvent(objectId, kEvGear, down ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Take-off

void LiveAircraft::prepareDeparture() {
  if (shortStay) {
    gf_logError("towed aircraft takes-off?");
  }
  // startTakeOff tests this flag, so an aircraft prepared earlier is not prepared a second time
  // there.
  departure = true;
  setThrottle(0);
  lf_setSpoilers(*this, kSpoilersRetracted);
  setFlaps(1);
  landing = false;
  shortStayCheck = false;
  goAround = false;
  gf_queueLights(objectId, kDepartureLights);
  dueWindowLate = kDepartureLateDueWindowTicks;
  dueWindowEarly = kWideDueWindowTicks;
  if (!airline.empty()) {
    gf_learnStand(*this, true);
  }
}

// Sets much the same state as prepareDeparture, but with throttle index 3 instead of 0 and without
// the stand learning. Because departure is set here, a following startTakeOff skips
// prepareDeparture. The landed flag is left alone, so startTakeOff can still take its touch-and-go
// branch.
void LiveAircraft::liftOffAfterTouchdown() {
  setMotionState(kOnGround);
  departure = true;
  setThrottle(3);
  // The spoilers and reversers that came out at the touchdown go in for the
  // climb, as at a touch-and-go (startTakeOff).
  lf_setSpoilers(*this, kSpoilersRetracted);
  lf_writeControls(*this, 0.0, 0.0);
  setFlaps(1);
  landing = false;
  shortStayCheck = false;
  goAround = false;
  gf_queueLights(objectId, kDepartureLights);
  dueWindowEarly = kWideDueWindowTicks;
  dueWindowLate = kDepartureLateDueWindowTicks;
}

void LiveAircraft::startTakeOff() {
  const std::int32_t ticks = std::max(1, rotationTicks);
  // The raw value goes into the countdown, while the divisor is kept at 1 or more. With
  // rotationTicks 0 the first takeOffClimbStep already counts to -1 and begins the climb.
  countdown = rotationTicks;
  // From pitch 0° to a rotation pitch of -10° in 200 ticks gives -0.05° per tick.
  pitchPerTick = (rotationPitch - pitch) / ticks;
  bank = 0.0;
  bankPerTick = 0.0;
  if (!departure) {
    prepareDeparture();
  }
  // While this state holds, onGround returns at once, so wheel contact during the rotation is not
  // taken for a landing.
  setMotionState(kTakeOff);
  if (LOG.value) {
    std::string to;
    if (!origin.empty() && !destination.empty() && origin == lf_parkAirport().iata) {
      to = " to " + destination;
    }
    gf_logIndented(fmt::format("{:8} took-off{}", callsign, to));
  }
  clearCurve();
  headingPerTick = 0.0;
  // This must follow prepareDeparture, which may just have set the throttle to 0; here it ends at
  // 4.
  if (landed) {
    // A touch-and-go: full power, and the spoilers that came out at the
    // touchdown go in again for the climb.
    landed = false;
    landing = false;
    shortStayCheck = false;
    setThrottle(4);
    lf_setSpoilers(*this, kSpoilersRetracted);
    setFlaps(1);
  }
}

// The countdown runs from rotationTicks down through zero and serves as the clock of the whole
// manoeuvre. While it is positive only the pitch moves; below zero the climb rate is let in by
// stages: a tenth to -99, a fifth from -100, half from -200 and all of it from -300. With
// altitudePerTick 0.5 that is 0.05, 0.1, 0.25 and 0.5 ft per tick.
void LiveAircraft::takeOffClimbStep() {
  const double a = rotationPitch;
  const double b = climbPitch;
  const double step = (b - a) / std::max(1, climbPitchTicks);
  countdown -= 1;
  const std::int32_t c = countdown;
  if (c > 0) {
    onGroundMode = false;
    if (pitch > a) {
      pitch += pitchPerTick;
    }
    return;
  }
  bank += bankPerTick;
  // Pitch is negative nose-up, so "greater than b" means the nose is still below the climb
  // attitude.
  if (pitch > b) {
    pitch += step;
  }
  if (c < -300) {
    altitude += altitudePerTick;
    if (pitch <= b) {
      pitchPerTick = 0.0;
      // The take-off ends only when the full climb rate is in, the climb pitch is reached and 800
      // ft are passed. Until then airborneStep leaves the state and the pitch rate to this method.
      if (agl >= 800.0) {
        setThrottle(category == kRotorcraft ? 4 : 3);
        setMotionState(kAirborne);
        // The count is far below zero by now and must not be carried over into the flight.
        countdown = 1;
      }
    }
  } else if (c == -300) {
    // The count falls by one per call, so it meets -300 exactly once and the gear event is queued
    // once per take-off.
    setGear(false);
    altitude += altitudePerTick;
  } else if (c <= -200) {
    altitude += altitudePerTick * 0.5;
  } else if (c <= -100) {
    altitude += altitudePerTick / 5.0;
  } else if (c < 0) {
    altitude += altitudePerTick / 10.0;
  }
}

// ---------------------------------------------------------------------------
// Flight

double LiveAircraft::descentRate() const {
  // Close to the ground the samples no longer matter. Higher up the rate is the mean of both
  // samples, made steeper by 6 fpm for each unit of QNH above standard, and at least 601 fpm down.
  // Samples of -900 and -700 with the QNH 10 above standard give -860; a mean of -200 at standard
  // gives -601.
  if (agl <= 100.0) {
    return -600.0;
  }
  const double m = (samples.at(0).verticalSpeed + samples.at(1).verticalSpeed) / 2.0 -
                   static_cast<double>(g_engineQnh.load() - kStandardQnh) * 6.0;
  return std::min(m, -601.0);
}

// Bank has the opposite sign to the turn. In category 2 a turn of 90° is limited to a bank of
// -30°; from level in 1000 ticks that would be -0.03° per tick, which the rate limit cuts to
// -0.02°.
void LiveAircraft::bankForTurn(double turn, std::int32_t ticks) {
  const double target = lf_limit(-turn, kMaxBank.at(category));
  bankPerTick = lf_limit((target - bank) / std::max(1, ticks), kMaxBankRate.at(category));
}

// Tests the sample at index count - 1 and, when it is airborne, makes it the next target by
// dropping those between it and the front. With count 4, indices 1 and 2 go and the old index 3
// becomes index 1. When it returns false for a short queue or a ground sample, the queue is
// unchanged.
bool LiveAircraft::findAirborneData(std::size_t count) {
  try {
    if (count < 2) {
      // Position 0 is R itself: there is nothing to look ahead to.
      throw std::out_of_range("no sample after the front");
    }
    if (samples.size() < count || !samples.at(count - 1).airborne) {
      return false;
    }
    samples.erase(samples.begin() + 1, samples.begin() + static_cast<std::ptrdiff_t>(count - 1));
    PositionSample& t = samples.at(1);
    const double ticks =
        std::round(gf_distanceNm(gf_samplePlace(samples[0]), gf_samplePlace(t)) * kTicksPerHour / segmentSpeed());
    // The cap keeps the sum within 32 bits before the cast: a very low speed can give a huge
    // number of ticks.
    const double due = std::min(static_cast<double>(g_engineTicks.load()) + ticks, 2.0e9);
    t.dueTick = clampDueTick(static_cast<std::int32_t>(due), t.dueTick);
    // Taken after the target got its new due tick, so that the altitude and position rates below
    // are spread over the new time.
    const double n = ticksTo(t);
    altitudePerTick = t.altitude > altitude ? std::min((t.altitude - altitude) / n, maxClimbPerTick) : 0.0;
    // The target moved further on: the position rates follow it, or the
    // aircraft would overshoot along the old direction until its new due tick.
    latPerTick = (t.lat - lat) / n;
    lonPerTick = gf_foldLongitude(t.lon - lon) / n;
    return true;
  } catch (const std::exception& error) {
    gf_logError(fmt::format("findAirborneData, index:{} {}", count, error.what()));
    return false;
  }
}

// Handles an aircraft still in the air whose two nearest samples both say ground. Vertical speeds
// that add up to more than 100 fpm over the queue mean a climb: it looks ahead for an airborne
// sample, or else climbs at 601 fpm or more. Otherwise, or when landing, it descends at
// descentRate.
void LiveAircraft::groundSegmentAloft() {
  if (!landing) {
    double sum = 0.0;
    for (const PositionSample& sample : samples) {
      sum += sample.verticalSpeed;
    }
    if (sum > 100.0) {
      const std::size_t last = std::min<std::size_t>(10, samples.size() - 1);
      // Here j counts samples, so 3 looks at index 2, the first one beyond the ground pair.
      for (std::size_t j = 3; j <= last; ++j) {
        if (findAirborneData(j)) {
          setGear(true);
          return;
        }
      }
      PositionSample& t = samples.at(1);
      t.verticalSpeed = std::max(t.verticalSpeed, 601.0);
      verticalSpeedFpm = t.verticalSpeed;
      altitudePerTick = t.verticalSpeed / kTicksPerMinute;
      setGear(true);
      return;
    }
  }
  const double v = descentRate();
  // The rate is also written into the sample because airborneStep works out the pitch from it
  // afterwards.
  samples.at(1).verticalSpeed = v;
  verticalSpeedFpm = v;
  altitudePerTick = v / kTicksPerMinute;
  setGear(true);
}

// Sets the rates per tick that lead to samples[1], then the configuration for the height. The
// airborne flags of the two front samples choose how the altitude rate is found. At least two
// samples are needed: at() throws otherwise.
void LiveAircraft::airborneStep() {
  if (motionState != kTakeOff && motionState != kAirborne) {
    setMotionState(kAirborne);
  }
  {
    const PositionSample& t = samples.at(1);
    signedSpeed = t.trueAirspeed;
    verticalSpeedFpm = t.verticalSpeed;
  }
  // Once the flare has begun, flareCheck owns the altitude rate, and nothing here may overwrite
  // it.
  if (flarePhase == kNoFlare) {
    const bool rAloft = samples[0].airborne;
    const bool tAloft = samples[1].airborne;
    if (!rAloft && !tAloft) {
      groundSegmentAloft();
    } else if (!rAloft) {
      const PositionSample& t = samples[1];
      altitudePerTick =
          t.altitude <= altitude ? 0.0 : std::min((t.altitude - altitude) / ticksTo(t), maxClimbPerTick);
    } else if (!tAloft) {
      // Touchdown ahead.
      PositionSample& t = samples[1];
      const std::int32_t qnh = g_engineQnh.load();
      // With a park airport and the QNH at or below standard, the descent is aimed to reach the
      // field elevation at the due tick: from 1500 ft to 500 ft in 10000 ticks is -0.1 ft per
      // tick, or 600 fpm.
      if (lf_hasParkAirport() && qnh <= kStandardQnh) {
        altitudePerTick = (static_cast<double>(lf_parkAirport().elevation) - altitude) / ticksTo(t);
      } else {
        const double v = qnh <= kStandardQnh ? -601.0 : descentRate();
        t.verticalSpeed = v;
        verticalSpeedFpm = v;
        altitudePerTick = v / kTicksPerMinute;
      }
      setGear(true);
    } else if (!landing) {
      const PositionSample& t = samples[1];
      const double r = (t.altitude - altitude) / ticksTo(t);
      if (agl > 1000.0) {
        altitudePerTick = std::min(r, maxClimbPerTick);
      } else if (departure) {
        // Low after the take-off: keep climbing at least 1200 fpm. Without
        // the departure flag the aircraft follows the feed, so that an
        // arrival elsewhere than at the park airport can descend.
        altitudePerTick = std::min(maxClimbPerTick, r > 0.2 ? r : 0.2);
      } else {
        altitudePerTick = std::min(maxClimbPerTick, r);
      }
    } else {
      PositionSample& t = samples[1];
      const PositionSample& r = samples[0];
      // Two equal altitudes low on a landing would level the aircraft off, so it descends at its
      // own rate instead.
      if (r.altitude == t.altitude && agl <= 1000.0 && r.verticalSpeed + t.verticalSpeed <= 100.0) {
        const double v = descentRate();
        t.verticalSpeed = v;
        verticalSpeedFpm = v;
        altitudePerTick = v / kTicksPerMinute;
      } else {
        altitudePerTick = (t.altitude - altitude) / ticksTo(t);
      }
    }
  }
  // Fetched anew, since groundSegmentAloft may have erased samples and so changed which one is
  // next.
  const PositionSample& t = samples.at(1);
  const std::int32_t n = ticksTo(t);
  if (flarePhase == kNoFlare && motionState != kTakeOff) {
    const double v = t.verticalSpeed;
    // Climbs count up to 2400 fpm, descents down to -3000 fpm and then by half. A climb of 1200
    // fpm gives a target of -7.4°; a descent of 800 fpm counts as -400 and gives about -1.5°.
    const double shown = v >= 0.0 ? std::min(v, 2400.0) : std::max(v, -3000.0) * 0.5;
    const double target = (-3.0 - shown / 600.0 * 2.2) * kDegToRad;
    pitchPerTick = lf_limit((target - pitch) / n, kMaxPitchRate.at(category));
  }
  double turn = 0.0;
  if (t.adsbHeading && t.hasBank && t.headingValid && agl < (landing ? 2000.0 : 1000.0)) {
    turn = gf_foldAngle(t.heading - heading);
  } else {
    turn = turnAtNext();
  }
  headingPerTick = turn / n;
  if (t.hasBank) {
    bankPerTick = (t.bank - bank) / n;
  } else {
    bankForTurn(turn, n);
  }
  const double finalHeight = (category >= kBuzjet && category <= kHeavy) ? 2050.0 : 625.0;
  // The light sets go by the altitude of the front sample, while the choice between approach and
  // final goes by the height above ground. The two flags make each light set go out once per
  // crossing.
  if (samples[0].altitude < kLandingLightsBelowFt) {
    if (!lowLights) {
      gf_queueLights(objectId, kLowLights);
      lowLights = true;
      highLights = false;
    }
    if (agl > finalHeight) {
      approachConfig();
    } else {
      finalConfig();
    }
  } else if (!highLights) {
    gf_queueLights(objectId, kHighLights);
    highLights = true;
    lowLights = false;
    setThrottle(category == kRotorcraft ? 4 : 3);
    setGear(false);
    setFlaps(0);
  }
}

// Runs again and again while the aircraft is low but above its final height. Clearing landing here
// means that finalConfig has to set up a landing afresh after a climb back above that height.
void LiveAircraft::approachConfig() {
  const double v = samples.at(0).verticalSpeed;
  relaxDueWindows();
  gf_queueCabinLights(objectId, 1);
  departure = false;
  landing = false;
  // Only index 3 is reduced and only index 4 is brought back, and between -250 and 400 fpm neither
  // test holds, so small changes in vertical speed do not move the throttle to and fro.
  if (v <= -250.0 && throttleIndex == 3) {
    setThrottle(category == kRotorcraft ? 4 : 2);
  }
  if (v > 400.0 && throttleIndex == 4) {
    setThrottle(category == kRotorcraft ? 4 : 3);
  }
  if (agl >= 2400.0) {
    setGear(false);
    setFlaps(0);
    return;
  }
  if (v > 100.0) {
    return;
  }
  if (agl >= 2000.0) {
    if (flapsIndex == 0) {
      setFlaps(1);
    }
  } else if (flapsIndex == 0) {
    // One flap step per call: below 2000 ft an aircraft with flaps 0 gets 1 now and 2 on the next
    // call.
    setFlaps(1);
  } else if (flapsIndex == 1) {
    setFlaps(2);
  }
}

void LiveAircraft::finalConfig() {
  gf_queueCabinLights(objectId, 0);
  const double v = samples.at(0).verticalSpeed;
  const bool nearPark = lf_hasParkAirport() &&
                    gf_distanceNm({lf_parkAirport().latitude, lf_parkAirport().longitude}, {lat, lon}) <=
                        kNearParkAirportNm;
  if (v <= -250.0) {
    // The landing flag lets the set-up below run once per approach, and only within 10 nm of the
    // park airport.
    if (landing || !nearPark) {
      return;
    }
    setThrottle(category == kRotorcraft ? 4 : 1);
    setFlaps(3);
    setGear(true);
    g_twinCheckIds.push_back(static_cast<std::uint32_t>(hexId));
    landing = true;
    goAround = false;
    forgetStand();
    countdown = 1;
    dueWindowLate = departure ? kDepartureLateDueWindowTicks : kWideDueWindowTicks;
    dueWindowEarly = kWideDueWindowTicks;
    return;
  }
  // Reached only above -250 fpm. A climb of more than 600 fpm starts a go-around; a landing that
  // is not near the park airport is broken off at any such rate.
  if (v <= 600.0 && !(landing && !nearPark)) {
    return;
  }
  if (!goAround) {
    relaxDueWindows();
    setThrottle(4);
    setGear(false);
    goAround = true;
    landing = false;
    setFlaps(0);
    // Gives the altitude rate back to airborneStep, which leaves it alone during a flare.
    flarePhase = kNoFlare;
  }
}

// ---------------------------------------------------------------------------
// Flare, touchdown, derotation and rollout

void LiveAircraft::flareCheck() {
  // The flare goes through its phases in order, at most one per call, each with a gentler sink
  // rate. Heights are counted above staticCgFt: with 10 ft there, the steps come at 40, 30, 20 and
  // 13 ft. The rates -0.1, -0.075, -0.05 and -0.025 ft per tick are 600, 450, 300 and 150 fpm.
  if (agl > 400.0 || !landing || onGroundMode || samples.empty()) {
    return;
  }
  const double h0 = staticCgFt;
  PositionSample& front = samples.front();
  switch (flarePhase) {
    case kNoFlare:
      if (!fieldElevation && lf_hasParkAirport()) {
        fieldElevation = static_cast<double>(lf_parkAirport().elevation);
      }
      heightAboveField = fieldElevation ? altitude - *fieldElevation : agl;
      // The lower of the two heights starts the flare, so ground that falls away below the field's
      // level does not delay it. The later phases go by agl alone.
      if (std::min(agl, heightAboveField) <= h0 + 30.0) {
        pitchPerTick = (kFlarePitch - pitch) / std::max(1, flarePitchTicks);
        altitudePerTick = -0.1;
        front.verticalSpeed = -601.0;
        flarePhase = kFlareAt30Ft;
      }
      break;
    case kFlareAt30Ft:
      if (agl <= h0 + 20.0) {
        // Dropped so that the next landing takes the elevation afresh.
        fieldElevation.reset();
        altitudePerTick = -0.075;
        front.verticalSpeed = -450.0;
        flarePhase = kFlareAt20Ft;
      }
      break;
    case kFlareAt20Ft:
      if (agl <= h0 + 10.0) {
        fieldElevation.reset();
        setThrottle(0);
        altitudePerTick = -0.05;
        front.verticalSpeed = -300.0;
        flarePhase = kFlareAt10Ft;
      }
      break;
    case kFlareAt10Ft:
      if (agl <= h0 + 3.0) {
        fieldElevation.reset();
        altitudePerTick = -0.025;
        front.verticalSpeed = -150.0;
        flarePhase = kFlareAt3Ft;
      }
      break;
    default:
      break;
  }
}

void LiveAircraft::onGround() {
  if (simState == kRemoved || motionState == kTakeOff) {
    return;
  }
  // Contact outside a flare or landing skips the touchdown work and only switches to ground mode
  // below.
  if (flarePhase != kNoFlare || landing) {
    derotating = true;
    landed = true;
    // rolloutStep measures the turn off the runway against this heading.
    touchdownHeading = heading;
    landing = false;
    shortStayCheck = true;
    if (LOG.value) {
      std::string from;
      if (!origin.empty() && !destination.empty() && destination == lf_parkAirport().iata) {
        from = " from " + origin;
      }
      gf_logIndented(fmt::format("{:8} landed{}", callsign, from));
    }
    lf_setSpoilers(*this, kSpoilersExtended);
    lf_writeControls(*this, 100.0, fsltlLivery ? -100.0 : 100.0);
    std::int32_t n = derotationTicks;
    if (n <= 0) {
      // No derotation time for the category: the nose comes down in one tick.
      gf_log(fmt::format("{} ! onGround slots {:.1F}", callsign, static_cast<double>(n)));
      n = 1;
    }
    // From -4° to a static pitch of 0° in 200 ticks the nose comes down by 0.02° per tick, and the
    // bank is levelled over the same time.
    pitchPerTick = (staticPitch - pitch) / n;
    bankPerTick = (0.0 - bank) / n;
    g_twinCheckIds.push_back(static_cast<std::uint32_t>(hexId));
  }
  onGroundMode = true;
  altitudePerTick = 0.0;
  countdown = 1;
}

void LiveAircraft::derotationStep() {
  pitch += pitchPerTick;
  // Pitch rises from nose-up towards staticPitch; passing it ends the derotation. Setting the
  // exact values removes the last overshoot and any bank still left.
  if (pitch > staticPitch) {
    pitch = staticPitch;
    pitchPerTick = 0.0;
    bank = 0.0;
    bankPerTick = 0.0;
    derotating = false;
    flarePhase = kNoFlare;
  }
  bank += bankPerTick;
}

void LiveAircraft::rolloutStep() {
  // The folded difference works across north: 5° after a touchdown on 355° is a turn of 10°, still
  // on the runway.
  const double turn = gf_foldAngle(heading - touchdownHeading);
  if (std::abs(turn) >= 15.0 * kDegToRad) {
    // Turning off the runway.
    setFlaps(0);
    // Ends the rollout, so that a later startTakeOff is not treated as a touch-and-go.
    landed = false;
    touchdownHeading = 0.0;
    setThrottle(category == kRotorcraft ? 4 : 0);
    lf_setSpoilers(*this, kSpoilersRetracted);
    lf_writeControls(*this, 0.0, 0.0);
    gf_queueLights(objectId, kRunwayExitLights);
  } else if (samples.at(0).groundSpeed <= 90.0) {
    lf_setSpoilers(*this, kSpoilersRetracted);
    lf_writeControls(*this, 0.0, 0.0);
    setFlaps(1);
  }
}
