#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <ostream>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/thread_role.h"
#include "world/aircraft_records.h"
#include "engine/engine_tick.h"
#include "engine/feed_intake.h"
#include "feed/rt_client.h"
#include "feed/rt_request.h"
#include "liveries/aircraft_dbase.h"
#include "service_fixture.h"

namespace {

using hcy::test::rt::gf_bufferedTrafficReply;
using hcy::test::rt::gf_liveData;
using hcy::test::rt::gf_parkedData;
using hcy::test::rt::gf_parkedTrafficReply;
using hcy::standin::gf_statusReply;
using hcy::test::rt::gf_trafficReply;
using hcy::standin::json;
using hcy::test::rt::LiveAircraft;
using hcy::test::rt::ParkedAircraft;
using hcy::standin::Route;
using hcy::test::jsonReply;
using hcy::test::textReply;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using namespace std::chrono_literals;

LiveAircraft aircraft(const std::string& hexId, const std::string& callsign, double timestamp = 1700000000.0) {
  LiveAircraft a;
  a.hexId = hexId;
  a.callsign = callsign;
  a.timestamp = timestamp;
  return a;
}

// What reached the engine. The engine tick stands still in these tests, so
// the first sample of an aircraft of the history falls due at 100 × its
// batch's age (its record is at its batch's median time).
struct Built {
  std::string callsign;
  int ageSeconds = 0;
  friend bool operator==(const Built&, const Built&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Built& b) {
    return out << b.callsign << " " << b.ageSeconds << " s";
  }
};

std::vector<Built> historyAircraft() {
  std::vector<Built> result;
  for (const ::LiveAircraft& built : g_liveAircraft) {
    result.push_back({built.callsign, (built.samples.front().dueTick - g_engineTicks.load()) / 100});
  }
  return result;
}

// The live batch waiting in the engine's intake slot: callsign and age.
std::vector<Built> intakeSlot() {
  std::lock_guard lock(g_bufferMutex);
  std::vector<Built> result;
  for (const LiveTrafficRecord& record : g_liveIntake) {
    result.push_back({record.callsign, (record.dueTick - g_engineTicks.load()) / 100});
  }
  return result;
}

class TrafficRequestTest : public hcy::test::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    g_trafficClient.guid.store("g-9");
    g_trafficClient.rrl = 1;
    g_trafficClient.centre.store({52.3105, 4.7683});
    // The engine takes the stand-in's airliners and accepts live batches.
    g_dbModels = {"B738"};
    g_dbLarge = {"B738"};
    g_trafficClient.batchIntake = intakeTrafficBatch;
    gf_setBufferAccept(true);
  }

  // The requests of the traffic loop run on the Traffic Reader.
  const hcy::ThreadRoleScope role_{hcy::ThreadRole::kTrafficReader};
};

// The five snapshots go to the engine oldest first, each with the age that
// places it in the 30 s before the live records.
TEST_F(TrafficRequestTest, BufferedHistoryIsHandedOverOldestFirstWithItsAges) {
  std::vector<json> buffers;
  for (int i = 0; i < 5; ++i) {
    buffers.push_back(gf_liveData({aircraft(fmt::format("48450{}", i), fmt::format("KLM{}", i))}));
  }
  buffers[3] = gf_liveData({aircraft("484503", "KLM3"), aircraft("484599", "MPH99")});
  server.queueReply(Route::BufferedTraffic, jsonReply(gf_bufferedTrafficReply(buffers, 200, 3)));
  int status = 0;
  EXPECT_TRUE(g_trafficClient.bufferTraffic(status));
  EXPECT_EQ(status, 200);
  EXPECT_EQ(g_trafficClient.rrl, 3);

  EXPECT_THAT(historyAircraft(), ElementsAre(Built{"KLM4", 0}, Built{"KLM3", 6}, Built{"MPH99", 6},
                                             Built{"KLM2", 12}, Built{"KLM1", 18}, Built{"KLM0", 24}));
  EXPECT_EQ(g_trafficClient.recordCount.load(), 1);  // the last batch's size
  EXPECT_TRUE(g_trafficClient.batch.empty());
  // The history's ids are collected for the static parking.
  EXPECT_TRUE(g_trafficClient.collectIds.load());
  EXPECT_TRUE(g_trafficClient.liveCallsigns.contains("MPH99"));
  EXPECT_TRUE(g_trafficClient.liveHexIds.contains(0x484599u));

  const auto requests = server.requests(Route::BufferedTraffic);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body,
            "GUID=g-9&top=52.44&bottom=52.17&left=4.54&right=4.98&querytype=locationtraffic&toffset=0"
            "&buffercount=5&buffertime=6");
}

// Providers T and F send whole-second times as JSON integers, and in the
// service's key order such an entry can be the last one: its time is the
// report's, so each snapshot adds a sample and the replayed time is real.
TEST_F(TrafficRequestTest, IntegerReportTimesGiveOneSamplePerSnapshot) {
  std::vector<json> buffers;
  for (int k = 0; k < 5; ++k) {
    LiveAircraft flarm = hcy::test::rt::gf_flarmAircraft(aircraft("fff001", "PHABC"));
    flarm.timestamp = 1700000030 - 6 * k;  // buffer_0 is the newest
    flarm.latitude += 0.001 * (4 - k);
    LiveAircraft adsb = aircraft("484506", "KLM1", 1700000030.5 - 6 * k);
    adsb.latitude += 0.002 * (4 - k);
    buffers.push_back(gf_liveData({adsb, flarm}));
  }
  server.queueReply(Route::BufferedTraffic, jsonReply(gf_bufferedTrafficReply(buffers)));
  int status = 0;
  EXPECT_TRUE(g_trafficClient.bufferTraffic(status));
  ASSERT_EQ(g_liveAircraft.size(), 2u);
  for (const ::LiveAircraft& built : g_liveAircraft) {
    SCOPED_TRACE(built.callsign);
    EXPECT_EQ(built.samples.size(), 5u);
    // The ADS-B report of provider X ("X_adsb_icao") brings its true
    // heading to the engine; FLARM reports carry none.
    const bool adsb = built.callsign == "KLM1";
    for (const PositionSample& sample : built.samples) {
      EXPECT_EQ(sample.headingValid, adsb);
      EXPECT_EQ(sample.adsbHeading, adsb);
      if (adsb) {
        EXPECT_NEAR(sample.heading, 241.0 * std::numbers::pi / 180.0, 1e-9);
      }
    }
  }
  EXPECT_EQ(g_replayTime.load(), 1700000030.0);  // the integer-time entry came last
}

// A missing or empty buffer counts: the ones after it keep their ages.
TEST_F(TrafficRequestTest, MissingOrEmptyBufferStillHandsAnEmptyBatch) {
  json reply = gf_bufferedTrafficReply(
      {gf_liveData({aircraft("484500", "KLM0")}), json::object(), gf_liveData({aircraft("484502", "KLM2")}),
       gf_liveData({aircraft("484503", "KLM3")}), gf_liveData({aircraft("484504", "KLM4")})});
  reply["data"].erase("buffer_2");
  reply["data"]["buffer_3"]["484577"] = json::array();  // an empty entry is skipped
  server.queueReply(Route::BufferedTraffic, jsonReply(reply));
  int status = 0;
  EXPECT_TRUE(g_trafficClient.bufferTraffic(status));
  // buffer_2 missing, buffer_1 empty.
  EXPECT_THAT(historyAircraft(), ElementsAre(Built{"KLM4", 0}, Built{"KLM3", 6}, Built{"KLM0", 24}));
  EXPECT_THAT(logText(), Not(HasSubstr("exception")));
}

TEST_F(TrafficRequestTest, BufferedRequestFailures) {
  struct Case {
    std::string name;
    hcy::standin::Reply reply;
    bool result;
    int status;
    std::size_t aircraft;
    std::string logged;
  };
  json noData = gf_bufferedTrafficReply({});
  noData["data"] = json::object();
  json bufferNoObject = gf_bufferedTrafficReply({json::object(), json::object(), json::object(), json::object(),
                                                 json::object()});
  bufferNoObject["data"]["buffer_4"] = gf_liveData({aircraft("484504", "KLM4")});
  bufferNoObject["data"]["buffer_3"] = json::array({1, 2});
  const std::vector<Case> cases = {
      {"406", jsonReply(gf_statusReply(406, "too many")), false, 406, 0, "===>  buffer traffic msg too many"},
      {"401", jsonReply(gf_statusReply(401, "login")), false, 401, 0, ""},
      {"empty data", jsonReply(noData), false, 200, 0, ""},
      {"empty reply", textReply(""), false, 0, 0, "===> buffer traffic: empty content"},
      // A broken buffer is logged; what was handed over counts.
      {"buffer no object", jsonReply(bufferNoObject), true, 200, 1, "===> buffer traffic exception: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_liveAircraft.clear();
    server.queueReply(Route::BufferedTraffic, c.reply);
    int status = 0;
    EXPECT_EQ(g_trafficClient.bufferTraffic(status), c.result);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(g_liveAircraft.size(), c.aircraft);
    if (!c.logged.empty()) {
      EXPECT_THAT(logText(), HasSubstr(c.logged));
    }
  }
}

TEST_F(TrafficRequestTest, LocationReplyIsHandedOverAsALiveBatch) {
  g_trafficClient.liveBox.store(QueryBox{52.666, 51.954, 4.123, 5.419});
  g_trafficClient.toffset = 120;
  server.queueReply(Route::LocationTraffic,
                    jsonReply(gf_trafficReply(gf_liveData({aircraft("484502", "KLM2"), aircraft("484501", "KLM1")}),
                                              200, 5)));
  server.queueReply(Route::LocationTraffic, jsonReply(gf_trafficReply(json::object())));
  int status = 0;
  EXPECT_TRUE(g_trafficClient.locationRequest(status));
  EXPECT_EQ(g_trafficClient.rrl, 5);
  EXPECT_EQ(g_trafficClient.recordCount.load(), 2);
  EXPECT_TRUE(g_trafficClient.locationRequest(status));
  EXPECT_EQ(g_trafficClient.recordCount.load(), 0);  // the Traffic indicator goes idle

  // The first batch waits in the slot in key order; the empty second one
  // only ends the replayed clock.
  EXPECT_THAT(intakeSlot(), ElementsAre(Built{"KLM1", 30}, Built{"KLM2", 30}));
  EXPECT_EQ(g_trafficClient.replayTime.load(), 0.0);
  EXPECT_EQ(status, 0);
  const auto requests = server.requests(Route::LocationTraffic);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].body,
            "GUID=g-9&top=52.67&bottom=51.95&left=4.12&right=5.42&querytype=locationtraffic&toffset=120");
}

TEST_F(TrafficRequestTest, LocationStatusesEndTheLoopOrAreLogged) {
  struct Case {
    std::string name;
    hcy::standin::Reply reply;
    bool goesOn;
    int status;
    std::string logged;
  };
  json noStatus = gf_trafficReply(json::object());
  noStatus.erase("status");
  json dataNoObject = gf_trafficReply(json::array({1}));
  const std::vector<Case> cases = {
      {"406", jsonReply(gf_statusReply(406, "slow down")), true, 0, "===> curl traffic msg slow down"},
      {"400", jsonReply(gf_statusReply(400, "x")), false, 400, ""},
      {"401", jsonReply(gf_statusReply(401, "x")), false, 401, ""},
      {"402", jsonReply(gf_statusReply(402, "x")), false, 402, ""},
      {"403", jsonReply(gf_statusReply(403, "x")), false, 403, ""},
      {"500", jsonReply(gf_statusReply(500, "x")), false, 500, ""},
      {"no status", jsonReply(noStatus), false, 100, ""},
      {"empty reply", textReply(""), true, 0, "===> traffic receive: empty content"},
      {"data no object", jsonReply(dataNoObject), true, 0, "===> traffic exception: "},
  };
  g_trafficClient.replayTime = 1700000000.0;  // an empty hand-over would end it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.queueReply(Route::LocationTraffic, c.reply);
    int status = 0;
    EXPECT_EQ(g_trafficClient.locationRequest(status), c.goesOn);
    EXPECT_EQ(status, c.status);
    if (!c.logged.empty()) {
      EXPECT_THAT(logText(), HasSubstr(c.logged));
    }
  }
  EXPECT_TRUE(intakeSlot().empty());
  EXPECT_EQ(g_trafficClient.replayTime.load(), 1700000000.0);
  EXPECT_EQ(g_trafficClient.curl, nullptr);
}

TEST_F(TrafficRequestTest, FailedHistoryIsLoggedAndTheLoopStartsAnyway) {
  server.queueReply(Route::BufferedTraffic, jsonReply(gf_statusReply(406, "later")));
  server.queueReply(Route::LocationTraffic, jsonReply(gf_statusReply(406, "slow")));
  server.queueReply(Route::LocationTraffic, jsonReply(gf_trafficReply(gf_liveData({aircraft("484501", "KLM1")}))));
  server.queueReply(Route::LocationTraffic, jsonReply(gf_statusReply(403, "standard account")));
  int status = 0;
  EXPECT_FALSE(g_trafficClient.readTraffic(status));
  EXPECT_EQ(status, 403);
  EXPECT_TRUE(g_historyMerged.load());
  EXPECT_EQ(server.requests(Route::LocationTraffic).size(), 3u);
  EXPECT_THAT(intakeSlot(), ElementsAre(Built{"KLM1", 30}));
  const std::string log = logText();
  const auto message = log.find("===>  buffer traffic msg later");
  ASSERT_NE(message, std::string::npos);
  EXPECT_NE(log.find("===> buffer failed 406", message), std::string::npos);
}

// The service's pause after the history may be long; a stop ends the loop
// at once, before any location request.
TEST_F(TrafficRequestTest, StopDuringThePauseAfterTheHistoryEndsAtOnce) {
  server.queueReply(Route::BufferedTraffic,
                    jsonReply(gf_bufferedTrafficReply({json::object(), json::object(), json::object(), json::object(),
                                                       json::object()},
                                                      200, INT_MAX)));
  g_trafficClient.replayTime = 1.0;  // the first empty buffer handed over ends it
  int status = 0;
  std::thread loop([&status] {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kTrafficReader);
    g_trafficClient.readTraffic(status);
  });
  while (g_trafficClient.replayTime.load() != 0.0) {  // the buffers are handed over just before the pause
    std::this_thread::sleep_for(1ms);
  }
  g_trafficClient.stop = true;
  loop.join();
  EXPECT_EQ(status, 9999);
  EXPECT_TRUE(server.requests(Route::LocationTraffic).empty());
  EXPECT_TRUE(g_historyMerged.load());
  EXPECT_THAT(logText(), Not(HasSubstr("buffer failed")));
  // Five empty buffers: the replayed clock stays at its start.
  EXPECT_EQ(g_trafficClient.replayTime.load(), 0.0);
}

// The exit sets `stop` and then waits for the reader: a request the service
// holds must end then, not at its transfer bound, and quietly. Meanwhile the
// client counts it as under way, so that nothing resets the client under it.
TEST_F(TrafficRequestTest, StopEndsARequestTheServiceHolds) {
  // A request that ran on to its bound would log its timeout: without it, the
  // stop ended the request, however long the machine took to get there.
  g_rtTransferTimeoutMs = 30000;
  server.queueReply(Route::LocationTraffic, hcy::test::stallReply());
  int status = 0;
  std::thread request([&] { g_trafficClient.locationRequest(status); });
  ASSERT_TRUE(server.waitForRequests(Route::LocationTraffic, 1, 5s));
  EXPECT_TRUE(g_trafficClient.transferRunning());
  g_trafficClient.stop = true;
  request.join();
  g_trafficClient.stop = false;
  EXPECT_FALSE(g_trafficClient.transferRunning());
  EXPECT_THAT(logText(), Not(HasSubstr("curl traffic code_t"))) << "the request ran on to its bound";
}

class ParkedRequestTest : public TrafficRequestTest {
 protected:
  void SetUp() override {
    TrafficRequestTest::SetUp();
    g_dbModels = {"B77W", "B738"};
    g_dbHeavy = {"B77W"};
    g_dbLarge = {"B738"};
  }

  // The fetch runs on a thread of its own; the main loop parses its reply.
  const hcy::ThreadRoleScope mainLoop_{hcy::ThreadRole::kMainLoop};
  static bool fetch(std::optional<std::string>& reply) {
    const hcy::ThreadRoleScope fetching(hcy::ThreadRole::kParkedFetch);
    return g_trafficClient.fetchParkedTraffic(reply);
  }
};

TEST_F(ParkedRequestTest, ParkedReplyFillsTheParkedRecords) {
  g_trafficClient.parkedRecords.resize(3);  // from an earlier request
  ParkedAircraft second;
  second.hexId = "4840d7";
  second.stand = "E3";
  second.registration = "PH-BXB";
  second.type = "B738";
  second.callsign = "KLM1234";
  server.queueReply(Route::ParkedTraffic, jsonReply(gf_parkedTrafficReply(gf_parkedData({ParkedAircraft{}, second}))));
  g_trafficClient.parkedBox = QueryBox{52.358, 52.259, 4.682, 4.846};
  std::optional<std::string> reply;
  EXPECT_TRUE(fetch(reply));
  EXPECT_EQ(g_trafficClient.parkedRecords.size(), 3u) << "the fetch parses nothing";
  EXPECT_EQ(g_trafficClient.parkedCurl, nullptr);
  EXPECT_EQ(server.requests(Route::ParkedTraffic).at(0).body,
            "GUID=g-9&top=52.36&bottom=52.26&left=4.68&right=4.85&querytype=parkedtraffic&toffset=0");
  ASSERT_TRUE(reply);
  int status = 0;
  EXPECT_TRUE(g_trafficClient.parseParkedTraffic(*reply, status));
  ASSERT_EQ(g_trafficClient.parkedRecords.size(), 2u);
  EXPECT_EQ(g_trafficClient.parkedRecords[0].stand, "EHAM_D7");
  EXPECT_EQ(g_trafficClient.parkedRecords[1].hexId, 0x4840d7u);
}

TEST_F(ParkedRequestTest, OnlyAStatusOtherThan200IsAFailure) {
  struct Case {
    std::string name;
    hcy::standin::Reply reply;
    bool arrives;  // the fetch hands a reply over
    bool result;   // the parse's
    int status;
    std::string logged;
  };
  json noStatus = gf_parkedTrafficReply(gf_parkedData({ParkedAircraft{}}));
  noStatus.erase("status");
  const std::vector<Case> cases = {
      {"403", jsonReply(gf_statusReply(403, "standard")), true, false, 403, ""},
      {"no status", jsonReply(noStatus), true, false, 100, ""},
      {"empty reply", textReply(""), true, true, 0, "===> parkedtraffic exception: "},
      {"transfer fails", hcy::test::stallReply(), false, true, 0, " curl parkedtraffic code_pt: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A short bound only where the transfer must fail: a reply that arrives
    // must not depend on how fast a loaded machine delivers it.
    g_rtTransferTimeoutMs = c.arrives ? 30000 : 200;
    server.queueReply(Route::ParkedTraffic, c.reply);
    std::optional<std::string> reply{"an earlier reply"};
    EXPECT_TRUE(fetch(reply));
    EXPECT_EQ(reply.has_value(), c.arrives);
    if (reply) {
      g_trafficClient.parkedRecords.resize(2);
      int status = 0;
      EXPECT_EQ(g_trafficClient.parseParkedTraffic(*reply, status), c.result);
      EXPECT_EQ(status, c.status);
      EXPECT_TRUE(g_trafficClient.parkedRecords.empty());
    }
    if (!c.logged.empty()) {
      EXPECT_THAT(logText(), HasSubstr(c.logged));
    }
  }
}

}  // namespace
