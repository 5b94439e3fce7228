// Whole runs of one aircraft through the motion code, tick by tick, as the
// engine tick drives it: advance when the front is due, then move unless
// the front is a stop.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/aircraft_records.h"
#include "engine/engine_tick.h"
#include "engine/live_motion.h"
#include "motion_fixture.h"

namespace {

using hcy::test::gf_addGroundAircraft;
using hcy::test::gf_aloft;
using hcy::test::gf_countEvent;
using hcy::test::gf_motionSample;
using hcy::test::gf_takeClientEvents;
using hcy::test::kMotionNow;
using hcy::test::MotionTest;

// One engine tick of one aircraft; false once it has left the simulator.
bool lf_engineTick(LiveAircraft& aircraft) {
  if (aircraft.simState != kInSimulator) {
    return false;
  }
  if (g_engineTicks.load() >= aircraft.samples.front().dueTick) {
    aircraft.nextPosMain();
  }
  if (aircraft.simState == kInSimulator && !aircraft.samples.front().stop) {
    aircraft.tick();
  }
  g_engineTicks = g_engineTicks.load() + 1;
  return aircraft.simState == kInSimulator;
}

TEST_F(MotionTest, ADepartureRollsRotatesAndClimbsOut) {
  // Reports every 2 s along a runway heading north: 40 s of roll from
  // 20 kt to 160 kt, then a climb at 2000 fpm.
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {gf_motionSample(0.0, 0.0, kMotionNow, 20.0)});
  double metres = 0.0;
  for (int i = 1; i <= 40; ++i) {
    const double speed = std::min(160.0, 20.0 + 7.0 * i);
    metres += speed * 0.514444 * 2.0;
    PositionSample sample = gf_motionSample(0.0, metres, kMotionNow + 200 * i, speed);
    if (i > 20) {
      sample = gf_aloft(sample, 2000.0 / 30.0 * (i - 20), 2000.0);
    }
    aircraft.samples.push_back(sample);
  }
  aircraft.prepareDeparture();
  gf_takeClientEvents();
  bool rotated = false;
  int gearUps = 0;
  double lowest = 0.0;
  for (int t = 0; t < 9000 && lf_engineTick(aircraft); ++t) {
    ASSERT_TRUE(std::isfinite(aircraft.lat) && std::isfinite(aircraft.lon) && std::isfinite(aircraft.altitude));
    rotated = rotated || aircraft.motionState == kTakeOff;
    gearUps += gf_countEvent(gf_takeClientEvents(), kEvGear, 0);
    lowest = std::min(lowest, aircraft.pitch);
    if (aircraft.motionState == kAirborne && aircraft.altitude > 1000.0) {
      break;
    }
  }
  EXPECT_TRUE(rotated);
  EXPECT_EQ(aircraft.motionState, kAirborne);
  EXPECT_GT(aircraft.altitude, 1000.0);
  EXPECT_GE(gearUps, 1);
  EXPECT_LE(lowest, aircraft.climbPitch * 0.9);  // nose up to about the climb pitch
  EXPECT_FALSE(aircraft.onGroundMode);
}

TEST_F(MotionTest, ATaxiAlongAnLWithStopsEndsHoldingAtItsLastPoint) {
  // North 150 m at 12 kt, a corner, east 150 m, then the reports stand.
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {gf_motionSample(0.0, 0.0, kMotionNow, 12.0)});
  std::int32_t due = kMotionNow;
  PositionSample last = aircraft.samples.front();
  for (int i = 1; i <= 5; ++i) {
    due += 500;
    last = gf_motionSample(0.0, 30.0 * i, due, 12.0);
    aircraft.samples.push_back(last);
  }
  for (int i = 1; i <= 5; ++i) {
    due += 500;
    PositionSample east = hcy::test::gf_sampleAt(last.lat, last.lon, 90.0, 30.0 * i);
    east.dueTick = due;
    east.groundSpeed = i == 5 ? 0.0 : 12.0;
    aircraft.samples.push_back(east);
  }
  const PositionSample end = aircraft.samples.back();
  aircraft.heading = 0.0;
  double largestTurn = 0.0;
  for (int t = 0; t < 8000 && lf_engineTick(aircraft); ++t) {
    largestTurn = std::max(largestTurn, aircraft.turnRate);
    if (aircraft.samples.size() == 1 && aircraft.samples.front().stop && aircraft.holding) {
      break;
    }
  }
  ASSERT_EQ(aircraft.simState, kInSimulator);
  EXPECT_TRUE(aircraft.holding);
  EXPECT_LT(gf_distanceNm({aircraft.lat, aircraft.lon}, {end.lat, end.lon}) * 1852.0, 3.0);
  EXPECT_NEAR(aircraft.heading, std::numbers::pi / 2.0, 10.0 * kDegToRad);
  EXPECT_LE(largestTurn, 1.1 * kDegToRad);
}

}  // namespace
