/*
 * Puts LiveAircraft records with hand-made position samples into the engine, calls their step
 * methods directly, and checks the rates, states and client events that come out, from rotation
 * through climb, approach and flare to rollout. Each test sets the fields a step reads, runs it,
 * then compares the record with worked-out numbers. gf_takeClientEvents hands over the events
 * queued so far and empties the queue, so a call before the step discards what the set-up sent.
 * The clock g_engineTicks, the list g_liveAircraft, the park airport and the QNH are shared
 * globals, so loops over cases must reset what they reuse. The last fixture also connects to the
 * simulated simulator, to read controls back from the object.
 */
#include <windows.h>

#include <SimConnect.h>
#include <gtest/gtest.h>
#include <simconnect_standin.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "airports/airport_data.h"
#include "app/tick_loop.h"
#include "core/thread_role.h"
#include "world/aircraft_records.h"
#include "engine/engine_tick.h"
#include "engine/live_motion.h"
#include "engine/sim_client.h"
#include "feed/rt_client.h"
#include "motion_fixture.h"
#include "support/log_capture.h"

namespace {

using hcy::test::gf_addFlyingAircraft;
using hcy::test::gf_addGroundAircraft;
using hcy::test::gf_aloft;
using hcy::test::gf_countEvent;
using hcy::test::gf_motionSample;
using hcy::test::gf_takeClientEvents;
using hcy::test::kBaseLat;
using hcy::test::kBaseLon;
using hcy::test::kMotionNow;
using hcy::test::MotionTest;

// A flying aircraft between two samples at `altitude`, the second with the
// vertical speed given, 20 s apart.
LiveAircraft& lf_flying(double altitude, double verticalSpeed, std::uint32_t hexId = 0x100001,
                        const std::string& type = "B738") {
  // Both samples carry the same altitude and vertical speed; a test that needs a slope or a
  // touchdown overwrites samples[0] or samples[1] after the aircraft is added. The 2000 ticks
  // between them are 20 s, so one tick is 10 ms and a minute has 6000 ticks, the divisor behind
  // the rates expected further down.
  PositionSample r = gf_aloft(gf_motionSample(0.0, 0.0, kMotionNow, 200.0), altitude, verticalSpeed);
  PositionSample t = gf_aloft(gf_motionSample(0.0, 2000.0, kMotionNow + 2000, 200.0), altitude, verticalSpeed);
  return gf_addFlyingAircraft(hexId, {r, t}, type);
}

// Puts the park airport on bearing 0 from the base point, where the sample tracks start, so the
// argument is close to the aircraft's distance from it. The elevation of -11 ft is the height a
// touchdown at standard pressure aims for, and being neither 0 nor the samples' altitude it shows
// which of them was used.
void lf_setParkAirport(double distanceNm) {
  const LatLon at = gf_destinationPoint({kBaseLat, kBaseLon}, 0.0, distanceNm * kFeetPerNm);
  g_parkAirport.code = "EHAM";
  g_parkAirport.iata = "AMS";
  g_parkAirport.latitude = at.latitude;
  g_parkAirport.longitude = at.longitude;
  g_parkAirport.elevation = -11.0f;
}

// ---------------------------------------------------------------------------
// Take-off

TEST_F(MotionTest, TheClimbOutGainsAltitudeInStagesAndTheGearGoesUpAt300) {
  // A single sample is enough, because the climb steps below are called directly and do not go
  // through nextPosMain.
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {gf_motionSample(0.0, 0.0, kMotionNow, 150.0)});
  aircraft.pitch = 0.0;
  aircraft.departure = true;
  aircraft.altitudePerTick = 0.6;
  aircraft.startTakeOff();
  // An ASSERT, since the pitch rate below is worked out for exactly 200 ticks: from a pitch of 0,
  // each tick adds one 200th of the rotation pitch.
  ASSERT_EQ(aircraft.rotationTicks, 200);
  EXPECT_EQ(aircraft.motionState, kTakeOff);
  EXPECT_DOUBLE_EQ(aircraft.pitchPerTick, aircraft.rotationPitch / 200.0);
  gf_takeClientEvents();
  std::map<std::int32_t, double> gain;  // by countdown
  // 1 stands for "no gear event yet"; the expected value is negative, so the two cannot be
  // confused.
  std::int32_t gearUpAt = 1;
  // The bound of -2000 only ends the loop should the aircraft never become airborne; the state
  // check after it would then fail.
  while (aircraft.motionState == kTakeOff && aircraft.countdown > -2000) {
    const double before = aircraft.altitude;
    // The key is taken before the call, so it does not depend on what the step leaves in the
    // countdown when it changes state.
    const std::int32_t c = aircraft.countdown - 1;
    aircraft.takeOffClimbStep();
    gain[c] = aircraft.altitude - before;
    if (gearUpAt == 1 && gf_countEvent(gf_takeClientEvents(), kEvGear, 0) == 1) {
      gearUpAt = c;
    }
  }
  EXPECT_FALSE(aircraft.onGroundMode);
  EXPECT_EQ(gain.at(1), 0.0);
  EXPECT_EQ(gain.at(0), 0.0);
  // The climb comes in as shares of altitudePerTick = 0.6: a tenth from -1 (0.06), a fifth from
  // -100 (0.12), half from -200 (0.3) and all of it from -300 (0.6). Checking the last tick of one
  // stage and the first of the next pins each boundary.
  EXPECT_NEAR(gain.at(-1), 0.06, 1e-9);
  EXPECT_NEAR(gain.at(-99), 0.06, 1e-9);
  EXPECT_NEAR(gain.at(-100), 0.12, 1e-9);
  EXPECT_NEAR(gain.at(-199), 0.12, 1e-9);
  EXPECT_NEAR(gain.at(-200), 0.3, 1e-9);
  EXPECT_NEAR(gain.at(-299), 0.3, 1e-9);
  EXPECT_NEAR(gain.at(-300), 0.6, 1e-9);
  EXPECT_NEAR(gain.at(-301), 0.6, 1e-9);
  EXPECT_EQ(gearUpAt, -300);
  EXPECT_EQ(aircraft.motionState, kAirborne);  // the climb pitch reached at agl 2500
  // Nose up is negative here, so "less or equal" means at least as steep as the climb pitch.
  EXPECT_LE(aircraft.pitch, aircraft.climbPitch);
  EXPECT_EQ(aircraft.throttleIndex, 3);
}

// The samples ahead of a roll at 150 kt, and whether they must turn it into a take-off.
struct TriggerCase {
  const char* what;
  double nextSpeed;
  double nextVerticalSpeed;
  bool nextAirborne;
  bool takesOff;
};

// GoogleTest prints the parameter through this operator, so a failing case is named by its text
// and not by its raw bytes.
std::ostream& operator<<(std::ostream& out, const TriggerCase& c) { return out << c.what; }

// MotionTest is a plain fixture, so the parameter comes in through WithParamInterface beside it;
// TestWithParam would bring in a second testing::Test base.
class MotionTakeOffTrigger : public MotionTest, public testing::WithParamInterface<TriggerCase> {};

TEST_P(MotionTakeOffTrigger, ARollFastEnoughRotates) {
  const TriggerCase& c = GetParam();
  PositionSample r = gf_motionSample(0.0, 0.0, kMotionNow, 150.0);
  PositionSample t = gf_motionSample(0.0, 500.0, kMotionNow + 300, c.nextSpeed);
  t.verticalSpeed = c.nextVerticalSpeed;
  t.airborne = c.nextAirborne;
  t.altitude = c.nextAirborne ? 100.0 : 0.0;
  // The third sample repeats the second's speed, vertical speed and airborne flag further along
  // the track, so the samples ahead agree with each other whichever of them the trigger looks at.
  PositionSample u = t;
  u.lat += 0.01;
  u.dueTick = kMotionNow + 1000;
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {r, t, u});
  aircraft.departure = true;
  aircraft.nextPosMain();
  // Comparing the two booleans covers both directions: a roll that must not rotate fails here just
  // as one that must.
  EXPECT_EQ(aircraft.motionState == kTakeOff, c.takesOff);
}

// The last three cases each differ from a level take-off in one thing at most: 150 kt and airborne
// rotates, 120 kt does not, and 150 kt with the samples still on the ground does not either.
INSTANTIATE_TEST_SUITE_P(
    Table, MotionTakeOffTrigger,
    testing::Values(TriggerCase{"climbing samples ahead", 150.0, 1500.0, true, true},
                    TriggerCase{"level samples, fast and airborne", 150.0, 0.0, true, true},
                    TriggerCase{"level samples, too slow", 120.0, 0.0, true, false},
                    TriggerCase{"level samples on the ground", 150.0, 0.0, false, false}));

// ---------------------------------------------------------------------------
// Flight

struct PitchCase {
  // In feet per minute; the target beside it is in degrees with nose up negative, so a climb has
  // the lower number.
  double verticalSpeed;
  double targetDeg;
};

std::ostream& operator<<(std::ostream& out, const PitchCase& c) { return out << c.verticalSpeed << " fpm"; }

class MotionPitch : public MotionTest, public testing::WithParamInterface<PitchCase> {};

// The target pitch is not readable on the record, so it is found indirectly: an aircraft already
// at the expected target must get a pitch rate of 0. A second aircraft far from it shows the limit
// on the rate.
TEST_P(MotionPitch, ThePitchFollowsTheVerticalSpeedWithinTheCategoryRate) {
  const PitchCase& c = GetParam();
  LiveAircraft& atTarget = lf_flying(5000.0, c.verticalSpeed, 0x100001);
  atTarget.pitch = c.targetDeg * kDegToRad;
  atTarget.nextPosMain();
  EXPECT_NEAR(atTarget.pitchPerTick, 0.0, 1e-12);

  LiveAircraft& far = lf_flying(5000.0, c.verticalSpeed, 0x100002);
  // 30° too far nose down calls for a negative rate. Spread over the 2000 ticks between the
  // samples it would be 0.015° per tick, twice the limit of 0.0075°, so the limit must show.
  far.pitch = (c.targetDeg + 30.0) * kDegToRad;
  far.nextPosMain();
  EXPECT_NEAR(far.pitchPerTick, -0.0075 * kDegToRad, 1e-12);  // a Large's limit
}

// The targets do not lie on one straight line: against the -3.0° of level flight, 600 fpm raises
// the nose by 2.2° and 3000 fpm by 8.8°, while a descent at 3000 fpm lowers it by 5.5°.
INSTANTIATE_TEST_SUITE_P(Table, MotionPitch,
                         testing::Values(PitchCase{3000.0, -11.8}, PitchCase{-3000.0, 2.5}, PitchCase{0.0, -3.0},
                                         PitchCase{600.0, -5.2}));

// Five samples 10 s apart climb through 10000 ft, and four calls of nextPosMain walk along them.
// The events are drained after each call, so every entry of the two vectors belongs to one call
// alone.
TEST_F(MotionTest, TheLowAndHighLightSetsAreEachSentOnceAcross10000Ft) {
  PositionSample s1 = gf_aloft(gf_motionSample(0.0, 0.0, kMotionNow, 250.0), 9990.0, 1500.0);
  PositionSample s2 = gf_aloft(gf_motionSample(0.0, 2000.0, kMotionNow + 1000, 250.0), 9995.0, 1500.0);
  PositionSample s3 = gf_aloft(gf_motionSample(0.0, 4000.0, kMotionNow + 2000, 250.0), 10000.0, 1500.0);
  PositionSample s4 = gf_aloft(gf_motionSample(0.0, 6000.0, kMotionNow + 3000, 250.0), 10400.0, 1500.0);
  PositionSample s5 = gf_aloft(gf_motionSample(0.0, 8000.0, kMotionNow + 4000, 250.0), 10800.0, 1500.0);
  LiveAircraft& aircraft = gf_addFlyingAircraft(0x100001, {s1, s2, s3, s4, s5});
  aircraft.agl = 9000.0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> all;
  std::vector<int> landingOn;
  std::vector<int> gearUp;
  for (int i = 0; i < 4; ++i) {
    // Moves the clock to the time of the front sample, so that this sample is due when nextPosMain
    // looks at it.
    g_engineTicks = aircraft.samples.front().dueTick;
    aircraft.nextPosMain();
    const auto events = gf_takeClientEvents();
    landingOn.push_back(gf_countEvent(events, kEvLandingLights, 1));
    gearUp.push_back(gf_countEvent(events, kEvGear, 0));
    // The third call, with the 10000 ft sample at the front, is the one that must switch to the
    // high set: landing lights off, climb throttle and flaps in.
    if (i == 2) {
      EXPECT_EQ(gf_countEvent(events, kEvLandingLights, 0), 1) << "high set at 10000 ft";
      EXPECT_EQ(gf_countEvent(events, kEvThrottle, 11468), 1) << "climb throttle";
      EXPECT_EQ(aircraft.flapsIndex, 0);
    }
  }
  // The landing lights come on in the first call only; the second is still below 10000 ft and must
  // not send them again.
  EXPECT_EQ(landingOn, (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(gearUp[2], 1);
  // The fourth call is above 10000 ft as well, so a gear event here would mean the high set was
  // repeated.
  EXPECT_EQ(gearUp[3], 0);
  EXPECT_TRUE(aircraft.highLights);
  EXPECT_FALSE(aircraft.lowLights);
}

// The same descent is flown with the park airport 12 NM and 9 NM away, on either side of the 10 NM
// limit. The events are read once after both calls of nextPosMain, so a single flaps event also
// shows that the second call does not repeat the set-up.
TEST_F(MotionTest, TheLandingSetUpComesOnceWithin10NmOfTheParkAirport) {
  for (const double distance : {12.0, 9.0}) {
    SCOPED_TRACE(distance);
    lf_setParkAirport(distance);
    // The size of this list is checked for each distance, so an entry from the one before would be
    // counted too.
    g_twinCheckIds.clear();
    PositionSample s1 = gf_aloft(gf_motionSample(0.0, 0.0, kMotionNow, 150.0), 1500.0, -700.0);
    PositionSample s2 = gf_aloft(gf_motionSample(0.0, 1000.0, kMotionNow + 1000, 150.0), 1400.0, -700.0);
    PositionSample s3 = gf_aloft(gf_motionSample(0.0, 2000.0, kMotionNow + 2000, 150.0), 1300.0, -700.0);
    // The list of aircraft is not cleared between the distances, so the second one needs its own
    // hex id.
    LiveAircraft& aircraft = gf_addFlyingAircraft(distance > 10.0 ? 0x100001 : 0x100002, {s1, s2, s3});
    aircraft.agl = 1500.0;
    g_engineTicks = kMotionNow;
    aircraft.nextPosMain();
    g_engineTicks = aircraft.samples.front().dueTick;
    aircraft.nextPosMain();
    const auto events = gf_takeClientEvents();
    const bool near = distance < 10.0;
    EXPECT_EQ(aircraft.landing, near);
    EXPECT_EQ(gf_countEvent(events, kEvFlaps, 16383), near ? 1 : 0);
    EXPECT_EQ(g_twinCheckIds.size(), near ? 1u : 0u);
  }
}

// Above the final-approach height: throttle by the vertical speed, gear up
// from 2400 ft, flaps out step by step below it while not climbing.
TEST_F(MotionTest, TheApproachSetsThrottleGearAndFlapsByHeightAndVerticalSpeed) {
  // One call of approachConfig: what the aircraft has before it and what it must have after it.
  struct Case {
    double verticalSpeed;
    double agl;
    std::int32_t throttle;  // before
    std::int32_t flaps;     // before
    std::int32_t throttleAfter;
    std::int32_t flapsAfter;
    bool gearUp;
  };
  // The rows come in pairs around each limit. Throttle 3 drops to 2 at -250 fpm but not at -249,
  // and 4 drops to 3 at 401 but not at 400. Below 2400 ft the first flap step needs 100 fpm or
  // less; the second comes at 1999 ft and not at 2000. The last row starts at 0 below 2000 ft and
  // must reach 1, not 2: one step per call.
  for (const Case& c : {Case{-250.0, 3000.0, 3, 0, 2, 0, true}, Case{-249.0, 3000.0, 3, 0, 3, 0, true},
                        Case{401.0, 3000.0, 4, 0, 3, 0, true}, Case{400.0, 3000.0, 4, 0, 4, 0, true},
                        Case{0.0, 2400.0, 2, 1, 2, 0, true}, Case{100.0, 2399.0, 2, 0, 2, 1, false},
                        Case{101.0, 2399.0, 2, 0, 2, 0, false}, Case{0.0, 2000.0, 2, 1, 2, 1, false},
                        Case{0.0, 1999.0, 2, 1, 2, 2, false}, Case{0.0, 1999.0, 2, 0, 2, 1, false}}) {
    LiveAircraft& aircraft = lf_flying(3000.0, c.verticalSpeed);
    // Written once more after the aircraft is added, so that the step finds exactly the boundary
    // value, whatever adding the aircraft did to its samples.
    aircraft.samples.at(0).verticalSpeed = c.verticalSpeed;
    aircraft.agl = c.agl;
    aircraft.throttleIndex = c.throttle;
    aircraft.flapsIndex = c.flaps;
    gf_takeClientEvents();
    aircraft.approachConfig();
    const std::string what = std::to_string(c.verticalSpeed) + " fpm at " + std::to_string(c.agl) + " ft";
    EXPECT_EQ(aircraft.throttleIndex, c.throttleAfter) << what;
    EXPECT_EQ(aircraft.flapsIndex, c.flapsAfter) << what;
    EXPECT_EQ(gf_countEvent(gf_takeClientEvents(), kEvGear, 0), c.gearUp ? 1 : 0) << what;
    // lf_flying uses the same default hex id for each case, so the aircraft must be gone before
    // the next one is added.
    g_liveAircraft.clear();
  }
}

// At or below it: descending from -250 fpm near the park airport sets up the
// landing; climbing faster than 600 fpm, or a landing away from the park
// airport, flies a go-around.
TEST_F(MotionTest, TheFinalApproachLandsNearTheParkAirportOrGoesAround) {
  struct Case {
    double verticalSpeed;
    bool near;
    bool landing;  // before
    bool landingAfter;
    bool goAround;
  };
  // -250 fpm near the airport starts a landing and -249 does not; 600 fpm leaves things as they
  // are and 601 goes around. A landing already set up is kept at 5 NM, but given up at 15 NM even
  // while still descending at 100 fpm.
  for (const Case& c : {Case{-250.0, true, false, true, false}, Case{-249.0, true, false, false, false},
                        Case{-250.0, false, false, false, false}, Case{600.0, true, false, false, false},
                        Case{601.0, true, false, false, true}, Case{-100.0, false, true, false, true},
                        Case{-100.0, true, true, true, false}}) {
    lf_setParkAirport(c.near ? 5.0 : 15.0);
    LiveAircraft& aircraft = lf_flying(1000.0, c.verticalSpeed);
    aircraft.samples.at(0).verticalSpeed = c.verticalSpeed;
    aircraft.landing = c.landing;
    aircraft.throttleIndex = 2;
    aircraft.finalConfig();
    const std::string what = std::to_string(c.verticalSpeed) + (c.near ? " fpm near" : " fpm far") +
                             (c.landing ? ", landing" : "");
    EXPECT_EQ(aircraft.landing, c.landingAfter) << what;
    EXPECT_EQ(aircraft.goAround, c.goAround) << what;
    // Checked only when this call started the landing; an aircraft that was landing already has
    // had its set-up and keeps the throttle it came with.
    if (c.landingAfter && !c.landing) {
      EXPECT_EQ(aircraft.throttleIndex, 1) << what;
      EXPECT_EQ(aircraft.flapsIndex, 3) << what;
    }
    if (c.goAround) {
      EXPECT_EQ(aircraft.throttleIndex, 4) << what;
    }
    g_liveAircraft.clear();
  }
}

// The samples climb at 700 fpm, above the 600 fpm limit, while the landing flag is set. The first
// call must turn the landing into a go-around and raise the gear; the second still sees the same
// climb and must send no gear event.
TEST_F(MotionTest, AClimbInLandingModeFliesOneGoAround) {
  lf_setParkAirport(5.0);
  PositionSample s1 = gf_aloft(gf_motionSample(0.0, 0.0, kMotionNow, 150.0), 1000.0, 700.0);
  PositionSample s2 = gf_aloft(gf_motionSample(0.0, 1000.0, kMotionNow + 1000, 150.0), 1100.0, 700.0);
  PositionSample s3 = gf_aloft(gf_motionSample(0.0, 2000.0, kMotionNow + 2000, 150.0), 1200.0, 700.0);
  LiveAircraft& aircraft = gf_addFlyingAircraft(0x100001, {s1, s2, s3});
  aircraft.agl = 1000.0;
  aircraft.landing = true;
  aircraft.nextPosMain();
  EXPECT_TRUE(aircraft.goAround);
  EXPECT_FALSE(aircraft.landing);
  EXPECT_EQ(gf_countEvent(gf_takeClientEvents(), kEvGear, 0), 1);
  g_engineTicks = aircraft.samples.front().dueTick;
  aircraft.nextPosMain();
  EXPECT_EQ(gf_countEvent(gf_takeClientEvents(), kEvGear, 0), 0);
}

TEST_F(MotionTest, TheLandingDescentRateFollowsTheSamplesAndTheQnh) {
  struct Case {
    std::int32_t qnh;
    double verticalSpeed;
    double agl;
    double rate;
  };
  // At 1020 hPa the rate is 42 fpm steeper than the samples', 6 fpm for each of the 7 hPa above
  // 1013: -700 becomes -742. -400 would give only -442 and is replaced by -601. At 1013 hPa -900
  // stays as it is, and at 100 ft the first row's input gives -600.
  for (const Case& c : {Case{1020, -700.0, 1000.0, -742.0}, Case{1020, -400.0, 1000.0, -601.0},
                        Case{1013, -900.0, 1000.0, -900.0}, Case{1020, -700.0, 100.0, -600.0}}) {
    g_engineQnh = c.qnh;
    LiveAircraft& aircraft = lf_flying(1000.0, c.verticalSpeed);
    aircraft.agl = c.agl;
    EXPECT_DOUBLE_EQ(aircraft.descentRate(), c.rate) << c.qnh << " " << c.verticalSpeed << " " << c.agl;
    g_liveAircraft.clear();
  }
}

TEST_F(MotionTest, ATouchdownAheadDescendsToTheParkAirportOrAtTheLandingRate) {
  // An airborne sample followed by one on the ground: at standard pressure
  // or below the aircraft aims at the park airport's elevation, else (and
  // without a park airport) it descends at a fixed or the landing rate.
  struct Case {
    const char* what;
    bool parkAirport;
    std::int32_t qnh;
  };
  for (const Case& c : {Case{"park airport, 1013 hPa", true, 1013}, Case{"park airport, 1020 hPa", true, 1020},
                        Case{"no park airport, 1013 hPa", false, 1013}}) {
    SCOPED_TRACE(c.what);
    g_liveAircraft.clear();
    // Without this the airport of the case before would remain, and the last case would not run
    // without one.
    g_parkAirport = {};
    if (c.parkAirport) {
      lf_setParkAirport(3.0);
    }
    g_engineQnh = c.qnh;
    LiveAircraft& aircraft = lf_flying(500.0, -700.0);
    aircraft.agl = 500.0;
    aircraft.samples[1].airborne = false;
    aircraft.samples[1].altitude = 0.0;
    // Read before the step, because airborneStep writes the chosen rate into samples[1], and the
    // landing rate follows the samples' vertical speed.
    const double landingRate = aircraft.descentRate();
    gf_takeClientEvents();
    aircraft.airborneStep();
    // Only this case aims at a height: from 500 ft down to -11 ft is -511 ft, spread over the
    // ticks left to the ground sample.
    if (c.parkAirport && c.qnh == 1013) {
      EXPECT_DOUBLE_EQ(aircraft.altitudePerTick, (-11.0 - 500.0) / aircraft.ticksTo(aircraft.samples[1]));
    } else {
      const double rate = c.qnh == 1013 ? -601.0 : landingRate;
      EXPECT_DOUBLE_EQ(aircraft.samples[1].verticalSpeed, rate);
      // Feet per minute to feet per tick: -601 / 6000 is about -0.1002, and the -742 expected at
      // 1020 hPa about -0.1237.
      EXPECT_DOUBLE_EQ(aircraft.altitudePerTick, rate / 6000.0);
    }
    // At least one and not exactly one, since setGear sends its event on a repeated call as well.
    EXPECT_GE(gf_countEvent(gf_takeClientEvents(), kEvGear, 1), 1);  // gear down for the landing
  }
  g_engineQnh = 1013;
}

// The next sample lies 300 ft below the aircraft. An arrival follows it down, while a departure
// must keep climbing at 0.2 ft per tick, which is 1200 fpm.
TEST_F(MotionTest, BelowAThousandFeetOnlyADepartureKeepsAFloorOnItsClimb) {
  for (const bool departure : {false, true}) {
    LiveAircraft& aircraft = lf_flying(900.0, -800.0);
    aircraft.samples[1].altitude = 600.0;
    aircraft.agl = 900.0;
    aircraft.departure = departure;
    aircraft.nextPosMain();
    if (departure) {
      EXPECT_DOUBLE_EQ(aircraft.altitudePerTick, 0.2);
    } else {
      EXPECT_NEAR(aircraft.altitudePerTick, -300.0 / aircraft.ticksTo(aircraft.samples.front()), 1e-9);
    }
    g_liveAircraft.clear();
  }
}

// The aircraft is at 50 ft while its next samples t and u are still on the ground. nextPosMain
// must pass over both and head for v, the first airborne one, which leaves v and w in the list.
TEST_F(MotionTest, ALaterAirborneSampleBecomesTheTargetOfAGroundSegmentAloft) {
  PositionSample r = gf_motionSample(0.0, 0.0, kMotionNow, 150.0);
  PositionSample t = gf_motionSample(0.0, 300.0, kMotionNow + 300, 150.0);
  t.verticalSpeed = 500.0;
  PositionSample u = gf_motionSample(0.0, 600.0, kMotionNow + 600, 150.0);
  PositionSample v = gf_aloft(gf_motionSample(0.0, 900.0, kMotionNow + 900, 150.0), 300.0, 1500.0);
  PositionSample w = gf_aloft(gf_motionSample(0.0, 1200.0, kMotionNow + 1200, 150.0), 500.0, 1500.0);
  LiveAircraft& aircraft = gf_addFlyingAircraft(0x100001, {r, t, u, v, w});
  aircraft.altitude = 50.0;
  aircraft.nextPosMain();
  ASSERT_EQ(aircraft.samples.size(), 2u);
  const PositionSample& target = aircraft.samples.front();
  EXPECT_EQ(target.altitude, 300.0);
  // The position rates lead to the new target.
  const double n = aircraft.ticksTo(target);
  // Following the latitude rate for the remaining ticks must end at v. A rate still worked out for
  // t would miss it.
  EXPECT_NEAR(aircraft.lat + aircraft.latPerTick * n, target.lat, 1e-12);
  EXPECT_GT(aircraft.altitudePerTick, 0.0);

  // The call runs inside the log capture, so its result and its single log line are checked
  // together.
  const auto lines = hcy::test::loggedLines([&] { EXPECT_FALSE(aircraft.findAirborneData(0)); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("findAirborneData, index:0 "), std::string::npos) << lines[0];
}

// ---------------------------------------------------------------------------
// Flare, touchdown and rollout

TEST_F(MotionTest, TheFlareGoesThroughItsFourStagesByHeight) {
  LiveAircraft& aircraft = lf_flying(100.0, -700.0);
  aircraft.landing = true;
  aircraft.staticCgFt = 8.0;
  aircraft.pitch = 0.0;
  aircraft.altitudePerTick = 0.0;
  struct Step {
    double agl;
    std::int32_t phase;
    double altitudePerTick;
    double frontVerticalSpeed;
  };
  for (const Step& s : {Step{39.0, 0, 0.0, -700.0}, Step{38.0, 1, -0.1, -601.0}, Step{29.0, 1, -0.1, -601.0},
                        Step{28.0, 2, -0.075, -450.0}, Step{18.0, 3, -0.05, -300.0}, Step{11.0, 4, -0.025, -150.0}}) {
    aircraft.agl = s.agl;
    aircraft.altitude = s.agl;
    aircraft.flareCheck();
    EXPECT_EQ(aircraft.flarePhase, s.phase) << s.agl;
    EXPECT_DOUBLE_EQ(aircraft.altitudePerTick, s.altitudePerTick) << s.agl;
    EXPECT_EQ(aircraft.samples.front().verticalSpeed, s.frontVerticalSpeed) << s.agl;
  }
  EXPECT_EQ(aircraft.throttleIndex, 0);
  // The flare holds the nose at no more than 4° up.
  aircraft.pitchPerTick = -1.0 * kDegToRad;
  // Ten ticks at 1° each would bring the nose to 10° up, so stopping at 4° can only come from the
  // limit.
  for (int i = 0; i < 10; ++i) {
    aircraft.tick();
  }
  EXPECT_DOUBLE_EQ(aircraft.pitch, -4.0 * kDegToRad);
}

// onGround is called with the landing flag set, so only the take-off state can be what stops it
// from registering a touchdown.
TEST_F(MotionTest, ATouchdownDuringTheTakeOffIsIgnored) {
  LiveAircraft& aircraft = lf_flying(20.0, 1500.0);
  aircraft.motionState = kTakeOff;
  aircraft.landing = true;
  aircraft.onGround();
  EXPECT_FALSE(aircraft.onGroundMode);
  EXPECT_FALSE(aircraft.landed);
}

// A category 3 aircraft takes 450 ticks, 4.5 s, to lower its nose from 4° up to its static pitch
// of 0.
TEST_F(MotionTest, AHeavyDerotatesToItsStaticPitchAfterTouchdown) {
  LiveAircraft& aircraft = lf_flying(20.0, -150.0, 0x100001, "B77W");
  ASSERT_EQ(aircraft.category, 3u);
  aircraft.landing = true;
  aircraft.flarePhase = kFlareAt3Ft;
  aircraft.pitch = -4.0 * kDegToRad;
  aircraft.staticPitch = 0.0;
  aircraft.heading = 1.0;
  aircraft.onGround();
  EXPECT_TRUE(aircraft.onGroundMode);
  EXPECT_TRUE(aircraft.landed);
  EXPECT_TRUE(aircraft.derotating);
  EXPECT_EQ(aircraft.touchdownHeading, 1.0);
  EXPECT_DOUBLE_EQ(aircraft.pitchPerTick, 4.0 * kDegToRad / 450.0);
  EXPECT_EQ(gf_countEvent(gf_takeClientEvents(), kEvSpoilers, 16383), 1);
  int ticks = 0;
  while (aircraft.derotating && ticks < 1000) {
    aircraft.tick();
    ++ticks;
    // Above 0 would be nose down, past the static pitch; the derotation must stop at it and not
    // swing through.
    EXPECT_LE(aircraft.pitch, 0.0);
  }
  // One extra tick is allowed, because 450 rounded steps can add up to slightly less than 4°.
  EXPECT_GE(ticks, 450);
  EXPECT_LE(ticks, 451);
  EXPECT_EQ(aircraft.pitch, 0.0);
  EXPECT_EQ(aircraft.flarePhase, 0);
}

// No category gives a derotation time of 0; should one, the nose comes down
// in one tick instead of dividing by 0.
TEST_F(MotionTest, ATouchdownWithoutDerotationTimeBringsTheNoseDownInOneTick) {
  LiveAircraft& aircraft = lf_flying(20.0, -150.0);
  aircraft.landing = true;
  aircraft.flarePhase = kFlareAt3Ft;
  aircraft.pitch = -4.0 * kDegToRad;
  aircraft.staticPitch = 0.0;
  aircraft.derotationTicks = 0;
  const auto lines = hcy::test::loggedLines([&aircraft] { aircraft.onGround(); });
  EXPECT_NE(std::find(lines.begin(), lines.end(), aircraft.callsign + " ! onGround slots 0.0"), lines.end());
  // The whole 4° falls on a single tick.
  EXPECT_DOUBLE_EQ(aircraft.pitchPerTick, 4.0 * kDegToRad);
}

// A landed aircraft that the feed shows airborne again lifts off: the
// spoilers that came out at its touchdown go in again.
TEST_F(MotionTest, ALiftOffAfterTheTouchdownRetractsTheSpoilers) {
  LiveAircraft& aircraft = lf_flying(20.0, -150.0);
  aircraft.landing = true;
  aircraft.flarePhase = kFlareAt3Ft;
  aircraft.onGround();
  ASSERT_TRUE(aircraft.landed);
  ASSERT_EQ(gf_countEvent(gf_takeClientEvents(), kEvSpoilers, 16383), 1);
  aircraft.samples.back().airborne = true;
  aircraft.samples.back().dueTick = kMotionNow + 1000;
  PositionSample again = gf_aloft(gf_motionSample(0.0, 4000.0, kMotionNow + 3000, 160.0), 300.0, 1500.0);
  aircraft.addSample(again);
  ASSERT_TRUE(aircraft.departure);
  // Keeps the last spoiler value sent, since that is the position they end up in. With no such
  // event the optional stays empty, and the comparison with 0 fails.
  std::optional<std::uint32_t> spoilers;
  for (const auto& [eventId, value] : gf_takeClientEvents()) {
    if (eventId == kEvSpoilers) {
      spoilers = value;
    }
  }
  EXPECT_EQ(spoilers, 0U);
}

TEST_F(MotionTest, TheRolloutEndsWhenTheAircraftTurnsOffTheRunway) {
  struct Case {
    double headingDeg;
    double speed;
    bool exits;
    std::int32_t flaps;
  };
  // 20° and -16° from the touchdown heading leave the runway to either side, the latter even at
  // 100 kt; 5° does not. An aircraft that leaves brings its flaps in fully. One that stays on the
  // runway has them at 1 when down to 80 kt, and keeps 3 at 100 kt.
  for (const Case& c : {Case{20.0, 30.0, true, 0}, Case{-16.0, 100.0, true, 0}, Case{5.0, 80.0, false, 1},
                        Case{5.0, 100.0, false, 3}}) {
    LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {gf_motionSample(0.0, 0.0, kMotionNow, c.speed)});
    aircraft.landed = true;
    aircraft.flapsIndex = 3;
    aircraft.touchdownHeading = 0.0;
    aircraft.heading = gf_wrapAngle(c.headingDeg * kDegToRad);
    gf_takeClientEvents();
    aircraft.rolloutStep();
    const auto events = gf_takeClientEvents();
    EXPECT_EQ(aircraft.landed, !c.exits) << c.headingDeg;
    EXPECT_EQ(gf_countEvent(events, kEvCabinLights, 1), c.exits ? 1 : 0) << c.headingDeg;
    EXPECT_EQ(aircraft.flapsIndex, c.flaps) << c.headingDeg << " " << c.speed;
    g_liveAircraft.clear();
  }
}

// The spoilers handle and the throttle levers go straight onto the object in
// the simulator, so these tests connect to the simulated one.
class ControlsTest : public MotionTest {
 protected:
  // Order matters: the simulator is reset before the connection opens, and the handle is stored
  // before gf_simSetup, which works on the open link. If the open fails, the ASSERT ends the
  // set-up and the test body does not run.
  void SetUp() override {
    MotionTest::SetUp();
    simstandin::reset();
    HANDLE handle = nullptr;
    ASSERT_EQ(SimConnect_Open(&handle, "HLCR", nullptr, 0, nullptr, 0), S_OK);
    g_simConnectHandle = handle;
    {
      // Gives this thread the SimConnect role for gf_simSetup only; the block ends it before the
      // test body begins.
      const hcy::ThreadRoleScope link(hcy::ThreadRole::kSimConnect);
      gf_simSetup();
    }
  }

  // The reverse of the set-up: the link is closed while the simulated simulator still has its
  // state, and only then are that state and the base fixture cleared.
  void TearDown() override {
    gf_resetSimLink();  // closes the connection
    simstandin::reset();
    MotionTest::TearDown();
  }
};

// FSLTL models take a negative lever as reverse thrust; for the others the
// touchdown writes full forward travel, and the rollout brings both back.
TEST_F(ControlsTest, TouchdownDeploysTheSpoilersAndReverseOnlyForFsltlLiveries) {
  struct Case {
    const char* type;
    bool fsltl;
    double spoilers;  // percent, after the touchdown
    double throttle;
  };
  std::uint32_t hexId = 0x100001;
  // The C172 row has the livery flag set and still expects zeros: the flag alone must not move
  // controls on a type without them.
  for (const Case& c : {Case{"B738", true, 100.0, -100.0}, Case{"B738", false, 100.0, 100.0},
                        Case{"C172", true, 0.0, 0.0}}) {
    LiveAircraft& aircraft = lf_flying(20.0, -150.0, hexId++, c.type);
    aircraft.objectId = simstandin::addForeignAircraft({"Test", "T" + std::to_string(hexId), {}});
    // Makes sure the controls are written to an object other than the user's own aircraft, with an
    // id above it.
    ASSERT_GT(aircraft.objectId, g_userObjectId.load());
    aircraft.fsltlLivery = c.fsltl;
    aircraft.landing = true;
    aircraft.flarePhase = kFlareAt3Ft;
    aircraft.onGround();
    ASSERT_TRUE(aircraft.landed) << c.type;
    auto object = simstandin::object(aircraft.objectId);
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(object->spoilersHandle, c.spoilers) << c.type << " " << c.fsltl;
    EXPECT_EQ(object->throttleLever[0], c.throttle) << c.type << " " << c.fsltl;
    EXPECT_EQ(object->throttleLever[1], c.throttle) << c.type << " " << c.fsltl;
    // Slowed to 90 kt on the runway heading: spoilers and levers back to 0.
    aircraft.samples.at(0).groundSpeed = 90.0;
    aircraft.rolloutStep();
    // Fetched again, so that the checks compare the state after the rollout step.
    object = simstandin::object(aircraft.objectId);
    EXPECT_EQ(object->spoilersHandle, 0.0) << c.type;
    EXPECT_EQ(object->throttleLever[0], 0.0) << c.type;
    EXPECT_EQ(object->throttleLever[1], 0.0) << c.type;
  }
}

// A lift-off after the touchdown takes the spoilers handle and the levers
// (reverse or forward travel) back to 0 on the object itself.
TEST_F(ControlsTest, ALiftOffAfterTheTouchdownWritesTheSpoilersAndLeversBackToZero) {
  LiveAircraft& aircraft = lf_flying(20.0, -150.0);
  aircraft.objectId = simstandin::addForeignAircraft({"Test", "T1", {}});
  aircraft.fsltlLivery = true;
  aircraft.landing = true;
  aircraft.flarePhase = kFlareAt3Ft;
  aircraft.onGround();
  ASSERT_TRUE(aircraft.landed);
  // Proves that the levers had really moved; otherwise the zeros at the end would hold even if
  // nothing were written back.
  ASSERT_EQ(simstandin::object(aircraft.objectId)->throttleLever[0], -100.0);
  aircraft.samples.back().airborne = true;
  aircraft.samples.back().dueTick = kMotionNow + 1000;
  aircraft.addSample(gf_aloft(gf_motionSample(0.0, 4000.0, kMotionNow + 3000, 160.0), 300.0, 1500.0));
  ASSERT_TRUE(aircraft.departure);
  const auto object = simstandin::object(aircraft.objectId);
  EXPECT_EQ(object->spoilersHandle, 0.0);
  EXPECT_EQ(object->throttleLever[0], 0.0);
  EXPECT_EQ(object->throttleLever[1], 0.0);
}

// ---------------------------------------------------------------------------
// Actuators

TEST_F(MotionTest, ActuatorsSendOnlyChangesAndOnlyWhatTheCategoryHas) {
  LiveAircraft& helicopter = lf_flying(500.0, 0.0, 0x100001, "EC35");
  gf_takeClientEvents();
  helicopter.setFlaps(2);
  helicopter.setGear(true);
  helicopter.prepareDeparture();
  auto events = gf_takeClientEvents();
  // Both flap values are counted, so the helicopter passes only if neither of them was sent.
  EXPECT_EQ(gf_countEvent(events, kEvFlaps, 10240) + gf_countEvent(events, kEvFlaps, 3072), 0);
  EXPECT_EQ(gf_countEvent(events, kEvGear, 1), 0);
  EXPECT_EQ(gf_countEvent(events, kEvSpoilers, 0), 0);

  LiveAircraft& jet = lf_flying(500.0, 0.0, 0x100002);
  gf_takeClientEvents();
  // The second call with the same index must send nothing, while the repeated gear call below
  // sends again: one throttle and two gear events make the three expected.
  jet.setThrottle(2);
  jet.setThrottle(2);
  jet.setThrottle(5);
  jet.setGear(true);
  jet.setGear(true);
  events = gf_takeClientEvents();
  EXPECT_EQ(gf_countEvent(events, kEvThrottle, 8191), 1);
  EXPECT_EQ(events.size(), 3u);  // one throttle, two gear; index 5 sends nothing
  EXPECT_EQ(jet.throttleIndex, 5);
  // A try block and not EXPECT_THROW, because the message is compared too. The text is that of the
  // Microsoft standard library's std::array::at; another library words it differently.
  try {
    jet.setThrottle(6);
    ADD_FAILURE() << "no error";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "invalid array<T, N> subscript");
  }
}

}  // namespace
