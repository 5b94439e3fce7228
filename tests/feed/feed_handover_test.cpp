#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "airports/airport_data.h"
#include "airports/parking_state.h"
#include "engine/static_parking_calc.h"
#include "airports/stands.h"
#include "core/clock.h"
#include "core/exceptions.h"
#include "core/parameters.h"
#include "core/thread_role.h"
#include "core/time_text.h"
#include "engine/sim_client.h"
#include "world/user_position.h"
#include "feed/feed_handover.h"
#include "feed/rt_client.h"
#include "liveries/aircraft_dbase.h"
#include "service_fixture.h"

namespace {

using hcy::test::rt::gf_liveEntry;
using hcy::test::rt::gf_parkedData;
using hcy::test::rt::gf_parkedTrafficReply;
using hcy::standin::gf_statusReply;
using hcy::test::rt::LiveAircraft;
using hcy::test::rt::ParkedAircraft;
using hcy::standin::Route;
using hcy::test::jsonReply;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;

constexpr std::int64_t kHalfHour = 1800;

class ParkedFetchTest : public hcy::test::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // The ages are counted from the current half hour: real time, so that
    // the test does not run across a slot boundary.
    hcy::setTimeScale(1.0);
    g_trafficClient.guid.store("g-3");
    g_dbModels = {"B738"};
    g_dbLarge = {"B738"};
    {
      std::lock_guard lock(g_parkAirportMutex);
      g_parkAirport = Airport{"EHAM", "AMS", 52.3086, 4.7639, -11.0f};
    }
    MAX_FIT.value = 10;
    RT_PARKTRAFFIC_ONLY.value = false;
    // A moment in the middle of the current half hour.
    const std::int64_t now = hcy::systemEpochSeconds();
    slotStart_ = now - now % kHalfHour;
  }

  // A parked report from `halfHoursAgo` half hours before the current one
  // (negative: after it).
  ParkedAircraft report(const std::string& hexId, const std::string& stand, int halfHoursAgo,
                        const std::string& callsign) const {
    ParkedAircraft aircraft;
    aircraft.hexId = hexId;
    aircraft.stand = stand;
    aircraft.type = "B738";
    aircraft.registration = "";
    aircraft.callsign = callsign;
    aircraft.seen = slotStart_ + 60 - halfHoursAgo * kHalfHour;
    return aircraft;
  }

  static std::vector<std::pair<std::string, int>> standsAndAges() {
    std::vector<std::pair<std::string, int>> result;
    for (const ParkedTrafficRecord& record : g_trafficClient.parkedRecords) {
      result.emplace_back(record.stand, record.fit);
    }
    return result;
  }

  void queueReports() {
    server.queueReply(Route::ParkedTraffic,
                      jsonReply(gf_parkedTrafficReply(gf_parkedData({
                          report("4840a1", "A1", 0, "KLM1"),
                          report("4840a2", "A2", -1, "KLM2"),   // the next slot: nearly a day old
                          report("4840a3", "A3", 10, "KLM3"),   // exactly MAX_FIT
                          report("4840a4", "A4", 11, "KLM4"),   // one over
                          report("4840a5", "B5", 3, "KLM5"),    // one stand reported twice:
                          report("4840a6", "B5", 1, "KLM6"),    //   the younger stays
                          report("4840a7", "C7", 5, "KLM1"),    // a callsign seen younger elsewhere
                      }))));
  }

 private:
  std::int64_t slotStart_ = 0;
};

TEST_F(ParkedFetchTest, ReportsAreAgedFilteredSortedAndDeduplicated) {
  queueReports();
  EXPECT_TRUE(gf_fetchParkedTraffic());
  EXPECT_THAT(standsAndAges(), ElementsAre(Pair("A1", 0), Pair("B5", 1), Pair("A3", 10)));

  // 3 nm around the park airport.
  const auto requests = server.requests(Route::ParkedTraffic);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].field("top"), "52.36");
  EXPECT_EQ(requests[0].field("bottom"), "52.26");
  EXPECT_EQ(requests[0].field("left"), "4.68");
  EXPECT_EQ(requests[0].field("right"), "4.85");
  EXPECT_NEAR(g_trafficClient.parkedBox.top - g_trafficClient.parkedBox.bottom, 2 * 0.04996402877697842, 1e-12);
  EXPECT_NEAR(g_trafficClient.parkedBox.right - 4.7639, 0.0818, 0.0002);  // 3 nm at 52.3°N
}

TEST_F(ParkedFetchTest, ParkTrafficOnlyKeepsOldReports) {
  RT_PARKTRAFFIC_ONLY.value = true;
  queueReports();
  EXPECT_TRUE(gf_fetchParkedTraffic());
  EXPECT_THAT(standsAndAges(),
              ElementsAre(Pair("A1", 0), Pair("B5", 1), Pair("A3", 10), Pair("A4", 11), Pair("A2", 47)));
}

TEST_F(ParkedFetchTest, RefusalsThrowOrAreLogged) {
  for (int status : {400, 403}) {
    SCOPED_TRACE(status);
    server.queueReply(Route::ParkedTraffic, jsonReply(gf_statusReply(status, "no")));
    try {
      gf_fetchParkedTraffic();
      ADD_FAILURE() << "no exception";
    } catch (const hcy::SysErrorException& error) {
      EXPECT_EQ(error.code(), status);
      EXPECT_EQ(error.text(), status == 400 ? "RT API parameter fault" : "No data for this license type");
    }
  }
  server.queueReply(Route::ParkedTraffic, jsonReply(gf_statusReply(401, "login")));
  EXPECT_FALSE(gf_fetchParkedTraffic());
  server.queueReply(Route::ParkedTraffic, jsonReply(gf_statusReply(500, "busy")));
  EXPECT_FALSE(gf_fetchParkedTraffic());
  g_trafficClient.guid.store("");
  EXPECT_FALSE(gf_fetchParkedTraffic());
  const std::string log = logText();
  EXPECT_THAT(log, HasSubstr("===> RT Parked traffic: re-authentication to RT API is needed HLCR"));
  EXPECT_THAT(log, HasSubstr("===> RT parkedtraffic error status: 500"));
  EXPECT_THAT(log, HasSubstr("===> RT parkedtraffic error status: 0"));
}

// The main loop goes on placing aircraft while the parked traffic is on its
// way: the user creeps along the stand, and each pass asks which stand the
// user stands on and marks the reserved stands. The user's own stands belong
// to the main loop, so the reply is parsed against them there, not beside it
// (the feed suite runs under ThreadSanitizer).
TEST_F(ParkedFetchTest, ReplyArrivingWhileTheMainLoopPlacesAircraftLeavesTheUsersStandsOut) {
  constexpr double kStandLatitude = 52.3086;
  constexpr double kStandLongitude = 4.7639;
  g_stands = {Stand(1, "D7", kStandLatitude, kStandLongitude), Stand(2, "E3", 52.3090, 4.7650),
              Stand(3, "F1", 52.3100, 4.7660)};
  g_userOnGround = true;
  {
    std::lock_guard lock(g_userSimDataMutex);
    g_userSimData.latitude = kStandLatitude;
    g_userSimData.longitude = kStandLongitude;
  }
  g_userPosition = gf_userSimDataCopy();
  server.queueReply(Route::ParkedTraffic, jsonReply(gf_parkedTrafficReply(gf_parkedData({
                                              report("4840a1", "EHAM_D7", 0, "KLM1"),  // under the user
                                              report("4840a2", "EHAM_E3", 1, "KLM2"),  // reserved
                                              report("4840a3", "EHAM_F1", 2, "KLM3"),
                                          }))));
  gf_startParkedTrafficFetch();
  int pass = 0;
  do {
    g_userPosition.latitude = kStandLatitude + (pass % 2 == 0 ? 0.0 : 1e-7);  // a centimetre
    gf_setReservedStand("E3");
    gf_markReservedStands();
    ++pass;
  } while (g_trafficClient.transferRunning());  // the fetch has handed its outcome over
  EXPECT_TRUE(gf_fetchParkedTraffic());
  EXPECT_THAT(standsAndAges(), ElementsAre(Pair("EHAM_F1", 2)));
}

TEST(LiveIds, TakingEndsTheCollectionAndEmptiesTheReadersSets) {
  TrafficClient& client = g_trafficClient;
  client.centre.store({52.3105, 4.7683});
  const auto parse = [&client](const std::string& hexId, const std::string& callsign) {
    LiveAircraft aircraft;
    aircraft.hexId = hexId;
    aircraft.callsign = callsign;
    client.element = gf_liveEntry(aircraft);
    const hcy::ThreadRoleScope reader(hcy::ThreadRole::kTrafficReader);
    client.processLine();
  };
  g_liveCallsigns = {"OLD1"};
  client.collectIds.exchange(true);
  parse("484501", "KLM1");
  parse("484502", "");
  gf_takeLiveIds();
  EXPECT_FALSE(client.collectIds.load());
  EXPECT_THAT(g_liveCallsigns, ElementsAre("KLM1"));
  EXPECT_THAT(g_liveHexIds, ElementsAre(0x484501u, 0x484502u));
  EXPECT_TRUE(client.liveCallsigns.empty());
  EXPECT_TRUE(client.liveHexIds.empty());

  parse("484503", "KLM3");  // no longer collected
  gf_takeLiveIds();
  EXPECT_TRUE(g_liveCallsigns.empty());
  EXPECT_TRUE(g_liveHexIds.empty());
}

}  // namespace
