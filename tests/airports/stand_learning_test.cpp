// Stand choice for arriving and parked aircraft, soft learning, and the count
// of the static parked aircraft.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "airports/airport_data.h"
#include "airports/learned_airport_files.h"
#include "airports/stand_learning.h"
#include "airports/stand_options.h"
#include "airports/stands.h"
#include "core/geometry.h"
#include "core/parameters.h"
#include "core/random.h"
#include "core/replay_clock.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"

namespace {

// Runs stand choice, soft learning and the static count against stands and aircraft laid out in
// metres around one airport point. The fixture resets the shared globals, chiefly g_stands; a test
// then adds stands, calls the function in question and reads the chosen stand's id or the options
// a stand gained. Half spans and stand radii are held in nautical miles and gf_destinationPoint
// takes feet, so the builders convert. Learning takes its time from g_replayTime, while
// gf_searchStandFor is handed its WeekSlot directly.
constexpr double kFeetPerMetre = 1.0 / 0.3048;
constexpr double kNmPerMetre = 1.0 / 1852.0;
const LatLon kAirport{52.3, 4.7};
// Monday 1 January 2024, 10:00 UTC: half hour 20 of weekday 1.
constexpr double kMonday1000 = 1704103200.0;

// Goes north first and then east from the point reached. Bearings are in radians, so kTwoPi / 4 is
// a quarter turn clockwise from north.
LatLon lf_at(double metresNorth, double metresEast = 0.0) {
  const LatLon north = gf_destinationPoint(kAirport, 0.0, metresNorth * kFeetPerMetre);
  return gf_destinationPoint(north, kTwoPi / 4, metresEast * kFeetPerMetre);
}

class StandChoice : public testing::Test {
 protected:
  void SetUp() override {
    g_stands.clear();
    g_learnedChanges = 0;
    g_learnedStandSlots.clear();
    g_staticAircraft.clear();
    // The fixed seed makes whatever is drawn from this generator the same in each run.
    g_threadRng.seed(7);
    LEARN_SOFT.value = true;
    WEEK.value = false;
    g_learningAllowed = true;
    lf_setParkAirport("EHAM");
    // The week-slot clock follows a replayed time that the tests set.
    g_rtProfessional = true;
    g_timeOffsetActive = true;
    g_replayTime = kMonday1000;
  }

  void TearDown() override {
    g_rtProfessional = false;
    g_timeOffsetActive = false;
    g_replayTime = 0.0;
    g_learningAllowed = false;
    lf_setParkAirport("");
    g_stands.clear();
  }

  // The park airport is written under its mutex. An empty code stores a default Airport; another
  // code keeps the position of kAirport, so a test that switches to KJFK changes the airport's
  // code but no distance.
  static void lf_setParkAirport(const char* code) {
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = code[0] == '\0' ? Airport{} : Airport{code, "", kAirport.latitude, kAirport.longitude, 0.0F};
  }

  // A stand `metresNorth` of the airport point with a radius in metres.
  static Stand& lf_stand(const std::string& id, double metresNorth, double radiusMetres, double metresEast = 0.0) {
    const LatLon at = lf_at(metresNorth, metresEast);
    // The radius goes in as metres, while the tests compare the stored radius in nautical miles.
    g_stands.emplace_back(id, std::vector<StandOption>{}, StandPlace{at.latitude, at.longitude, 0.0}, radiusMetres,
                          false, false, false);
    // Indexes count from 1: the stand at position 0 gets 1. A test that erases a stand has to
    // renumber those behind it.
    g_stands.back().index = static_cast<std::int32_t>(g_stands.size());
    // The tests finish with this reference before they add another stand, so none of them relies
    // on a stand keeping its address while g_stands grows.
    return g_stands.back();
  }

  static LiveAircraft lf_aircraft(double halfSpanMetres, std::uint32_t category = 2) {
    AircraftInfo info;
    info.airline = "KLM";
    info.icaoType = "B738";
    info.callsign = "KLM1234";
    info.registration = "PH-BXA";
    info.hexId = 0x484506;
    info.category = static_cast<AircraftCategory>(category);
    info.halfSpanNm = halfSpanMetres * kNmPerMetre;
    LiveAircraft aircraft(PositionSample{}, std::move(info), 0.0);
    // The aircraft sits on the airport point at height zero, so the metresNorth of a stand is also
    // its distance from the aircraft.
    aircraft.lat = kAirport.latitude;
    aircraft.lon = kAirport.longitude;
    aircraft.agl = 0.0;
    return aircraft;
  }

  // Takes the search limit in metres and turns the end iterator into "none", so that a refusal can
  // be compared like an id.
  static std::string lf_chosen(const LiveAircraft& aircraft, double maxMetres, bool byOptions) {
    const auto stand = gf_chooseStand(kAirport, aircraft, maxMetres * kNmPerMetre, byOptions);
    return stand == g_stands.end() ? "none" : stand->id;
  }
};

TEST_F(StandChoice, ATooSmallStandIsTakenOnlyClose) {
  // A radius of 15 m is 5 m short of the half span of 20 m. At 25 m away that rules the stand out;
  // at 15 m away, below, it is accepted.
  lf_stand("far", 25.0, 15.0);
  EXPECT_EQ(lf_chosen(lf_aircraft(20.0), 55.0, false), "none");
  g_stands.clear();
  lf_stand("near", 15.0, 15.0);
  EXPECT_EQ(lf_chosen(lf_aircraft(20.0), 55.0, false), "near");
  EXPECT_TRUE(g_stands[0].radiusChanged);
  // The accepted stand is widened from 15 m to 19 m, one metre less than the half span, and this
  // counts as a learned change.
  EXPECT_NEAR(g_stands[0].radius, 19.0 * kNmPerMetre, 1e-12);
  EXPECT_EQ(g_learnedChanges, 1);
  // Within the tolerance of 1.8 m the stand fits as it is.
  g_stands.clear();
  // 18.5 m is 1.5 m short of 20 m, so the stand is accepted even at 40 m and its radius stays.
  lf_stand("fits", 40.0, 18.5);
  EXPECT_EQ(lf_chosen(lf_aircraft(20.0), 55.0, false), "fits");
  EXPECT_FALSE(g_stands[0].radiusChanged);
}

TEST_F(StandChoice, TheNearestFreeStandWinsAndTheFirstAmongEquals) {
  lf_stand("north", 30.0, 20.0);
  // As far away as the first stand, 30 m, but in another direction; the one added first wins the
  // tie.
  lf_stand("east", 0.0, 20.0, 30.0);
  // The nearest of all at 10 m, yet passed over in every call because a live aircraft holds it.
  lf_stand("close", 10.0, 20.0).heldByLive = true;
  EXPECT_EQ(lf_chosen(lf_aircraft(15.0), 55.0, false), "north");
  lf_stand("closer", 20.0, 20.0);
  EXPECT_EQ(lf_chosen(lf_aircraft(15.0), 55.0, false), "closer");
  // With the limit at 15 m the free stand at 20 m is out of reach, and the one at 10 m is still
  // held.
  EXPECT_EQ(lf_chosen(lf_aircraft(15.0), 15.0, false), "none");
}

TEST_F(StandChoice, HelipadsAreForRotorcraftOnly) {
  lf_stand("gate", 10.0, 20.0);
  // Category 5 makes the aircraft a rotorcraft. Its half span of 5 m fits the radius of 20 m
  // easily, so the kind of stand decides and not the size.
  EXPECT_EQ(lf_chosen(lf_aircraft(5.0, 5), 55.0, false), "none");
  g_stands[0].helipad = true;
  EXPECT_EQ(lf_chosen(lf_aircraft(5.0, 5), 55.0, false), "gate");
  EXPECT_EQ(lf_chosen(lf_aircraft(15.0), 55.0, false), "none");
}

TEST_F(StandChoice, ByOptionsReachesAStandWithARealOptionOfTheFlight) {
  Stand& stand = lf_stand("B12", 60.0, 20.0);
  StandOption option;
  option.callsign = "KLM1234";
  // An option numbered 0 counts as switched off, so the number has to be set for this one to be
  // seen. It has no hours: the callsign alone is the evidence.
  option.number = 1;
  option.day = 1;
  stand.options.push_back(option);
  // The stand is 60 m away and the limit 20 m, so distance alone never reaches it; the next call
  // differs just in byOptions.
  EXPECT_EQ(lf_chosen(lf_aircraft(15.0), 20.0, false), "none");
  EXPECT_EQ(lf_chosen(lf_aircraft(15.0), 20.0, true), "B12");
  g_stands[0].options[0].real = 0;  // a soft option is no evidence
  EXPECT_EQ(lf_chosen(lf_aircraft(15.0), 20.0, true), "none");
}

// Where the learning looks: distance from the park airport and height.
struct LearnGate {
  const char* name;
  double nmNorth;
  double agl;
  // Lifts the height limit when true: at 2500 the aircraft is refused in the air and accepted with
  // this set.
  bool notAirborne;
  bool learns;
};

class LearnGates : public StandChoice, public testing::WithParamInterface<LearnGate> {};

TEST_P(LearnGates, LearnsOnlyNearTheAirportAndLow) {
  const LearnGate& c = GetParam();
  lf_stand("A1", 0.0, 20.0);
  LiveAircraft aircraft = lf_aircraft(15.0);
  // 6076.115 is the number of feet in a nautical mile. A1 stays at the airport point, so at 4.9 nm
  // the aircraft learns a stand it is nowhere near: closeness to the stand plays no part.
  const LatLon at = gf_destinationPoint(kAirport, 0.0, c.nmNorth * 6076.115);
  aircraft.lat = at.latitude;
  aircraft.lon = at.longitude;
  aircraft.agl = c.agl;
  gf_learnStand(aircraft, c.notAirborne);
  // Asserted, because the checks below read options[0].
  ASSERT_EQ(g_stands[0].options.size(), c.learns ? 1U : 0U);
  if (c.learns) {
    EXPECT_EQ(g_stands[0].options[0].real, 0);
    EXPECT_EQ(g_stands[0].options[0].day, 1);
    EXPECT_EQ(gf_bitset2hours(g_stands[0].options[0].hours), "20");
    EXPECT_EQ(g_learnedStandSlots.size(), 1U);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LearnGates,
                         testing::Values(LearnGate{"TooFar", 5.1, 0.0, true, false},
                                         LearnGate{"NearAndLow", 4.9, 2400.0, false, true},
                                         LearnGate{"NearButHigh", 4.9, 2500.0, false, false},
                                         LearnGate{"HighOnTheGround", 4.9, 2500.0, true, true}),
                         [](const testing::TestParamInfo<LearnGate>& param) { return param.param.name; });

TEST_F(StandChoice, LearningNeedsTheSettingTheAirportAndNoStand) {
  // Each of the three calls breaks one condition and the setting is restored before the next, so
  // no refusal can hide behind another.
  lf_stand("A1", 0.0, 20.0);
  LiveAircraft aircraft = lf_aircraft(15.0);
  LEARN_SOFT.value = false;
  gf_learnStand(aircraft, true);
  LEARN_SOFT.value = true;
  g_learningAllowed = false;
  gf_learnStand(aircraft, true);
  g_learningAllowed = true;
  aircraft.standId = 1;
  gf_learnStand(aircraft, true);
  EXPECT_TRUE(g_stands[0].options.empty());
  EXPECT_TRUE(g_learnedStandSlots.empty());
}

TEST_F(StandChoice, ARepeatedAttemptWaitsThreeHalfHours) {
  lf_stand("A1", 0.0, 20.0);
  lf_stand("A2", 100.0, 20.0);
  LiveAircraft aircraft = lf_aircraft(15.0);
  gf_learnStand(aircraft, true);
  ASSERT_EQ(g_learnedStandSlots.size(), 1U);
  // A feed that is no more than a gap: the tracked stand is extended.
  g_replayTime = kMonday1000 + 1800;
  gf_learnStand(aircraft, true);
  // Either stand fits and is free, so the test looks for the one that gained the option.
  const Stand& learned = g_stands[0].options.empty() ? g_stands[1] : g_stands[0];
  EXPECT_EQ(gf_bitset2hours(learned.options[0].hours), "20,21");
  EXPECT_EQ(g_learnedStandSlots[0].second, 21);

  // A new aircraft without a track: refused within three half hours of the
  // last learning, then learned again.
  for (Stand& stand : g_stands) {
    // With the track left in place the aircraft would extend its stand as above.
    // g_learnedStandSlots is kept on purpose, as it carries the waiting time under test.
    stand.softTracks.clear();
    stand.options.clear();
  }
  g_replayTime = kMonday1000 + 2 * 1800;
  // 11:00 is slot 22, one after the last learned slot 21, and is refused.
  gf_learnStand(aircraft, true);
  EXPECT_TRUE(g_stands[0].options.empty() && g_stands[1].options.empty());
  g_replayTime = kMonday1000 + 4 * 1800;
  gf_learnStand(aircraft, true);
  EXPECT_EQ(g_stands[0].options.size() + g_stands[1].options.size(), 1U);
  // 12:00 is slot 24, three after 21, and is accepted. The refusal at 22 must not have moved the
  // note, or 24 would be just two away.
  EXPECT_EQ(g_learnedStandSlots[0].second, 24);
}

TEST_F(StandChoice, ARealOptionAroundNowStopsTheLearning) {
  Stand& stand = lf_stand("A1", 0.0, 20.0);
  StandOption option;
  option.registration = "PH-BXA";
  // One half hour ahead of now, slot 20. The registration is the aircraft's own, so nothing is
  // learned, not even on the free A2.
  option.hours.set(21);
  option.number = 1;
  option.day = 1;
  stand.options.push_back(option);
  lf_stand("A2", 100.0, 20.0);
  gf_learnStand(lf_aircraft(15.0), true);
  EXPECT_EQ(g_stands[0].options.size(), 1U);
  EXPECT_TRUE(g_stands[1].options.empty());
}

TEST_F(StandChoice, SmallAirportsTryTheNextHalfHourOnce) {
  // Every stand is taken now; in the next half hour all but S5 are free.
  for (const auto& [count, retried] : {std::pair{10, true}, std::pair{11, false}}) {
    SCOPED_TRACE(count);
    g_stands.clear();
    for (int i = 0; i < count; ++i) {
      Stand& stand = lf_stand("S" + std::to_string(i), i * 100.0, 20.0);
      StandOption option;
      option.hours.set(20);
      option.number = 1;
      option.day = 1;
      stand.options.push_back(option);
    }
    // S5 now holds 20 and 21, so a retry that moved on to 21 without looking at the options could
    // return it.
    g_stands[5].options[0].hours.set(21);
    const LiveAircraft aircraft = lf_aircraft(15.0);
    // Without leave to try the next slot the search ends at 20, whatever the number of stands.
    EXPECT_EQ(gf_searchStandFor(WeekSlot{1, 20}, aircraft, false), g_stands.end());
    const auto found = gf_searchStandFor(WeekSlot{1, 20}, aircraft, true);
    // With 10 stands the search goes on to slot 21, with 11 it gives up. The assert also guards
    // the dereference below.
    ASSERT_EQ(found != g_stands.end(), retried);
    if (retried) {
      EXPECT_NE(found->id, "S5");
    }
  }
}

TEST_F(StandChoice, CargoFallsBackToAnyFittingStand) {
  lf_stand("cargo", 0.0, 30.0).cargo = true;
  // The option names no flight; it just occupies the cargo stand at slot 20. That leaves "small",
  // whose 5 m are too few for a half span of 15 m, the helipad, and the ramp, which is taken.
  g_stands[0].options.push_back(StandOption{"", "", "", "", "", HalfHourSet{}.set(20), 1, 1, 0, 1});
  lf_stand("small", 100.0, 5.0);
  lf_stand("heli", 200.0, 30.0).helipad = true;
  lf_stand("ramp", 300.0, 30.0).ramp = true;
  LiveAircraft aircraft = lf_aircraft(15.0);
  aircraft.cargo = true;
  const auto found = gf_searchStandFor(WeekSlot{1, 20}, aircraft, false);
  ASSERT_NE(found, g_stands.end());
  EXPECT_EQ(found->id, "ramp");
  // At slot 21 the cargo stand is free again and goes before the ramp.
  EXPECT_EQ(gf_searchStandFor(WeekSlot{1, 21}, aircraft, false)->id, "cargo");
}

// A helicopter without a helipad goes to a ramp stand, cargo ramps too;
// never to a gate or a cargo stand that is no ramp.
TEST_F(StandChoice, AHelicopterWithoutAHelipadIsLearnedOntoACargoRamp) {
  const StandOption ownOption{"KLM", "B738", "", "KLM1234", "", HalfHourSet{}.set(20), 1, 1, 0, 1};
  const LiveAircraft helicopter = lf_aircraft(5.0, 5);
  lf_stand("gate", 0.0, 30.0);
  lf_stand("cargo", 100.0, 30.0).cargo = true;
  // A passenger ramp its own option holds now: it would come first among
  // occupied stands.
  Stand& ramp = lf_stand("ramp", 200.0, 30.0);
  ramp.ramp = true;
  ramp.options.push_back(ownOption);
  Stand& cargoRamp = lf_stand("cargo ramp", 300.0, 30.0);
  cargoRamp.cargo = true;
  cargoRamp.ramp = true;
  // With true, the search could step to slot 21, where the passenger ramp is free. It must not,
  // since slot 20 already offers the cargo ramp.
  for (const bool allowNextSlot : {false, true}) {
    const auto found = gf_searchStandFor(WeekSlot{1, 20}, helicopter, allowNextSlot);
    ASSERT_NE(found, g_stands.end());
    EXPECT_EQ(found->id, "cargo ramp");
  }
  // An aeroplane's ramp search still keeps to the passenger ramps: the free
  // cargo ramp is not one.
  EXPECT_EQ(gf_searchStandFor(WeekSlot{1, 20}, lf_aircraft(8.0, 0), false), g_stands.end());

  // Only a cargo ramp, occupied now: the fallback pass takes it all the same.
  g_stands.erase(g_stands.begin() + 2);
  // The erase moved the cargo ramp from position 3 to 2, so its index has to become 3.
  g_stands[2].index = 3;
  g_stands[2].options.push_back(ownOption);
  const auto fallback = gf_searchStandFor(WeekSlot{1, 20}, helicopter, false);
  ASSERT_NE(fallback, g_stands.end());
  EXPECT_EQ(fallback->id, "cargo ramp");
}

TEST_F(StandChoice, GatesFirstAtUsAirportsAndRampsForPrivateAndLight) {
  lf_setParkAirport("KJFK");
  lf_stand("ramp", 0.0, 20.0).ramp = true;
  lf_stand("gate", 100.0, 20.0);
  // Several rounds, so that a preference held by a lucky draw would show.
  for (int round = 0; round < 10; ++round) {
    EXPECT_EQ(gf_searchStandFor(WeekSlot{1, 20}, lf_aircraft(15.0), false)->id, "gate");
  }
  // A half span of 8 m fits both stands and the gate is free, so the airline code is what sends
  // this one to the ramp.
  LiveAircraft privateJet = lf_aircraft(8.0);
  privateJet.airline = "PVT";
  EXPECT_EQ(gf_searchStandFor(WeekSlot{1, 20}, privateJet, false)->id, "ramp");
  EXPECT_EQ(gf_searchStandFor(WeekSlot{1, 20}, lf_aircraft(8.0, 0), false)->id, "ramp");
  EXPECT_EQ(gf_searchStandFor(WeekSlot{1, 20}, lf_aircraft(8.0, 1), false)->id, "ramp");
  // The gate taken: airliners go to the ramp; light aircraft never to a gate.
  g_stands[1].options.push_back(StandOption{"", "", "", "", "", HalfHourSet{}.set(20), 1, 1, 0, 1});
  EXPECT_EQ(gf_searchStandFor(WeekSlot{1, 20}, lf_aircraft(15.0), false)->id, "ramp");
  g_stands[0].options.push_back(StandOption{"", "", "", "", "", HalfHourSet{}.set(20), 1, 1, 0, 1});
  EXPECT_EQ(gf_searchStandFor(WeekSlot{1, 20}, lf_aircraft(8.0, 0), false), g_stands.end());
}

TEST_F(StandChoice, StandsWithARealOptionOfTheAircraftComeFirst) {
  lf_setParkAirport("KJFK");
  lf_stand("G1", 0.0, 20.0);
  lf_stand("G2", 100.0, 20.0);
  lf_stand("G3", 200.0, 20.0);
  // Airline and type are enough for a match; no callsign is given. The hours hold slot 3, so the
  // stand is free at 20, and being last in the list it cannot win by order.
  g_stands[2].options.push_back(StandOption{"KLM", "B738", "", "", "", HalfHourSet{}.set(3), 1, 2, 0, 1});
  for (int round = 0; round < 10; ++round) {
    EXPECT_EQ(gf_searchStandFor(WeekSlot{1, 20}, lf_aircraft(15.0), false)->id, "G3");
  }
}

TEST_F(StandChoice, CountOfStaticParkedAndTheirMeanFit) {
  g_nowSlot = WeekSlot{2, 10};
  // A value no mean takes, so a call that leaves the field alone can be told from one that writes
  // it.
  g_mainWindow.staticMeanFit = -1.0F;
  g_staticAircraft.resize(3);
  g_staticAircraft[0].simState = kInSimulator;
  g_staticAircraft[0].parkedSlot = WeekSlot{2, 6};
  g_staticAircraft[1].simState = kRemoved;
  g_staticAircraft[1].parkedSlot = WeekSlot{2, 4};
  g_staticAircraft[2].simState = kCreationRequested;
  WEEK.value = true;
  // The removed aircraft is left out; the one whose creation is still requested counts. With WEEK
  // on the mean is not written, even when asked for.
  EXPECT_EQ(gf_countStaticParked(true), 2);
  EXPECT_FLOAT_EQ(g_mainWindow.staticMeanFit, -1.0F);
  WEEK.value = false;
  EXPECT_EQ(gf_countStaticParked(false), 2);
  EXPECT_FLOAT_EQ(g_mainWindow.staticMeanFit, -1.0F);
  EXPECT_EQ(gf_countStaticParked(true), 2);
  EXPECT_FLOAT_EQ(g_mainWindow.staticMeanFit, 3.0F);
  g_staticAircraft.clear();
  EXPECT_EQ(gf_countStaticParked(true), 0);
  // An empty list writes a mean of 0 and does not leave the 3 from before.
  EXPECT_FLOAT_EQ(g_mainWindow.staticMeanFit, 0.0F);
}

}  // namespace
