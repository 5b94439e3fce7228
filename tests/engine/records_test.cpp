/*
 * Checks how a feed report becomes a live aircraft, how that aircraft is taken out again, and the
 * callsign rules and text forms built from its fields. The gate cases pass a report to
 * gf_newLiveAircraft and judge by the size of g_liveAircraft, since a refused report adds nothing
 * to it. The removal cases put an accepted aircraft into a chosen simState by hand, call remove(),
 * and then look at its state and flags, the remove queue, the stand and the callsign lookup. The
 * callsign and text cases use a bare AircraftInfo and none of these globals.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <string>

#include "airports/airport_data.h"
#include "airports/stands.h"
#include "core/parameters.h"
#include "core/random.h"
#include "core/window_state.h"
#include "world/aircraft_categories.h"
#include "engine/feed_intake.h"
#include "world/aircraft_records.h"
#include "engine/creation_removal.h"
#include "engine/engine_tick.h"
#include "records_fixture.h"
#include "support/log_capture.h"

namespace {

using hcy::test::EngineTest;
using hcy::test::gf_addLive;
using hcy::test::gf_record;
using testing::ElementsAre;
using testing::HasSubstr;

// Gives the plain cases a suite name of their own on top of the data base that EngineTest fills
// in.
class Records : public EngineTest {};

// Takes the switches in the order of the fields in CategoryCase; as all three are bools, a swap
// would compile unnoticed. They are global and are not put back, which works because each test has
// its own process.
void lf_setCategorySettings(bool light, bool helicopters, bool highPerformance) {
  LIGHT_AIRCRAFT.value = light;
  HELICOPTERS.value = helicopters;
  HIGH_PERF_AIRCRAFT.value = highPerformance;
}

// Changes the airport's fields under its mutex and lets go on return, before the code under test
// runs. An empty code means no park airport and empties the IATA code too.
void lf_setParkAirport(const std::string& code, float elevation) {
  std::lock_guard lock(g_parkAirportMutex);
  g_parkAirport.code = code;
  g_parkAirport.iata = code.empty() ? "" : "AMS";
  g_parkAirport.elevation = elevation;
}

// ---------------------------------------------------------------------------
// The gates of a new live aircraft

struct CategoryCase {
  const char* type;
  bool light;
  bool helicopters;
  bool highPerformance;
  // Whether a report of this type must end up in g_liveAircraft under these switches.
  bool created;
};

// GoogleTest prints the parameter with this when a row fails, instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const CategoryCase& c) {
  return out << c.type << " light " << c.light << " helicopters " << c.helicopters << " high performance "
             << c.highPerformance;
}

// The parameter interface is mixed in, so that the rows still get the SetUp of EngineTest.
class RecordsCategoryGate : public EngineTest, public testing::WithParamInterface<CategoryCase> {};

TEST_P(RecordsCategoryGate, OnlyTheCategoriesSwitchedOnAreCreated) {
  const CategoryCase& c = GetParam();
  lf_setCategorySettings(c.light, c.helicopters, c.highPerformance);
  LiveTrafficRecord record = gf_record(0x4840D6, 1000.0, "KLM1234", c.type);
  gf_newLiveAircraft(record);
  // The list starts empty, so its size is 1 or 0 by this one report.
  EXPECT_EQ(g_liveAircraft.size(), c.created ? 1u : 0u);
}

// C172, F16 and EC35 are each refused with their own switch off and other switches on, then
// accepted with their own alone. C25A, B738 and B77W pass with all three off, so no switch governs
// them.
INSTANTIATE_TEST_SUITE_P(Table, RecordsCategoryGate,
                         testing::Values(CategoryCase{"C172", false, true, true, false},
                                         CategoryCase{"C172", true, false, false, true},
                                         CategoryCase{"C25A", false, false, false, true},
                                         CategoryCase{"B738", false, false, false, true},
                                         CategoryCase{"B77W", false, false, false, true},
                                         CategoryCase{"F16", true, true, false, false},
                                         CategoryCase{"F16", false, false, true, true},
                                         CategoryCase{"EC35", true, false, true, false},
                                         CategoryCase{"EC35", false, true, false, true}));

struct AltitudeCase {
  double altitude;
  std::string parkAirport;  // empty: none
  float elevation;
  bool accepted;
};

// Shows the inputs alone; the expected result appears in the message of the failed assertion.
std::ostream& operator<<(std::ostream& out, const AltitudeCase& c) {
  return out << c.altitude << " ft, park airport '" << c.parkAirport << "' at " << c.elevation << " ft";
}

class RecordsAltitudeGate : public EngineTest, public testing::WithParamInterface<AltitudeCase> {};

TEST_P(RecordsAltitudeGate, AirborneReportsNearTheParkAirportElevationAreRefused) {
  const AltitudeCase& c = GetParam();
  lf_setParkAirport(c.parkAirport, c.elevation);
  LiveTrafficRecord record = gf_record(0x4840D6, 1000.0);
  record.altitude = c.altitude;
  record.airborne = true;
  // The gate is asked directly first and then through the whole creation, so a failure tells
  // whether the rule or its use is at fault. The report is a B738, which no category switch can
  // refuse.
  EXPECT_EQ(gf_altitudeTestOk(record), c.accepted);
  gf_newLiveAircraft(record);
  EXPECT_EQ(g_liveAircraft.size(), c.accepted ? 1u : 0u);
}

// An airborne report is refused within 120 ft of the park airport's elevation: 5000 over 4950 ft
// is 50 ft and refused, over 4870 ft it is 130 ft and passes. The rule is off without a park
// airport, from 10000 ft up (9999 over 9950 ft is refused, 10000 is not), and at 0 ft or below,
// where even 0 over 0 ft passes.
INSTANTIATE_TEST_SUITE_P(Table, RecordsAltitudeGate,
                         testing::Values(AltitudeCase{5000.0, "KDEN", 4950.0F, false},
                                         AltitudeCase{5000.0, "KDEN", 4870.0F, true},
                                         AltitudeCase{5000.0, "", 4950.0F, true},
                                         AltitudeCase{5120.0, "KDEN", 5000.0F, false},  // 120 ft inclusive
                                         AltitudeCase{5121.0, "KDEN", 5000.0F, true},
                                         AltitudeCase{10000.0, "LSZS", 9950.0F, true},
                                         AltitudeCase{9999.0, "LSZS", 9950.0F, false},
                                         AltitudeCase{0.0, "KDEN", 0.0F, true},
                                         AltitudeCase{-50.0, "KDEN", -40.0F, true},
                                         AltitudeCase{50.0, "", 0.0F, true}));

TEST_F(Records, TypeFromRegistration) {
  // No type: the registration's.
  LiveTrafficRecord noType = gf_record(0x100001, 1000.0, "KLM1", "");
  // PHBXA is registered as a B738, so both the type and the category must come from there.
  noType.registration = "PHBXA";
  gf_newLiveAircraft(noType);
  ASSERT_EQ(g_liveAircraft.size(), 1u);
  EXPECT_EQ(g_liveAircraft[0].icaoType, "B738");
  // Index 2 is the Large category, to which the data base assigns the B738.
  EXPECT_EQ(g_liveAircraft[0].category, 2u);

  // An unknown type: the registration's, even one the data base does not
  // list as a model (it is not tested again).
  LiveTrafficRecord unknown = gf_record(0x100002, 1000.0, "KLM2", "XXXX");
  unknown.registration = "PHXYZ";
  gf_newLiveAircraft(unknown);
  ASSERT_EQ(g_liveAircraft.size(), 2u);
  EXPECT_EQ(g_liveAircraft[1].icaoType, "ZZZZ");

  // An unknown type whose registration the data base does not hold.
  LiveTrafficRecord nothing = gf_record(0x100003, 1000.0, "KLM3", "XXXX");
  // The default registration of gf_record, PHBXB, is not in the data base either, so no type is
  // found and the list keeps its two aircraft.
  gf_newLiveAircraft(nothing);
  EXPECT_EQ(g_liveAircraft.size(), 2u);
}

TEST_F(Records, NewAircraftTakesItsCategoryValues) {
  LiveTrafficRecord record = gf_record(0x4840D6, 1234.5, "KLM1234", "B77W");
  // These two are set to values that the new aircraft must not take over: below, spare is empty
  // and coupledChecked is false again.
  record.spare = "old";
  record.coupledChecked = true;
  record.lat = 52.1;
  record.dueTick = 3000;
  LiveAircraft& aircraft = gf_addLive(record);

  EXPECT_EQ(aircraft.hexId, 0x4840D6);
  EXPECT_EQ(aircraft.callsign, "KLM1234");
  EXPECT_EQ(aircraft.callsignCopy, "KLM1234");
  EXPECT_EQ(aircraft.spare, "");
  EXPECT_FALSE(aircraft.coupledChecked);
  EXPECT_EQ(aircraft.category, 3u);
  // The type's own half span, 0.0176, goes before the 0.0170 of the Heavy category.
  EXPECT_DOUBLE_EQ(aircraft.halfSpanNm, 0.0176);
  EXPECT_EQ(aircraft.flarePitchTicks, 450);
  EXPECT_EQ(aircraft.derotationTicks, 450);
  EXPECT_EQ(aircraft.rotationTicks, 250);
  EXPECT_EQ(aircraft.climbPitchTicks, 400);
  EXPECT_DOUBLE_EQ(aircraft.taxiTurnRate, 0.05 * kDegToRad);
  // The turn rate starts at the taxi value of the category, whatever the report says.
  EXPECT_DOUBLE_EQ(aircraft.turnRate, aircraft.taxiTurnRate);
  EXPECT_DOUBLE_EQ(aircraft.maxClimbPerTick, 0.5);
  EXPECT_DOUBLE_EQ(aircraft.taxiInSpeed, 3.0);
  EXPECT_EQ(aircraft.simState, kNotCreated);
  EXPECT_EQ(aircraft.motionState, kNew);
  EXPECT_EQ(aircraft.throttleIndex, 5);
  EXPECT_EQ(aircraft.flapsIndex, 4);
  EXPECT_EQ(aircraft.dueWindowEarly, 1000);
  EXPECT_DOUBLE_EQ(aircraft.agl, 2500.0);
  // NaN equals nothing, itself included, so it has to be tested with isnan.
  EXPECT_TRUE(std::isnan(aircraft.curve.p1East));
  // The time of the last feed is the timestamp of the report.
  EXPECT_DOUBLE_EQ(aircraft.lastFeedTime, 1234.5);
  // The queue starts with a single sample, made from the report's own place and due tick.
  ASSERT_EQ(aircraft.samples.size(), 1u);
  EXPECT_DOUBLE_EQ(aircraft.samples[0].lat, 52.1);
  EXPECT_EQ(aircraft.samples[0].dueTick, 3000);
}

// The rotation pitch is the table value ±2.5 %, the climb pitch ±5 %, the
// sign of each drawn at random: exactly two values each, never another.
TEST_F(Records, JitteredPitchesOfEachCategory) {
  // The order must be that of the category indexes, because the tables are read with the same
  // index; the assertion on info.category guards it.
  const char* types[] = {"C172", "C25A", "B738", "B77W", "F16", "EC35"};
  for (std::uint32_t category = 0; category < kCategoryCount; ++category) {
    const double rotation = kCategoryTables.rotationPitchDeg[category];
    const double climb = kCategoryTables.climbPitchDeg[category];
    std::set<double> rotations;
    std::set<double> climbs;
    for (unsigned seed = 1; seed <= 40; ++seed) {
      // Fixed seeds make the draws repeatable, and 40 of them are enough here for both signs to
      // turn up.
      g_threadRng.seed(seed);
      TrafficRecord record;
      record.icaoType = types[category];
      const AircraftInfo info(std::move(record));
      // Stops a type in the wrong category from being compared with another category's table
      // values.
      ASSERT_EQ(info.category, category);
      rotations.insert(info.rotationPitch);
      climbs.insert(info.climbPitch);
    }
    // Allows for rounding in the products; 1e-12 rad is far below the 2.5 % step being tested.
    const auto near = [](double a, double b) { return std::abs(a - b) < 1e-12; };
    // The set compares doubles exactly, so a size of 2 also shows that no third value, however
    // close, was drawn.
    ASSERT_EQ(rotations.size(), 2u) << types[category];
    // A set is sorted, so begin() is the lowest. min and max make the check hold for either sign
    // of the table value.
    EXPECT_TRUE(near(*rotations.begin(), std::min(rotation * 1.025, rotation * 0.975) * kDegToRad));
    EXPECT_TRUE(near(*rotations.rbegin(), std::max(rotation * 1.025, rotation * 0.975) * kDegToRad));
    ASSERT_EQ(climbs.size(), 2u) << types[category];
    // Climb pitches are negative, so the larger factor gives the lower value: from -10 degrees
    // come -10.5 first and -9.5 last.
    EXPECT_TRUE(near(*climbs.begin(), climb * 1.05 * kDegToRad));
    EXPECT_TRUE(near(*climbs.rbegin(), climb * 0.95 * kDegToRad));
  }
  // The Heavy's, as the tables give it.
  g_threadRng.seed(7);
  TrafficRecord heavy;
  heavy.icaoType = "B77W";
  const double pitch = AircraftInfo(std::move(heavy)).rotationPitch / kDegToRad;
  // 5 degrees with 2.5 % added or taken off: 5.125 or 4.875, negative for nose up. Which of the
  // two comes out depends on the seed, so both are accepted.
  EXPECT_TRUE(std::abs(pitch + 5.125) < 1e-9 || std::abs(pitch + 4.875) < 1e-9) << pitch;
}

// ---------------------------------------------------------------------------
// Callsign rules and text forms

TEST(RecordsCallsign, AirlineOnlyFromThreeCapitalsAndADigit) {
  struct Case {
    const char* callsign;
    bool taken;
  };
  // KL1234 has a digit in third place, KLMX12 a letter where the digit must be, KLM 12 a blank
  // there, and KLM ends before it. Lower case does not count as capitals.
  for (const Case& c : {Case{"KLM1234", true}, Case{"KLM1", true}, Case{"KL1234", false}, Case{"KLMX12", false},
                        Case{"KLM", false}, Case{"klm123", false}, Case{"KLM 12", false}, Case{"", false}}) {
    AircraftInfo info;
    // A value already there shows that a refused callsign leaves the airline as it was, rather
    // than clearing it.
    info.airline = "XXX";
    info.callsign = c.callsign;
    EXPECT_EQ(info.airlineFromCallsign(), c.taken) << c.callsign;
    EXPECT_EQ(info.airline, c.taken ? std::string(c.callsign).substr(0, 3) : "XXX") << c.callsign;
  }
}

TEST(RecordsCallsign, ValidCallsigns) {
  struct Case {
    const char* callsign;
    bool valid;
  };
  // The limit is eight characters, so ABCDEFGH passes and one more fails. Eight @ signs are
  // refused, while seven pass.
  for (const Case& c : {Case{"KLM1234", true}, Case{"ABCDEFGH", true}, Case{"ABCDEFGHI", false},
                        Case{"@@@@@@@@", false}, Case{"@@@@@@@", true}, Case{"", false}}) {
    AircraftInfo info;
    info.callsign = c.callsign;
    EXPECT_EQ(info.hasValidCallsign(), c.valid) << c.callsign;
  }
}

// Fields are filled with blanks to a fixed width so that log lines stand in columns: callsign,
// registration and route to eight, the airline to three.
TEST(RecordsTexts, FormsPadWithoutCutting) {
  AircraftInfo info;
  info.callsign = "KLM12";
  info.airline = "KLM";
  info.icaoType = "B738";
  EXPECT_EQ(info.flightText(), "KLM B738");
  EXPECT_EQ(info.callsignText(), "KLM12   ");
  EXPECT_EQ(info.routeText(), "        ");
  // No registration and no route: eight blanks in both places.
  EXPECT_EQ(info.logText(), "KLM12    " + std::string(8, ' ') + " " + std::string(8, ' ') + " KLM B738");
  // The short form does not pad the registration: an empty one leaves just the two separating
  // blanks after the padded callsign.
  EXPECT_EQ(info.shortText(), "KLM12     KLM B738");
  // The blank at the end is the separator before a registration that is empty here.
  EXPECT_EQ(info.typeAndRegText(), "KLM B738 ");

  info.registration = "PH-BXA";
  info.origin = "AMS";
  // Three letters, the arrow and three blanks: the route keeps its eight characters when just the
  // origin is known.
  EXPECT_EQ(info.routeText(), "AMS->   ");
  info.destination = "LHR";
  EXPECT_EQ(info.logText(), "KLM12    PH-BXA   AMS->LHR KLM B738");
  EXPECT_EQ(info.shortText(), "KLM12    PH-BXA KLM B738");

  // Values longer than their column are kept whole, which shifts what follows; an empty airline
  // still takes up three blanks.
  info.callsign = "LONGCALLSIGN";
  info.airline = "";
  info.icaoType = "A20N";
  info.registration = "N123456789";
  EXPECT_EQ(info.flightText(), "    A20N");
  EXPECT_EQ(info.logText(), "LONGCALLSIGN N123456789 AMS->LHR     A20N");
}

// ---------------------------------------------------------------------------
// Removal

TEST_F(Records, RemoveOfAnAircraftNotYetCreatedOnlyFlagsIt) {
  LiveAircraft& aircraft = gf_addLive(gf_record(0x4840D6, 1000.0));
  aircraft.remove();
  // With no object in the simulator there is no id to queue, so the flag is all that remove()
  // leaves.
  EXPECT_TRUE(aircraft.removeFlag);
  EXPECT_EQ(aircraft.simState, kNotCreated);
  EXPECT_TRUE(g_removeIdQueue.empty());
}

TEST_F(Records, RemoveFreesTheStandAndQueuesTheObject) {
  g_stands.resize(2);
  // Stand ids count from 1, so standId 2 below is g_stands[1].
  g_stands[0].index = 1;
  g_stands[1].index = 2;
  LiveAircraft& aircraft = gf_addLive(gf_record(0x4840D6, 1000.0));
  gf_holdStand(g_stands[1], aircraft);
  aircraft.simState = kInSimulator;
  aircraft.objectId = 345;
  aircraft.standId = 2;
  // The lookup is held in three places, the object id, the parameter and the window text. All are
  // set for this aircraft, as remove() must clear them together.
  g_lookupObjectId = 345;
  CALLSIGN_2_OBJECTID.setValue("KLM1234");
  g_mainWindow.setLookupText("= 345");

  aircraft.remove();

  EXPECT_EQ(aircraft.simState, kRemoved);
  EXPECT_FALSE(aircraft.removeFlag);
  EXPECT_FALSE(g_stands[1].heldByLive);
  // The id is only queued here; the removal call to the simulator is made later, when the queue is
  // flushed.
  EXPECT_THAT(g_removeIdQueue, ElementsAre(345u));
  EXPECT_EQ(g_lookupObjectId, 0u);
  EXPECT_EQ(CALLSIGN_2_OBJECTID.value(), "");
  // The window's text is read under the mutex that guards it.
  std::lock_guard lock(g_mainWindow.statusMutex);
  EXPECT_EQ(g_mainWindow.lookupText, "");
}

TEST_F(Records, RemoveLeavesAnotherLookupAlone) {
  LiveAircraft& aircraft = gf_addLive(gf_record(0x4840D6, 1000.0));
  aircraft.simState = kInSimulator;
  aircraft.objectId = 345;
  // The lookup shows object 346, so removing 345 must leave both the id and the callsign in place.
  g_lookupObjectId = 346;
  CALLSIGN_2_OBJECTID.setValue("DLH1");
  aircraft.remove();
  EXPECT_EQ(g_lookupObjectId, 346u);
  EXPECT_EQ(CALLSIGN_2_OBJECTID.value(), "DLH1");
}

TEST_F(Records, RemoveWithoutObjectIdIsLogged) {
  LiveAircraft& aircraft = gf_addLive(gf_record(0x4840D6, 1000.0));
  // The object id is still 0 in this state, so there is nothing to queue, yet the aircraft must
  // end up removed.
  aircraft.simState = kToBeCreatedAgain;
  CALLSIGN_2_OBJECTID.setValue("DLH1");  // no lookup shown: id 0 is no match
  const auto lines = hcy::test::loggedLines([&] { aircraft.remove(); });
  EXPECT_EQ(aircraft.simState, kRemoved);
  EXPECT_TRUE(g_removeIdQueue.empty());
  EXPECT_EQ(CALLSIGN_2_OBJECTID.value(), "DLH1");
  ASSERT_EQ(lines.size(), 1u);
  // The expected line is built with logText(), so it follows any change in the padding of that
  // form.
  EXPECT_EQ(lines[0], "===> removing act " + aircraft.logText() + " with objectId=0 ?");
}

// Its object is on its way: removing it now would be lost, so it goes when
// its settle period ends.
TEST_F(Records, RemoveDuringCreationWaitsForTheObject) {
  LiveAircraft& aircraft = gf_addLive(gf_record(0x4840D6, 1000.0));
  aircraft.simState = kCreationRequested;
  aircraft.remove();
  // The state stays as it is, so the reply to the creation still finds the aircraft waiting for
  // it; the flag carries the removal until then.
  EXPECT_TRUE(aircraft.settleRemoveFlag);
  EXPECT_EQ(aircraft.simState, kCreationRequested);
  EXPECT_TRUE(g_removeIdQueue.empty());
}

// The name tested is cut by its last character before it is compared: KLM12_ becomes KLM12 and
// matches, while KLM12 becomes KLM1 and does not. An empty name has nothing to cut and is never in
// use.
TEST_F(Records, CallsignInUseIgnoresTheLastCharacterAndRemovedAircraft) {
  LiveAircraft& plain = gf_addLive(gf_record(0x100001, 1000.0, "KLM12"));
  EXPECT_TRUE(gf_liveCallsignInUse("KLM12_"));
  EXPECT_TRUE(gf_liveCallsignInUse("KLM12*"));
  EXPECT_FALSE(gf_liveCallsignInUse("KLM12"));
  EXPECT_FALSE(gf_liveCallsignInUse(""));
  // A removed aircraft is still in the list but must no longer block its callsign.
  plain.simState = kRemoved;
  EXPECT_FALSE(gf_liveCallsignInUse("KLM12_"));
}

}  // namespace
