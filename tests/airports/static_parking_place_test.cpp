// The static parking's placement, its removals and the limits on parked
// aircraft.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/static_parking_place.h"
#include "core/window_state.h"
#include "engine/engine_tick.h"
#include "engine/creation_removal.h"
#include "liveries/livery_index.h"
#include "static_parking_fixture.h"

namespace {

using hcy::test::StaticParkingTest;
using testing::ElementsAre;

// Drives static parking through the engine's global lists: a test fills stands, candidates or live
// aircraft, calls one engine function, then reads back records, queues and log lines. Placing
// takes one candidate per call and either turns it into a static record with a matching creation
// request or drops it. The removal tests follow how a record's simulator state decides between
// erasing it, queueing its object id and flagging it for later. The limit tests start from a full
// airport and check which aircraft has to give way.
const std::string kTitle = "Boeing 737-800 KLM";

// Stand numbers count from 1 while g_stands is indexed from 0, so g_stands[1] is stand 2. Stands 2
// and 3 are neighbours of each other; stand 1 has none set here.
class Placement : public StaticParkingTest {
 protected:
  void SetUp() override {
    StaticParkingTest::SetUp();
    makeStands(3);
    g_stands[1].adjacent = {3};
    g_stands[2].adjacent = {2};
    g_stands[1].cargo = true;
    // The same title is in both maps, so a livery is found whether a cargo or a passenger stand is
    // being filled.
    g_paxByType["B738"] = {kTitle};
    g_cargoByType["B738"] = {kTitle};
  }

  // The offset counts half hours back from the current slot: 3 back from Wednesday slot 20 gives a
  // parked slot of 17.
  static void addCandidate(const std::string& callsign, const std::string& callsign2 = "", bool stays = true,
                           int standIndex = 2, int offset = 3) {
    g_parkCandidates.push_back(
        ParkCandidate{0x4840a1, kFromStandOptions, standIndex, offset, "ABC", "B738", callsign, callsign2, "PH-ABC", stays});
  }
};

TEST_F(Placement, CandidateBecomesAStaticAircraftWaitingForCreation) {
  // The counter is raised before use, so 16 yields number 17. With no callsign in the candidate,
  // that number also follows the airline code, giving ABC17*.
  g_staticCounter = 16;
  addCandidate("");
  gf_placeOneStatic();

  EXPECT_TRUE(g_parkCandidates.empty());
  ASSERT_EQ(g_staticAircraft.size(), 1U);
  const AircraftRecord& placed = g_staticAircraft[0];
  EXPECT_EQ(placed.callsign, "ABC17*");
  EXPECT_EQ(placed.hexId, 17);
  EXPECT_EQ(placed.standId, 2);
  EXPECT_EQ(placed.standLat, g_stands[1].latitude);
  EXPECT_TRUE(placed.cargoStand);
  EXPECT_EQ(placed.parkKind, 1);
  EXPECT_EQ(placed.parkedSlot, (WeekSlot{3, 17}));
  EXPECT_EQ(placed.parkedHexId, 0x4840a1U);
  EXPECT_EQ(placed.simState, kCreationRequested);
  EXPECT_EQ(placed.liveryTitle, kTitle);

  ASSERT_EQ(g_staticCreateQueue.size(), 1U);
  const CreateRequest& request = g_staticCreateQueue.front();
  EXPECT_EQ(request.callsign, "ABC17*");
  EXPECT_EQ(request.title, kTitle);
  EXPECT_EQ(request.hexid, 17);
  EXPECT_EQ(request.initPosition.Latitude, g_stands[1].latitude);
  EXPECT_NEAR(request.initPosition.Heading, 28.64788975654116, 1e-9);  // 0.5 rad
  EXPECT_EQ(request.initPosition.OnGround, 1U);
  EXPECT_EQ(request.initPosition.Altitude, 0.0);
}

TEST_F(Placement, TheLastCandidateIsPlacedFirst) {
  addCandidate("KLM1", "", true, 1);
  addCandidate("KLM3", "", true, 3);
  gf_placeOneStatic();
  ASSERT_EQ(g_staticAircraft.size(), 1U);
  EXPECT_EQ(g_staticAircraft[0].callsign, "KLM3*");
  EXPECT_THAT(candidateStands(), ElementsAre(1));
}

// The shown callsign comes from callsign when the aircraft stays and from callsign2 when it is
// about to leave. Trailing underscores or a star already present must still end in exactly one
// star, while the record keeps both input strings unchanged.
struct CallsignCase {
  const char* callsign;
  const char* callsign2;
  bool stays;
  const char* shown;
};

class PlacementCallsign : public Placement, public testing::WithParamInterface<CallsignCase> {};

TEST_P(PlacementCallsign, IsShownWithAStar) {
  const CallsignCase& c = GetParam();
  addCandidate(c.callsign, c.callsign2, c.stays);
  gf_placeOneStatic();
  ASSERT_EQ(g_staticAircraft.size(), 1U);
  EXPECT_EQ(g_staticAircraft[0].callsign, c.shown);
  EXPECT_EQ(g_staticAircraft[0].callsignCopy, c.callsign);
  EXPECT_EQ(g_staticAircraft[0].spare, c.callsign2);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementCallsign,
                         testing::Values(CallsignCase{"ABC1234__", "", true, "ABC1234*"},
                                         CallsignCase{"ABC1234*", "", true, "ABC1234*"},
                                         CallsignCase{"ABC1234", "ABC1235", false, "ABC1235*"},
                                         CallsignCase{"ABC1234", "ABC1235", true, "ABC1234*"}));

TEST_F(Placement, NumbersRunBelowTheLiveHexIdsAndNeverReachZero) {
  // Two steps below the wrap: the three placements get 9999, then 1, then 2, so 0 is skipped.
  g_staticCounter = 9998;
  for (int i = 0; i < 3; ++i) {
    addCandidate("");
    gf_placeOneStatic();
  }
  ASSERT_EQ(g_staticAircraft.size(), 3U);
  EXPECT_EQ(g_staticAircraft[0].hexId, 9999);
  EXPECT_EQ(g_staticAircraft[1].hexId, 1);
  EXPECT_EQ(g_staticAircraft[2].hexId, 2);
}

TEST_F(Placement, LiveAircraftOnOrNextToTheStandDropsTheCandidate) {
  // The live aircraft is still taxiing in, yet its target stand already counts as taken.
  addLive("KLM9", 0x484509, 2, kTaxiToStand);
  addCandidate("ABC1");
  gf_placeOneStatic();
  // Stand 3 is adjacent to the candidate's stand 2, so a parked neighbour is enough to block it.
  g_liveAircraft[0].standId = 3;
  g_liveAircraft[0].motionState = kParkedAtStand;
  addCandidate("ABC2");
  gf_placeOneStatic();
  g_liveAircraft[0].motionState = kTaxiOut;  // leaving: no longer in the way
  addCandidate("ABC3");
  gf_placeOneStatic();

  ASSERT_EQ(g_staticAircraft.size(), 1U);
  EXPECT_EQ(g_staticAircraft[0].callsign, "ABC3*");
  EXPECT_TRUE(logHas("S2      : no static parking for ABC1, live aircraft KLM9 standing here"));
  EXPECT_TRUE(logHas("S2      : no static parking for ABC2, live aircraft KLM9 is adjacent at S3, possibly colliding"));
}

TEST_F(Placement, CandidateWithoutStandOrLiveryIsDropped) {
  addCandidate("ABC1", "", true, 9);
  gf_placeOneStatic();
  EXPECT_TRUE(logHas("===> stand with id unknown not found"));
  // Both maps have to be emptied, because each of them holds the only title for this type.
  g_paxByType.clear();
  g_cargoByType.clear();
  addCandidate("ABC2");
  gf_placeOneStatic();
  EXPECT_TRUE(g_staticAircraft.empty());
  EXPECT_TRUE(g_staticCreateQueue.empty());
  EXPECT_TRUE(g_parkCandidates.empty());
}

TEST_F(Placement, RemoveAllStaticTakesEachOutAsItsStateAllows) {
  addCandidate("ABC1");
  gf_placeOneStatic();  // queued
  addStatic("INSIM*", 1, 1, kNow, 81);
  // Object id 0 means the simulator has not reported the aircraft yet, so there is no id to queue
  // and the removal is left to settleRemoveFlag.
  addStatic("SENT*", 3, 1, kNow, 0).simState = kCreationRequested;  // its request has gone out
  addStatic("GONE*", 3, 1, kNow, 82).simState = kRemoved;
  gf_removeAllStatic();

  EXPECT_TRUE(g_staticCreateQueue.empty());
  ASSERT_EQ(g_staticAircraft.size(), 3U);  // the queued one is gone with its request
  // Erasing the queued record at index 0 moves the last record into its place, so the order of
  // g_staticAircraft changes and indexes held across a removal go stale.
  EXPECT_EQ(g_staticAircraft[0].callsign, "GONE*");
  EXPECT_EQ(g_staticAircraft[0].simState, kRemoved);
  EXPECT_EQ(g_staticAircraft[1].simState, kRemoved);
  EXPECT_TRUE(g_staticAircraft[2].settleRemoveFlag);
  EXPECT_THAT(g_removeIdQueue, ElementsAre(81U));  // GONE* is not removed twice
}

TEST_F(Placement, ReservedStandIsClearedOfAStaticElseOfAParkedLiveAircraft) {
  g_reservedStand = "S1";
  addLive("KLM9", 0x484509, 1, kParkedAtStand, 91);
  addStatic("ABC1*", 1, 1, kNow, 92);
  gf_clearReservedStand();
  EXPECT_EQ(g_staticAircraft[0].simState, kRemoved);
  EXPECT_EQ(g_liveAircraft[0].simState, kInSimulator);
  // The static is already marked as removed, so the second call passes over it and takes the live
  // aircraft.
  gf_clearReservedStand();
  EXPECT_EQ(g_liveAircraft[0].simState, kRemoved);

  // A name that matches no stand must not be confused with stand number 0, which the live aircraft
  // added below carries.
  g_reservedStand = "NOPE";
  g_removeIdQueue.clear();
  addLive("KLM8", 0x484508, 0, kParkedAtStand, 93);  // parked without a known stand
  gf_clearReservedStand();
  EXPECT_TRUE(g_removeIdQueue.empty());
}

TEST_F(Placement, ParkedLiveCountAndMeanFit) {
  addLive("KLM1", 1, 1).parkedSlot = WeekSlot{3, 16};
  addLive("KLM2", 2, 2).parkedSlot = WeekSlot{3, 18};
  addLive("KLM3", 3, 3, kTaxiToStand);
  EXPECT_EQ(gf_countLiveParked(false), 2);
  EXPECT_EQ(g_mainWindow.liveMeanFit, -1.0F);
  EXPECT_EQ(gf_countLiveParked(true), 2);
  // The parked ages are 4 and 2 half hours, 6 in all. Dividing by two aircraft and two slots per
  // hour gives 1.5 hours, and the added half hour makes 2.0.
  EXPECT_FLOAT_EQ(g_mainWindow.liveMeanFit, 6.0F / 4.0F + 0.5F);
}

// ---- the limit on arrival ---------------------------------------------------------------

class ParkedLimit : public StaticParkingTest {
 protected:
  void SetUp() override {
    StaticParkingTest::SetUp();
    makeStands(16);
    // The twelve live aircraft alone reach this limit, and the three statics come on top.
    g_mainWindow.maxPark = 12;
    // Twelve parked live aircraft, the first parked longest.
    for (int i = 1; i <= 12; ++i) {
      addLive("LIVE" + std::to_string(i), 0x480000 + i, i, kParkedAtStand, 100 + i).parkedSince = 1000 + i;
    }
    addStatic("LATE*", 13, 1, WeekSlot{3, 19}, 201);
    // Slot 40 is the highest slot number of the three, so only a comparison that includes the
    // weekday finds this one the earliest: 28 half hours old, against 18 for MID* and 1 for LATE*.
    addStatic("EARLY*", 14, 1, WeekSlot{2, 40}, 202);  // the evening before
    addStatic("MID*", 15, 1, WeekSlot{3, 2}, 203);
  }

  static std::vector<std::string> removedStatics() {
    std::vector<std::string> removed;
    for (const AircraftRecord& placed : g_staticAircraft) {
      if (placed.simState == kRemoved) {
        removed.push_back(placed.callsign);
      }
    }
    return removed;
  }
};

TEST_F(ParkedLimit, ArrivalByTaxiRemovesOnlyTheEarliestStatic) {
  // Argument 0 stands for an arrival by taxi, 1 for an aircraft first seen already standing.
  gf_limitParkedLive(0);
  EXPECT_THAT(removedStatics(), ElementsAre("EARLY*"));
  EXPECT_EQ(std::count_if(g_liveAircraft.begin(), g_liveAircraft.end(),
                          [](const LiveAircraft& l) { return l.simState == kRemoved; }),
            0);
}

TEST_F(ParkedLimit, AircraftFirstSeenStandingAlsoRemovesTheLongestParkedLive) {
  gf_limitParkedLive(1);
  EXPECT_EQ(g_liveAircraft[0].simState, kRemoved);
  // One call takes out a single live aircraft, so the second longest parked stays.
  EXPECT_EQ(g_liveAircraft[1].simState, kInSimulator);
  EXPECT_TRUE(logHas("S1: LIVE1    max park exceeded, removed"));
  EXPECT_THAT(removedStatics(), ElementsAre("EARLY*"));
}

TEST_F(ParkedLimit, InitialLoadOnlySparesLiveAircraftButNotStatics) {
  INITIAL_LOAD_ONLY.value = true;
  gf_limitParkedLive(1);
  EXPECT_EQ(g_liveAircraft[0].simState, kInSimulator);
  EXPECT_THAT(removedStatics(), ElementsAre("EARLY*"));
}

TEST_F(ParkedLimit, ParkTrafficOnlyLimitsNothing) {
  RT_PARKTRAFFIC_ONLY.value = true;
  gf_limitParkedLive(1);
  EXPECT_EQ(g_liveAircraft[0].simState, kInSimulator);
  EXPECT_TRUE(removedStatics().empty());
}

TEST(ParkedAge, CountsBackRoundTheWeek) {
  EXPECT_EQ(gf_parkedAge(WeekSlot{3, 20}, WeekSlot{3, 17}), 3);
  // A week has 7 * 48 = 336 slots. Monday slot 1 is number 1 and Sunday slot 47 is number 335, so
  // the difference of -334 wraps to 2.
  EXPECT_EQ(gf_parkedAge(WeekSlot{1, 1}, WeekSlot{7, 47}), 2);  // Monday after Sunday
  EXPECT_EQ(gf_parkedAge(WeekSlot{3, 20}, WeekSlot{3, 20}), 0);
}

}  // namespace
