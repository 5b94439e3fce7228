/*
 * Checks the spherical distance, bearing and destination functions, the angle helpers and the
 * curve segment. Positions are in degrees, bearings and headings in radians clockwise from north,
 * distances in nautical miles, but destinations take feet, so results are converted before one
 * function feeds another. Expected values come from simple arcs, a second distance formula and
 * hand-worked curve points. The curve tests share a fixture whose outputs start at impossible
 * values, which shows whether a failed call wrote to them.
 */
#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
// Feet in one nautical mile on our sphere: the earth radius in feet over the
// radius in nm.
const double kFeetPerNm = 1.0 / (kEarthRadiusPerFoot * 10800.0 / kPi);

// Great-circle distance by the spherical law of cosines, as an independent
// reference for the haversine form.
double referenceDistanceNm(LatLon a, LatLon b) {
  // The formula gives an angle in radians; 180 degrees of 60 minutes each over π, about 3437.75,
  // turns it into nautical miles.
  const double p1 = a.latitude * kPi / 180, p2 = b.latitude * kPi / 180;
  const double dl = (b.longitude - a.longitude) * kPi / 180;
  return std::acos(std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl)) * 10800.0 / kPi;
}

// The nautical mile is 1852 m, 6076.115 ft: a point that many feet times 60
// north or east on the equator lies one degree away, and the distance back
// is 60 nm.
TEST(Geometry, DestinationsAndDistancesUseTheNauticalMileInFeet) {
  constexpr double kNauticalMileFeet = 1852.0 / 0.3048;
  const LatLon north = gf_destinationPoint({0, 0}, 0.0, 60 * kNauticalMileFeet);
  EXPECT_NEAR(north.latitude, 1.0, 1e-6);
  const LatLon east = gf_destinationPoint({0, 0}, kPi / 2, 60 * kNauticalMileFeet);
  EXPECT_NEAR(east.longitude, 1.0, 1e-6);
  EXPECT_NEAR(gf_distanceNm({0, 0}, east), 60.0, 1e-5);
  // Opposite points are 180 degrees apart, and 180 times 60 is 10800. Rounding must not push the
  // haversine form out of its domain here.
  EXPECT_NEAR(gf_distanceNm({0, 0}, {0, 180}), 10800.0, 1e-6);  // half the equator
}

TEST(DistanceNm, OneMinuteOfArcIsOneNauticalMile) {
  EXPECT_NEAR(gf_distanceNm({0, 0}, {1, 0}), 60.0, 1e-9);
  EXPECT_NEAR(gf_distanceNm({0, 0}, {0, 1}), 60.0, 1e-9);
  EXPECT_NEAR(gf_distanceNm({45, 10}, {46, 10}), 60.0, 1e-9);
  // Compared exactly: equal points must give zero without any rounding residue.
  EXPECT_EQ(gf_distanceNm({47.45, 8.56}, {47.45, 8.56}), 0.0);
  // The plain longitude difference is -359 degrees, yet the points are only one degree apart.
  EXPECT_NEAR(gf_distanceNm({0, 179.5}, {0, -179.5}), 60.0, 1e-9);  // across the 180° meridian
}

TEST(DistanceNm, AgreesWithTheLawOfCosinesBothWays) {
  const LatLon pairs[][2] = {{{51.4700, -0.4543}, {40.6413, -73.7781}},
                             {{-33.9399, 151.1753}, {1.3644, 103.9915}},
                             {{47.4581, 8.5555}, {47.4647, 8.5492}},
                             {{64.13, -21.94}, {-77.85, 166.67}}};
  for (const auto& pair : pairs) {
    const double distance = gf_distanceNm(pair[0], pair[1]);
    // The tolerance grows with the distance and has a small fixed part, so that the short pair is
    // not held to a limit near zero.
    EXPECT_NEAR(distance, referenceDistanceNm(pair[0], pair[1]), 1e-6 * distance + 1e-6);
    EXPECT_DOUBLE_EQ(distance, gf_distanceNm(pair[1], pair[0]));
  }
}

TEST(InitialBearing, CompassPointsInZeroToTwoPi) {
  struct Case {
    LatLon to;
    double bearing;
  };
  // Longitude -179 is still reached westwards, as the shorter way round the equator.
  for (const Case c : {Case{{1, 0}, 0.0}, Case{{0, 1}, kPi / 2}, Case{{-1, 0}, kPi}, Case{{0, -1}, 3 * kPi / 2},
                       Case{{0, -179}, 3 * kPi / 2}}) {
    EXPECT_NEAR(gf_initialBearing({0, 0}, c.to), c.bearing, 1e-12) << c.to.latitude << "," << c.to.longitude;
  }
  // Just west of north stays below 2π rather than turning negative.
  const double b = gf_initialBearing({0, 0}, {1, -1e-6});
  // The angle is about 1e-6 radians west of north, so the result must be near 2π - 1e-6; the lower
  // bound rules out a value clamped to 0.
  EXPECT_LT(b, 2 * kPi);
  EXPECT_GT(b, 2 * kPi - 1e-5);
}

TEST(DestinationPoint, OneDegreeAlongAMeridianAndTheEquator) {
  const LatLon north = gf_destinationPoint({10, 20}, 0.0, 60 * kFeetPerNm);
  EXPECT_NEAR(north.latitude, 11.0, 1e-9);
  EXPECT_NEAR(north.longitude, 20.0, 1e-9);
  const LatLon west = gf_destinationPoint({0, 20}, 3 * kPi / 2, 60 * kFeetPerNm);
  EXPECT_NEAR(west.latitude, 0.0, 1e-9);
  EXPECT_NEAR(west.longitude, 19.0, 1e-9);
  // With no distance to go, the bearing must not matter and the start comes back.
  const LatLon same = gf_destinationPoint({47.3, 8.5}, 1.0, 0.0);
  EXPECT_NEAR(same.latitude, 47.3, 1e-12);
  EXPECT_NEAR(same.longitude, 8.5, 1e-12);
}

TEST(DestinationPoint, FoldsLongitudeAcrossThe180Meridian) {
  // 179.9 plus one degree is 180.9, which folds to -179.1. The rounded 6076.1 feet per mile is why
  // the longitude tolerance is wider here.
  const LatLon east = gf_destinationPoint({0, 179.9}, kPi / 2, 60 * 6076.1);
  EXPECT_NEAR(east.latitude, 0.0, 1e-9);
  EXPECT_NEAR(east.longitude, -179.1, 1e-4);
  const LatLon west = gf_destinationPoint({0, -179.9}, 3 * kPi / 2, 60 * 6076.1);
  EXPECT_NEAR(west.longitude, 179.1, 1e-4);
  // More than half way round: 170 + 190 = 360 degrees, which must fold to 0.
  const LatLon far = gf_destinationPoint({0, 170}, kPi / 2, 190 * 60 * kFeetPerNm);
  EXPECT_NEAR(far.longitude, 0.0, 1e-6);
  EXPECT_GE(far.longitude, -180.0);
  EXPECT_LE(far.longitude, 180.0);
}

TEST(DestinationPoint, ReachesTheTargetOfBearingAndDistance) {
  const LatLon pairs[][2] = {{{47.4581, 8.5555}, {47.4647, 8.5492}},
                             {{-33.9399, 151.1753}, {-37.6690, 144.8410}},
                             {{64.0, 179.0}, {65.0, -178.0}},
                             {{51.4700, -0.4543}, {40.6413, -73.7781}}};
  for (const auto& pair : pairs) {
    // A round trip through all three functions: the bearing goes in as radians, the distance is
    // turned from nautical miles into feet. An error in either would move the point by more than
    // 1e-7 degrees, about a centimetre. The third pair also crosses the 180° meridian.
    const LatLon reached = gf_destinationPoint(pair[0], gf_initialBearing(pair[0], pair[1]),
                                               gf_distanceNm(pair[0], pair[1]) * kFeetPerNm);
    EXPECT_NEAR(reached.latitude, pair[1].latitude, 1e-7);
    EXPECT_NEAR(reached.longitude, pair[1].longitude, 1e-7);
  }
}

TEST(AngleDifference, SignedShorterTurn) {
  struct Case {
    double a;
    double b;
    double turn;
  };
  // The turn is b - a, brought to the shorter way round: from 0.1 to 6.2 the difference 6.1
  // exceeds π, so 2π is taken off and the turn is about -0.183, to the left. An exact half turn
  // comes out as +π here.
  for (const Case c : {Case{0.1, 6.2, 6.1 - 2 * kPi}, Case{6.2, 0.1, 2 * kPi - 6.1}, Case{1, 1, 0},
                       Case{0, kPi / 2, kPi / 2}, Case{kPi / 2, 0, -kPi / 2}, Case{0, 3 * kPi / 2, -kPi / 2},
                       Case{3 * kPi / 2, 0, kPi / 2}, Case{1, 1 + kPi, kPi}}) {
    EXPECT_NEAR(gf_angleDifference(c.a, c.b), c.turn, 1e-12) << c.a << " to " << c.b;
  }
  EXPECT_NEAR(gf_angleDifference(0.1, 6.2), -0.183, 5e-4);
}

TEST(HasPosition, TheNoPositionAreaIsInclusive) {
  struct Case {
    LatLon position;
    bool has;
  };
  // The area starts at zero and reaches only north and east: longitude 0.05 is still inside and
  // 0.0501 outside, while latitude 0.001 already counts as a position. A slightly negative
  // latitude or longitude is outside too.
  for (const Case c : {Case{{0.0005, 0.01}, false}, Case{{0, 0}, false}, Case{{0.0009, 0.05}, false},
                       Case{{0.001, 0.01}, true}, Case{{-0.0001, 0.01}, true}, Case{{0.0005, 0.0501}, true},
                       Case{{0.0005, -0.01}, true}, Case{{47.45, 8.56}, true}}) {
    EXPECT_EQ(gf_hasPosition(c.position), c.has) << c.position.latitude << "," << c.position.longitude;
  }
}

// Mind the order of the initializer: origin latitude and longitude, x0, end point north then east,
// x1, and control point east then north. Swapping the last two would bend the curve the wrong way.
class Bezier : public ::testing::Test {
 protected:
  // From x = 10 to x = 20; control point 30 m east, 40 m north; end point
  // 100 m north, 60 m east.
  BezierSegment segment{47.0, 8.0, 10.0, 100.0, 60.0, 20.0, 30.0, 40.0};
  // None of these start values can be mistaken for a result of the curves below; the heading even
  // lies outside zero to 2π.
  LatLon position{-1.0, -2.0};
  double heading = -3.0;

  void expectUntouched() const {
    EXPECT_EQ(position.latitude, -1.0);
    EXPECT_EQ(position.longitude, -2.0);
    EXPECT_EQ(heading, -3.0);
  }
};

TEST_F(Bezier, StartsAtTheOriginHeadingForTheControlPoint) {
  ASSERT_TRUE(segment.positionAt(10.0, position, heading));
  EXPECT_DOUBLE_EQ(position.latitude, 47.0);
  EXPECT_DOUBLE_EQ(position.longitude, 8.0);
  // At the start the tangent points from the origin to the control point. East comes first in
  // atan2, which makes the angle run clockwise from north: 30 east and 40 north give about 0.6435.
  EXPECT_DOUBLE_EQ(heading, std::atan2(30.0, 40.0));
}

TEST_F(Bezier, EndsAtTheEndPointHeadingAwayFromTheControlPoint) {
  ASSERT_TRUE(segment.positionAt(20.0, position, heading));
  EXPECT_NEAR(position.latitude, 47.0 + 100.0 / 111132.95, 1e-12);
  // One degree of longitude shrinks with the cosine of the latitude, taken at the origin's 47
  // degrees and not at the end point's.
  EXPECT_NEAR(position.longitude, 8.0 + 60.0 / (111132.95 * std::cos(47.0 * kPi / 180)), 1e-12);
  EXPECT_NEAR(heading, std::atan2(60.0 - 30.0, 100.0 - 40.0), 1e-12);
}

TEST_F(Bezier, HalfWayPointOfTheCurve) {
  // x runs from 10 to 20, so 15 gives t = (15 - 10) / (20 - 10) = 0.5.
  ASSERT_TRUE(segment.positionAt(15.0, position, heading));
  // t = 0.5: 2·0.25·P1 + 0.25·P2 = 30 m east, 45 m north.
  EXPECT_NEAR(position.latitude, 47.0 + 45.0 / 111132.95, 1e-12);
  EXPECT_NEAR(position.longitude, 8.0 + 30.0 / (111132.95 * std::cos(47.0 * kPi / 180)), 1e-12);
  EXPECT_NEAR(heading, std::atan2(60.0, 100.0), 1e-12);  // tangent P2 - P0 at the middle
}

TEST_F(Bezier, EastMetresScaleWithTheCosineOfTheLatitudeInDegrees) {
  // 1000 m due east at 60° north must end about 1000 m east of the origin;
  // a cosine taken of the degrees as radians would put it 525 m west.
  const BezierSegment east{60.0, 10.0, 0.0, 0.0, 1000.0, 1.0, 500.0, 0.0};
  ASSERT_TRUE(east.positionAt(1.0, position, heading));
  EXPECT_GT(position.longitude, 10.0);
  // The margin of one metre is needed because the curve counts 111132.95 m to a degree and the
  // distance function 60 × 1852 = 111120 m, which makes about 999.9 m here.
  EXPECT_NEAR(gf_distanceNm({60.0, 10.0}, position) * 1852.0, 1000.0, 1.0);
  EXPECT_NEAR(heading, kPi / 2, 1e-12);
  // A southern origin gives the same scale.
  const BezierSegment south{-60.0, 10.0, 0.0, 0.0, 1000.0, 1.0, 500.0, 0.0};
  // A separate output, since position still holds the northern result for the comparison.
  LatLon southern;
  ASSERT_TRUE(south.positionAt(1.0, southern, heading));
  EXPECT_NEAR(southern.longitude, position.longitude, 1e-12);
}

TEST_F(Bezier, HeadingsWestOfNorthWrapIntoZeroToTwoPi) {
  const BezierSegment west{47.0, 8.0, 0.0, 100.0, -60.0, 1.0, -30.0, 40.0};
  ASSERT_TRUE(west.positionAt(0.0, position, heading));
  // atan2 gives about -0.6435 for 30 m west and 40 m north; adding 2π brings it to about 5.64.
  EXPECT_NEAR(heading, 2 * kPi - std::atan2(30.0, 40.0), 1e-12);
  ASSERT_TRUE(west.positionAt(1.0, position, heading));
  EXPECT_GE(heading, 0.0);
  EXPECT_LT(heading, 2 * kPi);
}

TEST_F(Bezier, FailsOutsideTheRangeAndLeavesTheOutputs) {
  // The first two values lie just beyond either end. Comparisons with a NaN are false, so a range
  // check that only looks for x too small or too large would let it through.
  for (const double x : {9.999, 20.001, -1e9, std::nan("")}) {
    EXPECT_FALSE(segment.positionAt(x, position, heading)) << x;
    expectUntouched();
  }
}

TEST_F(Bezier, FailsOnAMissingControlPointOrAnEmptyRange) {
  BezierSegment noControl = segment;
  noControl.p1North = std::nan("");
  EXPECT_FALSE(noControl.positionAt(15.0, position, heading));
  // Copying the segment again restores p1North, so that this time p1East alone is missing; either
  // one is enough to fail.
  noControl = segment;
  noControl.p1East = std::nan("");
  EXPECT_FALSE(noControl.positionAt(15.0, position, heading));
  // x0 = x1 leaves no parameter range: 0/0, not a point.
  BezierSegment empty = segment;
  // x equals both ends here, so it passes a range check and only the empty range can make the call
  // fail.
  empty.x1 = empty.x0;
  EXPECT_FALSE(empty.positionAt(empty.x0, position, heading));
  // An end point that is not a number gives no point either.
  BezierSegment noEnd = segment;
  noEnd.p2East = std::nan("");
  EXPECT_FALSE(noEnd.positionAt(15.0, position, heading));
  // One check covers all the calls above, as they share the outputs and nothing resets them in
  // between.
  expectUntouched();
}

}  // namespace
