// Positions on the earth, taken as a sphere of radius 10800/π nm (one
// nautical mile per minute of arc). Latitudes and longitudes in degrees
// (north and east positive); bearings and headings in radians, clockwise
// from true north.
//
// Distance, bearing and angle difference run per aircraft at 100 Hz, so they
// are inline here and never allocate, lock or log.
#pragma once

#include <cmath>
#include <numbers>

inline constexpr double kDegToRad = 0.017453292519943295;   // π/180
inline constexpr double kRadToDeg = 57.29577951308232;      // 180/π
inline constexpr double kDistanceFactorNm = 6875.493541569878;  // twice the earth radius in nm, 21600/π
inline constexpr double kEarthRadiusPerFoot = 4.787404208238998e-8;  // 1 / 20888146.4 ft
inline constexpr double kMetresPerDegreeLatitude = 111132.95;         // local metre grid
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr double kMetresPerNm = 1852.0;
inline constexpr double kNmPerMetre = 1.0 / kMetresPerNm;
inline constexpr double kFeetPerNm = 6076.11549;

// A distance designed in metres, in nautical miles.
inline constexpr double gf_metresToNm(double metres) { return metres * kNmPerMetre; }

struct LatLon {
  double latitude = 0.0;
  double longitude = 0.0;
};

// Great-circle distance in nautical miles (haversine).
inline double gf_distanceNm(const LatLon& p1, const LatLon& p2) {
  const double phi1 = p1.latitude * kDegToRad;
  const double phi2 = p2.latitude * kDegToRad;
  const double sinHalfDPhi = std::sin((phi1 - phi2) * 0.5);
  const double sinHalfDLambda = std::sin((p1.longitude - p2.longitude) * kDegToRad * 0.5);
  const double h = sinHalfDPhi * sinHalfDPhi + std::cos(phi1) * std::cos(phi2) * sinHalfDLambda * sinHalfDLambda;
  return std::asin(std::sqrt(h)) * kDistanceFactorNm;
}

// Initial great-circle bearing from `from` to `to`, in [0, 2π).
inline double gf_initialBearing(const LatLon& from, const LatLon& to) {
  const double phi1 = from.latitude * kDegToRad;
  const double phi2 = to.latitude * kDegToRad;
  const double dLambda = (to.longitude - from.longitude) * kDegToRad;
  const double cosPhi2 = std::cos(phi2);
  double theta = std::atan2(std::sin(dLambda) * cosPhi2,
                            std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * cosPhi2 * std::cos(dLambda));
  if (theta < 0.0) {
    theta += kTwoPi;
  }
  return theta;
}

// The point `distanceFeet` from `start` along the great circle that leaves it
// at `bearing`; longitude folded into [−180, 180].
LatLon gf_destinationPoint(const LatLon& start, double bearing, double distanceFeet);

// The signed turn from heading a to heading b, the shorter way round: in
// [−π, π] for headings in [0, 2π); positive is clockwise.
inline double gf_angleDifference(double a, double b) {
  if (b > a) {
    const double d = b - a;
    return d > std::numbers::pi ? d - kTwoPi : d;
  }
  if (a > b) {
    const double d = a - b;
    return -(d > std::numbers::pi ? d - kTwoPi : d);
  }
  return 0.0;
}

// An angle wrapped into [0, 2π).
inline double gf_wrapAngle(double angle) {
  double wrapped = std::fmod(angle, kTwoPi);
  if (wrapped < 0.0) {
    wrapped += kTwoPi;
  }
  return wrapped >= kTwoPi ? 0.0 : wrapped;
}

// A longitude difference folded into (−180, 180], so that a step across the
// antimeridian goes the short way.
inline double gf_foldLongitude(double difference) {
  double folded = std::remainder(difference, 360.0);
  if (folded <= -180.0) {
    folded += 360.0;
  }
  return folded;
}

// A longitude back into [−180, 180].
inline double gf_normalLongitude(double longitude) {
  if (longitude > 180.0) {
    return longitude - 360.0;
  }
  if (longitude < -180.0) {
    return longitude + 360.0;
  }
  return longitude;
}

// The signed difference of two angles folded into (−π, π].
inline double gf_foldAngle(double angle) {
  double folded = std::remainder(angle, kTwoPi);
  if (folded <= -std::numbers::pi) {
    folded += kTwoPi;
  }
  return folded;
}

// A heading at most one turn off brought into [0, 2π] by one turn; unlike
// gf_wrapAngle it keeps 2π, the heading the add-on decoder gives a stand
// facing north.
inline double gf_normalHeading(double heading) {
  if (heading > kTwoPi) {
    heading -= kTwoPi;
  } else if (heading < 0.0) {
    heading += kTwoPi;
  }
  return heading;
}

// The simulator reports a position near latitude 0, longitude 0 when it has
// none: 0 ≤ latitude ≤ 0.0009 and 0 ≤ longitude ≤ 0.05 count as no position.
inline bool gf_hasPosition(const LatLon& position) {
  return !(position.latitude >= 0.0 && position.latitude <= 0.0009 && position.longitude >= 0.0 &&
           position.longitude <= 0.05);
}

// A quadratic Bezier path on a local metre grid whose start point P0 is the
// origin; the ground paths of taxiing and pushback. The path parameter x is
// whatever the caller runs from x0 to x1 along the path (x1 > x0).
struct BezierSegment {
  double originLatitude = 0.0;   // degrees
  double originLongitude = 0.0;  // degrees
  double x0 = 0.0;
  double p2North = 0.0;  // end point, metres north of the origin
  double p2East = 0.0;   // end point, metres east of the origin
  double x1 = 0.0;
  double p1East = 0.0;   // control point, metres east of the origin
  double p1North = 0.0;  // control point, metres north of the origin

  // The point of the path at x and the heading of its tangent there, in
  // [0, 2π). Returns false, leaving both outputs as they were, when the
  // control point is not a number, x lies outside [x0, x1], or the point
  // cannot be computed.
  bool positionAt(double x, LatLon& position, double& heading) const;

  // Metres of path per unit of x at x (the tangent's length).
  double metresPerUnitAt(double x) const;
  // Radians the tangent turns per unit of x at x (never negative).
  double turnPerUnitAt(double x) const;
};
