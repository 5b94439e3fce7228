#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <thread>

#include "core/thread_role.h"
#include "core/window_state.h"
#include "engine/sim_client.h"
#include "feed/rt_client.h"
#include "feed/rt_request.h"
#include "service_fixture.h"

namespace {

using hcy::test::rt::gf_nearestMetarListReply;
using hcy::test::rt::gf_nearestMetarReply;
using hcy::test::rt::gf_placeholderWeatherReply;
using hcy::standin::gf_statusReply;
using hcy::test::rt::gf_weatherReply;
using hcy::standin::json;
using hcy::standin::Route;
using hcy::test::jsonReply;
using hcy::test::textReply;
using testing::HasSubstr;
using testing::Not;
using namespace std::chrono_literals;

class WeatherTest : public hcy::test::ServiceTest {
 protected:
  // Holds the role on the test's own thread for as long as the fixture lives. A test that runs the
  // loop on another thread has to take the role there again.
  const hcy::ThreadRoleScope role_{hcy::ThreadRole::kWeatherReader};

  void SetUp() override {
    ServiceTest::SetUp();
    g_weatherClient.guid.store("g-7");
    // Starts the pacing low, so that loop cycles before the first weather reply do not sit through
    // the fallback of 2000. A reply that carries "wrrl" replaces this value.
    g_weatherClient.wrrl = 1;
    setUser(52.30861, 4.76389, 1234.9);
  }

  static void setUser(double latitude, double longitude, double altitude) {
    // One lock covers all three writes, so a reader holding the same mutex cannot pair the
    // latitude of one position with the longitude of another.
    std::lock_guard lock(g_userSimDataMutex);
    g_userSimData.latitude = latitude;
    g_userSimData.longitude = longitude;
    g_userSimData.altitude = altitude;
  }

  // The log written since the last call.
  std::string newLog() {
    const std::string text = logText();
    // substr throws when its start lies past the end, so the mark is limited to the current size:
    // a log that has become shorter gives an empty text instead of an exception.
    const std::string added = text.substr(std::min(logMark_, text.size()));
    logMark_ = text.size();
    return added;
  }

  // Marks every reader of the QNH as "not published" (0).
  static void clearPublished() {
    // The client's own qnh is not reset here. It is the value a new reply is compared with, so
    // clearing it would make an unchanged QNH count as new.
    g_trafficClient.qnh = 0;
    g_engineQnh = 0;
    g_mainWindow.qnh = 0;
    g_mainWindow.weatherReaderState = kReaderIdle;
  }

  // The QNH every reader saw, or nothing when they still show 0; the
  // readers must agree.
  static std::optional<int> published() {
    // Reads as "published by this request" only after clearPublished; without that, a QNH left
    // over from an earlier reply would be returned here.
    const int shown = g_mainWindow.qnh;
    EXPECT_EQ(g_trafficClient.qnh.load(), shown);
    EXPECT_EQ(g_engineQnh.load(), shown);
    if (shown == 0) {
      EXPECT_EQ(g_mainWindow.weatherReaderState, 2);
      return std::nullopt;
    }
    // Compared only when something was published: otherwise the client may still hold an earlier
    // value such as 1009 while the readers show 0.
    EXPECT_EQ(g_weatherClient.qnh, shown);
    EXPECT_EQ(g_mainWindow.weatherReaderState, 1);  // idle turns active
    return shown;
  }

  // Queues one reply and makes the one request that uses it up. The result is true when the loop
  // may go on, which includes replies whose failure is merely logged; status stays 0 unless a code
  // is to be reported.
  bool weather(const json& reply, int& status) {
    server.queueReply(Route::Weather, jsonReply(reply));
    return g_weatherClient.weatherRequest(status);
  }

 private:
  std::size_t logMark_ = 0;
};

TEST_F(WeatherTest, QnhIsReadByKindConvertedFromInchesAndPublishedOnlyInsideTheWindow) {
  struct Case {
    std::string name;
    json qnh;
    std::optional<int> published;
    std::string logged;  // an expected line part; empty: no error line
  };
  // Numbers up to 1080 are taken as hPa, larger ones as hundredths of inHg. So 2992 is 29.92 x
  // 33.8639 = 1013.2, published as 1013, while 1081 becomes 10.81 x 33.8639 = 366 and falls out of
  // the window. 929 is not converted and is reported as it came. Unreadable texts and a boolean
  // fall back to 1013 and log an error line all the same; null publishes nothing.
  const std::vector<Case> cases = {
      {"integer hPa", 1009, 1009, ""},
      {"standard", 1013, 1013, ""},
      {"hundredths of inHg", 2992, 1013, ""},
      {"top of the window in hPa", 1080, 1080, ""},
      {"just above: inHg, far too low", 1081, std::nullopt, "Strange QNH 366 found in {"},
      {"inHg to the top", 3189, 1080, ""},
      {"inHg to the bottom", 2746, 930, ""},
      {"bottom of the window", 930, 930, ""},
      {"below the window", 929, std::nullopt, "Strange QNH 929 found in"},
      {"float, rounded", 1008.6, 1009, ""},
      {"text", "1009", 1009, ""},
      {"text with blanks and a tail", "  1011 hPa", 1011, ""},
      {"text without digits", "abc", 1013, "QNH string invalid arg: stoi"},
      {"text out of range", "99999999999", 1013, "QNH string out of range: stoi"},
      {"boolean", true, 1013, "No QNH found in {"},
      {"null", nullptr, std::nullopt, "No QNH found in {"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_weatherClient.qnh = 1000;  // an earlier value, so that every value counts as new
    g_weatherClient.weatherReceived = false;
    clearPublished();
    // Called only to move the log mark, so that the error line of one case cannot satisfy or spoil
    // the next.
    newLog();
    int status = 0;
    EXPECT_TRUE(weather(gf_weatherReply(c.qnh, 200, 4), status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(published(), c.published);
    EXPECT_TRUE(g_weatherClient.weatherReceived.load());  // also without a usable QNH
    // The pacing of 4 is taken over in every case, also when the QNH is rejected.
    EXPECT_EQ(g_weatherClient.wrrl, 4);
    const std::string log = newLog();
    if (c.logged.empty()) {
      EXPECT_THAT(log, Not(HasSubstr("===>")));
    } else {
      EXPECT_THAT(log, HasSubstr("===> " + c.logged));
    }
  }
}

TEST_F(WeatherTest, StandardQnhIsPublishedEveryTimeOthersOnlyWhenTheyChange) {
  int status = 0;
  for (int qnh : {1013, 1009}) {
    SCOPED_TRACE(qnh);
    clearPublished();
    weather(gf_weatherReply(qnh), status);
    EXPECT_EQ(published(), qnh);
    clearPublished();
    weather(gf_weatherReply(qnh), status);
    // The second, identical reply separates the two rules: 1013 reaches the cleared readers again,
    // while 1009 equals the client's stored value and leaves them at 0.
    EXPECT_EQ(published(), qnh == 1013 ? std::optional<int>(1013) : std::nullopt);
  }
}

// For a time or place without weather data the service names the station
// "UNKN" with the standard QNH: no measurement, so the last real QNH stays.
TEST_F(WeatherTest, PlaceholderWeatherPublishesNothingAndKeepsTheLastQnh) {
  int status = 0;
  clearPublished();
  weather(gf_weatherReply(1009), status);
  ASSERT_EQ(published(), 1009);
  newLog();
  // Publishing 1009 has set the state to 1. Back at idle, the 2 expected below must come from the
  // placeholder replies.
  g_mainWindow.weatherReaderState = kReaderIdle;
  json olderReply = gf_placeholderWeatherReply(3);
  olderReply.erase("wrrl");  // older replies carry none
  // The order matters: the reply without "wrrl" comes last, so the 2000 checked after the loop is
  // the fallback and not the 3 of the first reply.
  for (const json& reply : {gf_placeholderWeatherReply(3), olderReply}) {
    EXPECT_TRUE(weather(reply, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(g_mainWindow.qnh, 1009);
    EXPECT_EQ(g_trafficClient.qnh.load(), 1009);
    EXPECT_EQ(g_engineQnh.load(), 1009);
    EXPECT_EQ(g_weatherClient.qnh, 1009);
    EXPECT_EQ(g_mainWindow.weatherReaderState, 2);
  }
  EXPECT_EQ(g_weatherClient.wrrl, 2000);
  // Said once, not on every cycle; an error line it is not.
  const std::string log = newLog();
  EXPECT_THAT(log, HasSubstr("no weather data here and now (station UNKN), QNH 1009 kept"));
  // The first and the last occurrence coincide only when the station is named once in the log of
  // both cycles.
  EXPECT_EQ(log.find("UNKN"), log.rfind("UNKN"));
  EXPECT_THAT(log, Not(HasSubstr("===>")));

  // A METAR-only placeholder counts too; real data again publishes.
  json metarOnly = gf_weatherReply(1013);
  // Since 1013 is otherwise published on every reply, a window still at 1009 shows that the METAR
  // text alone marks the placeholder.
  metarOnly["data"]["METAR"] = "UNKN 000000";
  weather(metarOnly, status);
  EXPECT_EQ(g_mainWindow.qnh, 1009);
  weather(gf_weatherReply(1021), status);
  EXPECT_EQ(g_mainWindow.qnh, 1021);
}

TEST_F(WeatherTest, MissingQnhOrDataPublishesNothingAndMissingPacingFallsBack) {
  json noQnh = gf_weatherReply(1009);
  noQnh["data"].erase("QNH");
  noQnh.erase("wrrl");
  json noData = gf_weatherReply(1009);
  noData.erase("data");
  noData.erase("wrrl");
  for (const json& reply : {noQnh, noData}) {
    clearPublished();
    int status = 0;
    EXPECT_TRUE(weather(reply, status));
    EXPECT_EQ(published(), std::nullopt);
    EXPECT_TRUE(g_weatherClient.weatherReceived.load());
  }
  // SetUp left 1 here, so 2000 can only have been set by the replies without pacing.
  EXPECT_EQ(g_weatherClient.wrrl, 2000);
  EXPECT_THAT(newLog(), HasSubstr("No QNH found in"));
}

// A reply quoted in the log is cut to its first 200 bytes.
TEST_F(WeatherTest, QuotedReplyIsCutTo200BytesAndNeverInsideACharacter) {
  // Returns the quoted part of the log line, from the end of the lead to the line break. It works
  // only for replies with a QNH of 5000: 50.00 x 33.8639 gives the 1693 in the lead.
  const auto quotedOf = [this](const json& reply) {
    int status = 0;
    weather(reply, status);
    const std::string log = newLog();
    const std::string lead = "Strange QNH 1693 found in ";
    const auto at = log.find(lead);
    return at == std::string::npos ? std::string("(not logged)")
                                   : log.substr(at + lead.size(), log.find('\n', at) - at - lead.size());
  };
  json reply = gf_weatherReply(5000);
  reply["message"] = std::string(1000, 'x');
  EXPECT_EQ(quotedOf(reply), reply.dump().substr(0, 200));
  // A two-byte "\xC3\xA9" at bytes 199 and 200: the cut goes before it.
  reply["message"] = "\xC3\xA9";
  const std::size_t unpadded = reply.dump().find("\xC3\xA9");
  // Guards the subtraction below: the sizes are unsigned, so a character already past byte 199
  // would wrap to a huge padding length.
  ASSERT_LE(unpadded, 199U);
  reply["message"] = std::string(199 - unpadded, 'x') + "\xC3\xA9" + std::string(1000, 'x');
  ASSERT_EQ(reply.dump().find("\xC3\xA9"), 199U);
  // Byte 199 is the first half of the character. A plain cut at 200 would keep that half alone, so
  // only bytes 0 to 198 are quoted.
  EXPECT_EQ(quotedOf(reply), reply.dump().substr(0, 199));
}

TEST_F(WeatherTest, RequestCarriesPositionWholeFeetAndStation) {
  g_weatherClient.metarAirport = "EHAM";
  g_weatherClient.toffset = 90;
  int status = 0;
  weather(gf_weatherReply(1013), status);
  setUser(-33.94612, 151.17722, -12.0);
  weather(gf_weatherReply(1013), status);

  const auto requests = server.requests(Route::Weather);
  ASSERT_EQ(requests.size(), 2u);
  // Coordinates are rounded to four decimals (4.76389 gives 4.7639), but the altitude loses its
  // fraction: 1234.9 gives 1234, not 1235.
  EXPECT_EQ(requests[0].body, "GUID=g-7&querytype=locwx&toffset=90&lat=52.3086&lon=4.7639&alt=1234&airports=EHAM");
  EXPECT_EQ(requests[1].field("alt"), "0");  // below the ground
  EXPECT_EQ(requests[1].field("lat"), "-33.9461");
}

TEST_F(WeatherTest, WeatherStatusesEndTheLoopOrAreLoggedAndSkipped) {
  struct Case {
    std::string name;
    json reply;
    bool goesOn;
    int status;
    std::string logged;
  };
  json noStatus = gf_weatherReply(1009);
  noStatus.erase("status");
  // 406 and 500 are logged with their message and the loop goes on; the other codes end it without
  // an error line. A reply without "status" is reported as 100 and ends the loop too.
  const std::vector<Case> cases = {
      {"406", gf_statusReply(406, "slow down"), true, 406, "406 json weather slow down"},
      {"500", gf_statusReply(500, "busy"), true, 500, "500 json weather busy"},
      {"400", gf_statusReply(400, "bad"), false, 400, ""},
      {"401", gf_statusReply(401, "login"), false, 401, ""},
      {"403", gf_statusReply(403, "standard"), false, 403, ""},
      {"no status", noStatus, false, 100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Preset to true, so that a request clearing the flag can be told from one leaving it alone.
    g_weatherClient.weatherReceived = true;
    clearPublished();
    newLog();
    int status = 0;
    EXPECT_EQ(weather(c.reply, status), c.goesOn);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(published(), std::nullopt);
    // Only the logged failures count as "no weather".
    EXPECT_EQ(g_weatherClient.weatherReceived.load(), !c.goesOn);
    const std::string log = newLog();
    if (c.logged.empty()) {
      EXPECT_THAT(log, Not(HasSubstr("===>")));
    } else {
      EXPECT_THAT(log, HasSubstr("===> " + c.logged));
    }
  }
}

TEST_F(WeatherTest, BrokenRepliesAreLoggedAndTheLoopGoesOn) {
  int status = 0;
  g_weatherClient.weatherReceived = true;
  server.queueReply(Route::Weather, textReply(""));
  EXPECT_TRUE(g_weatherClient.weatherRequest(status));
  EXPECT_FALSE(g_weatherClient.weatherReceived.load());
  EXPECT_THAT(newLog(), HasSubstr("===> Empty content?, no QNH to be found"));

  g_weatherClient.weatherReceived = true;
  // JSON that breaks off raises a parse error. Unlike the empty reply, it leaves the flag as it
  // was.
  server.queueReply(Route::Weather, textReply("{\"status\":200,"));
  EXPECT_TRUE(g_weatherClient.weatherRequest(status));
  EXPECT_TRUE(g_weatherClient.weatherReceived.load());  // unchanged
  EXPECT_THAT(newLog(), HasSubstr("===> weather exception: "));

  // The short limit makes the stalled reply end soon as a transfer error, which counts as "no
  // weather" like the empty reply.
  g_rtTransferTimeoutMs = 200;
  server.queueReply(Route::Weather, hcy::test::stallReply());
  EXPECT_TRUE(g_weatherClient.weatherRequest(status));
  EXPECT_FALSE(g_weatherClient.weatherReceived.load());
  EXPECT_THAT(newLog(), HasSubstr(" weather code_w: "));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(g_weatherClient.curl, nullptr);  // released on every way out
}

// Without "maxcount" (as the client asks) the service sends the nearest
// station alone, as one object; with it, a list, nearest first.
TEST_F(WeatherTest, NearestMetarReadsTheStationInBothShapes) {
  struct Case {
    std::string name;
    json reply;
    bool result;
    std::string airport;  // after the call; it was "OLD" before
    int status;
  };
  auto withData = [](json data) {
    json reply = gf_nearestMetarReply("EHAM");
    reply["data"] = std::move(data);
    return reply;
  };
  json noStatus = gf_nearestMetarReply("EHAM");
  noStatus.erase("status");
  // The airport tells how far the reading got. An empty text means the reply was read but its
  // first station gave no usable ICAO; later stations are not tried, so EGLL is not taken. "OLD"
  // means the reply was given up before the airport was touched.
  const std::vector<Case> cases = {
      {"one station object", gf_nearestMetarReply("EHAM"), true, "EHAM", 0},
      {"list of stations", gf_nearestMetarListReply({"EHKD", "EHAM"}), true, "EHKD", 0},
      {"empty list", gf_nearestMetarListReply({}), false, "", 0},
      {"empty object", withData(json::object()), false, "", 0},
      {"ICAO not a text", withData(json::array({json{{"ICAO", 42}}})), false, "", 0},
      {"object without ICAO", withData(json{{"METAR", "EHAM 141520Z"}}), false, "", 0},
      {"first station empty", withData(json::array({json::object(), json{{"ICAO", "EGLL"}}})), false, "", 0},
      {"data a text", withData("EHAM"), false, "OLD", 0},
      {"first station no object", withData(json::array({"EHAM"})), false, "OLD", 0},
      {"no status", noStatus, false, "OLD", 100},
      {"406", gf_statusReply(406, "slow"), false, "OLD", 406},
      {"401", gf_statusReply(401, "login"), false, "OLD", 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_weatherClient.metarAirport = "OLD";
    server.queueReply(Route::NearestMetar, jsonReply(c.reply));
    int status = 0;
    EXPECT_EQ(g_weatherClient.nearestMetar(status), c.result);
    EXPECT_EQ(g_weatherClient.metarAirport, c.airport);
    EXPECT_EQ(status, c.status);
  }
  const std::string log = logText();
  EXPECT_THAT(log, HasSubstr("===> nearestmetar exception: "));
  EXPECT_THAT(log, HasSubstr("===> 406 json nearestmetar slow"));
  const auto requests = server.requests(Route::NearestMetar);
  ASSERT_FALSE(requests.empty());
  // Unlike the weather request, this one carries no query type, altitude or airports.
  EXPECT_EQ(requests[0].body, "GUID=g-7&toffset=0&lat=52.3086&lon=4.7639");
}

TEST_F(WeatherTest, WithoutLoginNothingIsAsked) {
  g_weatherClient.guid.store("");
  // 5 is a value no request here reports, so finding it again shows that status was not written at
  // all.
  int status = 5;
  EXPECT_FALSE(g_weatherClient.nearestMetar(status));
  EXPECT_FALSE(g_weatherClient.readWeather(status));
  EXPECT_EQ(status, 5);
  EXPECT_TRUE(server.requests().empty());
}

// A cycle without a station makes no weather request; the loop goes on, and
// a weather 401 ends it.
TEST_F(WeatherTest, LoopSkipsWeatherWithoutStationAndEndsOnItsStatus) {
  // Four cycles: EGLL leads to the 1009 reply, the empty list and the 406 each skip the weather,
  // and EHAM leads to the 401 that ends the loop. Hence four station requests but two weather
  // requests.
  server.queueReply(Route::NearestMetar, jsonReply(gf_nearestMetarReply("EGLL")));
  server.queueReply(Route::NearestMetar, jsonReply(gf_nearestMetarListReply({})));
  server.queueReply(Route::NearestMetar, jsonReply(gf_statusReply(406, "slow")));
  server.queueReply(Route::NearestMetar, jsonReply(gf_nearestMetarReply("EHAM")));
  server.queueReply(Route::Weather, jsonReply(gf_weatherReply(1009)));
  server.queueReply(Route::Weather, jsonReply(gf_statusReply(401, "login again")));
  int status = 0;
  EXPECT_FALSE(g_weatherClient.readWeather(status));
  EXPECT_EQ(status, 401);
  EXPECT_EQ(server.requests(Route::NearestMetar).size(), 4u);
  const auto weather = server.requests(Route::Weather);
  ASSERT_EQ(weather.size(), 2u);
  EXPECT_EQ(weather[0].field("airports"), "EGLL");
  EXPECT_EQ(weather[1].field("airports"), "EHAM");
  EXPECT_EQ(g_mainWindow.qnh, 1009);
}

TEST_F(WeatherTest, NearestMetar400Or401EndsTheLoop) {
  for (int code : {400, 401}) {
    SCOPED_TRACE(code);
    server.queueReply(Route::NearestMetar, jsonReply(gf_statusReply(code, "no")));
    int status = 0;
    EXPECT_FALSE(g_weatherClient.readWeather(status));
    EXPECT_EQ(status, code);
  }
  EXPECT_TRUE(server.requests(Route::Weather).empty());
}

// The service may ask for a pause of days; a stop must not wait for it.
TEST_F(WeatherTest, StopDuringThePauseEndsTheLoopAtOnce) {
  server.setDefaultReply(Route::Weather, jsonReply(gf_weatherReply(1009, 200, INT_MAX)));
  int status = 0;
  std::thread loop([&status] {
    // The role is taken inside the new thread, before the loop starts.
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kWeatherReader);
    g_weatherClient.readWeather(status);
  });
  // The QNH is published just before the pause begins.
  while (g_mainWindow.qnh != 1009) {
    std::this_thread::sleep_for(1ms);
  }
  g_weatherClient.stop = true;
  // Joining before status is read matters, as the loop's thread writes it through the captured
  // reference.
  loop.join();
  EXPECT_EQ(status, 9999);
  EXPECT_EQ(server.requests(Route::Weather).size(), 1u);
}

}  // namespace
