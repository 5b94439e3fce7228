// When a live aircraft's samples run out (a ground hold, extensions of its
// track along its heading, or its end), and the creation gate's test of a
// path that passes near the user.
#include <algorithm>
#include <cmath>

#include "airports/stands.h"
#include "core/parameters.h"
#include "world/aircraft_categories.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "engine/engine_tick.h"
#include "engine/live_motion.h"
#include "world/user_position.h"

namespace {

constexpr std::int32_t kHoldStopTicks = 300;      // 3 s
constexpr std::int32_t kWeekSeconds = 604800;     // a parked aircraft waits a week
constexpr double kNearUserNm = 6.0;
constexpr double kNearUserHeightFt = 3000.0;
constexpr double kNearTrackFt = 4000.0;

}  // namespace

bool LiveAircraft::atTrackEnd() {
  const std::int32_t now = g_engineTicks.load();
  // A hold stands by stop samples, and nextPosMain erases a stop ahead of a
  // fixed-wing aircraft outside on-ground mode at once: such an aircraft
  // would hold again on every restart of the advance, so it does not hold
  // but goes on with the rules of its hold count below (decided once).
  const bool stopsStand = onGroundMode || category == kRotorcraft;
  if (motionState == kTaxiToStand) {
    arriveAtStand();
  } else if (stopsStand && (motionState == kTaxiOut || (motionState == kOnGround && !departure && !landed))) {
    // Waiting on the ground: it holds by short stops, unless it stands in
    // another ground aircraft (then the feed lost one of two at one place).
    const LatLon here{lat, lon};
    for (const LiveAircraft& other : g_liveAircraft) {
      if (&other == this || !other.onGroundMode || other.motionState != kOnGround ||
          other.simState != kInSimulator || other.objectId == objectId) {
        continue;
      }
      if (gf_distanceNm(here, {other.lat, other.lon}) <= (halfSpanNm + other.halfSpanNm) * 1.2) {
        holding = false;
        holdStartTick = 0;
        return false;
      }
    }
    if (holding && MAX_HOLDING_MINUTES.value < (now - holdStartTick) / kTicksPerMinute) {
      return false;
    }
    if (!holding) {
      holdStartTick = now;
    }
    holding = true;
    holdCount = 1;
    PositionSample stop = samples.at(0);
    stop.dueTick = stop.dueTick + kHoldStopTicks;
    stop.groundSpeed = 0.0;
    stop.stop = true;
    samples.push_back(stop);
    return true;
  }
  const std::int32_t h = holdCount;
  if (h < 0) {
    return false;
  }
  if (h == 1) {
    holdCount = -1;
    return false;
  }
  if (h > 1) {
    extendTrack(h - 1);
    return true;
  }
  if (!gf_categoryAllowed(category)) {
    return false;
  }
  if (onGroundMode) {
    extendTrack(motionState == kParkedAtStand ? 1 : 10);
    return true;
  }
  std::int32_t extensions = g_rangeAtMinimum.load() ? 0 : 8;
  const LatLon user = gf_userLatLon();
  if (extensions != 0 && gf_hasPosition(user) &&
      gf_distanceNm(user, {lat, lon}) >= g_lateralRangeNm.load() - 0.5) {
    extensions = 0;
  }
  if (extensions == 0) {
    return false;
  }
  extendTrack(extensions);
  return true;
}

void LiveAircraft::extendTrack(std::int32_t count) {
  holdCount = count;
  const PositionSample& r = samples.at(0);
  PositionSample c = r;
  const double seconds = onGroundMode ? 3.0 : 8.0;
  const bool parked = motionState == kParkedAtStand;
  if (r.stop || parked) {
    c.stop = true;
    c.groundSpeed = 0.0;
  } else {
    double v = r.groundSpeed;
    bool moves = true;
    if (!onGroundMode) {
      if (!landing) {
        v = std::max(0.95 * v, 1.0);
      } else if (count >= 4) {
        v = std::max(0.9 * v, 1.0);
      }
    } else if (landed) {
      v = v >= 140.0 ? 100.0 : v >= 100.0 ? 80.0 : v >= 80.0 ? 60.0 : v >= 60.0 ? 30.0 : 20.0;
      c.verticalSpeed = 0.0;
    } else if (departure) {
      if (v <= 30.0) {
        v = 40.0;
      } else if (v <= 60.0) {
        v = 80.0;
      } else if (v <= 100.0) {
        v = 110.0;
      } else if (v <= 140.0) {
        v = 150.0;
        c.verticalSpeed = 600.0;
      } else if (v <= 160.0) {
        v = 170.0;
        c.verticalSpeed = 1200.0;
      } else {
        v = 180.0;
        c.verticalSpeed = 2400.0;
      }
    } else {
      c.stop = true;
      c.groundSpeed = 0.0;
      moves = false;
    }
    if (moves) {
      c.groundSpeed = v;
      if (v > 0.0) {
        const LatLon ahead =
            gf_destinationPoint({r.lat, r.lon}, heading, seconds * kTicksPerSecond * v * kFeetPerNm / kTicksPerHour);
        c.lat = ahead.latitude;
        c.lon = ahead.longitude;
        c.stop = c.lat == r.lat && c.lon == r.lon;
      }
      if (landing && flarePhase == kNoFlare) {
        c.verticalSpeed = -667.0;
        c.altitude = r.altitude - seconds * 10.005;
        c.airborne = c.altitude > 0.0;
        if (!c.airborne) {
          c.altitude = 0.0;
        }
      }
      if (motionState == kTakeOff) {
        c.verticalSpeed = 1500.0;
        c.altitude = r.altitude + seconds * 25.0;
      }
    }
  }
  c.dueTick = r.dueTick + kTicksPerSecond * (parked ? kWeekSeconds : static_cast<std::int32_t>(seconds));
  if (parked) {
    // It stays parked for the week the extension lasts: its stand stays
    // marked as held, or the next arrival would choose it and evict it.
    atStand = false;
  }
  samples.push_back(c);
}

bool LiveAircraft::pathNearUser() const {
  const PositionSample& front = samples.at(0);
  const LatLon user = gf_userLatLon();
  const LatLon at{front.lat, front.lon};
  const double d = gf_distanceNm(user, at);
  if (d > kNearUserNm || std::abs(front.altitude - g_userPosition.altitude) >= kNearUserHeightFt) {
    return false;
  }
  // An aircraft not yet created has never moved, so its bearing to the next
  // sample was never set: its track is read from its samples instead.
  double track = bearingToNext;
  if (simState == kNotCreated) {
    if (samples.size() > 1 && !(samples[1].lat == front.lat && samples[1].lon == front.lon)) {
      track = gf_initialBearing(at, {samples[1].lat, samples[1].lon});
    } else {
      track = front.track * kDegToRad;
    }
  }
  const double h = std::abs(gf_foldAngle(track - gf_initialBearing(user, at))) * kRadToDeg;
  const double offLine = h <= 90.0 ? 90.0 - h : h - 90.0;
  return std::cos(offLine * kDegToRad) * d * kFeetPerNm <= kNearTrackFt;
}
