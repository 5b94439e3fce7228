// The housekeeping around the engine tick: MAX_LIVE trim, the live list,
// the automatic range, the callsign lookup, the not-created and no-match
// lists, and the reservation and reset of the engine's containers.
#include <gmock/gmock.h>

#include <filesystem>

#include "engine/park_airports.h"
#include "airports/stands.h"
#include "core/exceptions.h"
#include "core/parameters.h"
#include "core/window_state.h"
#include "engine/creation_removal.h"
#include "engine/engine_housekeeping.h"
#include "engine/engine_tick.h"
#include "engine/feed_intake.h"
#include "engine/sim_client.h"
#include "world/user_position.h"
#include "feed/rt_client.h"
#include "link_fixture.h"
#include "liveries/livery_matching.h"
#include "records_fixture.h"

namespace {

using hcy::test::kBaseLat;
using hcy::test::kBaseLon;

// Each test starts with the user at the base position and an open log, which TearDown closes
// again. The tests that count log lines rely on that.
class Housekeeping : public hcy::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gf_openLog();
    g_userPosition.latitude = kBaseLat;
    g_userPosition.longitude = kBaseLon;
  }
  void TearDown() override { gf_closeLog(); }

  // An aircraft in the simulator `northNm` north of the user.
  static LiveAircraft& inSimulator(std::uint32_t hexId, double northNm, std::string callsign) {
    // The object id comes from the low byte of the hex id: 0x100001 becomes 201. Hex ids within
    // one test must differ in that byte to get object ids of their own.
    LiveAircraft& aircraft = hcy::test::gf_addLive(hcy::test::gf_record(hexId, 1000.0, std::move(callsign)));
    aircraft.simState = kInSimulator;
    aircraft.objectId = 200 + (hexId & 0xFF);
    // One minute of latitude is about one nautical mile, so 30 nm is 0.5 degrees. The longitude
    // stays the user's, so the distance depends on the latitude alone.
    aircraft.lat = kBaseLat + northNm / 60.0;
    aircraft.lon = kBaseLon;
    return aircraft;
  }
};

TEST_F(Housekeeping, TrimRemovesTheFarthestUntilMaxLiveIsLeft) {
  const std::vector<double> distances = {3, 40, 8, 25, 1, 30, 12, 30.05};
  for (std::size_t i = 0; i < distances.size(); ++i) {
    inSimulator(0x100000 + static_cast<std::uint32_t>(i), distances[i], "AC" + std::to_string(i));
  }
  // Eight aircraft against a limit of five leaves three to remove: index 1 at 40 nm, index 5 at 30
  // nm and index 7 at 30.05 nm. The queue holds their object ids in the order of removal.
  MAX_LIVE.value = 5;
  gf_trimToMaxLive();
  std::vector<std::string> removed;
  for (const LiveAircraft& aircraft : g_liveAircraft) {
    if (aircraft.simState == kRemoved) {
      removed.push_back(aircraft.callsign);
    }
  }
  EXPECT_THAT(removed, testing::UnorderedElementsAre("AC1", "AC5", "AC7"));
  // 30.05 nm is not 0.1 nm beyond 30 nm: the earlier one at 30 nm goes
  // before it.
  EXPECT_THAT(g_removeIdQueue, testing::ElementsAre(201U, 205U, 207U));
  MAX_LIVE.value = -1;  // no limit: nothing more happens
  // With all eight back in the simulator the earlier limit of five would be exceeded again. The
  // queue keeps its three ids because -1 switches the limit off.
  for (LiveAircraft& aircraft : g_liveAircraft) {
    aircraft.simState = kInSimulator;
  }
  gf_trimToMaxLive();
  EXPECT_EQ(g_removeIdQueue.size(), 3U);
}

TEST_F(Housekeeping, FarthestRemovalNeedsAnAircraftBeyondTheGivenDistance) {
  inSimulator(0x100001, 10.0, "NEAR");
  EXPECT_TRUE(gf_removeFarthestLive(9.95));  // 10 nm is not more than 0.1 nm beyond
  EXPECT_EQ(g_liveAircraft[0].simState, kInSimulator);
  EXPECT_FALSE(gf_removeFarthestLive(9.8));
  EXPECT_EQ(g_liveAircraft[0].simState, kRemoved);
}

struct RangeCase {
  const char* what;
  bool onGround;
  double altitude;
  double parkAirportNm;  // < 0: no park airport
  int range;
};

class AutoRange : public Housekeeping, public testing::WithParamInterface<RangeCase> {};

TEST_P(AutoRange, FollowsTheUsersState) {
  const RangeCase& c = GetParam();
  AUTO_RANGE.value = true;
  AUTO_RANGE_ABOVE_HEIGHT.value = 15000;
  AIRPORT_HEIGHT.value = 5000;
  g_userOnGround = c.onGround;
  g_userPosition.altitude = c.altitude;
  g_parkAirports.clear();
  if (c.parkAirportNm >= 0.0) {
    g_parkAirports.push_back({"EHAM", "", kBaseLat + c.parkAirportNm / 60.0, kBaseLon, 0.0});
  }
  gf_autoRange();
  EXPECT_EQ(LATERAL_RANGE.value, c.range);
  EXPECT_EQ(g_lateralRangeNm.load(), c.range);
  // The range in metres carries a margin of 10 km: 40 nm gives 74,080 + 10,000 = 84,080.
  EXPECT_EQ(g_rangeMetres.load(), c.range * 1852 + 10000);
  EXPECT_EQ(g_rangeAtMinimum.load(), c.range == 10);
}

// Being on the ground comes first and gives 10 even at 20000. Above 15000 the range is 100 and
// above 5000 it is 40; the airport at 12.4 nm changes nothing in these cases. Lower down its
// distance counts: 12.4 gives 15, 7 gives 10 and 37 gives 40. Without an airport it is 40 as well.
INSTANTIATE_TEST_SUITE_P(Cases, AutoRange,
                         testing::Values(RangeCase{"on the ground", true, 20000.0, 12.4, 10},
                                         RangeCase{"high up", false, 16000.0, 12.4, 100},
                                         RangeCase{"above the airport height", false, 6000.0, 12.4, 40},
                                         RangeCase{"near the park airport", false, 3000.0, 12.4, 15},
                                         RangeCase{"at the park airport", false, 3000.0, 7.0, 10},
                                         RangeCase{"far from it", false, 3000.0, 37.0, 40},
                                         RangeCase{"no park airport", false, 3000.0, -1.0, 40}),
                         linktest::NameFromWhat{});

TEST_F(Housekeeping, LiveListHoldsOneSortedLinePerAircraftInTheSimulator) {
  LiveAircraft& parked = inSimulator(0x100001, 1.0, "KLM12");
  parked.airline = "KLM";
  parked.onGroundMode = true;
  parked.motionState = kParkedAtStand;
  // Stand id 0 has a text of its own in the list, different from that of an id that is not found.
  parked.standId = 0;
  LiveAircraft& away = inSimulator(0x100002, 2.0, "BAW9");
  away.airline = "BAW";
  away.onGroundMode = true;
  away.motionState = kParkedAtStand;
  away.standId = 7;  // not a stand of the park airport
  LiveAircraft& flying = inSimulator(0x100003, 3.0, "DLH400");
  flying.airline = "DLH";
  hcy::test::gf_addLive(hcy::test::gf_record(0x100004, 1000.0, "WAIT1"));  // not created: not listed
  gf_writeLiveList();
  // The aircraft were added as KLM12, BAW9, DLH400, so this order shows the sorting: Air before
  // Gnd, then by callsign. The callsign is padded to ten characters.
  EXPECT_THAT(hcy::test::splitLines(hcy::test::readFile("Callsign2ObjectId.txt")),
              testing::ElementsAre("Air DLH400    DLH B738: 203 ", "Gnd BAW9      BAW B738: 202 Parked at unknown",
                                   "Gnd KLM12     KLM B738: 201 Parked at sid==0?"));
}

TEST_F(Housekeeping, LookupShowsTheObjectIdOrSaysTheCallsignIsUnknown) {
  inSimulator(0x100001, 1.0, "KLM12");
  CALLSIGN_2_OBJECTID.setValue("KLM12");
  gf_lookupCallsign();
  EXPECT_EQ(g_lookupObjectId, 201U);
  EXPECT_EQ(linktest::gf_windowText(&MainWindow::lookupText), "= 201");
  // Its removal clears the lookup.
  g_liveAircraft[0].remove();
  EXPECT_EQ(g_lookupObjectId, 0U);
  EXPECT_EQ(linktest::gf_windowText(&MainWindow::lookupText), "");
  EXPECT_EQ(CALLSIGN_2_OBJECTID.value(), "");
  CALLSIGN_2_OBJECTID.setValue("XXX1");
  gf_lookupCallsign();
  EXPECT_EQ(linktest::gf_infoText(), "callsign \"XXX1\" is unknown");
}

TEST_F(Housekeeping, TwentiethUncreatableLiveryStopsTheProgram) {
  AircraftInfo aircraft;
  aircraft.callsign = "KLM12";
  aircraft.icaoType = "B738";
  aircraft.airline = "KLM";
  for (int i = 1; i < 20; ++i) {
    aircraft.liveryTitle = "Livery " + std::to_string(i);
    gf_addNotCreatedTitle(aircraft);
  }
  EXPECT_EQ(linktest::gf_infoText(), "KLM12 \"Livery 19\" could not be created by your Sim!");
  aircraft.liveryTitle = "Livery 20";
  try {
    gf_addNotCreatedTitle(aircraft);
    FAIL() << "no error 81";
  } catch (const hcy::UserErrorException& e) {
    EXPECT_EQ(e.code(), 81);
    EXPECT_EQ(e.text(), "there are too many liveries that could not be created by MSFS!, see Log.txt");
  }
  EXPECT_EQ(linktest::gf_countLines("===> Error 81, there are too many liveries that could not be created by MSFS!"),
            1);
  // All the titles were reported for the same type and airline, and the list shows that pair once,
  // not once per title.
  EXPECT_THAT(gf_notCreatedLines(), testing::ElementsAre("  B738 KLM"));
}

TEST_F(Housekeeping, NoMatchListIsLoggedInOrderOnlyWithLogOn) {
  g_noMatchSet = {"B738 KLM PHBXA", "A320 EZY GEZAA"};
  LOG.value = false;
  gf_logNoMatchList();
  EXPECT_EQ(linktest::gf_countLines("No match found for: "), 0);
  LOG.value = true;
  gf_logNoMatchList();
  const std::vector<std::string> lines = linktest::gf_logLines();
  const auto at = std::find(lines.begin(), lines.end(), "No match found for: ");
  ASSERT_NE(at, lines.end());
  ASSERT_GE(lines.end() - at, 4);
  // The set was given B738 first, but the log has A320 first. An empty line ends the list.
  EXPECT_EQ(at[1], "A320 EZY GEZAA");
  EXPECT_EQ(at[2], "B738 KLM PHBXA");
  EXPECT_EQ(at[3], "");
}

TEST_F(Housekeeping, ResetEmptiesTheEngineAndTheFirstRunDeletesTheLiveList) {
  // Only the first gf_initTrafficEngine() call deletes the file. Another test making that call
  // earlier in the same process would use up the deletion, and the check below would fail.
  hcy::test::writeFile("Callsign2ObjectId.txt", "old\n");
  gf_initTrafficEngine();
  EXPECT_FALSE(std::filesystem::exists("Callsign2ObjectId.txt"));
  EXPECT_GE(g_liveAircraft.capacity(), 512U);
  EXPECT_GE(g_stands.capacity(), 512U);
  hcy::test::writeFile("Callsign2ObjectId.txt", "old\n");
  gf_initTrafficEngine();  // once per process
  EXPECT_TRUE(std::filesystem::exists("Callsign2ObjectId.txt"));

  inSimulator(0x100001, 1.0, "KLM12");
  g_staticAircraft.resize(2);
  g_removeIdQueue = {5};
  g_liveCreateQueue.resize(1);
  g_toCreateIds = {1};
  g_ghostCallsigns = {"X_"};
  g_noMatchSet = {"B738 KLM PHBXA"};
  g_stands.resize(3);
  // Unlike the second init, the reset does delete the live list file. The containers are filled
  // beforehand, so that finding them empty proves something.
  gf_resetTrafficEngine();
  EXPECT_TRUE(g_liveAircraft.empty());
  EXPECT_TRUE(g_staticAircraft.empty());
  EXPECT_TRUE(g_removeIdQueue.empty());
  EXPECT_TRUE(g_liveCreateQueue.empty());
  EXPECT_TRUE(g_toCreateIds.empty());
  EXPECT_TRUE(g_ghostCallsigns.empty());
  EXPECT_TRUE(g_noMatchSet.empty());
  EXPECT_TRUE(g_stands.empty());
  EXPECT_FALSE(std::filesystem::exists("Callsign2ObjectId.txt"));
}

}  // namespace
