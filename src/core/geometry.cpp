/*
 * Computes points on the spherical earth and along the quadratic ground paths. gf_destinationPoint
 * works on the sphere, while the BezierSegment methods work in metres around the path's origin and
 * turn to degrees only at the end. They map x to a parameter t from 0 to 1, so rates by t are
 * divided by x1 - x0 to become rates by x. Only positionAt checks its range; the two rate methods
 * rely on the caller for x and for x1 > x0.
 */
#include "core/geometry.h"

LatLon gf_destinationPoint(const LatLon& start, double bearing, double distanceFeet) {
  const double delta = distanceFeet * kEarthRadiusPerFoot;  // angular distance
  const double phi1 = start.latitude * kDegToRad;
  const double lambda1 = start.longitude * kDegToRad;
  const double sinPhi1 = std::sin(phi1);
  const double cosPhi1 = std::cos(phi1);
  const double sinDelta = std::sin(delta);
  const double cosDelta = std::cos(delta);

  const double phi2 = std::asin(sinPhi1 * cosDelta + cosPhi1 * sinDelta * std::cos(bearing));
  const double dLambda = std::atan2(std::sin(bearing) * sinDelta * cosPhi1, cosDelta - sinPhi1 * std::sin(phi2));
  // Fold across the 180° meridian.
  double lambda2 = std::numbers::pi - std::fmod(std::numbers::pi - lambda1 - dLambda, kTwoPi);
  // fmod keeps the sign of its dividend, so the value can still lie a turn too high: 179° plus 2°
  // gives 181° here and becomes -179°.
  if (lambda2 < -std::numbers::pi) {
    lambda2 += kTwoPi;
  } else if (lambda2 > std::numbers::pi) {
    lambda2 -= kTwoPi;
  }
  return {phi2 * kRadToDeg, lambda2 * kRadToDeg};
}

namespace {

// The derivative of the path by its own parameter t in [0, 1], metres.
struct Tangent {
  double east;
  double north;
};

// With P0 at the origin the derivative is 2(1 - t)P1 + 2t(P2 - P1).
Tangent lf_tangentAt(const BezierSegment& curve, double t) {
  const double u = 1.0 - t;
  return {2.0 * u * curve.p1East + 2.0 * t * (curve.p2East - curve.p1East),
          2.0 * u * curve.p1North + 2.0 * t * (curve.p2North - curve.p1North)};
}

}  // namespace

double BezierSegment::metresPerUnitAt(double x) const {
  const Tangent d = lf_tangentAt(*this, (x - x0) / (x1 - x0));
  return std::hypot(d.east, d.north) / (x1 - x0);
}

double BezierSegment::turnPerUnitAt(double x) const {
  const Tangent d = lf_tangentAt(*this, (x - x0) / (x1 - x0));
  // The second derivative of a quadratic path is constant.
  const double ddEast = 2.0 * (p2East - 2.0 * p1East);
  const double ddNorth = 2.0 * (p2North - 2.0 * p1North);
  const double squared = d.east * d.east + d.north * d.north;
  // A zero tangent, as at t = 0 with P1 on the origin, has no direction to turn; the negated test
  // catches NaN as well.
  if (!(squared > 0.0)) {
    return 0.0;
  }
  // Cross product over squared length is the heading's rate by t. For P1 10 m north and P2 10 m
  // north and 10 m east, t = 0 gives 400 / 400 = 1 radian, or 0.2 per unit when x runs over 5.
  return std::abs(d.east * ddNorth - d.north * ddEast) / squared / (x1 - x0);
}

bool BezierSegment::positionAt(double x, LatLon& position, double& heading) const {
  // Written so that a NaN anywhere fails the test.
  if (std::isnan(p1East) || std::isnan(p1North) || !(x >= x0 && x <= x1)) {
    return false;
  }
  const double t = (x - x0) / (x1 - x0);
  // When x0 equals x1 the division is 0/0, and that NaN is stopped here.
  if (!(t >= 0.0 && t <= 1.0)) {
    return false;
  }
  const double u = 1.0 - t;
  const double east = 2.0 * u * t * p1East + t * t * p2East;
  const double north = 2.0 * u * t * p1North + t * t * p2North;

  // East comes first in atan2, so the angle runs clockwise from north.
  double tangent = std::atan2(2.0 * u * p1East + 2.0 * t * (p2East - p1East),
                              2.0 * u * p1North + 2.0 * t * (p2North - p1North));
  if (tangent < 0.0) {
    tangent += kTwoPi;
  }
  // A tiny negative angle plus a full turn can round to exactly 2π, which becomes 0.
  if (tangent >= kTwoPi) {
    tangent -= kTwoPi;
  }

  // East metres shrink towards the poles by the cosine of the latitude.
  const LatLon point{originLatitude + north / kMetresPerDegreeLatitude,
                     originLongitude + east / (kMetresPerDegreeLatitude * std::cos(originLatitude * kDegToRad))};
  // P2 and the origin are not tested earlier, so bad values in them show here, before either
  // output is written.
  if (!std::isfinite(point.latitude) || !std::isfinite(point.longitude) || std::isnan(tangent)) {
    return false;
  }
  position = point;
  heading = tangent;
  return true;
}
