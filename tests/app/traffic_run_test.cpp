// The traffic run against the RealTraffic stand-in, with a flight set up by
// hand in place of the simulator link.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

#include "app/tick_loop.h"
#include "app_fixture.h"
#include "core/geometry.h"
#include "core/parameters.h"
#include "core/replay_clock.h"
#include "engine/user_sim_data.h"
#include "feed/rt_client.h"
#include "standin/service_replies.h"
#include "standin/service_standin.h"

namespace {

using hcy::standin::AuthReplyFields;
using hcy::standin::gf_authReply;
using hcy::standin::Reply;
using hcy::standin::Route;
using hcy::test::waitUntil;

constexpr double kUserLatitude = 52.3;
constexpr double kUserLongitude = 4.76;

class TrafficRunTest : public hcy::test::AppTest {
 protected:
  void SetUp() override {
    server.start();
    ::setenv("HLCR_RT_HOST", server.baseUrl().c_str(), 1);
    AppTest::SetUp();
  }

  void TearDown() override {
    AppTest::TearDown();
    server.stop();
  }

  void login(int type) {
    server.setDefaultReply(Route::Auth, Reply{.body = gf_authReply(AuthReplyFields{.type = type, .guid = "g-7"}).dump()});
  }

  // A flight runs and the simulator reports the user's position; once the
  // main loop runs it hears from the simulator once a second.
  static void flyHere() {
    {
      std::lock_guard lock(g_userSimDataMutex);
      g_userSimData.latitude = kUserLatitude;
      g_userSimData.longitude = kUserLongitude;
    }
    g_simRunning = true;
    g_userStateKnown = true;
    pending::onCall("gf_liveTick", [] {
      static int ticks = 0;
      if (++ticks % 100 == 0) {
        g_userDataArrived = true;
      }
    });
  }

  // Runs the traffic run until the main loop has started (or the run ended).
  bool runToMainLoop() {
    run_ = std::thread([this] {
      lf_runFlight();
      ended_ = true;
    });
    return waitUntil([this] { return called("gf_checkParkAirport(true)") || ended_.load(); }) &&
           called("gf_checkParkAirport(true)");
  }

  void closeAndWait() {
    requestExit(USER_CLOSED_SIM, 0);
    run_.join();
    waitForExits();
  }

  hcy::standin::ServiceStandin server;
  std::thread run_;
  std::atomic<bool> ended_{false};
};

TEST_F(TrafficRunTest, StandardAccountResetsTheShiftQuietlyAndReachesTheMainLoop) {
  writeParameters({{"KEEP_SIM_TIME_PAR", "true"}});
  lf_loadParameters();
  login(1);
  flyHere();
  std::optional<LatLon> centreAtReaderStart;
  pending::onCall("gf_trafficReader", [&centreAtReaderStart] { centreAtReaderStart = g_trafficClient.centre.load(); });
  ASSERT_TRUE(runToMainLoop()) << infoText();
  EXPECT_LT(callIndex("gf_enableTimeShiftBoxes(false)"), callIndex("gf_setTimeShift(0, true)"));
  EXPECT_FALSE(KEEP_SIM_TIME_PAR.value);
  EXPECT_EQ(storedValue("KEEP_SIM_TIME_PAR"), "false");
  EXPECT_FALSE(g_mainWindow.timeShiftAvailable);
  EXPECT_FALSE(g_mainWindow.waitingForFlight);
  EXPECT_TRUE(g_mainWindow.rtAuthenticated);
  EXPECT_EQ(g_mainWindow.trafficReaderState, 2);
  EXPECT_EQ(g_mainWindow.weatherReaderState, 2);
  EXPECT_LT(callIndex("gf_weatherReader"), callIndex("gf_trafficReader"));
  // The range filter's centre is the user's before the first reply.
  ASSERT_TRUE(centreAtReaderStart.has_value());
  EXPECT_EQ(centreAtReaderStart->latitude, kUserLatitude);
  EXPECT_EQ(centreAtReaderStart->longitude, kUserLongitude);
  EXPECT_TRUE(logHas("No traffic in this region?"));
  EXPECT_TRUE(called("gf_requestUserTitleModel"));

  const std::int64_t beforeExit = hcy::systemEpochSeconds();
  closeAndWait();
  // Logged out, and the time of it kept for the next start's hold.
  ASSERT_EQ(server.requests(Route::Deauth).size(), 1U);
  EXPECT_EQ(server.requests(Route::Deauth)[0].field("GUID"), "g-7");
  EXPECT_TRUE(g_weatherClient.stop.load());
  EXPECT_TRUE(g_trafficClient.stop.load());
  EXPECT_GE(std::stoll(storedValue("LAST_EPOCH_TIME")), beforeExit);
  EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM"));
}

TEST_F(TrafficRunTest, ProfessionalAccountKeepsTheTimeShift) {
  writeParameters({{"KEEP_SIM_TIME_PAR", "true"}});
  lf_loadParameters();
  login(2);
  flyHere();
  ASSERT_TRUE(runToMainLoop());
  EXPECT_TRUE(called("gf_enableTimeShiftBoxes(true)"));
  EXPECT_EQ(callIndex("gf_setTimeShift(0, true)"), -1);
  EXPECT_TRUE(KEEP_SIM_TIME_PAR.value);
  EXPECT_TRUE(g_mainWindow.timeShiftAvailable);
  closeAndWait();
}

TEST_F(TrafficRunTest, FirstTrafficRecordEndsTheWaitWithoutComplaint) {
  lf_loadParameters();
  login(1);
  flyHere();
  pending::onCall("gf_trafficReader", [] { g_trafficClient.replayTime = 1.7e9; });
  ASSERT_TRUE(runToMainLoop());
  EXPECT_FALSE(logHas("No traffic in this region?"));
  closeAndWait();
}

TEST_F(TrafficRunTest, ReaderErrorBeforeTheMainLoopEndsTheRun) {
  lf_loadParameters();
  login(1);
  flyHere();
  pending::onCall("gf_weatherReader", [] { gf_readerStopped("Weather Reader", false); });
  run_ = std::thread([this] {
    lf_runFlight();
    ended_ = true;
  });
  ASSERT_TRUE(waitUntil([this] { return ended_.load(); }));
  run_.join();
  waitForExits();
  EXPECT_TRUE(logHas("The Weather Reader has stopped with an error"));
  EXPECT_TRUE(logHas("Error Reader error"));
  EXPECT_TRUE(logHas("Exiting: SYSTEM ERROR"));
}

TEST_F(TrafficRunTest, RefusedLoginEndsTheRunWithASystemError) {
  lf_loadParameters();
  server.setDefaultReply(Route::Auth, Reply{.body = gf_authReply(AuthReplyFields{.status = 404}).dump()});
  flyHere();
  lf_runFlight();
  waitForExits();
  EXPECT_TRUE(logHas("RT did not recognize your license"));
  EXPECT_TRUE(logHas("Exiting: SYSTEM ERROR"));
  EXPECT_FALSE(called("gf_weatherReader"));
  EXPECT_FALSE(g_mainWindow.rtAuthenticated);
  EXPECT_TRUE(server.requests(Route::Deauth).empty());  // never logged in
}

TEST_F(TrafficRunTest, WaitForAFlightEndsOnAClose) {
  lf_loadParameters();
  std::atomic<bool> result{true};
  std::thread wait([&result] { result = lf_waitForFlight(); });
  g_userClosed = true;
  wait.join();
  EXPECT_FALSE(result.load());
}

TEST_F(TrafficRunTest, WaitForAFlightAsksForTheUserUntilThePositionIsValid) {
  lf_loadParameters();
  g_simRunning = true;
  g_userStateKnown = true;
  std::atomic<bool> result{false};
  std::thread wait([&result] { result = lf_waitForFlight(); });
  // Still in the simulator's no-position area: the wait goes on asking.
  ASSERT_TRUE(waitUntil([] { return callCount("gf_requestUserPosition") >= 3; }));
  EXPECT_FALSE(called("gf_requestUserTitleModel"));
  {
    std::lock_guard lock(g_userSimDataMutex);
    g_userSimData.latitude = kUserLatitude;
    g_userSimData.longitude = kUserLongitude;
  }
  wait.join();
  EXPECT_TRUE(result.load());
  EXPECT_TRUE(called("gf_requestUserTitleModel"));
  // No connection in this test: the once-a-second request fails and counts.
  EXPECT_TRUE(logHas("===> SimConnect request ac gnd/air fails"));
  EXPECT_TRUE(called("gf_simRequestError"));
}

}  // namespace
