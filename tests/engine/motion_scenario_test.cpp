// Whole runs of one aircraft through the motion code, tick by tick, as the
// engine tick drives it: advance when the front is due, then move unless
// the front is a stop.
#include <gtest/gtest.h>

#include <cmath>

#include "world/aircraft_records.h"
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
  // An aircraft that left in an earlier call is not advanced again. The loops below use the return
  // value as their condition, so they end there too.
  if (aircraft.simState != kInSimulator) {
    return false;
  }
  // The advance comes before the move, so that the move of this tick already follows the new
  // front. The front is read without an empty check: the queue must hold at least one sample.
  if (g_engineTicks.load() >= aircraft.samples.front().dueTick) {
    aircraft.nextPosMain();
  }
  // State and front are read again because nextPosMain() may have changed both in this same tick.
  if (aircraft.simState == kInSimulator && !aircraft.samples.front().stop) {
    aircraft.tick();
  }
  // The clock moves last, so the first call runs at kMotionNow exactly. 200 ticks are the 2 s
  // between two reports, so one tick is 10 ms.
  g_engineTicks = g_engineTicks.load() + 1;
  return aircraft.simState == kInSimulator;
}

TEST_F(MotionTest, ADepartureRollsRotatesAndClimbsOut) {
  // Reports every 2 s along a runway heading north: 40 s of roll from
  // 20 kt to 160 kt, then a climb at 2000 fpm.
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {gf_motionSample(0.0, 0.0, kMotionNow, 20.0)});
  // Distance covered so far; each sample is placed from the base, not from the sample before it.
  double metres = 0.0;
  for (int i = 1; i <= 40; ++i) {
    const double speed = std::min(160.0, 20.0 + 7.0 * i);
    // Knots to metres over 2 s: the first step is at 27 kt, 27 * 0.514444 * 2 = 27.8 m. The cap of
    // 160 kt is reached at i = 20, the last sample on the ground.
    metres += speed * 0.514444 * 2.0;
    PositionSample sample = gf_motionSample(0.0, metres, kMotionNow + 200 * i, speed);
    if (i > 20) {
      // 2000 fpm is 66.7 ft per report, so sample 21 is at 66.7 ft and sample 40 at 1333 ft, above
      // the 1000 ft at which the loop ends.
      sample = gf_aloft(sample, 2000.0 / 30.0 * (i - 20), 2000.0);
    }
    aircraft.samples.push_back(sample);
  }
  aircraft.prepareDeparture();
  // Drops what was queued up to here, so that the gear count below covers the run alone.
  gf_takeClientEvents();
  bool rotated = false;
  int gearUps = 0;
  double lowest = 0.0;
  // The reports last 8000 ticks; the limit of 9000 leaves 10 s more before the run is given up.
  for (int t = 0; t < 9000 && lf_engineTick(aircraft); ++t) {
    ASSERT_TRUE(std::isfinite(aircraft.lat) && std::isfinite(aircraft.lon) && std::isfinite(aircraft.altitude));
    // Latched, because the take-off state has passed by the time the loop ends.
    rotated = rotated || aircraft.motionState == kTakeOff;
    // Taking the events empties the queue, so each one is counted in a single tick.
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
  // Nose up is negative here: for a climb pitch of -0.20 rad the lowest pitch must be -0.18 or
  // less.
  EXPECT_LE(lowest, aircraft.climbPitch * 0.9);  // nose up to about the climb pitch
  EXPECT_FALSE(aircraft.onGroundMode);
}

TEST_F(MotionTest, ATaxiAlongAnLWithStopsEndsHoldingAtItsLastPoint) {
  // North 150 m at 12 kt, a corner, east 150 m, then the reports stand.
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {gf_motionSample(0.0, 0.0, kMotionNow, 12.0)});
  std::int32_t due = kMotionNow;
  PositionSample last = aircraft.samples.front();
  for (int i = 1; i <= 5; ++i) {
    // 30 m in 500 ticks (5 s) is 6 m/s, about the 12 kt reported.
    due += 500;
    last = gf_motionSample(0.0, 30.0 * i, due, 12.0);
    aircraft.samples.push_back(last);
  }
  for (int i = 1; i <= 5; ++i) {
    due += 500;
    // `last` stays at the corner through this loop, so the points lie 30 to 150 m east of it.
    PositionSample east = hcy::test::gf_sampleAt(last.lat, last.lon, 90.0, 30.0 * i);
    east.dueTick = due;
    // Just the fifth point reports zero speed. The test never sets the stop flag itself; it waits
    // for it below.
    east.groundSpeed = i == 5 ? 0.0 : 12.0;
    aircraft.samples.push_back(east);
  }
  const PositionSample end = aircraft.samples.back();
  aircraft.heading = 0.0;
  double largestTurn = 0.0;
  for (int t = 0; t < 8000 && lf_engineTick(aircraft); ++t) {
    largestTurn = std::max(largestTurn, aircraft.turnRate);
    // All three are needed: the queue is down to its last sample, that sample is a stop, and the
    // aircraft has come to hold there.
    if (aircraft.samples.size() == 1 && aircraft.samples.front().stop && aircraft.holding) {
      break;
    }
  }
  // Leaving the simulator ends the loop as well, so that case is ruled out before the place and
  // heading are judged.
  ASSERT_EQ(aircraft.simState, kInSimulator);
  EXPECT_TRUE(aircraft.holding);
  EXPECT_LT(gf_distanceNm({aircraft.lat, aircraft.lon}, {end.lat, end.lon}) * 1852.0, 3.0);
  // Headings are in radians, so east is pi / 2.
  EXPECT_NEAR(aircraft.heading, std::numbers::pi / 2.0, 10.0 * kDegToRad);
  EXPECT_LE(largestTurn, 1.1 * kDegToRad);
}

TEST_F(MotionTest, AnArrivalAtTheParkAirportFlaresTouchesDownAndTurnsOff) {
  // Flat ground at 0 ft; the park airport 3 nm ahead. Reports every 2 s:
  // 140 kt at -700 fpm from 1200 ft, ground reports from the touchdown,
  // slowing to 20 kt, then a turn off to the east.
  g_parkAirport.code = "EHAM";
  g_parkAirport.iata = "AMS";
  // gf_destinationPoint takes feet, hence the 3 nm in feet. Bearing 0 puts the airport under the
  // northbound track.
  const LatLon airport = gf_destinationPoint({hcy::test::kBaseLat, hcy::test::kBaseLon}, 0.0, 3.0 * kFeetPerNm);
  g_parkAirport.latitude = airport.latitude;
  g_parkAirport.longitude = airport.longitude;
  g_parkAirport.elevation = 0.0f;
  PositionSample first = gf_aloft(gf_motionSample(0.0, 0.0, kMotionNow, 140.0), 1200.0, -700.0);
  LiveAircraft& aircraft = hcy::test::gf_addFlyingAircraft(0x100001, {first});
  aircraft.staticCgFt = 8.0;
  aircraft.staticPitch = 0.0;
  // The ground is at 0 ft, so height above ground and altitude start equal.
  aircraft.agl = 1200.0;
  double metres = 0.0;
  double altitude = 1200.0;
  int i = 1;
  for (; altitude > 0.0; ++i) {
    metres += 140.0 * 0.514444 * 2.0;
    // 700 fpm is 23.3 ft per report: 10 ft are left after 51 steps and the 52nd is cut to 0. That
    // one stays a ground report, as gf_aloft is skipped for it.
    altitude = std::max(0.0, altitude - 700.0 / 30.0);
    PositionSample sample = gf_motionSample(0.0, metres, kMotionNow + 200 * i, 140.0);
    if (altitude > 0.0) {
      sample = gf_aloft(sample, altitude, -700.0);
    }
    aircraft.samples.push_back(sample);
  }
  double speed = 140.0;
  // `i` runs on through all three loops, which keeps the due ticks 200 apart without a gap. The
  // speed reaches 20 kt at the 12th step and stays there.
  for (int k = 0; k < 20; ++k, ++i) {
    speed = std::max(20.0, speed - 10.0);
    metres += speed * 0.514444 * 2.0;
    aircraft.samples.push_back(gf_motionSample(0.0, metres, kMotionNow + 200 * i, speed));
  }
  const PositionSample corner = aircraft.samples.back();
  for (int k = 1; k <= 6; ++k, ++i) {
    PositionSample east = hcy::test::gf_sampleAt(corner.lat, corner.lon, 90.0, 20.0 * k);
    east.dueTick = kMotionNow + 200 * i;
    east.groundSpeed = 20.0;
    aircraft.samples.push_back(east);
  }
  gf_takeClientEvents();
  int landingFlaps = 0;
  int spoilersOut = 0;
  int exitLights = 0;
  int highestFlare = 0;
  double sinkAtTouchdown = 0.0;
  double previousAltitude = aircraft.altitude;
  // The 78 reports last 15600 ticks, so the limit leaves 44 s to finish the turn off.
  for (int t = 0; t < 20000 && lf_engineTick(aircraft); ++t) {
    ASSERT_TRUE(std::isfinite(aircraft.lat) && std::isfinite(aircraft.altitude));
    // The simulator's ground report every 20 ticks.
    if (t % 20 == 0) {
      aircraft.agl = aircraft.altitude;
      // On the ground the altitude is pinned to the resting height, 8 ft over the flat ground.
      if (aircraft.onGroundMode || aircraft.countdown > 1) {
        aircraft.altitude = aircraft.staticCgFt;
      } else if (aircraft.agl <= aircraft.staticCgFt + 1.0) {
        // Feet lost in 20 ticks, turned into feet per minute at 6000 ticks a minute: 2 ft lost
        // gives 600 fpm. It must be worked out before previousAltitude is replaced below.
        sinkAtTouchdown = (previousAltitude - aircraft.altitude) / 20.0 * 6000.0;
        aircraft.onGround();
      }
      previousAltitude = aircraft.altitude;
    }
    const auto events = gf_takeClientEvents();
    landingFlaps += gf_countEvent(events, kEvFlaps, 16383);
    spoilersOut += gf_countEvent(events, kEvSpoilers, 16383);
    // Counts only when both events come in the same tick, landing lights off and cabin lights on.
    exitLights += gf_countEvent(events, kEvLandingLights, 0) > 0 && gf_countEvent(events, kEvCabinLights, 1) > 0;
    highestFlare = std::max<int>(highestFlare, aircraft.flarePhase);
    if (exitLights > 0) {
      break;
    }
  }
  EXPECT_EQ(landingFlaps, 1);
  EXPECT_GE(highestFlare, 1);
  EXPECT_TRUE(aircraft.onGroundMode);
  EXPECT_EQ(spoilersOut, 1);
  // The touchdown may be no harder than the 700 fpm of the approach.
  EXPECT_LE(sinkAtTouchdown, 700.0);
  EXPECT_EQ(exitLights, 1);
  EXPECT_FALSE(aircraft.landed);
}

}  // namespace
