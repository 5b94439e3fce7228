/*
 * Decides for each feed sample whether it enters an aircraft's queue, and in what form.
 * LiveAircraft::addSample branches on the motion state and hands the sample by reference to the
 * stand test, the plain check or the phase filter, which may rewrite it, trim the queue or drop
 * the sample. What passes goes through a common end that removes short stops, keeps the due ticks
 * rising and detects a take-off before the sample is appended. Accepting a sample can also end a
 * hold, which makes the front sample due on the next tick.
 */
#include "engine/sample_pipeline.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>

#include "airports/stand_options.h"
#include "airports/stands.h"
#include "core/clock.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "world/aircraft_categories.h"
#include "world/aircraft_records.h"
#include "engine/creation_removal.h"
#include "engine/engine_tick.h"
#include "engine/live_motion.h"

namespace {

constexpr std::size_t kMostQueuedSamples = 200;
constexpr std::int32_t kShortStopTicks = 1500;  // 15 s
constexpr std::int64_t kWeekTicks = 60480000;  // the stop a week ahead that keeps a parked aircraft

// Exact comparison without tolerance; checkSample handles the nearly equal positions separately.
bool lf_samePlace(const PositionSample& a, const PositionSample& b) { return a.lat == b.lat && a.lon == b.lon; }

// |bearing from `from` to `to` − heading| in radians, the shorter way round.
double lf_offHeading(double heading, const PositionSample& from, const PositionSample& to) {
  return std::abs(gf_angleDifference(heading, gf_initialBearing(gf_samplePlace(from), gf_samplePlace(to))));
}

// An active hold ends: the due-tick windows open to 30 s (50 s once the
// take-off has begun).
void lf_endHold(LiveAircraft& aircraft) {
  aircraft.holdCount = 0;
  aircraft.dueWindowEarly = kWideDueWindowTicks;
  aircraft.dueWindowLate = aircraft.departure ? kDepartureLateDueWindowTicks : kWideDueWindowTicks;
}

void lf_frontDueNextTick(LiveAircraft& aircraft) {
  if (!aircraft.samples.empty()) {
    aircraft.samples.front().dueTick = g_engineTicks.load() + 1;
  }
}

// Samples stay in due-tick order: one due no later than the last queued one
// falls due the tick after it.
void lf_orderDueTick(const LiveAircraft& aircraft, PositionSample& sample) {
  // With the last queued sample due at tick 5000, a new one due at 4990 is moved to 5001.
  if (!aircraft.samples.empty() && aircraft.samples.back().dueTick >= sample.dueTick) {
    sample.dueTick = aircraft.samples.back().dueTick + 1;
  }
}

// The other categories get 0, so a stay of zero or more ticks is never short for them.
std::int64_t lf_shortStayTicks(std::uint32_t category) {
  switch (category) {
    case kHeavy:
      return 60 * kTicksPerMinute;
    case kLarge:
      return 25 * kTicksPerMinute;
    case kBuzjet:
      return 15 * kTicksPerMinute;
    default:
      return 0;
  }
}

}  // namespace

// Inside the switch a return ends the handling without the common end below, while a break goes on
// to it.
void LiveAircraft::addSample(PositionSample sample) {
  if (samples.size() > kMostQueuedSamples) {
    remove();
    return;
  }
  // While holding, the front sample is the reference point: a report farther from it than the
  // threshold takes the aircraft out instead of being queued.
  if (holding && !samples.empty() &&
      gf_distanceNm(gf_samplePlace(sample), gf_samplePlace(samples.front())) * kMetresPerNm > HOLDING_THRESHOLD_METERS.value) {
    holding = false;
    holdStartTick = 0;
    remove();
    return;
  }
  switch (motionState) {
    case kNew:
      // A new aircraft only gathers samples here; the short-stop and take-off steps below are
      // skipped.
      if (!checkSample(sample)) {
        return;
      }
      lf_orderDueTick(*this, sample);
      samples.push_back(sample);
      return;
    case kTaxiToStand:
    case kParkedAtStand:
      // The order matters: the stand test changes the aircraft's stand counters, so it must not
      // run before the aircraft is in the simulator.
      if (simState < kInSimulator || !gf_checkStandSample(*this, sample)) {
        return;
      }
      break;
    case kPushback: {
      // The feed's reports in a pushback only tell which way the tail turns.
      if (STRAIGHT_PBS_ONLY.value || pushbackKind != kPushbackToMidpoint) {
        return;
      }
      double sampleHeading = sample.heading;
      // Without a valid heading the track, in degrees, stands in; a track of exactly 0 counts as
      // none.
      if (!sample.headingValid) {
        if (sample.track == 0.0) {
          return;
        }
        sampleHeading = sample.track * kDegToRad;
      }
      turnRight = gf_foldAngle(sampleHeading - heading) > 0.0;
      directionKnown = true;
      return;
    }
    case kTaxiOut: {
      const double c = gf_distanceNm({lat, lon}, gf_samplePlace(sample));
      // Up to 2.75 half spans is tolerated, beyond 6 never, and in between only while the distance
      // does not exceed the last tolerated one. With a 30 m half span the limits are 82.5 m and
      // 180 m: after a report at 80 m, one at 100 m ends the taxi-out.
      if ((c > 2.75 * halfSpanNm && c > taxiOutHoldDistance) || c > 6.0 * halfSpanNm) {
        // The feed shows it taxiing somewhere else: give up the taxi-out.
        sample.stop = false;
        if (holdCount > 0) {
          lf_frontDueNextTick(*this);
          lf_endHold(*this);
        }
        directionKnown = false;
        pushbackKind = kNoPushback;
        setMotionState(kOnGround);
        forgetStand();
        holding = false;
        holdStartTick = 0;
      } else {
        if (!holding) {
          holdStartTick = g_engineTicks.load();
        }
        holding = true;
        taxiOutHoldDistance = c;
        return;
      }
      break;
    }
    default:
      if (landing || landed) {
        if (!filterPhaseSample(sample)) {
          return;
        }
      } else {
        if (!checkSample(sample)) {
          return;
        }
        if (holdCount > 0) {
          // An airborne aircraft in a hold ignores a point that lies 100 degrees or more off its
          // heading, seen from the last queued sample, and the hold goes on.
          if (!onGroundMode && !samples.empty() && lf_offHeading(heading, samples.back(), sample) >= 100.0 * kDegToRad) {
            return;
          }
          lf_endHold(*this);
          lf_frontDueNextTick(*this);
          holding = false;
          holdStartTick = 0;
        }
      }
      break;
  }
  if (!sample.airborne && !samples.empty() && samples.back().stop) {
    if (!sample.stop) {
      removeSmallStop(gf_samplePlace(sample));
    } else {
      bool allStops = true;
      for (const PositionSample& queued : samples) {
        allStops = allStops && queued.stop;
      }
      // A standing aircraft needs only its first and its latest stop: with stops A and B queued
      // and C arriving, B goes and the queue becomes A, C.
      if (allStops) {
        samples.resize(1);
      }
    }
  }
  // Comes after the trimming above, because that can change which sample is last.
  lf_orderDueTick(*this, sample);
  // After a landing it takes two airborne samples in a row to lift off again. Otherwise one
  // airborne sample, or two in a row at take-off roll speed, starts the departure. The comparison
  // needs the previous sample, so it precedes the push_back.
  if (simState == kInSimulator && onGroundMode && !departure && !samples.empty()) {
    const PositionSample& last = samples.back();
    if (landed) {
      if (last.airborne && sample.airborne) {
        liftOffAfterTouchdown();
      }
    } else if ((sample.airborne || (sample.groundSpeed >= kTakeOffRollKt && last.groundSpeed >= kTakeOffRollKt)) &&
               motionState == kOnGround) {
      prepareDeparture();
    }
  }
  samples.push_back(sample);
  if (samples.size() == 2 && samples[0].stop && samples[1].stop) {
    samples[0].dueTick = g_engineTicks.load() + 1;
    samples[0].groundSpeed = samples[1].groundSpeed;
  }
}

bool LiveAircraft::checkSample(PositionSample& sample) {
  if (samples.empty()) {
    return true;
  }
  const PositionSample& previous = samples.back();
  sample.stop = lf_samePlace(sample, previous);
  if (category == kRotorcraft) {
    return true;  // a helicopter may hover and stand anywhere
  }
  // A standstill is not believed in the air, nor in a departure when the report still has speed
  // and the previous one had at least the given knots.
  const auto refused = [&](double knots) {
    return sample.airborne || (simState == kInSimulator && !onGroundMode) ||
           (departure && sample.groundSpeed > 0.0 && previous.groundSpeed >= knots);
  };
  if (sample.stop) {
    if (refused(30.0)) {
      return false;
    }
    sample.groundSpeed = 0.0;
    return true;
  }
  // The tolerance of 0.00015 degrees is about 17 m in latitude, and fewer metres in longitude away
  // from the equator.
  if (std::abs(sample.lat - previous.lat) <= kSamePlaceDegrees &&
      std::abs(sample.lon - previous.lon) <= kSamePlaceDegrees) {
    // A few metres off: the jitter of a standing aircraft.
    if (refused(50.0)) {
      return false;
    }
    sample = previous;
    sample.groundSpeed = 0.0;
    sample.stop = true;
    return true;
  }
  // A speed of zero at a new place is dropped in the air or in a departure when the previous
  // sample still had 50 kt or more.
  return !(sample.groundSpeed == 0.0 && (departure || sample.airborne) && previous.groundSpeed >= 50.0);
}

bool gf_checkStandSample(LiveAircraft& aircraft, PositionSample& sample) {
  const double d = gf_distanceNm({aircraft.standLat, aircraft.standLon}, gf_samplePlace(sample));
  aircraft.atStand = true;
  // An aircraft that has taxied in gets the wider band, 170 m instead of 85 m. Between the band
  // and 200 m a parked aircraft counts as leaving.
  const double band = aircraft.previousMotionState == kTaxiToStand ? kStandBandAfterTaxiInNm : kStandBandNm;
  if (d <= band) {
    aircraft.parkedSince = gf_systemClock100ns(hcy::systemNow());
    const auto drop = [&aircraft] {
      aircraft.leftStand = false;
      return false;
    };
    // A farthest distance of 0 means nothing has been measured yet, so the first report only sets
    // the baseline.
    if (aircraft.farthestStandDistance == 0.0) {
      aircraft.firstStandDistance = d;
      aircraft.farthestStandDistance = d;
      aircraft.standTestCounter = 0;
      return drop();
    }
    if (d < aircraft.farthestStandDistance + kStandStepNm) {
      if (d <= aircraft.farthestStandDistance - kStandStepNm) {
        aircraft.standTestCounter = 0;
      }
      return drop();
    }
    ++aircraft.standTestCounter;
    aircraft.farthestStandDistance = d;
    const double moved = d - aircraft.firstStandDistance;
    // Leaving takes three outward steps of at least 3 m that add up to half a half span, or more
    // than a whole half span at once. With an 18 m half span and a first report at 10 m, reports
    // at 14, 18 and 22 m pass on the third (12 m moved, 9 m needed); a single one at 29 m passes
    // directly.
    if (!((aircraft.standTestCounter >= 3 && moved >= 0.5 * aircraft.halfSpanNm) || moved > aircraft.halfSpanNm)) {
      return drop();
    }
  } else if (aircraft.motionState == kTaxiToStand) {
    aircraft.setMotionState(kOnGround);
    sample.stop = false;
    return true;
  } else if (d > kStandLeftNm) {
    if (aircraft.simState == kInSimulator) {
      aircraft.remove();
      return false;
    }
    return true;
  }
  sample.stop = false;
  aircraft.leftStand = true;
  // noteStandUse tests motionState itself, so it runs before the state is overwritten. Once
  // previousMotionState is kParkedAtStand, further leaving reports skip this block.
  if (aircraft.previousMotionState != kParkedAtStand) {
    aircraft.noteStandUse();
    aircraft.previousMotionState = aircraft.motionState;
    aircraft.motionState = kParkedAtStand;
  }
  return true;
}

void LiveAircraft::noteStandUse() {
  if (holdCount > 0) {
    if (motionState == kParkedAtStand && !samples.empty()) {
      if (shortStayCheck) {
        // The front sample is the stop a week ahead, so this is the time
        // since the aircraft came to the stand.
        const std::int64_t stayed = std::int64_t{g_engineTicks.load()} + kWeekTicks - samples.front().dueTick;
        // Arrived at tick 10000, the front stop is due at 60490000; at tick 100000 the stay is
        // 90000 ticks, 15 minutes, which is short for kLarge. The due tick must be read before it
        // is overwritten below.
        shortStay = stayed < lf_shortStayTicks(category);
        shortStayCheck = false;
      }
      samples.front().dueTick = g_engineTicks.load() + 1;
    }
    lf_endHold(*this);
  }
  if (!airline.empty() && cargo == cargoStand) {
    const WeekSlot now = g_nowSlot.load();
    if (gf_addRealOption(standId, *this, true, now, true)) {
      gf_noteLearnedSlot(now, hexId, true);
    }
  }
  // Released last, since the learning above still works with standId.
  gf_releaseStand(*this);
}

bool LiveAircraft::filterPhaseSample(PositionSample& sample) {
  if (samples.empty()) {
    return true;
  }
  if (lf_samePlace(sample, samples.back())) {
    return false;
  }
  if (samples.size() >= 2) {
    // Queued points that would turn the aircraft back are taken off the end, two at most. The size
    // checks keep at least one sample in the queue.
    if (lf_offHeading(heading, samples.back(), sample) >= 90.0 * kDegToRad) {
      samples.pop_back();
      if (samples.size() >= 2 && lf_offHeading(heading, samples.back(), sample) >= 90.0 * kDegToRad) {
        samples.pop_back();
      }
    }
  } else if (landing) {
    if (lf_offHeading(heading, samples.back(), sample) >= 90.0 * kDegToRad) {
      return false;
    }
  } else if (holdCount > 0 && lf_offHeading(heading, samples.back(), sample) >= 150.0 * kDegToRad) {
    return false;
  } else {
    // The single queued sample is replaced by one at the aircraft's present position, due next
    // tick, so the way to the new sample starts where the aircraft is now.
    PositionSample here = samples.front();
    here.lat = lat;
    here.lon = lon;
    here.dueTick = g_engineTicks.load() + 1;
    samples.clear();
    samples.push_back(here);
  }
  if (holdCount > 0) {
    lf_endHold(*this);
  }
  const PositionSample& last = samples.back();
  // Tested again because the last sample may be another one after the trimming.
  if (lf_samePlace(sample, last)) {
    sample.stop = true;
    return true;
  }
  sample.stop = false;
  // Above 40 kt a landing aircraft may not speed up: after 120 kt, a report of 135 becomes 120.
  if (sample.groundSpeed > last.groundSpeed && sample.groundSpeed > 40.0) {
    sample.groundSpeed = last.groundSpeed;
  }
  return true;
}

// Expects the last queued sample to be a stop, which addSample has checked. Searches backwards for
// the moving sample before the run of stops: with five queued and the last two stops, i = 4 finds
// index 2 and calls checkstops with 3. Runs of more than five stops stay, as do those whose moving
// sample is the front one.
void LiveAircraft::removeSmallStop(const LatLon& point) {
  try {
    const auto count = static_cast<std::int32_t>(samples.size());
    if (count < 3) {
      return;
    }
    for (std::int32_t i = 3; i <= 7 && i <= count; ++i) {
      if (!samples.at(static_cast<std::size_t>(count - i + 1)).stop) {
        checkstops(i - 1, point);
        return;
      }
    }
  } catch (const std::exception& error) {
    gf_log(fmt::format("removeSmallStop {}", error.what()));
  }
}

void LiveAircraft::checkstops(std::int32_t n, const LatLon& point) {
  try {
    const auto count = static_cast<std::int32_t>(samples.size());
    // The exception is caught below, so a bad count is logged and leaves the queue unchanged.
    if (n < 1 || count - n < 0) {
      throw std::out_of_range("invalid deque<T> subscript");
    }
    const PositionSample& moving = samples.at(static_cast<std::size_t>(count - n));
    // A stop shorter than 15 s, or one within 22 m of where the aircraft
    // goes on from, is the feed's hiccup, not a stop.
    if (samples.back().dueTick - moving.dueTick < kShortStopTicks || gf_distanceNm(gf_samplePlace(moving), point) <= kShortStopNm) {
      // Removes the n - 1 stops and keeps the moving sample before them.
      samples.erase(samples.end() - (n - 1), samples.end());
    }
  } catch (const std::exception& error) {
    gf_log(fmt::format("checkstops, num:{} {}", n, error.what()));
  }
}
