// The two reader threads run for real against the stand-in and stop each
// other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/final_exit.h"
#include "core/run_flags.h"
#include "core/window_state.h"
#include "feed/readers.h"
#include "feed/rt_client.h"
#include "service_fixture.h"
#include "support/log_capture.h"

namespace {

using hcy::standin::gf_statusReply;
using hcy::standin::Route;
using hcy::test::jsonReply;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using namespace std::chrono_literals;


class ReadersTest : public hcy::test::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    g_weatherClient.guid.store("g-1");
    g_trafficClient.guid.store("g-1");
    // The Weather Reader is paced by wrrl and the Traffic Reader by rrl. One millisecond replaces
    // the usual pause of 2000, which would slow each test.
    g_weatherClient.wrrl = 1;
    g_trafficClient.rrl = 1;
    // As the traffic run leaves them before it starts the readers.
    g_mainWindow.weatherReaderState = kReaderIdle;
    g_mainWindow.trafficReaderState = kReaderIdle;
  }

  // Both readers on threads of their own, Weather first, until both end.
  static void runBoth() {
    // Returns only when both readers have ended, so the cause of the end, such as a queued error
    // reply, must be in place before the call.
    std::thread weather(gf_weatherReader);
    std::thread traffic(gf_trafficReader);
    weather.join();
    traffic.join();
  }

  // The reports of stopped readers in the log ("The {} has stopped with an
  // error").
  std::vector<std::string> readerStops() const {
    std::vector<std::string> stops;
    for (const std::string& line : hcy::test::splitLines(logText())) {
      if (line.ends_with(" has stopped with an error")) {
        stops.push_back(line);
      }
    }
    return stops;
  }

  // Collects the lines marked as errors, without their five-character mark, so a test can demand
  // exactly one message and no other.
  std::vector<std::string> errorLines() const {
    std::vector<std::string> errors;
    for (const std::string& line : hcy::test::splitLines(logText())) {
      if (line.starts_with("===> ")) {
        errors.push_back(line.substr(5));
      }
    }
    return errors;
  }
};

// A 401 asks for a new login: the Traffic Reader stops the Weather Reader,
// which leaves silently, and a restart is requested.
TEST_F(ReadersTest, Traffic401StopsBothAndAsksForARestart) {
  // Must be queued before the threads start, so that the Traffic Reader meets it on its first
  // request.
  server.queueReply(Route::LocationTraffic, jsonReply(gf_statusReply(401, "login again")));
  runBoth();
  EXPECT_THAT(errorLines(), ElementsAre("re-authentication to RT API is needed, restart HLCR"));
  // State 3 means ended. Both readers reach it, the one that failed and the one that was told to
  // stop.
  EXPECT_EQ(g_mainWindow.trafficReaderState, 3);
  EXPECT_EQ(g_mainWindow.weatherReaderState, 3);
  EXPECT_THAT(readerStops(), ElementsAre("The Traffic Reader has stopped with an error"));
  // A 401 leads to a restart and leaves this flag unset; the other error statuses tested below set
  // it.
  EXPECT_FALSE(g_readerError.load());
  // The restart runs on its own thread; it must end before the test does.
  for (int waited = 0; g_finalExitsRunning.load() > 0 && waited < 20000; ++waited) {
    std::this_thread::sleep_for(1ms);
  }
  // The wait above gives up after 20000 sleeps of 1 ms, so a restart thread that hangs shows up
  // here as a failure.
  ASSERT_EQ(g_finalExitsRunning.load(), 0);
  EXPECT_THAT(logText(), HasSubstr("Exiting: RESTART"));
  EXPECT_THAT(logText(), HasSubstr("Restarting after 15 seconds"));
  EXPECT_TRUE(g_historyMerged.load());
  const std::string log = logText();
  EXPECT_THAT(log, HasSubstr("          Weather Reader connected"));
  EXPECT_THAT(log, HasSubstr("          Traffic Reader connected"));
  EXPECT_THAT(log, HasSubstr("The Traffic Reader has stopped with an error"));
}

TEST_F(ReadersTest, Weather403StopsTheTrafficReaderAndFlagsAReaderError) {
  // The same stop in the other direction: here the Weather Reader fails and takes the Traffic
  // Reader with it.
  server.queueReply(Route::Weather, jsonReply(gf_statusReply(403, "standard")));
  runBoth();
  EXPECT_THAT(errorLines(), ElementsAre("Weather RT API: No data for this license type"));
  EXPECT_THAT(readerStops(), ElementsAre("The Weather Reader has stopped with an error"));
  EXPECT_TRUE(g_readerError.load());
  // Unlike the 401, this refusal must not ask for an exit or a restart.
  EXPECT_EQ(g_exitReason.load(), NOT_YET_SET);
  EXPECT_EQ(g_mainWindow.trafficReaderState, 3);
  EXPECT_EQ(g_mainWindow.weatherReaderState, 3);
  EXPECT_THAT(logText(), HasSubstr("The Weather Reader has stopped with an error"));
}

TEST_F(ReadersTest, EachStatusHasItsReadersText) {
  // Status 400 has a text of its own, while 402 and 405 fall into the general text that carries
  // the number. The reader's name comes first in both forms.
  struct Case {
    Route route;
    int status;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Route::LocationTraffic, 400, "Traffic RT API: parameter fault"},
      {Route::LocationTraffic, 402, "Traffic RT API error: 402"},
      {Route::Weather, 400, "Weather RT API: parameter fault"},
      {Route::Weather, 405, "Weather RT API error: 405"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Undoes what the previous case left behind: a stop flag still set would end a reader before
    // it meets its reply, and an old error flag would satisfy the check below.
    g_weatherClient.stop = false;
    g_trafficClient.stop = false;
    g_readerError = false;
    // Starts the log afresh, since errorLines must find the text of this case alone.
    gf_closeLog();
    gf_openLog();
    server.queueReply(c.route, jsonReply(gf_statusReply(c.status, "x")));
    runBoth();
    EXPECT_THAT(errorLines(), ElementsAre(c.text));
    EXPECT_TRUE(g_readerError.load());
  }
}

TEST_F(ReadersTest, WithoutLoginTheWeatherReaderEndsWithStatusZero) {
  // Only the weather client loses its login. Its reader ends with status 0, a number no reply
  // supplied, before any METAR request goes out, and the Traffic Reader is stopped with it.
  g_weatherClient.guid.store("");
  runBoth();
  EXPECT_THAT(errorLines(), ElementsAre("Weather RT API error: 0"));
  EXPECT_THAT(readerStops(), ElementsAre("The Weather Reader has stopped with an error"));
  EXPECT_TRUE(server.requests(Route::NearestMetar).empty());
}

// The exit sets both stop flags: both readers end without a word.
TEST_F(ReadersTest, RequestedStopIsSilent) {
  // The threads are started by hand because runBoth would block, and the flags must be set while
  // both readers are at work.
  std::thread weather(gf_weatherReader);
  std::thread traffic(gf_trafficReader);
  // A second request proves that the reader went round its loop after a good reply, so the stop
  // reaches a running reader and not one that is starting.
  ASSERT_TRUE(server.waitForRequests(Route::Weather, 2, 10s));
  ASSERT_TRUE(server.waitForRequests(Route::LocationTraffic, 2, 10s));
  EXPECT_TRUE(g_weatherReaderRunning.load());
  EXPECT_TRUE(g_trafficReaderRunning.load());
  // State 1 is the running state, between idle and the 3 checked after the end.
  EXPECT_EQ(g_mainWindow.trafficReaderState, 1);
  g_weatherClient.stop = true;
  g_trafficClient.stop = true;
  weather.join();
  traffic.join();
  EXPECT_THAT(errorLines(), IsEmpty());
  EXPECT_THAT(readerStops(), IsEmpty());
  EXPECT_FALSE(g_readerError.load());
  EXPECT_FALSE(g_weatherReaderRunning.load());
  EXPECT_FALSE(g_trafficReaderRunning.load());
  EXPECT_EQ(g_mainWindow.trafficReaderState, 3);
  EXPECT_EQ(g_mainWindow.weatherReaderState, 3);
}

}  // namespace
