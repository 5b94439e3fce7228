/*
 * Checks how a live aircraft takes in position samples from the traffic feed: which are accepted,
 * altered, queued or refused, and how they change its motion state. A typical test puts one
 * aircraft at the base position with a prepared sample queue, sets the state under test, passes a
 * new sample to addSample, checkSample or the stand test, then reads the queue, the fields and the
 * recorded client events. The engine clock stands at a fixed tick, so expected due ticks are exact
 * numbers. The live aircraft and the stands are globals, so tests that loop over cases with the
 * same aircraft id clear the aircraft first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <vector>

#include "airports/airport_data.h"
#include "airports/stands.h"
#include "core/parameters.h"
#include "core/thread_role.h"
#include "world/aircraft_records.h"
#include "engine/creation_removal.h"
#include "engine/engine_tick.h"
#include "engine/live_motion.h"
#include "engine/sample_pipeline.h"
#include "world/sim_data.h"
#include "engine/sim_requests.h"
#include "feed/rt_client.h"
#include "motion_fixture.h"
#include "records_fixture.h"
#include "support/log_capture.h"
#include "support/rt_replies.h"

namespace {

using hcy::test::EngineTest;
using hcy::test::gf_addGroundAircraft;
using hcy::test::gf_motionSample;
using hcy::test::gf_sampleAt;
using hcy::test::gf_takeClientEvents;
using hcy::test::kBaseLat;
using hcy::test::kBaseLon;
using hcy::test::rt::json;
using testing::ElementsAre;
using testing::Pair;

// Bearings are in degrees, like a sample's track. The headings of aircraft and samples in these
// tests are in radians, so 0.1 there is about 5.7 degrees.
constexpr double kNorth = 0.0;
constexpr double kEast = 90.0;
constexpr double kSouth = 180.0;

// The position is counted from the base position. The stop mark is set afterwards because
// gf_motionSample is given no value for it.
PositionSample lf_at(double bearingDeg, double metres, std::int32_t dueTick, double groundSpeed = 10.0,
                     bool stop = false) {
  PositionSample sample = gf_motionSample(bearingDeg, metres, dueTick, groundSpeed);
  sample.stop = stop;
  return sample;
}

// Runs the engine fixture's own set-up first and then fixes the clock, so the tick set here is the
// one the tests start from.
class IntakeSamples : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Due ticks below are to be read against this value: 5000 is already past, 20000 lies ahead,
    // and 10001, the very next tick, is what the front sample gets when the aircraft must stop
    // waiting and move on.
    g_engineTicks = 10000;
  }
};

// ---------------------------------------------------------------------------
// checkSample against the last queued sample P

struct CheckCase {
  const char* what;
  double metresEast;  // S from P
  bool airborne;
  double speed;       // S's ground speed
  // Speed matters here as history: several rows differ in nothing but this value and still expect
  // opposite decisions.
  double lastSpeed;   // P's
  bool departure;
  bool inSimulatorAloft;  // sim state 2 without on-ground mode
  std::uint32_t category;
  bool accepted;
  // Compared just for accepted samples; in the refused rows it is a filler.
  bool stop;
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const CheckCase& c) { return out << c.what; }

class IntakeCheckSample : public IntakeSamples, public testing::WithParamInterface<CheckCase> {};

// P is queued at the base position with due tick 5000, and S follows east of it at 6000. S is
// passed by reference, because checkSample reports through the return value whether S is taken and
// also writes the stop mark and speed into S itself.
TEST_P(IntakeCheckSample, Decisions) {
  const CheckCase& c = GetParam();
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 5000, c.lastSpeed)});
  aircraft.departure = c.departure;
  aircraft.onGroundMode = !c.inSimulatorAloft;
  aircraft.category = static_cast<AircraftCategory>(c.category);
  PositionSample sample = lf_at(kEast, c.metresEast, 6000, c.speed);
  sample.airborne = c.airborne;
  EXPECT_EQ(aircraft.checkSample(sample), c.accepted);
  if (c.accepted) {
    EXPECT_EQ(sample.stop, c.stop);
    // A sample turned into a stop must also lose its speed, for example 3 kt becomes 0. Category
    // 5, the hovering helicopter of the table, is left out of that rule.
    if (c.stop && c.category != 5) {
      EXPECT_EQ(sample.groundSpeed, 0.0);
    }
  }
}

// Several rows sit in pairs on either side of a limit. At P, a departure whose last speed was 30
// kt refuses the sample, while 29 kt makes it a stop; 8 m away the same limit is 50 against 49 kt.
// Far away, a report of 0 kt is refused after 50 kt but accepted after 49 kt, and then without a
// stop mark.
INSTANTIATE_TEST_SUITE_P(
    Table, IntakeCheckSample,
    testing::Values(CheckCase{"at P on the ground: a stop", 0.0, false, 3, 3, false, false, 2, true, true},
                    CheckCase{"at P airborne", 0.0, true, 150, 150, false, false, 2, false, false},
                    CheckCase{"at P while flying", 0.0, false, 0, 0, false, true, 2, false, false},
                    CheckCase{"at P rolling out of a take-off", 0.0, false, 5, 30, true, false, 2, false, false},
                    CheckCase{"at P taxiing out", 0.0, false, 5, 29, true, false, 2, true, true},
                    CheckCase{"helicopter hovering at P", 0.0, true, 0, 0, false, true, 5, true, true},
                    CheckCase{"a few metres off: a stop", 8.0, false, 2, 2, false, false, 2, true, true},
                    CheckCase{"a few metres off, fast take-off", 8.0, false, 5, 50, true, false, 2, false, false},
                    CheckCase{"a few metres off, slow take-off", 8.0, false, 5, 49, true, false, 2, true, true},
                    CheckCase{"a few metres off airborne", 8.0, true, 150, 150, false, false, 2, false, false},
                    CheckCase{"far, standing after 50 kt", 200.0, true, 0, 50, false, false, 2, false, false},
                    CheckCase{"far, standing after 49 kt", 200.0, true, 0, 49, false, false, 2, true, false},
                    CheckCase{"far and moving", 200.0, false, 20, 20, false, false, 2, true, false}));

// The position is compared for exact equality, so the 8 m offset must vanish completely rather
// than shrink. This keeps position noise in the feed from nudging a standing aircraft. The due
// tick follows the copy too: 5000 is taken over from the last sample and raised by one, and the
// reported 6000 is lost.
TEST_F(IntakeSamples, ASampleAFewMetresOffBecomesACopyOfTheLastOne) {
  const PositionSample last = lf_at(kNorth, 0.0, 5000, 4.0);
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {last});
  aircraft.motionState = kNew;
  aircraft.simState = kNotCreated;
  PositionSample sample = lf_at(kEast, 8.0, 6000, 2.0);
  aircraft.addSample(sample);
  ASSERT_EQ(aircraft.samples.size(), 2u);
  const PositionSample& added = aircraft.samples.back();
  EXPECT_EQ(added.lat, last.lat);
  EXPECT_EQ(added.lon, last.lon);
  EXPECT_TRUE(added.stop);
  EXPECT_EQ(added.groundSpeed, 0.0);
  EXPECT_EQ(added.dueTick, 5001);  // P's, then after P's in due order
}

// A sample due before the last one is neither dropped nor sorted in ahead of it: 4000 after 5000
// becomes 5001, so due ticks keep rising strictly. The following 7000 is already later than 5001
// and stays as it is.
TEST_F(IntakeSamples, SamplesStayInDueOrder) {
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 5000)});
  aircraft.motionState = kNew;
  aircraft.simState = kNotCreated;
  aircraft.addSample(lf_at(kNorth, 100.0, 4000));
  aircraft.addSample(lf_at(kNorth, 200.0, 7000));
  ASSERT_EQ(aircraft.samples.size(), 3u);
  EXPECT_EQ(aircraft.samples[1].dueTick, 5001);
  EXPECT_EQ(aircraft.samples[2].dueTick, 7000);
}

// ---------------------------------------------------------------------------
// Short stops: a stop behind moving sample M ends when the aircraft moves on

struct ShortStopCase {
  const char* what;
  // Due tick of the second stop. The new sample comes 500 ticks after it, so this one value sets
  // both the length of the stop and the time of moving on.
  std::int32_t lastStopDue;
  double newSampleMetresEast;  // from M
  // When true, both stops go together and the queue holds 3 samples instead of 5.
  bool stopsRemoved;
};

std::ostream& operator<<(std::ostream& out, const ShortStopCase& c) { return out << c.what; }

class IntakeShortStops : public IntakeSamples, public testing::WithParamInterface<ShortStopCase> {};

// The queue is a start sample, the moving sample M, and two stops at M's exact place. The length
// counts from M's due tick 11000, not from the first stop at 11100: the limit lies at 12500, which
// is 1500 ticks or 15 s after M, so a tick is 10 ms.
TEST_P(IntakeShortStops, StopsThatAreTheFeedsHiccupsGo) {
  const ShortStopCase& c = GetParam();
  const PositionSample moving = lf_at(kNorth, 100.0, 11000);
  PositionSample stop1 = moving;
  stop1.stop = true;
  stop1.groundSpeed = 0.0;
  stop1.dueTick = 11100;
  PositionSample stop2 = stop1;
  stop2.dueTick = c.lastStopDue;
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 10500), moving, stop1, stop2});
  // Placed from M and not from the base position, so the distance in the table is exactly the
  // distance from the stop.
  PositionSample next = gf_sampleAt(moving.lat, moving.lon, kEast, c.newSampleMetresEast);
  next.groundSpeed = 8.0;
  // Later than the last stop, so the sample keeps this due tick and the check of the queue's last
  // element can name it exactly.
  next.dueTick = c.lastStopDue + 500;
  aircraft.addSample(next);
  ASSERT_EQ(aircraft.samples.size(), c.stopsRemoved ? 3u : 5u);
  EXPECT_EQ(aircraft.samples[1].dueTick, 11000);
  EXPECT_EQ(aircraft.samples.back().dueTick, c.lastStopDue + 500);
}

// Either condition is enough to remove the stops. At 12499 the stop is too short, even with 150 m
// to the next sample; at 12500 it is long enough to stay, unless the next sample is near, as with
// 20 m.
INSTANTIATE_TEST_SUITE_P(Table, IntakeShortStops,
                         testing::Values(ShortStopCase{"shorter than 15 s", 12499, 150.0, true},
                                         ShortStopCase{"15 s, moving on far away", 12500, 150.0, false},
                                         ShortStopCase{"15 s, moving on from the stop", 12500, 20.0, true}));

// The queue has two samples, so position 5 lies past its end. The call must come back without
// touching the queue and leave exactly one log line that names the bad number.
TEST_F(IntakeSamples, AStopCheckOutsideTheQueueIsLoggedAndChangesNothing) {
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 20000), lf_at(kNorth, 50.0, 20100)});
  const auto lines = hcy::test::loggedLines([&] { aircraft.checkstops(5, {kBaseLat, kBaseLon}); });
  EXPECT_EQ(aircraft.samples.size(), 2u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], testing::StartsWith("checkstops, num:5 "));
}

// The new sample arrives unmarked at 3 kt but lies on the last one, so it becomes a stop itself.
// The first stop then has nothing left to wait for: its due tick drops from 20000 to 10001 and its
// 7 kt to 0.
TEST_F(IntakeSamples, TwoStopsInARowWaitNoLongerAtTheFirst) {
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 20000, 7.0, true)});
  aircraft.addSample(lf_at(kNorth, 0.0, 21000, 3.0));
  ASSERT_EQ(aircraft.samples.size(), 2u);
  EXPECT_TRUE(aircraft.samples[1].stop);
  EXPECT_EQ(aircraft.samples[0].dueTick, 10001);
  EXPECT_EQ(aircraft.samples[0].groundSpeed, 0.0);
}

// ---------------------------------------------------------------------------
// Motion states

TEST_F(IntakeSamples, APushbackLearnsOnlyItsTurnDirection) {
  // A sample's heading is in radians and its track in degrees.
  struct Case {
    bool headingValid;
    double heading;
    double track;
    bool known;
    bool right;
  };
  // The aircraft's nose is at 0.1 rad. A heading of 0.5 lies to its right; two pi less 0.5 lies
  // 0.6 to its left, which comes out right just when the difference is wrapped around north.
  // Without a heading, a track of 20 degrees (0.35 rad) is to the right, and a track of 0 counts
  // as no information.
  for (const Case& c : {Case{true, 0.5, 0.0, true, true}, Case{true, kTwoPi - 0.5, 0.0, true, false},
                        Case{false, 0.0, 20.0, true, true}, Case{false, 0.0, 0.0, false, false}}) {
    g_liveAircraft.clear();
    LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 20000)});
    aircraft.motionState = kPushback;
    aircraft.pushbackKind = kPushbackToMidpoint;
    aircraft.heading = 0.1;
    PositionSample sample = lf_at(kSouth, 20.0, 21000);
    sample.headingValid = c.headingValid;
    sample.heading = c.heading;
    sample.track = c.track;
    aircraft.addSample(sample);
    // The sample serves as a hint for the direction; its position never enters the queue.
    EXPECT_EQ(aircraft.samples.size(), 1u);
    EXPECT_EQ(aircraft.directionKnown, c.known);
    EXPECT_EQ(aircraft.turnRight, c.right);
  }
  // A straight pushback takes nothing from the feed.
  g_liveAircraft.clear();
  LiveAircraft& straight = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 20000)});
  straight.motionState = kPushback;
  straight.pushbackKind = kPushbackFromMidpoint;
  straight.addSample(lf_at(kSouth, 20.0, 21000));
  EXPECT_FALSE(straight.directionKnown);
}

// In real replies many ADS-B reports carry their true heading (element 25)
// as JSON null. Such a report leaves the direction to its track; a heading
// of 0 is a real heading, north.
TEST_F(IntakeSamples, AnAdsbReportWithoutTrueHeadingLeavesTheDirectionToTheTrack) {
  {
    // Held just for this assignment; the block ends, and the lock with it, before any report is
    // processed.
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{"EHAM", "AMS", kBaseLat, kBaseLon, -11.0f};
  }
  TrafficClient client;
  // The reports lie within 30 m of this centre, well inside the 40 nm range set next.
  client.centre.store({kBaseLat, kBaseLon});
  g_lateralRangeNm = 40.0;
  // A report of an airliner at 3 kt on the ground at the park airport,
  // `metres` along `bearingDeg` from the base position.
  auto report = [&client](double bearingDeg, double metres, const json& heading, double track) {
    const PositionSample place = gf_sampleAt(kBaseLat, kBaseLon, bearingDeg, metres);
    hcy::test::rt::LiveAircraft reported;
    reported.latitude = place.lat;
    reported.longitude = place.lon;
    reported.groundSpeed = 3.0;
    reported.altitude = 0.0;
    reported.track = track;
    reported.heading = heading;
    // Emptied for each report, so the one entry found afterwards belongs to this call.
    client.batch.clear();
    client.element = hcy::test::rt::gf_liveEntry(reported);
    // Marks this thread as the traffic reader while the line is processed; the role ends when the
    // lambda returns.
    const hcy::ThreadRoleScope reader(hcy::ThreadRole::kTrafficReader);
    client.processLine();
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a lambda
    // that returns a sample. The next line therefore has to handle an empty batch itself, as
    // front() on an empty vector is undefined.
    EXPECT_EQ(client.batch.size(), 1u);
    return client.batch.empty() ? PositionSample{} : static_cast<PositionSample>(client.batch.front());
  };

  // Rolling south: only a nose reported north makes it a pushback.
  EXPECT_FALSE(gf_feedShowsTailFirst(report(kSouth, 0.0, nullptr, 180.0), report(kSouth, 30.0, nullptr, 180.0)));
  // Both positions and tracks are the same as in the check above; the single difference is 0.0 in
  // place of null. If the parser mixed the two up, one of these checks would fail.
  EXPECT_TRUE(gf_feedShowsTailFirst(report(kSouth, 0.0, 0.0, 180.0), report(kSouth, 30.0, 0.0, 180.0)));

  // The way the tail turns in a pushback: the track's 20° is right of the
  // nose's 5.7°, a heading of north is left of it.
  for (const auto& [heading, right] : {std::pair{json(nullptr), true}, std::pair{json(0.0), false}}) {
    SCOPED_TRACE(heading.dump());
    g_liveAircraft.clear();
    LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 20000)});
    aircraft.motionState = kPushback;
    aircraft.pushbackKind = kPushbackToMidpoint;
    aircraft.heading = 0.1;
    aircraft.addSample(report(kSouth, 20.0, heading, 20.0));
    EXPECT_TRUE(aircraft.directionKnown);
    EXPECT_EQ(aircraft.turnRight, right);
  }
}

// Two samples are needed to abandon a taxi-out. The first far one starts the hold and stores its
// distance; the second ends the taxi-out because it is farther still, which shows that the
// aircraft is really moving away.
TEST_F(IntakeSamples, ATaxiOutHoldsUntilTheFeedShowsItFarAway) {
  g_stands.resize(1);
  g_stands[0].index = 1;
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 20000, 0.0, true)});
  aircraft.motionState = kTaxiOut;
  // In nautical miles, like the stored distance it stands for. It starts far larger than any
  // distance used here, so the first sample counts as nearer and cannot abandon the taxi-out.
  aircraft.taxiOutHoldDistance = 900.0;
  aircraft.standId = 1;
  aircraft.standLat = kBaseLat;
  aircraft.holdCount = 1;
  // The 3.0 and 3.2 below multiply this value, which comes from halfSpanNm.
  const double span = aircraft.halfSpanNm * 1852.0;  // metres

  aircraft.addSample(lf_at(kEast, 3.0 * span, 21000));  // beyond 2.75 spans, but inside the 900 nm start
  EXPECT_TRUE(aircraft.holding);
  EXPECT_EQ(aircraft.holdStartTick, 10000);
  EXPECT_NEAR(aircraft.taxiOutHoldDistance * 1852.0, 3.0 * span, 0.01);
  // The sample that starts the hold is not queued, so the aircraft has no new target to move to.
  EXPECT_EQ(aircraft.samples.size(), 1u);

  aircraft.addSample(lf_at(kEast, 3.2 * span, 22000));  // farther than the last: the taxi-out is abandoned
  EXPECT_EQ(aircraft.motionState, kOnGround);
  EXPECT_EQ(aircraft.previousMotionState, kTaxiOut);
  EXPECT_FALSE(aircraft.holding);
  EXPECT_EQ(aircraft.holdCount, 0);
  EXPECT_EQ(aircraft.dueWindowLate, 3000);
  // The stand's id and latitude are cleared as well, so the aircraft no longer refers to the stand
  // it came from.
  EXPECT_EQ(aircraft.standId, 0);
  EXPECT_EQ(aircraft.standLat, 0.0);
  EXPECT_EQ(aircraft.pushbackKind, 0);
  ASSERT_EQ(aircraft.samples.size(), 2u);
  // The front sample was due at 20000; it is brought forward to the next tick so that the aircraft
  // sets off at once.
  EXPECT_EQ(aircraft.samples.front().dueTick, 10001);
  EXPECT_FALSE(aircraft.samples.back().stop);
}

TEST_F(IntakeSamples, AHoldingAircraftThatTheFeedShowsElsewhereIsRemoved) {
  // Set here so that the distances below lie on either side of it: 240 m leaves the aircraft in
  // the simulator, 260 m removes it.
  HOLDING_THRESHOLD_METERS.value = 250;
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 20000, 0.0, true)});
  aircraft.holding = true;
  // Any value but 0 would do; it lets the last check see that removal resets the start of the
  // hold.
  aircraft.holdStartTick = 500;
  aircraft.addSample(lf_at(kEast, 240.0, 21000));
  EXPECT_EQ(aircraft.simState, kInSimulator);
  aircraft.addSample(lf_at(kEast, 260.0, 22000));
  EXPECT_EQ(aircraft.simState, kRemoved);
  EXPECT_FALSE(aircraft.holding);
  EXPECT_EQ(aircraft.holdStartTick, 0);
}

// The hold count and the holding flag are cleared together, and the front sample moves from 30000
// to 10001, so the aircraft does not sit out the rest of its wait. The sample that ended the hold
// is queued as the next target.
TEST_F(IntakeSamples, AnActiveHoldEndsWithTheNextSampleOnTheGround) {
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 30000, 0.0, true)});
  aircraft.holdCount = 4;
  aircraft.holding = true;
  aircraft.departure = true;
  aircraft.addSample(lf_at(kNorth, 100.0, 31000, 20.0));
  EXPECT_EQ(aircraft.holdCount, 0);
  EXPECT_FALSE(aircraft.holding);
  EXPECT_EQ(aircraft.dueWindowEarly, 3000);
  EXPECT_EQ(aircraft.dueWindowLate, 5000);
  EXPECT_EQ(aircraft.samples.front().dueTick, 10001);
  EXPECT_EQ(aircraft.samples.size(), 2u);
}

// The aircraft heads north. The two samples share due tick, speed and distance and differ just in
// direction, so the refusal of the first comes from its lying behind. A refused sample must also
// leave the hold count at 4; the one ahead is queued and ends the extension.
TEST_F(IntakeSamples, AnExtendedFlightTakesNoSampleBehindIt) {
  PositionSample front = lf_at(kNorth, 0.0, 30000, 250.0);
  front.airborne = true;
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {front});
  aircraft.onGroundMode = false;
  aircraft.motionState = kAirborne;
  aircraft.heading = 0.0;
  aircraft.holdCount = 4;
  PositionSample behind = lf_at(kSouth, 3000.0, 31000, 250.0);
  behind.airborne = true;
  aircraft.addSample(behind);
  EXPECT_EQ(aircraft.samples.size(), 1u);
  EXPECT_EQ(aircraft.holdCount, 4);
  PositionSample ahead = lf_at(kNorth, 3000.0, 31000, 250.0);
  ahead.airborne = true;
  aircraft.addSample(ahead);
  EXPECT_EQ(aircraft.samples.size(), 2u);
  EXPECT_EQ(aircraft.holdCount, 0);
}

// The speeds 45 and 50 kt are both past the 43 kt limit tested below, so the second sample starts
// the departure.
TEST_F(IntakeSamples, ATakeOffRunStartsTheDeparture) {
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 30000, 45.0)});
  aircraft.airline = "KLM";
  aircraft.shortStayCheck = true;
  aircraft.landing = false;
  aircraft.addSample(lf_at(kNorth, 300.0, 31000, 50.0));
  EXPECT_TRUE(aircraft.departure);
  // A take-off withdraws the pending short-stay check.
  EXPECT_FALSE(aircraft.shortStayCheck);
  EXPECT_EQ(aircraft.throttleIndex, 0);
  EXPECT_EQ(aircraft.flapsIndex, 1);
  EXPECT_EQ(aircraft.dueWindowLate, 5000);
  // ElementsAre compares number and order, so a new, missing or moved event fails here.
  EXPECT_THAT(gf_takeClientEvents(), ElementsAre(Pair(kEvThrottle, 0u), Pair(kEvSpoilers, 0u), Pair(kEvFlaps, 3072u),
                                           Pair(kEvNavLights, 1u), Pair(kEvBeaconLights, 1u),
                                           Pair(kEvLandingLights, 1u), Pair(kEvTaxiLights, 1u),
                                           Pair(kEvStrobes, 1u), Pair(kEvLogoLights, 1u),
                                           Pair(kEvCabinLights, 0u)));
  // Once departing, the next fast sample changes nothing more.
  aircraft.addSample(lf_at(kNorth, 600.0, 32000, 60.0));
  // The call above has already taken the recorded events, so an empty list means that the sample
  // at 60 kt sent none of its own.
  EXPECT_TRUE(gf_takeClientEvents().empty());
}

TEST_F(IntakeSamples, ATakeOffRunNeedsTwoSuccessiveSamplesAtFortyThreeKnots) {
  // One fast report on the ground is a glitch or a fast taxi: the run
  // starts only when the next report is as fast.
  struct Case {
    double lastSpeed;
    double speed;
    bool departs;
  };
  // The limit is inclusive and holds for both samples: 43.0 after 43.0 departs, 43.0 after 42.9
  // does not.
  for (const Case& c : {Case{20.0, 45.0, false}, Case{45.0, 20.0, false}, Case{42.9, 43.0, false},
                        Case{43.0, 43.0, true}}) {
    SCOPED_TRACE(testing::Message() << c.lastSpeed << " kt then " << c.speed << " kt");
    g_liveAircraft.clear();
    LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 30000, c.lastSpeed)});
    aircraft.addSample(lf_at(kNorth, 300.0, 31000, c.speed));
    EXPECT_EQ(aircraft.departure, c.departs);
    // The sample is queued whether or not the departure starts.
    EXPECT_EQ(aircraft.samples.size(), 2u);
  }
}

// The last queued sample and the new one are both airborne while the aircraft still counts as
// landed and on the ground. That contradiction is resolved as a new departure, and the go-around
// mark is cleared.
TEST_F(IntakeSamples, ALandedAircraftThatTheFeedShowsAirborneClimbsOutAgain) {
  PositionSample last = lf_at(kNorth, 0.0, 30000, 130.0);
  last.airborne = true;
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kSouth, 500.0, 29000, 130.0), last});
  aircraft.landed = true;
  aircraft.motionState = kOnGround;
  aircraft.goAround = true;
  aircraft.category = kRotorcraft;  // a helicopter: no flaps, no spoilers
  PositionSample next = lf_at(kNorth, 500.0, 31000, 135.0);
  next.airborne = true;
  aircraft.addSample(next);
  EXPECT_TRUE(aircraft.departure);
  EXPECT_FALSE(aircraft.goAround);
  EXPECT_EQ(aircraft.throttleIndex, 3);
  EXPECT_EQ(aircraft.flapsIndex, 4);
  EXPECT_EQ(aircraft.dueWindowEarly, 3000);
  EXPECT_EQ(aircraft.dueWindowLate, 5000);
  const auto events = gf_takeClientEvents();
  // Two fewer than the ten events of the take-off run above, as spoilers and flaps are left out.
  // The navigation lights therefore come directly after the throttle.
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[0], std::make_pair(static_cast<std::uint32_t>(kEvThrottle), 11468u));
  EXPECT_EQ(events[1], std::make_pair(static_cast<std::uint32_t>(kEvNavLights), 1u));
}

// ---------------------------------------------------------------------------
// The landing phase filter

TEST_F(IntakeSamples, ALandingDropsSamplesBehindIt) {
  PositionSample reached = lf_at(kNorth, 0.0, 30000, 120.0);
  PositionSample ahead = lf_at(kNorth, 200.0, 30500, 100.0);
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {reached, ahead});
  aircraft.onGroundMode = false;  // on final, not yet touched down
  aircraft.motionState = kAirborne;
  aircraft.landing = true;
  aircraft.heading = 0.0;
  aircraft.holdCount = 2;
  // From `ahead`, the new sample lies behind the aircraft: `ahead` goes.
  aircraft.addSample(lf_at(kNorth, 100.0, 31000, 120.0));
  ASSERT_EQ(aircraft.samples.size(), 2u);
  EXPECT_EQ(aircraft.samples[0].dueTick, 30000);
  EXPECT_EQ(aircraft.samples[1].dueTick, 31000);
  EXPECT_FALSE(aircraft.samples[1].stop);
  EXPECT_EQ(aircraft.samples[1].groundSpeed, 120.0);  // 120 kt after 120 kt: no cap
  EXPECT_EQ(aircraft.holdCount, 0);

  // Faster than the last sample, above 40 kt: capped.
  aircraft.addSample(lf_at(kNorth, 300.0, 32000, 150.0));
  EXPECT_EQ(aircraft.samples.back().groundSpeed, 120.0);
  // At the last sample's place: refused.
  aircraft.addSample(lf_at(kNorth, 300.0, 33000, 10.0));
  // The three are the samples at 0, 100 and 300 m; the second report at 300 m is not added,
  // although it is later and slower.
  EXPECT_EQ(aircraft.samples.size(), 3u);
}

// With no earlier sample to measure from, the aircraft's own position and heading decide what is
// behind: 100 m south of a northbound aircraft is refused.
TEST_F(IntakeSamples, WithOneSampleLeftTheFilterStartsFromTheAircraft) {
  LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 30000, 60.0)});
  aircraft.landing = true;
  aircraft.heading = 0.0;
  aircraft.addSample(lf_at(kSouth, 100.0, 31000, 60.0));  // behind: refused
  EXPECT_EQ(aircraft.samples.size(), 1u);

  aircraft.landing = false;
  aircraft.landed = true;
  // About 56 m north, so the new sample at 300 m is still ahead.
  aircraft.lat += 0.0005;  // the aircraft has moved on from its sample
  aircraft.addSample(lf_at(kNorth, 300.0, 31000, 30.0));
  ASSERT_EQ(aircraft.samples.size(), 2u);
  // The single old sample is moved to where the aircraft is now and made due at the next tick, so
  // the way to the new sample starts at the aircraft and not behind it.
  EXPECT_EQ(aircraft.samples[0].lat, aircraft.lat);
  EXPECT_EQ(aircraft.samples[0].dueTick, 10001);
}

// ---------------------------------------------------------------------------
// The stand test of a parked aircraft (stand at the base position)

class IntakeStandTest : public IntakeSamples {
 protected:
  // Resizing keeps a stand that already exists with all its contents, so a test that needs a fresh
  // stand has to clear g_stands first.
  LiveAircraft& parked() {
    g_stands.resize(1);
    g_stands[0].index = 1;
    LiveAircraft& aircraft = gf_addGroundAircraft(0x100001, {lf_at(kNorth, 0.0, 20000, 0.0, true)});
    gf_holdStand(g_stands[0], aircraft);
    aircraft.motionState = kParkedAtStand;
    aircraft.previousMotionState = kOnGround;
    aircraft.standId = 1;
    aircraft.standLat = kBaseLat;
    aircraft.standLon = kBaseLon;
    // 18 m in nautical miles. The movement tests depend on this size: growing from 5 m to 24 m is
    // 19 m and just exceeds it.
    aircraft.halfSpanNm = 18.0 / 1852.0;
    return aircraft;
  }
  // A report `metres` east of the stand; `stop` tells whether the sample
  // is still marked a stop afterwards.
  static bool test(LiveAircraft& aircraft, double metres, bool* stop = nullptr) {
    // Sent in with the stop mark set, so a caller can tell whether the test cleared it.
    PositionSample sample = lf_at(kEast, metres, 21000, 5.0, true);
    const bool taken = gf_checkStandSample(aircraft, sample);
    if (stop != nullptr) {
      *stop = sample.stop;
    }
    return taken;
  }
};

// Even at 40 m nothing moves yet, because there is no earlier distance to compare with. The sample
// becomes the reference, as both the first and the farthest distance, and a leftover mark of
// having left is cleared.
TEST_F(IntakeStandTest, TheFirstSampleNearTheStandOnlyStartsTheTest) {
  LiveAircraft& aircraft = parked();
  aircraft.leftStand = true;
  EXPECT_FALSE(test(aircraft, 40.0));
  EXPECT_TRUE(aircraft.atStand);
  EXPECT_FALSE(aircraft.leftStand);
  EXPECT_GT(aircraft.parkedSince, 0);
  EXPECT_NEAR(aircraft.firstStandDistance * 1852.0, 40.0, 0.01);
  EXPECT_NEAR(aircraft.farthestStandDistance * 1852.0, 40.0, 0.01);
  EXPECT_TRUE(g_stands[0].heldByLive);
}

// Leaving frees the stand but keeps the parked state and stores it as the previous one too. The
// stand is then marked as held again by hand, to show that a second far sample is still taken but
// does not free it twice.
TEST_F(IntakeStandTest, BeyondEightyFiveMetresTheAircraftLeaves) {
  LiveAircraft& aircraft = parked();
  bool stop = true;
  EXPECT_TRUE(test(aircraft, 150.0, &stop));
  EXPECT_FALSE(stop);
  EXPECT_TRUE(aircraft.leftStand);
  EXPECT_EQ(aircraft.motionState, kParkedAtStand);
  EXPECT_EQ(aircraft.previousMotionState, kParkedAtStand);
  EXPECT_FALSE(g_stands[0].heldByLive);
  // Already left: the stand is not noted again.
  g_stands[0].heldByLive = true;
  EXPECT_TRUE(test(aircraft, 160.0));
  EXPECT_TRUE(g_stands[0].heldByLive);
}

// At 150 m the aircraft would leave in the test above; the previous state alone widens the band.
TEST_F(IntakeStandTest, AfterATaxiInTheBandIsOneHundredAndSeventyMetres) {
  LiveAircraft& aircraft = parked();
  aircraft.previousMotionState = kTaxiToStand;
  EXPECT_FALSE(test(aircraft, 150.0));
  EXPECT_FALSE(aircraft.leftStand);
}

// Removal applies to an aircraft that is in the simulator: its sample is refused and its stand
// freed. One still waiting to be created again has nothing to remove, so it takes the sample and
// keeps its state.
TEST_F(IntakeStandTest, BeyondTwoHundredMetresTheAircraftIsRemoved) {
  LiveAircraft& aircraft = parked();
  EXPECT_FALSE(test(aircraft, 210.0));
  EXPECT_EQ(aircraft.simState, kRemoved);
  EXPECT_FALSE(g_stands[0].heldByLive);

  LiveAircraft& again = parked();
  again.simState = kToBeCreatedAgain;  // not in the simulator: it takes the sample
  EXPECT_TRUE(test(again, 210.0));
  EXPECT_EQ(again.simState, kToBeCreatedAgain);
}

// Still on its way in, the aircraft changes state at once, unlike a parked one, which stays parked
// while it leaves.
TEST_F(IntakeStandTest, ATaxiToTheStandThatGoesElsewhereIsOnTheGroundAgain) {
  LiveAircraft& aircraft = parked();
  aircraft.motionState = kTaxiToStand;
  bool stop = true;
  EXPECT_TRUE(test(aircraft, 100.0, &stop));
  EXPECT_FALSE(stop);
  EXPECT_EQ(aircraft.motionState, kOnGround);
  EXPECT_EQ(aircraft.previousMotionState, kTaxiToStand);
}

// Movements within the band count only when they grow by 3 m or more;
// leaving needs three of them and half a span, or more than a span.
TEST_F(IntakeStandTest, SmallMovementsAtTheStandDoNotMoveTheAircraft) {
  LiveAircraft& aircraft = parked();
  struct Step {
    double metres;
    bool taken;
    std::int32_t counter;
  };
  // Growth is measured from the last distance that counted: 7 m is 2 m past 5 m and is ignored,
  // then 9 m is 4 m past 5 m and counts. Falling back to 5 m resets the counter. The steps to 16,
  // 19.5 and 23 m then count one after the other, and the third, 18 m beyond the first distance,
  // lets the aircraft leave.
  for (const Step& step : {Step{5.0, false, 0}, Step{7.0, false, 0}, Step{9.0, false, 1}, Step{12.5, false, 2},
                           Step{5.0, false, 0}, Step{16.0, false, 1}, Step{19.5, false, 2}, Step{23.0, true, 3}}) {
    EXPECT_EQ(test(aircraft, step.metres), step.taken) << step.metres;
    EXPECT_EQ(aircraft.standTestCounter, step.counter) << step.metres;
  }
  EXPECT_TRUE(aircraft.leftStand);
}

TEST_F(IntakeStandTest, AMovementOfMoreThanASpanLeavesAtOnce) {
  LiveAircraft& aircraft = parked();
  EXPECT_FALSE(test(aircraft, 5.0));
  EXPECT_TRUE(test(aircraft, 24.0));
}

// The same sample is sent twice and just the simulator state differs. Before creation it is
// dropped without starting the stand test; in the simulator it passes the test, being past 85 m,
// and is queued.
TEST_F(IntakeStandTest, ParkedSamplesGoThroughTheStandTestOnlyInTheSimulator) {
  LiveAircraft& aircraft = parked();
  aircraft.simState = kCreationRequested;
  aircraft.addSample(lf_at(kEast, 150.0, 21000));
  EXPECT_FALSE(aircraft.atStand);
  EXPECT_EQ(aircraft.samples.size(), 1u);
  aircraft.simState = kInSimulator;
  aircraft.addSample(lf_at(kEast, 150.0, 21000));
  EXPECT_TRUE(aircraft.atStand);
  EXPECT_EQ(aircraft.samples.size(), 2u);
}

// Leaving its stand, a live aircraft is learned as a real option there only
// when the stand is of its kind, as on its arrival.
TEST_F(IntakeStandTest, LeavingLearnsARealOptionOnlyAtAStandOfItsOwnKind) {
  for (const bool cargoAircraft : {false, true}) {
    for (const bool cargoStand : {false, true}) {
      SCOPED_TRACE(testing::Message() << "cargo aircraft " << cargoAircraft << ", cargo stand " << cargoStand);
      g_liveAircraft.clear();
      // Options learned in an earlier round would otherwise remain on the stand and spoil the
      // count.
      g_stands.clear();
      LiveAircraft& aircraft = parked();
      aircraft.airline = "KLM";
      aircraft.registration = "PH-BXA";
      aircraft.cargo = cargoAircraft;
      aircraft.cargoStand = cargoStand;
      aircraft.noteStandUse();
      EXPECT_EQ(g_stands[0].options.size(), cargoAircraft == cargoStand ? 1u : 0u);
    }
  }
}

// A landed aircraft that leaves its stand soon after was towed, not flown.
TEST_F(IntakeStandTest, AShortStayMarksATowedAircraft) {
  struct Case {
    std::uint32_t category;
    std::int32_t stayedTicks;
    bool shortStay;
  };
  // The limit depends on the category: 149999 ticks is short for category 2 and 150000 is not,
  // while category 3 still counts 359999 as short. The rows for categories 1 and 0 expect no short
  // stay, even after 10 ticks.
  for (const Case& c : {Case{2, 149999, true}, Case{2, 150000, false}, Case{3, 359999, true}, Case{1, 90000, false},
                        Case{0, 10, false}}) {
    g_liveAircraft.clear();
    LiveAircraft& aircraft = parked();
    aircraft.category = static_cast<AircraftCategory>(c.category);
    aircraft.holdCount = 1;
    aircraft.shortStayCheck = true;
    // The stay is not stored anywhere; it follows from how much of the front sample's wait of
    // 60480000 ticks has run off. For a stay of 149999 the sample is due at 60340001, which leaves
    // 60330001 ticks from now.
    aircraft.samples.front().dueTick = 10000 + 60480000 - c.stayedTicks;
    aircraft.noteStandUse();
    EXPECT_EQ(aircraft.shortStay, c.shortStay) << c.category << " " << c.stayedTicks;
    // The check is used up whatever its result, so it is not made again for the same stay.
    EXPECT_FALSE(aircraft.shortStayCheck);
    EXPECT_EQ(aircraft.samples.front().dueTick, 10001);
    EXPECT_EQ(aircraft.holdCount, 0);
    EXPECT_EQ(aircraft.dueWindowEarly, 3000);
    EXPECT_FALSE(g_stands[0].heldByLive);
  }
}

}  // namespace
