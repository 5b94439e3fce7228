// The nose follows the path on the ground: while
// an aircraft moves forward on the ground above 3 kt its heading stays
// within 10° of the way it moves, and an aircraft pushed back moves tail
// first along its path. Whole runs through the motion code, tick by tick, as
// the engine tick drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "airports/stands.h"
#include "world/aircraft_records.h"
#include "engine/creation_removal.h"
#include "engine/engine_tick.h"
#include "engine/live_motion.h"
#include "engine/sim_client.h"
#include "world/user_position.h"
#include "liveries/livery_index.h"
#include "motion_fixture.h"

namespace {

using hcy::test::gf_addGroundAircraft;
using hcy::test::gf_motionSample;
using hcy::test::gf_sampleAt;
using hcy::test::kBaseLat;
using hcy::test::kBaseLon;
using hcy::test::kMotionNow;
using hcy::test::MotionTest;

constexpr double kKnot = 1852.0 / 3600.0;  // m/s
constexpr double kTicksPerSecond = 100.0;

// A point `east` and `north` metres from the base.
PositionSample lf_at(double east, double north) {
  PositionSample sample;
  sample.lat = kBaseLat + north / kMetresPerDegreeLatitude;
  sample.lon = kBaseLon + east / (kMetresPerDegreeLatitude * std::cos(kBaseLat * kDegToRad));
  return sample;
}

// Points every `step` metres along a path of straight pieces and circular
// turns: it starts at (0, 0) going `headingDeg`; each piece is (metres,
// turn in degrees over those metres; positive clockwise).
std::vector<PositionSample> lf_path(double headingDeg, std::initializer_list<std::pair<double, double>> pieces,
                                    double step) {
  std::vector<PositionSample> points;
  double east = 0.0;
  double north = 0.0;
  double heading = headingDeg * kDegToRad;
  double walked = 0.0;
  double nextAt = 0.0;
  constexpr double kDs = 0.05;
  for (const auto& [metres, turnDeg] : pieces) {
    const int n = static_cast<int>(std::round(metres / kDs));
    for (int i = 0; i < n; ++i) {
      if (walked >= nextAt - 1e-9) {
        points.push_back(lf_at(east, north));
        nextAt += step;
      }
      heading += turnDeg * kDegToRad / n / 2.0;
      east += std::sin(heading) * kDs;
      north += std::cos(heading) * kDs;
      heading += turnDeg * kDegToRad / n / 2.0;
      walked += kDs;
    }
  }
  points.push_back(lf_at(east, north));
  return points;
}

// Feed samples on the path's points, `seconds` apart at `knots`.
std::vector<PositionSample> lf_samples(const std::vector<PositionSample>& points, double knots, double seconds) {
  std::vector<PositionSample> samples;
  std::int32_t due = kMotionNow;
  for (PositionSample sample : points) {
    sample.groundSpeed = knots;
    sample.dueTick = due;
    due += static_cast<std::int32_t>(seconds * kTicksPerSecond);
    samples.push_back(sample);
  }
  return samples;
}

struct RunFigures {
  double largestNoseOff = 0.0;  // degrees, moving above 3 kt
  double largestTailOff = 0.0;  // degrees, moving tail first above 3 kt
  double fastestTurn = 0.0;     // degrees per tick
  bool turnedFasterThanThePart = false;
  int ticksMoving = 0;
  double fastestKt = 0.0;            // along the path
  double mostAboveReported = 0.0;    // the path's speed over the speed reported, largest ratio
};

// One engine tick of one aircraft, as the engine tick drives it.
bool lf_engineTick(LiveAircraft& aircraft) {
  if (aircraft.simState != kInSimulator) {
    return false;
  }
  if (g_engineTicks.load() >= aircraft.samples.front().dueTick) {
    aircraft.nextPosMain();
  }
  if (aircraft.simState == kInSimulator && !aircraft.samples.empty() && !aircraft.samples.front().stop) {
    aircraft.tick();
  }
  g_engineTicks = g_engineTicks.load() + 1;
  return aircraft.simState == kInSimulator;
}

// Runs the aircraft for `ticks`, weighing each tick's move against its
// heading: forward unless `tailFirst`.
RunFigures lf_run(LiveAircraft& aircraft, int ticks, bool tailFirst = false) {
  RunFigures run;
  for (int i = 0; i < ticks; ++i) {
    const double lat = aircraft.lat;
    const double lon = aircraft.lon;
    const double heading = aircraft.heading;
    const double rate = std::max(aircraft.turnRate, aircraft.taxiTurnRate);
    if (!lf_engineTick(aircraft)) {
      break;
    }
    const double turn = std::abs(gf_angleDifference(heading, aircraft.heading));
    run.fastestTurn = std::max(run.fastestTurn, turn * kRadToDeg);
    run.turnedFasterThanThePart = run.turnedFasterThanThePart || turn > rate + 1e-9;
    const double metres = gf_distanceNm({lat, lon}, {aircraft.lat, aircraft.lon}) * kMetresPerNm;
    if (metres * kTicksPerSecond <= 3.0 * kKnot) {
      continue;
    }
    ++run.ticksMoving;
    const double knots = metres * kTicksPerSecond / kKnot;
    run.fastestKt = std::max(run.fastestKt, knots);
    run.mostAboveReported = std::max(run.mostAboveReported, knots / std::abs(aircraft.signedSpeed));
    const double travel = gf_initialBearing({lat, lon}, {aircraft.lat, aircraft.lon});
    const double off = std::abs(gf_angleDifference(travel, aircraft.heading)) * kRadToDeg;
    if (tailFirst) {
      run.largestTailOff = std::max(run.largestTailOff, 180.0 - off);
    } else {
      run.largestNoseOff = std::max(run.largestNoseOff, off);
    }
  }
  return run;
}

double lf_metresBetween(const PositionSample& a, const PositionSample& b) {
  return gf_distanceNm({a.lat, a.lon}, {b.lat, b.lon}) * kMetresPerNm;
}

LiveAircraft& lf_taxiing(const std::vector<PositionSample>& samples, double headingDeg) {
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {samples.front()});
  aircraft.samples.assign(samples.begin(), samples.end());
  aircraft.heading = headingDeg * kDegToRad;
  return aircraft;
}

TEST_F(MotionTest, ASharpTaxiTurnAt15KtKeepsTheNoseOnThePath) {
  // East along a taxiway, a right turn of 90° on a 30-m radius onto a
  // crossing one, south along it: reports every 4 s at 15 kt, as the demo's
  // departures taxi.
  const double radius = 30.0;
  const auto points =
      lf_path(90.0, {{200.0, 0.0}, {radius * std::numbers::pi / 2.0, 90.0}, {250.0, 0.0}}, 15.0 * kKnot * 4.0);
  LiveAircraft& aircraft = lf_taxiing(lf_samples(points, 15.0, 4.0), 90.0);
  const RunFigures run = lf_run(aircraft, 12000);
  EXPECT_GT(run.ticksMoving, 3000);
  EXPECT_LE(run.largestNoseOff, 10.0);
  // It went round the corner and on south to the last report.
  EXPECT_NEAR(aircraft.heading * kRadToDeg, 180.0, 10.0);
  const PositionSample& last = points.back();
  EXPECT_LT(gf_distanceNm({aircraft.lat, aircraft.lon}, {last.lat, last.lon}) * kMetresPerNm, 20.0);
}

TEST_F(MotionTest, ReportsOffToOneSideStartAlongTheHeadingAndCurveOntoThePath) {
  // The aircraft heads north; its reports lead 40° to the right of that
  // and then go on north-east: only two reports are ever ahead, so no turn
  // curve is built at the first one.
  const PositionSample r = gf_motionSample(0.0, 0.0, kMotionNow, 15.0);
  const PositionSample t = gf_motionSample(40.0, 80.0, kMotionNow + 1040, 15.0);
  LiveAircraft& aircraft = lf_taxiing({r, t}, 0.0);
  const RunFigures run = lf_run(aircraft, 1000);
  EXPECT_GT(run.ticksMoving, 500);
  EXPECT_LE(run.largestNoseOff, 10.0);
}

TEST_F(MotionTest, AGentleBendKeepsItsOwnTurnRate) {
  // A bend of 12° between long straight legs: the taxi rules' own turn rate keeps
  // the nose on the path, so nothing turns it faster.
  const auto points = lf_path(0.0, {{150.0, 0.0}, {40.0, 12.0}, {150.0, 0.0}}, 15.0 * kKnot * 4.0);
  LiveAircraft& aircraft = lf_taxiing(lf_samples(points, 15.0, 4.0), 0.0);
  const RunFigures run = lf_run(aircraft, 5000);
  EXPECT_GT(run.ticksMoving, 2000);
  EXPECT_LE(run.largestNoseOff, 10.0);
  EXPECT_FALSE(run.turnedFasterThanThePart);
}

TEST_F(MotionTest, ATurnWhoseFirstLegIsShortKeepsTheSpeedItReports) {
  // Taxiing at 13 kt heading 95°, the reports turn 73° right 10 m ahead and
  // run on 60 m and 100 m to the south-south-east: the curve's control point
  // lies near its start, so its legs are 10 m and 60 m long. The aircraft
  // must neither race along the long leg nor turn faster than it may; where
  // the bend is too tight for 13 kt it slows, and says so.
  constexpr double kKt = 13.2;
  const double metresPerTick = kKt * kKnot / kTicksPerSecond;
  PositionSample r = lf_at(0.0, 0.0);
  PositionSample t = gf_sampleAt(r.lat, r.lon, 95.0, 10.0);
  PositionSample u = gf_sampleAt(t.lat, t.lon, 168.0, 60.0);
  PositionSample v = gf_sampleAt(u.lat, u.lon, 168.0, 100.0);
  std::vector<PositionSample> samples{r, t, u, v};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i].groundSpeed = kKt;
    samples[i].dueTick =
        i == 0 ? kMotionNow
               : samples[i - 1].dueTick +
                     static_cast<std::int32_t>(lf_metresBetween(samples[i - 1], samples[i]) / metresPerTick);
  }
  LiveAircraft& aircraft = lf_taxiing(samples, 95.0);
  const RunFigures run = lf_run(aircraft, samples.back().dueTick - kMotionNow);
  EXPECT_GT(run.ticksMoving, 1500);
  EXPECT_LE(run.mostAboveReported, 1.05);
  EXPECT_LE(run.fastestKt, 1.25 * kKt);
  EXPECT_FALSE(run.turnedFasterThanThePart);
  EXPECT_LE(run.largestNoseOff, 10.0);
}

TEST_F(MotionTest, TargetsBehindTheAircraftAreTurnedToWhereItStands) {
  // Heading north, the reports lead south: the aircraft turns round where
  // it stands before it moves, never sliding sideways or backwards.
  const PositionSample r = gf_motionSample(0.0, 0.0, kMotionNow);
  const PositionSample t = gf_motionSample(180.0, 100.0, kMotionNow + 2000);
  const PositionSample u = gf_motionSample(180.0, 200.0, kMotionNow + 3000);
  LiveAircraft& aircraft = lf_taxiing({r, t, u}, 0.0);
  const RunFigures run = lf_run(aircraft, 3500);
  EXPECT_GT(run.ticksMoving, 500);
  EXPECT_LE(run.largestNoseOff, 10.0);
  EXPECT_LT(aircraft.lat, t.lat);  // on its way south
}

TEST_F(MotionTest, AnAircraftTheFeedShowsPushedBackMovesTailFirst) {
  // Reports 2 s apart at 3.5 kt going east whose heading says the nose
  // points west (a pushback seen by the feed), the tail then turning north.
  const auto points = lf_path(90.0, {{30.0, 0.0}, {25.0, -90.0}, {20.0, 0.0}}, 3.5 * kKnot * 2.0);
  std::vector<PositionSample> samples = lf_samples(points, 3.5, 2.0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double travel = i + 1 < samples.size()
                              ? gf_initialBearing({samples[i].lat, samples[i].lon},
                                                  {samples[i + 1].lat, samples[i + 1].lon})
                              : 0.0;
    samples[i].heading = gf_wrapAngle(travel + std::numbers::pi);
    samples[i].headingValid = true;
    samples[i].adsbHeading = true;
  }
  LiveAircraft& aircraft = lf_taxiing(samples, 270.0);
  const RunFigures run = lf_run(aircraft, 4500, true);
  EXPECT_GT(run.ticksMoving, 1000);
  EXPECT_LE(run.largestTailOff, 10.0);
  EXPECT_NEAR(gf_angleDifference(aircraft.heading, std::numbers::pi), 0.0, 15.0 * kDegToRad);  // nose south
}

TEST_F(MotionTest, TheLastLegIntoAStandEndsOnTheStandsHeading) {
  // Taxiing east along a lane at 4 kt, the stand 30 m ahead and 25 m to the
  // north, nose in facing north.
  PositionSample r = lf_at(0.0, 0.0);
  r.groundSpeed = 4.0;
  r.dueTick = kMotionNow;
  PositionSample leg = lf_at(30.0, 25.0);
  leg.groundSpeed = 4.0;
  leg.dueTick = kMotionNow + 2000;
  PositionSample parked = leg;
  parked.stop = true;
  parked.groundSpeed = 0.0;
  parked.dueTick = kMotionNow + 2300;
  LiveAircraft& aircraft = lf_taxiing({r, leg, parked}, 90.0);
  aircraft.motionState = kTaxiToStand;
  aircraft.standLat = leg.lat;
  aircraft.standLon = leg.lon;
  aircraft.standHeading = 0.0;
  aircraft.bearingToNext = 0.0;
  RunFigures run;
  for (int i = 0; i < 2100 && aircraft.samples.size() > 1; ++i) {
    const RunFigures one = lf_run(aircraft, 1);
    run.largestNoseOff = std::max(run.largestNoseOff, one.largestNoseOff);
    run.ticksMoving += one.ticksMoving;
  }
  EXPECT_GT(run.ticksMoving, 1000);
  EXPECT_LE(run.largestNoseOff, 10.0);
  EXPECT_LT(gf_distanceNm({aircraft.lat, aircraft.lon}, {leg.lat, leg.lon}) * kMetresPerNm, 2.0);
  EXPECT_LE(std::abs(gf_angleDifference(aircraft.heading, 0.0)) * kRadToDeg, 10.0);
}

TEST_F(MotionTest, AGroundAircraftFarBehindItsSamplesHurriesAtTwiceItsSpeedAtMost) {
  // The next report, 100 m on at 10 kt, was due 50 s ago (a hold the feed
  // has long left behind): the due-tick window alone would have the
  // aircraft there in a quarter of a second.
  const PositionSample r = gf_motionSample(0.0, 0.0, kMotionNow);
  const PositionSample t = gf_motionSample(0.0, 100.0, kMotionNow - 5000);
  LiveAircraft& aircraft = lf_taxiing({r, t}, 0.0);
  aircraft.nextPosMain();
  ASSERT_EQ(aircraft.samples.size(), 1u);
  const double seconds = aircraft.ticksTo(aircraft.samples.front()) / kTicksPerSecond;
  EXPECT_GE(seconds, 100.0 / (2.0 * 10.0 * kKnot) - 0.02);
  EXPECT_LE(seconds, 100.0 / (10.0 * kKnot));
}

// ---------------------------------------------------------------------------
// Created in a pushback

class GroundCreation : public hcy::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_paxByAirlineType["KLM"]["B738"] = {"Boeing 737-800 KLM"};
    g_userOnGround = false;
    g_userPosition.latitude = kBaseLat + 1.0;  // far away, high up
    g_userPosition.longitude = kBaseLon;
    g_userPosition.altitude = 30000.0;
    g_userPosition.altitudeAboveGround = 30000.0;
    g_engineTicks = 1000;
  }
};

TEST_F(GroundCreation, AnAircraftCreatedInItsPushbackFacesTheWayTheFeedSays) {
  // Pushed north at 3 kt, nose south: the feed's heading is 180°.
  PositionSample first = lf_at(0.0, 0.0);
  first.dueTick = 1100;
  first.groundSpeed = 3.0;
  first.heading = std::numbers::pi;
  first.headingValid = true;
  PositionSample second = lf_at(0.0, 6.0);
  second.dueTick = 1300;
  second.groundSpeed = 3.0;
  second.heading = std::numbers::pi;
  second.headingValid = true;
  LiveAircraft& aircraft = hcy::test::gf_addLive(hcy::test::gf_record(0x484C12, 1000.0, "KLM1234"));
  aircraft.samples.assign({first, second});
  gf_creationGate(aircraft);
  ASSERT_EQ(aircraft.simState, kCreationRequested);
  EXPECT_EQ(aircraft.motionState, kOnGround);
  EXPECT_NEAR(aircraft.heading, std::numbers::pi, 1e-9);

  // One that taxis forward faces the way it goes, whatever its reports say.
  PositionSample forward = second;
  forward.heading = 0.3;
  LiveAircraft& taxiing = hcy::test::gf_addLive(hcy::test::gf_record(0x484C14, 1000.0, "KLM99"));
  taxiing.samples.assign({first, forward});
  gf_creationGate(taxiing);
  ASSERT_EQ(taxiing.simState, kCreationRequested);
  EXPECT_NEAR(gf_angleDifference(taxiing.heading, 0.0), 0.0, 0.01);
}

}  // namespace
