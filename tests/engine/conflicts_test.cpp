// The rules that take an aircraft out of another's way: stand holders,
// statics making way, ghosts, static twins and collisions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "airports/stands.h"
#include "core/geometry.h"
#include "core/parameters.h"
#include "engine/conflicts.h"
#include "engine/creation_removal.h"
#include "engine/engine_tick.h"
#include "engine/user_aircraft.h"
#include "world/user_position.h"
#include "records_fixture.h"
#include "support/log_capture.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr double kFeetPerNm = 6076.11549;
constexpr LatLon kBase{52.3, 4.76};

LatLon lf_eastOfBase(double nm) { return gf_destinationPoint(kBase, std::numbers::pi / 2, nm * kFeetPerNm); }

class ConflictsTest : public hcy::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // 0.01 nm each: two of them touch within 0.022 nm.
    g_dbHalfWingspans["B738"] = 0.01;
    LOG.value = true;
  }

  static LiveAircraft& live(const std::string& callsign, std::int32_t standId = 0,
                            std::int32_t motionState = kParkedAtStand) {
    AircraftInfo info;
    info.callsign = callsign;
    info.callsignCopy = callsign;
    info.icaoType = "B738";
    info.halfSpanNm = 0.01;
    info.hexId = 0x400000 + static_cast<std::int32_t>(g_liveAircraft.size());
    g_liveAircraft.emplace_back(PositionSample{}, std::move(info), 0.0);
    LiveAircraft& aircraft = g_liveAircraft.back();
    aircraft.simState = kInSimulator;
    aircraft.objectId = 100 + static_cast<std::uint32_t>(g_liveAircraft.size());
    aircraft.standId = standId;
    aircraft.motionState = static_cast<MotionState>(motionState);
    aircraft.lat = kBase.latitude;
    aircraft.lon = kBase.longitude;
    return aircraft;
  }

  static AircraftRecord& parked(const std::string& callsign, std::int32_t standId, LatLon at = kBase,
                                std::int32_t simState = kInSimulator) {
    AircraftRecord record;
    record.callsign = callsign;
    record.callsignCopy = callsign;
    record.icaoType = "B738";
    record.halfSpanNm = 0.01;
    record.standId = standId;
    record.standLat = at.latitude;
    record.standLon = at.longitude;
    record.simState = static_cast<SimState>(simState);
    record.objectId = 500 + static_cast<std::uint32_t>(g_staticAircraft.size());
    g_staticAircraft.push_back(record);
    return g_staticAircraft.back();
  }

  // Stand 1 "A1" at the base; stand 2 "A2" `nm` east of it, adjacent.
  static void twoStands(double nm) {
    g_stands.clear();
    Stand s;
    s.index = 1;
    s.id = "A1";
    s.latitude = kBase.latitude;
    s.longitude = kBase.longitude;
    s.adjacent = {2};
    g_stands.push_back(s);
    const LatLon east = lf_eastOfBase(nm);
    s.index = 2;
    s.id = "A2";
    s.latitude = east.latitude;
    s.longitude = east.longitude;
    s.adjacent = {1};
    g_stands.push_back(s);
  }
};

// ---- a newcomer first seen standing ----------------------------------------------

struct HolderCase {
  const char* newcomer;
  const char* holder;
  std::int32_t holderMotion;
  bool holderAtStand;
  bool admitted;
  bool holderRemoved;
  const char* logText;  // "" = nothing logged
};

class StandHolderTest : public ConflictsTest, public testing::WithParamInterface<HolderCase> {};

TEST_P(StandHolderTest, DecidesBetweenNewcomerAndHolder) {
  const HolderCase& c = GetParam();
  twoStands(1.0);
  // Reserve first: the vector must not grow while the references are used.
  g_liveAircraft.reserve(4);
  LiveAircraft& holder = live(c.holder, 1, c.holderMotion);
  holder.atStand = c.holderAtStand;
  LiveAircraft& newcomer = live(c.newcomer, 0, kNew);
  newcomer.simState = kNotCreated;
  bool admitted = false;
  const auto lines = hcy::test::loggedLines([&] { admitted = gf_admitNewcomerAtStand(newcomer, g_stands[0]); });
  EXPECT_EQ(admitted, c.admitted);
  EXPECT_EQ(newcomer.removeFlag, !c.admitted);
  EXPECT_EQ(holder.simState == kRemoved, c.holderRemoved);
  if (std::string(c.logText).empty()) {
    EXPECT_THAT(lines, IsEmpty());
  } else {
    EXPECT_THAT(lines, ElementsAre(c.logText));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandHolderTest,
    testing::Values(
        HolderCase{"KLM12_", "KLM12", kParkedAtStand, false, false, false, ""},
        HolderCase{"KLM12", "KLM12_", kParkedAtStand, false, true, true, "A1      : KLM12_   ghost, replace by KLM12"},
        HolderCase{"DLH4_", "BAW9", kParkedAtStand, false, false, false, ""},
        HolderCase{"DLH4", "BAW9_", kTaxiOut, false, true, true, "A1      : BAW9_    ghost, replace by DLH4"},
        HolderCase{"DLH4", "BAW9", kParkedAtStand, true, false, false, ""},
        HolderCase{"DLH4", "BAW9", kPushback, false, true, true,
                   "A1      : BAW9     removed because another live DLH4 wants the stand ..."},
        HolderCase{"EZY7", "EZY7", kParkedAtStand, true, true, true,
                   "A1      : EZY7     ac with same callsign EZY7 wants it, remove existing ... "},
        // Taxiing away, it neither blocks nor is removed.
        HolderCase{"DLH4", "BAW9", kOnGround, true, true, false, ""}));

TEST_F(ConflictsTest, AdjacentParkedAircraftRefusesNewcomerOnlyWhenWingsWouldTouch) {
  for (const auto& [nm, admittedExpected] : {std::pair{0.025, true}, std::pair{0.02, false}}) {
    g_liveAircraft.clear();
    g_liveAircraft.reserve(4);
    twoStands(nm);
    LiveAircraft& neighbour = live("BAW9", 2);
    LiveAircraft& newcomer = live("DLH4", 0, kNew);
    EXPECT_EQ(gf_admitNewcomerAtStand(newcomer, g_stands[0]), admittedExpected) << nm;
    EXPECT_EQ(neighbour.simState, kInSimulator) << "the adjacent rule removes nobody";
  }
}

TEST_F(ConflictsTest, RefusedNewcomerLeavesTheStaticsAlone) {
  twoStands(1.0);
  g_liveAircraft.reserve(4);
  live("KLM12", 1);
  LiveAircraft& newcomer = live("KLM12_", 0, kNew);
  AircraftRecord& onStand = parked("STAT1", 1);
  EXPECT_FALSE(gf_admitNewcomerAtStand(newcomer, g_stands[0]));
  EXPECT_EQ(onStand.simState, kInSimulator);
}

// ---- static aircraft making way ---------------------------------------------------

TEST_F(ConflictsTest, StaticOnTheStandMakesWayByItsSimState) {
  twoStands(1.0);
  g_liveAircraft.reserve(2);
  LiveAircraft& arriving = live("KLM12", 0, kTaxiToStand);
  arriving.registration = "PHBXA";
  g_staticAircraft.reserve(4);
  // One already on its way out does not hide the one placed after it.
  AircraftRecord& leaving = parked("OLD1", 1, kBase, kRemoved);
  AircraftRecord& same = parked("KLM12*", 1);
  same.registration = "PHBXA";
  const auto lines = hcy::test::loggedLines([&] { gf_clearStaticsAtStand(arriving, g_stands[0]); });
  EXPECT_EQ(same.simState, kRemoved);
  EXPECT_EQ(leaving.simState, kRemoved);
  EXPECT_THAT(g_removeIdQueue, ElementsAre(same.objectId));
  EXPECT_THAT(lines, ElementsAre("A1      : KLM12*   PHBXA makes way for the same live version KLM12 PHBXA"));

  // Its creation already sent: no removal request now, removed once settled.
  g_removeIdQueue.clear();
  AircraftRecord& sent = parked("STAT2", 1, kBase, kCreationRequested);
  gf_clearStaticsAtStand(arriving, g_stands[0]);
  EXPECT_TRUE(sent.settleRemoveFlag);
  EXPECT_EQ(sent.simState, kCreationRequested);
  EXPECT_THAT(g_removeIdQueue, IsEmpty());
}

TEST_F(ConflictsTest, StaticOnAdjacentStandMakesWayOnlyWhenWingsWouldTouch) {
  g_liveAircraft.reserve(2);
  LiveAircraft& arriving = live("KLM12", 0, kTaxiToStand);
  for (const auto& [nm, removed] : {std::pair{0.025, false}, std::pair{0.02, true}}) {
    twoStands(nm);
    g_staticAircraft.clear();
    AircraftRecord& neighbour = parked("STAT3", 2, lf_eastOfBase(nm));
    const auto lines = hcy::test::loggedLines([&] { gf_clearStaticsAtStand(arriving, g_stands[0]); });
    EXPECT_EQ(neighbour.simState == kRemoved, removed) << nm;
    if (removed) {
      EXPECT_THAT(lines, ElementsAre("A2      : STAT3    removed by KLM12 parking at adjacent stand A1"));
    }
  }
}

// ---- an arriving aircraft --------------------------------------------------------

TEST_F(ConflictsTest, ArrivingAircraftEvictsHolderAndTouchingNeighbours) {
  twoStands(0.02);
  g_liveAircraft.reserve(4);
  LiveAircraft& holder = live("BAW9", 1);
  LiveAircraft& neighbour = live("AFR3", 2, kPushback);
  LiveAircraft& taxiing = live("DLH1", 1, kOnGround);  // not parked: stays
  LiveAircraft& arriving = live("KLM12", 0, kTaxiToStand);
  AircraftRecord& onStand = parked("STAT1", 1);
  const auto lines = hcy::test::loggedLines([&] { gf_clearStandForArrival(arriving, g_stands[0]); });
  EXPECT_EQ(holder.simState, kRemoved);
  EXPECT_EQ(neighbour.simState, kRemoved);
  EXPECT_EQ(taxiing.simState, kInSimulator);
  EXPECT_EQ(onStand.simState, kRemoved);
  EXPECT_THAT(lines, ElementsAre("A1      : BAW9     removed, KLM12 wants to park there",
                                 "A2      : AFR3     removed by parking KLM12 at adjacent and possibly colliding stand A1",
                                 "A1      : STAT1     makes way for the same live version KLM12 "));
}

TEST_F(ConflictsTest, RulesActTheSameWithoutLogging) {
  LOG.value = false;
  twoStands(1.0);
  g_liveAircraft.reserve(2);
  LiveAircraft& holder = live("BAW9", 1);
  LiveAircraft& arriving = live("KLM12", 0, kTaxiToStand);
  const auto lines = hcy::test::loggedLines([&] { gf_clearStandForArrival(arriving, g_stands[0]); });
  EXPECT_EQ(holder.simState, kRemoved);
  EXPECT_THAT(lines, IsEmpty());
}

// ---- duplicates ------------------------------------------------------------------

TEST_F(ConflictsTest, GhostIsRemovedAndRecordedOnce) {
  g_liveAircraft.reserve(2);
  LiveAircraft& ghost = live("EZY12_", 0, kOnGround);
  LiveAircraft& real = live("EZY12", 0, kOnGround);
  const auto lines = hcy::test::loggedLines([] { gf_removeGhost("EZY12"); });
  EXPECT_EQ(ghost.simState, kRemoved);
  EXPECT_EQ(real.simState, kInSimulator);
  EXPECT_THAT(lines, ElementsAre("          EZY12_   is a ghost and will be removed, continue with EZY12"));
  gf_removeGhost("EZY12");
  EXPECT_THAT(g_ghostCallsigns, ElementsAre("EZY12_"));
}

struct TwinCase {
  const char* name;
  std::int32_t staticState;
  std::int32_t parkKind;
  std::uint32_t parkedHexId;
  const char* staticReg;
  const char* staticCopy;
  const char* staticSpare;
  const char* liveCallsign;
  const char* liveSpare;
  const char* logText;  // "" = not replaced
};

class ReplaceStaticTest : public ConflictsTest, public testing::WithParamInterface<TwinCase> {};

TEST_P(ReplaceStaticTest, FindsTheSameAircraft) {
  const TwinCase& c = GetParam();
  twoStands(1.0);
  LiveAircraft& l = live(c.liveCallsign, 0, kOnGround);
  l.hexId = 0x484506;
  l.registration = "PHBXA";
  l.spare = c.liveSpare;
  AircraftRecord& t = parked("STAT1", 1, kBase, c.staticState);
  t.parkKind = static_cast<ParkKind>(c.parkKind);
  t.parkedHexId = c.parkedHexId;
  t.registration = c.staticReg;
  t.callsignCopy = c.staticCopy;
  t.spare = c.staticSpare;
  bool replaced = false;
  const std::string shortCallsign = l.callsign.substr(0, l.callsign.size() - 1);
  const auto lines = hcy::test::loggedLines([&] { replaced = gf_replaceStaticByLive(t, l, shortCallsign, true); });
  const std::string expected = c.logText;
  EXPECT_EQ(replaced, !expected.empty());
  if (expected.empty()) {
    EXPECT_THAT(lines, IsEmpty());
  } else {
    EXPECT_THAT(lines, ElementsAre(expected));
  }
  EXPECT_EQ(t.simState, c.staticState) << "the caller removes it";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceStaticTest,
    testing::Values(
        TwinCase{"HexId", kInSimulator, 0, 0x484506, "", "", "", "KLM1", "",
                 "A1      : STAT1    removed, new on ground KLM1 has same hexid"},
        TwinCase{"HexIdOfOptionsStatic", kInSimulator, 1, 0x484506, "", "", "", "KLM1", "", ""},
        TwinCase{"Registration", kInSimulator, 1, 0, "PHBXA", "", "", "KLM1", "",
                 "A1      : STAT1    PHBXA removed, new on ground KLM1 has same regcode PHBXA"},
        TwinCase{"SameCallsign", kInSimulator, 1, 0, "", "KLM1", "KL1", "KLM1", "",
                 "A1      : STAT1    \"KLM1 KL1\" removed, new on ground KLM1 \"KLM1 \" has same callsign"},
        TwinCase{"CoupledSpare", kInSimulator, 1, 0, "", "KL1", "HV5", "KLM1", "HV5",
                 "A1      : STAT1    \"KL1 HV5\" removed, new on ground KLM1 \"KLM1 HV5\" has coupled callsign"},
        // The static aircraft's second callsign is flying live.
        TwinCase{"SecondCallsignFlying", kInSimulator, 1, 0, "", "KLM1", "KLM1D", "KLM1D", "",
                 "A1      : STAT1    \"KLM1 KLM1D\" removed, new on ground KLM1D \"KLM1D \" has coupled callsign"},
        TwinCase{"LiveSpareIsTheStaticsCallsign", kInSimulator, 1, 0, "", "KL1", "", "KLM9", "KL1",
                 "A1      : STAT1    \"KL1 \" removed, new on ground KLM9 \"KLM9 KL1\" has coupled callsign"},
        TwinCase{"GhostCallsign", kInSimulator, 1, 0, "", "KLM1", "", "KLM1_", "",
                 "A1      : STAT1    \"KLM1 \" removed, new on ground KLM1_ \"KLM1_ \" has coupled callsign"},
        TwinCase{"NotInSimulator", kCreationRequested, 1, 0, "PHBXA", "KLM1", "", "KLM1", "", ""},
        TwinCase{"Stranger", kInSimulator, 1, 0, "PHXXX", "DLH4", "", "KLM1", "", ""}),
    [](const testing::TestParamInfo<TwinCase>& param) { return std::string(param.param.name); });

TEST_F(ConflictsTest, StaticTwinGoesOnlyWhileTheLiveOneIsOnTheGroundInTheSimulator) {
  LiveAircraft& l = live("AFR55", 0, kOnGround);
  AircraftRecord& twin = parked("AFR55*", 0);
  l.onGroundMode = false;
  gf_removeStaticTwin(l);
  EXPECT_EQ(twin.simState, kInSimulator);
  l.onGroundMode = true;
  l.simState = kToBeCreatedAgain;
  gf_removeStaticTwin(l);
  EXPECT_EQ(twin.simState, kInSimulator);
  l.simState = kInSimulator;
  gf_removeStaticTwin(l);
  EXPECT_EQ(twin.simState, kRemoved);
}

// ---- collisions --------------------------------------------------------------------

TEST_F(ConflictsTest, AirborneTrafficOnACollisionCourseWithTheUserGoes) {
  g_userPosition.latitude = kBase.latitude;
  g_userPosition.longitude = kBase.longitude;
  g_userPosition.altitude = 5000.0;
  g_userPosition.altitudeAboveGround = 4000.0;
  // 3 nm east, flying west on a line that passes the given distance from
  // the user; within 1000 ft of level and 700 ft of the line it goes.
  const LatLon at = lf_eastOfBase(3.0);
  const double bearingFromUser = gf_initialBearing(kBase, at);
  struct Case {
    double lineFeet;
    double altitude;
    bool removed;
  };
  for (const Case& c : {Case{600.0, 5900.0, true}, Case{600.0, 6000.0, false}, Case{680.0, 5000.0, true},
                        Case{720.0, 5000.0, false}}) {
    g_liveAircraft.clear();
    LiveAircraft& l = live("KLM1", 0, kAirborne);
    l.lat = at.latitude;
    l.lon = at.longitude;
    l.altitude = c.altitude;
    l.heading = bearingFromUser + std::numbers::pi - std::asin(c.lineFeet / (3.0 * kFeetPerNm));
    EXPECT_EQ(gf_avoidUserAir(l), c.removed) << c.lineFeet << " ft, " << c.altitude << " ft";
    EXPECT_EQ(l.simState == kRemoved, c.removed);
  }
}

TEST_F(ConflictsTest, TrafficOnTheRunwayAheadGoesWhileTheUserIsLow) {
  g_userPosition.latitude = kBase.latitude;
  g_userPosition.longitude = kBase.longitude;
  g_userPosition.heading = 0.0;  // north
  // 0.8 nm ahead, 30 ft off the centre line.
  const LatLon at = gf_destinationPoint(kBase, std::atan(30.0 / (0.8 * kFeetPerNm)), 0.8 * kFeetPerNm);
  for (const auto& [agl, removed] : {std::pair{400.0, true}, std::pair{600.0, false}}) {
    g_userPosition.altitudeAboveGround = agl;
    g_liveAircraft.clear();
    LiveAircraft& l = live("KLM1", 0, kOnGround);
    l.onGroundMode = true;
    l.lat = at.latitude;
    l.lon = at.longitude;
    EXPECT_EQ(gf_avoidUserAir(l), removed) << agl;
  }
}

TEST_F(ConflictsTest, UserOnTheGroundTakesOutTheLiveAircraftItsWingsWouldTouch) {
  g_userHalfSpanNm.set(0.01);
  g_userPosition.latitude = kBase.latitude;
  g_userPosition.longitude = kBase.longitude;
  // (0.01 + 0.01) × 1.15 = 0.023 nm.
  for (const auto& [nm, removed] : {std::pair{0.022, true}, std::pair{0.024, false}}) {
    g_liveAircraft.clear();
    LiveAircraft& l = live("KLM1", 0, kOnGround);
    l.onGroundMode = true;
    const LatLon at = lf_eastOfBase(nm);
    l.lat = at.latitude;
    l.lon = at.longitude;
    gf_avoidUserGround();
    EXPECT_EQ(l.simState == kRemoved, removed) << nm;
  }
}

TEST_F(ConflictsTest, UserOnTheGroundTestsStaticsOnlyAfterMoving) {
  g_userHalfSpanNm.set(0.01);
  g_userHalfSpanNm.reset();  // a restart empties it; its number still counts
  g_userPosition.latitude = kBase.latitude;
  g_userPosition.longitude = kBase.longitude;
  AircraftRecord& far = parked("STAT1", 0, lf_eastOfBase(0.03));
  gf_avoidUserGround();
  EXPECT_EQ(far.simState, kInSimulator);
  // The static comes within (0.01 + 0.01) × 1.1 while the user stands still.
  far.standLat = lf_eastOfBase(0.021).latitude;
  far.standLon = lf_eastOfBase(0.021).longitude;
  gf_avoidUserGround();
  EXPECT_EQ(far.simState, kInSimulator);
  g_userPosition.latitude += 1e-7;
  gf_avoidUserGround();
  EXPECT_EQ(far.simState, kRemoved);
}

TEST_F(ConflictsTest, TaxiingLiveAircraftTakesOutTheStaticItWouldTouch) {
  twoStands(1.0);
  LiveAircraft& l = live("KLM1", 0, kOnGround);
  g_staticAircraft.reserve(2);
  AircraftRecord& near = parked("STAT1", 1, lf_eastOfBase(0.021));  // within 0.022
  AircraftRecord& away = parked("STAT2", 2, lf_eastOfBase(0.023));
  EXPECT_FALSE(l.avoidParkedStatic(away));
  bool removed = false;
  const auto lines = hcy::test::loggedLines([&] { removed = l.avoidParkedStatic(near); });
  EXPECT_TRUE(removed);
  EXPECT_EQ(near.simState, kRemoved);
  EXPECT_THAT(lines, ElementsAre("A1      : STAT1    removed for collision avoidance with live KLM1"));
}

}  // namespace
