// The ground paths of a live aircraft: quadratic curves at the turns of a
// taxi, midpoints that split a long or a speed-changing segment, and the
// two ways of leaving a stand (a straight pull-out, a curved pushback).
#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "airports/stands.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "world/aircraft_records.h"
#include "engine/engine_tick.h"
#include "engine/live_motion.h"
#include "engine/sim_requests.h"

namespace {

constexpr double kSplitDistanceM = 100.0;
constexpr double kSplitSpeedKt = 5.0;
// Legs of a curve shorter than this give it no direction to start in.
constexpr double kLeastCurveLegM = 0.5;
// The sine of the smallest angle (1°) at which the line of travel meets the
// line from T to U.
constexpr double kLeastCrossing = 0.0174524064;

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

// A ground curve leaves in the direction the aircraft moves (`travel`), so
// that the nose can follow the path from its first tick (nose-wheel
// steering; tail first the same with the tail). Its control point moves from
// T to where the line of travel meets the line from T to U: the curve still
// ends at U coming from T's side, and it turns from the way the aircraft
// moves to the way T to U leads. When the aircraft already moves towards T
// that point is T itself. Without such a point near T (the line of travel
// runs beside that line or meets it past U or behind the aircraft) the
// control point T stays.
bool lf_startAlongTravel(BezierSegment& curve, double travel) {
  const double dEast = std::sin(travel);
  const double dNorth = std::cos(travel);
  const double tuEast = curve.p2East - curve.p1East;
  const double tuNorth = curve.p2North - curve.p1North;
  const double tu = std::hypot(tuEast, tuNorth);
  const double toT = std::hypot(curve.p1East, curve.p1North);
  if (tu < kLeastCurveLegM || toT < kLeastCurveLegM) {
    return false;
  }
  const double wEast = tuEast / tu;
  const double wNorth = tuNorth / tu;
  // a along the travel from the start, b back from U along the T-U line:
  // a·d + b·w = U.
  const double det = dEast * wNorth - dNorth * wEast;
  if (std::abs(det) < kLeastCrossing) {
    return false;  // parallel: moving along the line already, or beside it
  }
  const double a = (curve.p2East * wNorth - curve.p2North * wEast) / det;
  const double b = (dEast * curve.p2North - dNorth * curve.p2East) / det;
  const double xEast = a * dEast;
  const double xNorth = a * dNorth;
  if (a < kLeastCurveLegM || b < kLeastCurveLegM ||
      std::hypot(xEast - curve.p1East, xNorth - curve.p1North) > std::max(toT, tu)) {
    return false;
  }
  curve.p1East = xEast;
  curve.p1North = xNorth;
  return true;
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
  if (onGroundMode && !lf_startAlongTravel(curve, travelHeading())) {
    // No such point: the curve still leaves along the line of travel, with
    // its control point a third of the way to U on that line, unless U lies
    // behind the aircraft.
    const double travel = travelHeading();
    const double toU = std::hypot(curve.p2East, curve.p2North);
    if (toU >= kLeastCurveLegM &&
        std::abs(gf_foldAngle(std::atan2(curve.p2East, curve.p2North) - travel)) < std::numbers::pi / 2.0) {
      curve.p1North = std::cos(travel) * toU / 3.0;
      curve.p1East = std::sin(travel) * toU / 3.0;
    }
  }
  samples.erase(samples.begin() + 1);
}

bool LiveAircraft::buildLeadIn() {
  const PositionSample& t = samples.at(1);
  const double eastPerDegree = std::cos(lat * kDegToRad) * kMetresPerDegreeLatitude;
  const double tNorth = (t.lat - lat) * kMetresPerDegreeLatitude;
  const double tEast = eastPerDegree * gf_foldLongitude(t.lon - lon);
  const double toT = std::hypot(tEast, tNorth);
  if (toT < kLeastCurveLegM) {
    return false;
  }
  const double travel = travelHeading();
  BezierSegment lead{lat, lon, 0.0, tNorth, tEast, 1.0, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::quiet_NaN()};
  if (motionState == kTaxiToStand && t.lat == standLat && t.lon == standLon) {
    // The last leg into a stand ends on the stand's heading: its control
    // point lies where the line of travel meets the stand's centre line.
    // A point on that line behind the stand takes the place of T, the stand
    // that of U.
    const double back = standHeading + std::numbers::pi;
    BezierSegment line = lead;
    line.p1North = tNorth + std::cos(back) * toT;
    line.p1East = tEast + std::sin(back) * toT;
    if (lf_startAlongTravel(line, travel)) {
      lead.p1North = line.p1North;
      lead.p1East = line.p1East;
    }
  }
  if (std::isnan(lead.p1North)) {
    // A third of the way to T along the line of travel: the curve turns
    // from the way the aircraft moves towards T, and arrives there with half
    // the turn still left for the next leg.
    lead.p1North = std::cos(travel) * toT / 3.0;
    lead.p1East = std::sin(travel) * toT / 3.0;
  }
  curve = lead;
  curveT = 0.0;
  curveTurnDeg = std::abs(gf_foldAngle(travel - gf_initialBearing({lat, lon}, gf_samplePlace(t)))) * kRadToDeg;
  headingTurnPending = false;
  return true;
}

void LiveAircraft::splitSpeedChange() {
  const PositionSample& r = samples.at(0);
  const PositionSample& t = samples.at(1);
  if ((r.groundSpeed > 0.0 || t.groundSpeed > 0.0) && std::abs(r.groundSpeed - t.groundSpeed) > kSplitSpeedKt &&
      gf_distanceNm(gf_samplePlace(r), gf_samplePlace(t)) * kMetresPerNm >= kSplitDistanceM) {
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
  const LatLon middle = gf_samplePlace(samples[1]);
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
  pushbackKind = kPushbackToMidpoint;
}
