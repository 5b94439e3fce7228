// The ground paths of a live aircraft: quadratic curves at the turns of a
// taxi, midpoints that split a long or a speed-changing segment, and the
// two ways of leaving a stand (a straight pull-out, a curved pushback).
#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "airports/stands.h"
#include "core/log.h"
#include "core/parameters.h"
#include "engine/aircraft_records.h"
#include "engine/engine_tick.h"
#include "engine/live_motion.h"
#include "engine/sim_requests.h"

namespace {

constexpr double kSplitDistanceM = 100.0;
constexpr double kSplitSpeedKt = 5.0;
constexpr double kMetresPerNm = 1852.0;

LatLon lf_at(const PositionSample& sample) { return {sample.lat, sample.lon}; }

// A plain ground sample at a point: every field 0 or false but the place,
// the ground speed and the due tick.
PositionSample lf_groundSample(const LatLon& point, double groundSpeed, std::int32_t dueTick) {
  PositionSample sample;
  sample.lat = point.latitude;
  sample.lon = point.longitude;
  sample.groundSpeed = groundSpeed;
  sample.dueTick = dueTick;
  return sample;
}

// Ticks to cover `nm` at `speedKt`.
std::int32_t lf_ticksFor(double nm, double speedKt) {
  return static_cast<std::int32_t>(std::lround(nm / speedKt * kTicksPerHour));
}

}  // namespace

void LiveAircraft::buildCurve() {
  PositionSample& r = samples.at(0);
  PositionSample& t = samples.at(1);
  PositionSample& u = samples.at(2);
  if (u.groundSpeed == 0.0) {
    u.groundSpeed = (t.groundSpeed + r.groundSpeed) / 2.0;
  }
  const double eastPerDegree = std::cos(lat * kDegToRad) * kMetresPerDegreeLatitude;
  curve.originLatitude = lat;
  curve.originLongitude = lon;
  curve.x0 = 0.0;
  curve.x1 = 1.0;
  curve.p1North = (t.lat - lat) * kMetresPerDegreeLatitude;
  curve.p1East = eastPerDegree * gf_foldLongitude(t.lon - lon);
  curve.p2North = (u.lat - lat) * kMetresPerDegreeLatitude;
  curve.p2East = eastPerDegree * gf_foldLongitude(u.lon - lon);
  samples.erase(samples.begin() + 1);
}

void LiveAircraft::splitSpeedChange() {
  const PositionSample& r = samples.at(0);
  const PositionSample& t = samples.at(1);
  if ((r.groundSpeed > 0.0 || t.groundSpeed > 0.0) && std::abs(r.groundSpeed - t.groundSpeed) > kSplitSpeedKt &&
      gf_distanceNm(lf_at(r), lf_at(t)) * kMetresPerNm >= kSplitDistanceM) {
    insertMidpoint();
  }
}

void LiveAircraft::insertMidpoint() {
  const PositionSample& r = samples.at(0);
  const PositionSample& t = samples.at(1);
  PositionSample middle = r;
  middle.lat = (r.lat + t.lat) / 2.0;
  middle.lon = gf_normalLongitude(r.lon + gf_foldLongitude(t.lon - r.lon) / 2.0);
  middle.groundSpeed = (r.groundSpeed + t.groundSpeed) / 2.0;
  middle.altitude = (r.altitude + t.altitude) / 2.0;
  middle.dueTick = static_cast<std::int32_t>((static_cast<std::int64_t>(r.dueTick) + t.dueTick) / 2);
  middle.airborne = middle.altitude > 0.0;
  if (!middle.airborne) {
    middle.altitude = 0.0;
  }
  middle.stop = false;
  samples.insert(samples.begin() + 1, middle);
}

void LiveAircraft::pullOut() {
  leftStand = false;
  holdCount = 0;
  const LatLon ahead = gf_destinationPoint({standLat, standLon}, standHeading, 2.0 * halfSpanNm * kFeetPerNm);
  samples.at(0).groundSpeed = taxiInSpeed;
  samples.resize(1);
  const std::int32_t due = g_engineTicks.load() + lf_ticksFor(gf_distanceNm({lat, lon}, ahead), taxiInSpeed);
  samples.push_back(lf_groundSample(ahead, taxiInSpeed, due));
  setMotionState(kOnGround);
  bearingToNext = heading;
  gf_queueLights(objectId, kGroundLights);
  gf_queueClientEvent(objectId, kEvEngineAutoStart, 0);
  setThrottle(0);
  setFlaps(1);
  if (LOG.value) {
    gf_log(fmt::format("{:8}: {:8} pulling out", standName(), callsign));
  }
}

void LiveAircraft::pushBack() {
  holdCount = 0;
  const double back = gf_wrapAngle(standHeading + std::numbers::pi);
  const Stand* stand = gf_standByIndex(standId);
  if (stand == nullptr) {
    return;
  }
  const LatLon position{lat, lon};
  const LatLon end = gf_destinationPoint(position, back, 2.5 * stand->radius * kFeetPerNm);
  samples.at(0).groundSpeed = taxiInSpeed;
  bearingToNext = heading;
  const std::int32_t now = g_engineTicks.load();
  const std::int32_t h = lf_ticksFor(gf_distanceNm(position, end), taxiInSpeed);
  samples.resize(1);
  const PositionSample atEnd = lf_groundSample(end, taxiInSpeed, now + h);
  samples.push_back(atEnd);
  insertMidpoint();
  const LatLon middle = lf_at(samples[1]);
  // The two ends of a 90° turn of the tail, one on each side of P.
  const double m = halfSpanNm * kFeetPerNm;
  const LatLon q = gf_destinationPoint(end, gf_wrapAngle(back + std::numbers::pi / 2.0), m);
  const LatLon s = gf_destinationPoint(end, gf_wrapAngle(back - std::numbers::pi / 2.0), m);
  const auto turnEnd = [&](const LatLon& point) {
    PositionSample sample = atEnd;
    sample.lat = point.latitude;
    sample.lon = point.longitude;
    sample.dueTick = now + h / 2 + lf_ticksFor(gf_distanceNm(middle, point), taxiInSpeed);
    return sample;
  };
  spareSample = turnEnd(q);
  samples.push_back(turnEnd(s));
  gf_queueLights(objectId, kGroundLights);
  setMotionState(kPushback);
  pushbackKind = 2;
}
