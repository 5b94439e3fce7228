/*
 * Checks how a live aircraft moves from one position sample to the next. A test lays down samples
 * and state by hand, calls nextPosMain, which drops the sample reached and sets the step or curve
 * towards the next, and may then call tick to move along it. Time is the global g_engineTicks in
 * ticks of 10 ms, and a test must raise it to the front sample's due tick before the next advance
 * is due. In the tests R is the sample the aircraft starts from, T the next one and U the one
 * after T. Stands, user position, range and the removal queue are globals too, so a test sets
 * those it depends on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "airports/stands.h"
#include "core/parameters.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "engine/engine_tick.h"
#include "engine/live_motion.h"
#include "world/user_position.h"
#include "motion_fixture.h"
#include "support/log_capture.h"

namespace {

using hcy::test::gf_addFlyingAircraft;
using hcy::test::gf_addGroundAircraft;
using hcy::test::gf_aloft;
using hcy::test::gf_countEvent;
using hcy::test::gf_motionSample;
using hcy::test::gf_sampleAt;
using hcy::test::gf_takeClientEvents;
using hcy::test::kBaseLat;
using hcy::test::kBaseLon;
using hcy::test::kMotionNow;
using hcy::test::MotionTest;

// Distances come in nautical miles; the tests state theirs in metres.
constexpr double kMetresPerNm = 1852.0;

// Positions are in degrees. The result is the size of the gap only, so tests that care about
// direction compare latitude or longitude as well.
double lf_metres(double lat1, double lon1, double lat2, double lon2) {
  return gf_distanceNm({lat1, lon1}, {lat2, lon2}) * kMetresPerNm;
}

// Runs the aircraft on: each pass jumps to the front's due tick and
// advances; stops when it is removed or after `passes`.
int lf_runUntilRemoved(LiveAircraft& aircraft, int passes) {
  // Counts from 1, so the result is the number of advances made, including the one that removed
  // the aircraft.
  for (int pass = 1; pass <= passes; ++pass) {
    // The maximum keeps time from running backwards when the front sample is already overdue. It
    // reads the front sample, so the aircraft must still have one on entry.
    g_engineTicks = std::max(g_engineTicks.load(), aircraft.samples.front().dueTick);
    aircraft.nextPosMain();
    // Checked right after the advance, before the next pass would read the samples of a removed
    // aircraft.
    if (aircraft.simState == kRemoved) {
      return pass;
    }
  }
  // Still there after the last pass; -1 cannot be mistaken for a pass number.
  return -1;
}

// ---------------------------------------------------------------------------
// The advance and the due ticks

TEST_F(MotionTest, ASampleAtTheSamePlaceBecomesAStopAndTheAircraftStandsStill) {
  // T differs from R in its due tick alone, so there is no way to cover. The advance drops R and
  // turns T into a stop that keeps its due tick, with both steps per tick at zero.
  PositionSample r = gf_motionSample(0.0, 0.0, kMotionNow, 0.0);
  PositionSample t = r;
  t.dueTick = kMotionNow + 500;
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {r, t});
  aircraft.nextPosMain();
  ASSERT_EQ(aircraft.samples.size(), 1u);
  EXPECT_TRUE(aircraft.samples.front().stop);
  EXPECT_EQ(aircraft.samples.front().dueTick, kMotionNow + 500);
  EXPECT_EQ(aircraft.latPerTick, 0.0);
  EXPECT_EQ(aircraft.lonPerTick, 0.0);
}

// A segment is flown over at least 25 ticks, so a target due too soon does not make the aircraft
// jump. Here 10 m are spread over 25 ticks, 0.4 m a tick.
TEST_F(MotionTest, ATargetDueInTenTicksIsReachedOverTwentyFive) {
  PositionSample r = gf_aloft(gf_motionSample(90.0, 0.0, kMotionNow, 400.0), 5000.0);
  PositionSample t = gf_aloft(gf_motionSample(90.0, 10.0, kMotionNow + 10, 400.0), 5000.0);
  LiveAircraft& aircraft = gf_addFlyingAircraft(0x100001, {r, t});
  aircraft.nextPosMain();
  ASSERT_EQ(aircraft.samples.size(), 1u);
  EXPECT_NEAR(aircraft.lonPerTick * 25.0, t.lon - r.lon, 1e-12);
  // Ten ticks cover 4 m of the 10 m, which leaves the 6 m checked below.
  for (int i = 0; i < 10; ++i) {
    aircraft.tick();
  }
  // After the feed's ten ticks it is still short of the target.
  EXPECT_NEAR(lf_metres(aircraft.lat, aircraft.lon, t.lat, t.lon), 6.0, 0.1);
}

// An aeroplane cannot stand still in the air, so its advance passes over the stop and takes T, the
// sample behind it. A helicopter, category 5, can hover and has the stop as its next sample.
TEST_F(MotionTest, AStopAheadOfAFlyingAeroplaneIsDroppedAndAHelicopterKeepsIt) {
  for (const char* type : {"B738", "EC35"}) {
    SCOPED_TRACE(type);
    PositionSample r = gf_aloft(gf_motionSample(0.0, 0.0, kMotionNow, 120.0), 3000.0);
    PositionSample stop = gf_aloft(gf_motionSample(0.0, 200.0, kMotionNow + 300, 0.0), 3000.0);
    stop.stop = true;
    PositionSample t = gf_aloft(gf_motionSample(0.0, 400.0, kMotionNow + 600, 120.0), 3000.0);
    // Both aircraft stay in the list during the test, so they need different addresses.
    const std::uint32_t hex = std::string(type) == "B738" ? 0x100001 : 0x100002;
    LiveAircraft& aircraft = gf_addFlyingAircraft(hex, {r, stop, t}, type);
    aircraft.nextPosMain();
    ASSERT_FALSE(aircraft.samples.empty());
    // One check serves both types: the front is a stop exactly when the category is 5.
    EXPECT_EQ(aircraft.samples.front().stop, aircraft.category == 5);
  }
}

TEST_F(MotionTest, ComputedDueTicksStayInTheirWindowAroundTheFeedsTick) {
  // The single sample only serves to get an aircraft; clampDueTick is called directly with the
  // computed tick first and the feed's tick second.
  LiveAircraft& aircraft = gf_addFlyingAircraft(0x100001, {gf_motionSample(0.0, 0.0, kMotionNow)});
  // The window starts at 1000 ticks on either side of the feed's tick, so around 20000 the result
  // lies from 19000 to 21000 and a value inside passes unchanged.
  EXPECT_EQ(aircraft.clampDueTick(22000, 20000), 21000);
  EXPECT_EQ(aircraft.clampDueTick(18000, 20000), 19000);
  EXPECT_EQ(aircraft.clampDueTick(20500, 20000), 20500);
  // The window alone would give 10500 - 1000 = 9500, which is already past, so the current tick
  // wins.
  EXPECT_EQ(aircraft.clampDueTick(5000, 10500), kMotionNow);  // never before now
  // With this hold count the late limit no longer cuts the computed tick: 22000 stays although the
  // feed says 20000. The limit at the current tick still holds.
  aircraft.holdCount = 2;
  EXPECT_EQ(aircraft.clampDueTick(22000, 20000), 22000);
  EXPECT_EQ(aircraft.clampDueTick(5000, 10500), kMotionNow);

  // Widened windows shrink back step by step, not at once: 3000 goes to 2900, while 1050 ends at
  // 1000, the normal width, and not below it.
  aircraft.dueWindowEarly = 1050;
  aircraft.dueWindowLate = 3000;
  aircraft.relaxDueWindows();
  EXPECT_EQ(aircraft.dueWindowEarly, 1000);
  EXPECT_EQ(aircraft.dueWindowLate, 2900);
}

// With both ground speeds zero the speed has to come from distance over time. The 10 ticks between
// the samples count as 25, the shortest segment, and 360000 ticks make an hour, which gives knots.
TEST_F(MotionTest, TwoStandingSamplesTakeTheirSpeedFromTheirDueTicks) {
  PositionSample r = gf_motionSample(0.0, 0.0, kMotionNow, 0.0);
  PositionSample t = gf_motionSample(0.0, 50.0, kMotionNow + 10, 0.0);
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {r, t});
  const double d = gf_distanceNm({r.lat, r.lon}, {t.lat, t.lon});
  EXPECT_DOUBLE_EQ(aircraft.segmentSpeed(), d * 360000.0 / 25.0);
  // Once one sample has a speed, the mean of the two is used instead: (0 + 8) / 2 = 4 kt.
  aircraft.samples[1].groundSpeed = 8.0;
  EXPECT_DOUBLE_EQ(aircraft.segmentSpeed(), 4.0);
}

// From 179.995° to -179.995° the plain difference is almost -360°, but the short way is 0.01°
// eastward. The step must therefore be positive.
TEST_F(MotionTest, AStepAcrossTheAntimeridianGoesTheShortWay) {
  PositionSample r = gf_aloft(gf_motionSample(0.0, 0.0, kMotionNow, 300.0), 20000.0);
  r.lon = 179.995;
  PositionSample t = r;
  t.lon = -179.995;
  t.dueTick = kMotionNow + 2000;
  LiveAircraft& aircraft = gf_addFlyingAircraft(0x100001, {r, t});
  // Due east, the way it is going, so that no turn comes into the segment.
  aircraft.heading = std::numbers::pi / 2.0;
  aircraft.nextPosMain();
  ASSERT_GT(aircraft.lonPerTick, 0.0);
  // Read after the advance, which has dropped R; the front sample is now T.
  const std::int32_t ticks = aircraft.ticksTo(aircraft.samples.front());
  for (int i = 0; i < ticks; ++i) {
    aircraft.tick();
  }
  // The longitude has wrapped to the negative side on the way. Without that it would end at
  // 180.005.
  EXPECT_NEAR(aircraft.lon, -179.995, 1e-9);
}

// An error inside the advance must not leave nextPosMain. It is logged under the method's name,
// and the aircraft is marked removed and its object id queued, so that the simulator's object goes
// as well.
TEST_F(MotionTest, AFailureWhileAdvancingIsLoggedAndTheAircraftEnds) {
  PositionSample r = gf_aloft(gf_motionSample(0.0, 0.0, kMotionNow, 200.0), 5000.0);
  PositionSample t = gf_aloft(gf_motionSample(0.0, 2000.0, kMotionNow + 2000, 200.0), 5000.0);
  LiveAircraft& aircraft = gf_addFlyingAircraft(0x100001, {r, t});
  aircraft.category = static_cast<AircraftCategory>(9);  // outside every category table
  // The advance runs inside the capture, so the lines hold what this call logged.
  const auto lines = hcy::test::loggedLines([&] { aircraft.nextPosMain(); });
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("nextPosMain: "), std::string::npos) << lines.front();
  EXPECT_EQ(aircraft.simState, kRemoved);
  ASSERT_FALSE(g_removeIdQueue.empty());
  EXPECT_EQ(g_removeIdQueue.back(), aircraft.objectId);
}

// ---------------------------------------------------------------------------
// Turns on the ground

struct TurnCase {
  // Names the case in the test output.
  const char* what;
  bool uAtR;        // the sample after T lies exactly at R
  bool curve;       // a curve is built
};

// GoogleTest prints a parameter through this operator; without it a failed case would show up as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const TurnCase& c) { return out << c.what; }

class MotionTurn : public MotionTest, public testing::WithParamInterface<TurnCase> {};

// Both cases end with an active curve, so that alone does not tell them apart. The number of
// samples left and the point where the curve ends do.
TEST_P(MotionTurn, AHundredDegreeTurnIsCurvedUnlessItLeadsBackToR) {
  const TurnCase& c = GetParam();
  PositionSample r = gf_motionSample(0.0, 0.0, kMotionNow);
  PositionSample t = gf_motionSample(0.0, 100.0, kMotionNow + 300);
  // In the second case U lies about 10 m north and 59 m west of R. Seen from T, 100 m north of R,
  // that is a bearing of about 213°, a turn of some 133° from heading 80°.
  PositionSample u = c.uAtR ? r : gf_motionSample(280.0, 60.0, kMotionNow + 600);
  // A copy of R brings R's due tick with it, which would put U before T.
  u.dueTick = kMotionNow + 600;
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {r, t, u});
  // Heading 80°: the turn from T back to R (180°) is 100°.
  aircraft.heading = 80.0 * kDegToRad;
  aircraft.nextPosMain();
  // Without the turn's curve T stays the target; the aircraft, heading 80°
  // off the way to T, then only gets the lead-in curve that ends at T.
  EXPECT_EQ(aircraft.samples.size(), c.curve ? 1u : 2u);
  ASSERT_TRUE(aircraft.curveActive());
  const PositionSample& end = c.curve ? u : t;
  // The curve's points are in metres from R, so the end's latitude difference is converted to
  // metres north.
  EXPECT_NEAR(aircraft.curve.p2North, (end.lat - r.lat) * kMetresPerDegreeLatitude, 0.01);
  if (c.curve) {
    EXPECT_GT(aircraft.curveTurnDeg, 45.0);
    EXPECT_LE(aircraft.curveTurnDeg, 160.0);
  }
  // The curve now leads the heading; a separate turn left pending would work against it.
  EXPECT_FALSE(aircraft.headingTurnPending);
}

INSTANTIATE_TEST_SUITE_P(Table, MotionTurn,
                         testing::Values(TurnCase{"next-but-one at R: no curve", true, false},
                                         TurnCase{"next-but-one elsewhere: a curve", false, true}));

TEST_F(MotionTest, ATaxiTurnOverFortyFiveDegreesTurnsFasterByItsSize) {
  // Up to 45° the taxi turn rate is spread over the segment; a sharper turn
  // speeds it up by the turn over 30° (at most threefold, from 90° on, when
  // the due window also widens). A segment too short for the turn at the
  // taxi rate slows it down instead: a B738 covers 20 m at 10 kt in 389
  // ticks, and 60° at its rate takes 491.
  struct Case {
    double turnDeg;
    double factor;  // of the category's taxi turn rate; 0 = slower than it
    double metres = 300.0;
  };
  // The factor is the turn over 30°: 75 / 30 = 2.5, while 120 / 30 = 4 is cut to 3. The last case
  // repeats the 60° turn on 20 m, where the short segment decides instead.
  for (const Case& c : {Case{30.0, 0.0}, Case{60.0, 2.0}, Case{75.0, 2.5}, Case{120.0, 3.0}, Case{60.0, 0.0, 20.0}}) {
    // The same address is used for each case, so the aircraft of the case before has to go first.
    g_liveAircraft.clear();
    LiveAircraft& aircraft = gf_addGroundAircraft(
        0x100001, {gf_motionSample(0.0, 0.0, kMotionNow), gf_motionSample(0.0, c.metres, kMotionNow + 6000)});
    // The pending turn is set by hand and groundDueTick called directly, so the turn rate depends
    // on these two values and the segment, not on an advance before it.
    aircraft.headingTurnPending = true;
    aircraft.turnAngleDeg = c.turnDeg;
    aircraft.groundDueTick();
    if (c.factor == 0.0) {
      EXPECT_LT(aircraft.turnRate, aircraft.taxiTurnRate) << c.turnDeg << "° over " << c.metres << " m";
    } else {
      EXPECT_DOUBLE_EQ(aircraft.turnRate, aircraft.taxiTurnRate * c.factor) << c.turnDeg;
    }
    // Only the 120° case reaches the 90° from which the late window widens.
    EXPECT_EQ(aircraft.dueWindowLate >= 2000, c.turnDeg >= 90.0) << c.turnDeg;
  }
}

// No curve is started from R here. The advance puts a point M halfway along the 100 m to T, and
// the aircraft first goes straight to M, with T and U kept behind it.
TEST_F(MotionTest, ALongSlowSharpSegmentGetsAMidpoint) {
  PositionSample r = gf_motionSample(0.0, 0.0, kMotionNow);
  PositionSample t = gf_motionSample(0.0, 100.0, kMotionNow + 700);
  PositionSample u = gf_motionSample(45.0, 200.0, kMotionNow + 1400);
  // 45° and 200 m put U about 141 m north and 141 m east of R; taking T's latitude leaves the 141
  // m east.
  u.lat = t.lat;  // due east of T: a 90° turn
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {r, t, u});
  aircraft.nextPosMain();
  EXPECT_FALSE(aircraft.curveActive());
  ASSERT_EQ(aircraft.samples.size(), 3u);  // M, T, U
  const PositionSample& m = aircraft.samples.front();
  EXPECT_NEAR(lf_metres(m.lat, m.lon, r.lat, r.lon), 50.0, 0.5);
}

// The curve leads from R past the corner at T to U, so T is no longer a target of its own. The
// test follows it tick by tick and checks that it ends at U without a jump in heading.
TEST_F(MotionTest, ATaxiRoundACornerFollowsTheCurveToItsEnd) {
  PositionSample r = gf_motionSample(0.0, 0.0, kMotionNow, 10.0);
  PositionSample t = gf_motionSample(0.0, 60.0, kMotionNow + 400, 10.0);
  PositionSample u = gf_sampleAt(t.lat, t.lon, 90.0, 60.0);
  u.dueTick = kMotionNow + 800;
  u.groundSpeed = 10.0;
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {r, t, u});
  aircraft.heading = 0.0;
  aircraft.nextPosMain();
  ASSERT_TRUE(aircraft.curveActive());
  // The number of ticks is known only after the advance has set the front sample and its due tick.
  const std::int32_t ticks = aircraft.ticksTo(aircraft.samples.front());
  double previous = aircraft.heading;
  double largestStep = 0.0;
  for (int i = 0; i < ticks; ++i) {
    aircraft.tick();
    // The angle difference is taken instead of a plain subtraction, so a heading passing through
    // north would not count as a step of almost a full circle.
    largestStep = std::max(largestStep, std::abs(gf_angleDifference(previous, aircraft.heading)));
    previous = aircraft.heading;
  }
  EXPECT_LT(lf_metres(aircraft.lat, aircraft.lon, u.lat, u.lon), 0.5);
  EXPECT_GT(aircraft.heading, 45.0 * kDegToRad);  // turned towards the east
  EXPECT_LE(largestStep, 1.1 * kDegToRad);
}

// ---------------------------------------------------------------------------
// Leaving a stand

class MotionStand : public MotionTest {
 protected:
  // The base fixture is set up first, then the stand is added. Its radius of 0.02 nm, about 37 m,
  // sets the length of a pushback.
  void SetUp() override {
    MotionTest::SetUp();
    Stand stand;
    stand.index = 1;
    stand.id = "A1";
    stand.latitude = kBaseLat;
    stand.longitude = kBaseLon;
    stand.heading = 0.0;
    stand.radius = 0.02;
    g_stands.push_back(stand);
  }

  // Parked at A1 facing north; the feed shows it `metres` away along
  // `bearingDeg`.
  LiveAircraft& parkedAircraft(double bearingDeg, double metres) {
    PositionSample r = gf_motionSample(0.0, 0.0, kMotionNow, 0.0);
    PositionSample t = gf_motionSample(bearingDeg, metres, kMotionNow + 2000, 5.0);
    LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {r, t});
    // The parked state is written directly, without an arrival. The stand id must match the index
    // of the stand above, as the advance looks the stand up by it.
    aircraft.motionState = kParkedAtStand;
    aircraft.standId = 1;
    aircraft.standLat = kBaseLat;
    aircraft.standLon = kBaseLon;
    aircraft.standHeading = 0.0;
    aircraft.leftStand = true;
    // Discards the events sent so far, so that a test counts only those of its own advances.
    gf_takeClientEvents();
    return aircraft;
  }
};

// At 30° off the stand heading the aircraft can leave forwards. The feed's sample is replaced by a
// point straight ahead, one wingspan (twice the half span) away, and the engines are started in
// the same advance.
TEST_F(MotionStand, ThirtyDegreesOffTheStandHeadingPullsOutOneWingspanAhead) {
  LiveAircraft& aircraft = parkedAircraft(30.0, 200.0);
  aircraft.nextPosMain();
  EXPECT_EQ(aircraft.motionState, kOnGround);
  EXPECT_EQ(aircraft.previousMotionState, kParkedAtStand);
  ASSERT_EQ(aircraft.samples.size(), 1u);
  const PositionSample& p = aircraft.samples.front();
  EXPECT_NEAR(lf_metres(p.lat, p.lon, kBaseLat, kBaseLon), 2.0 * aircraft.halfSpanNm * kMetresPerNm, 0.5);
  EXPECT_GT(p.lat, kBaseLat);
  EXPECT_EQ(p.groundSpeed, aircraft.taxiInSpeed);
  EXPECT_EQ(gf_countEvent(gf_takeClientEvents(), kEvEngineAutoStart, 0), 1);
}

// At 120° off, the way out lies behind, so the aircraft is pushed back. M is where the turn is
// decided, P the straight end, S one turn end, and the other waits in spareSample until the
// direction is known.
TEST_F(MotionStand, AHundredAndTwentyDegreesOffPushesBackWithBothTurnEnds) {
  LiveAircraft& aircraft = parkedAircraft(120.0, 200.0);
  aircraft.nextPosMain();
  EXPECT_EQ(aircraft.motionState, kPushback);
  EXPECT_EQ(aircraft.pushbackKind, 2);
  ASSERT_EQ(aircraft.samples.size(), 3u);  // M, P, S
  const PositionSample& p = aircraft.samples[1];
  // 2.5 stand radii of 0.02 nm are 0.05 nm, about 93 m.
  EXPECT_NEAR(lf_metres(p.lat, p.lon, kBaseLat, kBaseLon), 2.5 * 0.02 * kMetresPerNm, 0.5);
  EXPECT_LT(p.lat, kBaseLat);  // tail first, away from the stand heading
  const PositionSample& s = aircraft.samples[2];
  const PositionSample& q = aircraft.spareSample;
  EXPECT_NEAR(lf_metres(s.lat, s.lon, q.lat, q.lon), 2.0 * aircraft.halfSpanNm * kMetresPerNm, 0.5);
  // A negative speed means moving tail first.
  EXPECT_LT(aircraft.signedSpeed, 0.0);
}

TEST_F(MotionStand, APushbackWithoutATurnDirectionEndsStraightAndTheTaxiOutStarts) {
  LiveAircraft& aircraft = parkedAircraft(120.0, 200.0);
  aircraft.nextPosMain();
  // Copied, because the advance at M changes the list of samples.
  const PositionSample p = aircraft.samples[1];
  // Without a direction neither turn end can be chosen, so P remains as the only target.
  aircraft.directionKnown = false;
  g_engineTicks = aircraft.samples.front().dueTick;
  aircraft.nextPosMain();  // at M: straight on to P
  ASSERT_EQ(aircraft.samples.size(), 1u);
  EXPECT_EQ(aircraft.samples.front().lat, p.lat);
  // Empties the events again, so the engine start counted below is the one at P.
  gf_takeClientEvents();
  g_engineTicks = aircraft.samples.front().dueTick;
  aircraft.nextPosMain();  // at P: a 3-s stop, and the taxi-out begins
  EXPECT_EQ(aircraft.motionState, kTaxiOut);
  ASSERT_FALSE(aircraft.samples.empty());
  EXPECT_TRUE(aircraft.samples.front().stop);
  EXPECT_EQ(gf_countEvent(gf_takeClientEvents(), kEvEngineAutoStart, 0), 1);
}

TEST_F(MotionStand, APushbackTurningRightCurvesToTheSpareEnd) {
  LiveAircraft& aircraft = parkedAircraft(120.0, 200.0);
  aircraft.nextPosMain();
  // The spare end is copied before the advance that uses it. A right turn takes this end, a left
  // turn the one in the list.
  const PositionSample q = aircraft.spareSample;
  aircraft.directionKnown = true;
  aircraft.turnRight = true;
  g_engineTicks = aircraft.samples.front().dueTick;
  aircraft.nextPosMain();
  ASSERT_TRUE(aircraft.curveActive());
  ASSERT_EQ(aircraft.samples.size(), 1u);
  // Compared exactly: the sample is taken over as it is, not computed again.
  EXPECT_EQ(aircraft.samples.front().lat, q.lat);
  EXPECT_EQ(aircraft.samples.front().lon, q.lon);
  EXPECT_EQ(aircraft.curveTurnDeg, 90.0);
}

// Compares the speed really covered on the curve with the speed set for a pushback and with the
// speed reported. A curve run at uneven speed would fail even if it ended in the right place.
TEST_F(MotionStand, APushbackTurnsAtPushbackSpeedAndEndsWhenItsLengthIsCovered) {
  LiveAircraft& aircraft = parkedAircraft(120.0, 200.0);
  aircraft.nextPosMain();
  aircraft.directionKnown = true;
  g_engineTicks = aircraft.samples.front().dueTick;
  aircraft.nextPosMain();  // at M: the turn of the tail
  ASSERT_TRUE(aircraft.curveActive());
  const PositionSample end = aircraft.samples.front();
  const double pushbackKt = aircraft.taxiInSpeed;
  double fastestKt = 0.0;
  double mostOffReported = 0.0;
  // Time and aircraft go on together, one tick at a time, until the due tick of the curve's end.
  while (g_engineTicks.load() < end.dueTick) {
    const double lat = aircraft.lat;
    const double lon = aircraft.lon;
    aircraft.tick();
    g_engineTicks = g_engineTicks.load() + 1;
    // Metres in one tick times 100 ticks a second and 3600 seconds an hour, over 1852, gives
    // knots.
    const double knots = lf_metres(lat, lon, aircraft.lat, aircraft.lon) * 100.0 * 3600.0 / kMetresPerNm;
    fastestKt = std::max(fastestKt, knots);
    // The reported speed is negative in a pushback, so adding it gives the difference between the
    // two.
    mostOffReported = std::max(mostOffReported, std::abs(knots + aircraft.signedSpeed));
  }
  EXPECT_LE(fastestKt, 1.02 * pushbackKt);
  EXPECT_LE(mostOffReported, 0.05 * pushbackKt);  // reported tail first, at the speed it moves
  EXPECT_LT(lf_metres(aircraft.lat, aircraft.lon, end.lat, end.lon), 0.5);
}

// Without the stand there is no heading or radius to plan a pushback from. The aircraft falls back
// to plain ground movement with the feed's sample as its target.
TEST_F(MotionStand, APushbackFromAStandTheAirportNoLongerHasTaxisOnFromWhereItIs) {
  LiveAircraft& aircraft = parkedAircraft(120.0, 200.0);
  aircraft.standId = 7;  // the stands were reloaded without it
  aircraft.nextPosMain();
  EXPECT_EQ(aircraft.motionState, kOnGround);
  ASSERT_EQ(aircraft.samples.size(), 1u);
  EXPECT_GT(aircraft.lonPerTick, 0.0);  // towards the feed's position, east-south-east
}

// ---------------------------------------------------------------------------
// The end of the samples

TEST_F(MotionTest, AWaitingAircraftHoldsUntilItsHoldingTimeIsOver) {
  // With a limit of 1, one whole minute is still allowed; the hold ends when two are full, at
  // 12000 ticks.
  MAX_HOLDING_MINUTES.value = 1;
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {gf_motionSample(0.0, 0.0, kMotionNow, 0.0)});
  aircraft.nextPosMain();
  ASSERT_TRUE(aircraft.holding);
  ASSERT_EQ(aircraft.samples.size(), 1u);
  EXPECT_TRUE(aircraft.samples.front().stop);
  EXPECT_EQ(aircraft.samples.front().dueTick, kMotionNow + 300);
  // A hold lasts 300 ticks, so about 40 passes are needed, and 100 leave room enough.
  const int passes = lf_runUntilRemoved(aircraft, 100);
  // Ends at the first 3-s hold end after two whole minutes.
  const std::int32_t held = g_engineTicks.load() - kMotionNow;
  EXPECT_GT(passes, 0);
  EXPECT_GE(held, 12000);
  EXPECT_LT(held, 12300);
}

// Motion state 2 outside on-ground mode: a hold's stop would be erased at
// once as a stop ahead of a flying aircraft, and the hold would append it
// again on every restart of the advance, every tick. Such an aircraft does
// not hold: in one advance it flies on with its extensions, or it ends.
TEST_F(MotionTest, AHoldThatAFlyingAircraftWouldEraseAgainIsResolvedOnce) {
  LiveAircraft& aircraft =
      gf_addFlyingAircraft(0x100001, {gf_aloft(gf_motionSample(0.0, 0.0, kMotionNow, 0.0), 500.0)});
  // Sets the contradiction by hand: the state says on the ground while the aircraft is in flight.
  aircraft.motionState = kOnGround;
  aircraft.nextPosMain();
  EXPECT_EQ(aircraft.simState, kInSimulator);
  EXPECT_FALSE(aircraft.holding);
  ASSERT_EQ(aircraft.samples.size(), 1U);
  EXPECT_FALSE(aircraft.samples.front().stop);
  EXPECT_GT(aircraft.samples.front().dueTick, kMotionNow);  // moved on: the next advance is not due now

  // The only sample here is itself a stop, so this aircraft ends where the first one flew on.
  PositionSample standing = gf_aloft(gf_motionSample(0.0, 0.0, kMotionNow, 0.0), 500.0);
  standing.stop = true;
  LiveAircraft& stopped = gf_addFlyingAircraft(0x100002, {standing});
  stopped.motionState = kOnGround;
  stopped.nextPosMain();
  EXPECT_EQ(stopped.simState, kRemoved);
  EXPECT_FALSE(stopped.holding);
}

TEST_F(MotionTest, AWaitingAircraftInsideAnotherGroundAircraftEndsAtOnce) {
  // Two B738s of 17.96 m half span: within 1.2 times their 35.9 m, 43.1 m,
  // the two stand in one another.
  const std::pair<double, bool> cases[] = {{15.0, true}, {40.0, true}, {46.0, false}};
  std::uint32_t hex = 0x100001;
  for (const auto& [metres, ends] : cases) {
    SCOPED_TRACE(metres);
    // A neighbour left from the case before would stand at 15 or 40 m and spoil the 46 m case.
    g_liveAircraft.clear();
    // The neighbour is not due for 5000 ticks and is never advanced, so it stays where it was put.
    gf_addGroundAircraft(hex++, {gf_motionSample(90.0, metres, kMotionNow + 5000, 0.0)});
    LiveAircraft& aircraft = gf_addGroundAircraft(hex++, {gf_motionSample(0.0, 0.0, kMotionNow, 0.0)});
    aircraft.nextPosMain();
    EXPECT_EQ(aircraft.simState == kRemoved, ends);
    EXPECT_EQ(aircraft.holding, !ends);
  }
}

// With no samples left a flying aircraft makes its own, each at 95% of the speed before: 190 kt,
// 180.5 kt and so on to about 133 kt at the eighth. The advance after that removes it.
TEST_F(MotionTest, AFlyingAircraftWhoseSamplesEndFliesEightSlowerExtensions) {
  LiveAircraft& aircraft =
      gf_addFlyingAircraft(0x100001, {gf_aloft(gf_motionSample(0.0, 0.0, kMotionNow, 200.0), 5000.0)});
  std::vector<double> speeds;
  // The limit of 20 ends the loop even if the aircraft is never removed.
  for (int pass = 0; pass < 20 && aircraft.simState == kInSimulator; ++pass) {
    g_engineTicks = std::max(g_engineTicks.load(), aircraft.samples.front().dueTick);
    aircraft.nextPosMain();
    // The last advance removes the aircraft and adds no sample, so its speed must not be read.
    if (aircraft.simState == kInSimulator) {
      speeds.push_back(aircraft.samples.front().groundSpeed);
    }
  }
  EXPECT_EQ(aircraft.simState, kRemoved);
  ASSERT_EQ(speeds.size(), 8u);
  EXPECT_DOUBLE_EQ(speeds.front(), 190.0);
  for (std::size_t i = 1; i < speeds.size(); ++i) {
    EXPECT_NEAR(speeds[i], 0.95 * speeds[i - 1], 1e-9);
  }
}

TEST_F(MotionTest, ATakeOffWhoseSamplesEndClimbsAtFifteenHundredFeetAMinute) {
  PositionSample r = gf_motionSample(0.0, 0.0, kMotionNow, 120.0);
  r.altitude = 20.0;
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {r});
  // State and heading are set by hand, as extendTrack is called here without an advance and uses
  // them to choose a climb straight ahead.
  aircraft.departure = true;
  aircraft.motionState = kTakeOff;
  aircraft.heading = 0.0;
  aircraft.extendTrack(10);
  ASSERT_EQ(aircraft.samples.size(), 2u);
  const PositionSample& c = aircraft.samples.back();
  EXPECT_EQ(c.dueTick, kMotionNow + 300);  // 3 s ahead on the ground
  EXPECT_DOUBLE_EQ(c.groundSpeed, 150.0);
  EXPECT_DOUBLE_EQ(c.verticalSpeed, 1500.0);
  EXPECT_DOUBLE_EQ(c.altitude, 20.0 + 75.0);  // 1500 ft/min for 3 s
}

TEST_F(MotionTest, AFlyingAircraftFarFromTheUserOrAtTheSmallestRangeEndsWithItsSamples) {
  struct Case {
    bool atMinimum;
    double outNm;  // from the user, with a range of 30 nm
    bool ends;
  };
  const Case cases[] = {{true, 30.0, true}, {false, 30.0, true}, {false, 29.0, false}};  // ends from 29.5 nm
  std::uint32_t hex = 0x100001;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outNm);
    g_rangeAtMinimum = c.atMinimum;
    // The function takes its distance in feet, 6076.11549 to the nautical mile, and its bearing in
    // radians. The user is moved and the aircraft stays at the base point.
    const LatLon user = gf_destinationPoint({kBaseLat, kBaseLon}, 0.0, c.outNm * 6076.11549);
    g_userPosition.latitude = user.latitude;
    g_userPosition.longitude = user.longitude;
    g_lateralRangeNm = 30.0;
    LiveAircraft& aircraft =
        gf_addFlyingAircraft(hex++, {gf_aloft(gf_motionSample(0.0, 0.0, kMotionNow, 200.0), 5000.0)});
    aircraft.nextPosMain();
    EXPECT_EQ(aircraft.simState == kRemoved, c.ends);
  }
}

// A parked aircraft does not end with its samples, since the feed often falls silent at the gate.
// It gets one stop a week long: 7 days of 24 hours at 360000 ticks are 60480000.
TEST_F(MotionTest, AParkedAircraftWhoseSamplesEndWaitsAWeekOnItsHeldStand) {
  Stand stand;
  stand.index = 1;
  stand.heldByLive = true;
  g_stands.push_back(stand);
  PositionSample r = gf_motionSample(0.0, 0.0, kMotionNow, 0.0);
  r.stop = true;
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {r});
  aircraft.motionState = kParkedAtStand;
  aircraft.standId = 1;
  aircraft.atStand = true;
  aircraft.nextPosMain();
  ASSERT_EQ(aircraft.samples.size(), 1u);
  EXPECT_EQ(aircraft.samples.front().dueTick, kMotionNow + 60480000);
  EXPECT_FALSE(aircraft.atStand);
  // The stand stays taken for as long as the aircraft waits on it.
  EXPECT_TRUE(g_stands.front().heldByLive);
}

// ---------------------------------------------------------------------------
// The path near the user

struct NearCase {
  const char* what;
  double bearingFromUserDeg;  // where the aircraft is
  double distanceNm;
  double trackDeg;            // where it flies
  bool created;               // in the simulator (its bearing to the next sample is set)
  bool near;
};

std::ostream& operator<<(std::ostream& out, const NearCase& c) { return out << c.what; }

class MotionNearUser : public MotionTest, public testing::WithParamInterface<NearCase> {};

// User and aircraft are both at 3000 ft, so the height never decides here; distance and track do.
// The aircraft crossing at 2 nm has the user about 12150 ft off its line, while head-on the offset
// is zero.
TEST_P(MotionNearUser, TheUserWithin4000FtOfTheTrackLine) {
  const NearCase& c = GetParam();
  g_userPosition.latitude = kBaseLat;
  g_userPosition.longitude = kBaseLon;
  g_userPosition.altitude = 3000.0;
  const LatLon at = gf_destinationPoint({kBaseLat, kBaseLon}, c.bearingFromUserDeg * kDegToRad,
                                        c.distanceNm * 6076.11549);
  PositionSample front;
  front.lat = at.latitude;
  front.lon = at.longitude;
  front.altitude = 3000.0;
  front.airborne = true;
  // One nautical mile further along the track, so the two samples give its direction.
  const LatLon ahead = gf_destinationPoint(at, c.trackDeg * kDegToRad, 6076.11549);
  PositionSample next = front;
  next.lat = ahead.latitude;
  next.lon = ahead.longitude;
  LiveAircraft& aircraft = gf_addFlyingAircraft(0x100001, {front, next});
  // A new aircraft gets no bearing here; its track can be read from its two samples alone.
  if (c.created) {
    aircraft.bearingToNext = c.trackDeg * kDegToRad;
  } else {
    aircraft.simState = kNotCreated;
  }
  EXPECT_EQ(aircraft.pathNearUser(), c.near);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MotionNearUser,
    testing::Values(NearCase{"head-on from 5 nm", 0.0, 5.0, 180.0, true, true},
                    NearCase{"across at 2 nm", 0.0, 2.0, 90.0, true, false},
                    NearCase{"head-on from 7 nm is too far", 0.0, 7.0, 180.0, true, false},
                    NearCase{"new, north of the user flying east", 0.0, 2.0, 90.0, false, false},
                    NearCase{"new, east of the user flying west at it", 90.0, 2.0, 270.0, false, true}));

// The aircraft is 3000 m north and flies straight at the user, so only the height is left to
// decide. A difference of exactly 3000 ft is too much, 2999 ft is near enough.
TEST_F(MotionTest, ThePathNearTheUserNeedsTheUsersHeight) {
  g_userPosition.latitude = kBaseLat;
  g_userPosition.longitude = kBaseLon;
  g_userPosition.altitude = 0.0;
  PositionSample front = gf_aloft(gf_motionSample(0.0, 3000.0, kMotionNow), 3000.0);
  LiveAircraft& aircraft = gf_addFlyingAircraft(0x100001, {front});
  aircraft.bearingToNext = std::numbers::pi;
  EXPECT_FALSE(aircraft.pathNearUser());
  aircraft.samples.front().altitude = 2999.0;
  EXPECT_TRUE(aircraft.pathNearUser());
}

}  // namespace
