// The traffic run against the RealTraffic stand-in, with a flight set up by
// hand in place of the simulator link.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <stop_token>
#include <thread>

#include "app/final_exit.h"
#include "app/tick_loop.h"
#include "core/window_state.h"
#include "app_fixture.h"
#include "core/clock.h"
#include "core/geometry.h"
#include "core/parameters.h"
#include "core/replay_clock.h"
#include "core/run_flags.h"
#include "core/thread_role.h"
#include "engine/sim_client.h"
#include "world/aircraft_records.h"
#include "engine/engine_tick.h"
#include "engine/sim_requests.h"
#include "liveries/aircraft_dbase.h"
#include "feed/readers.h"
#include "feed/rt_client.h"
#include "standin/service_replies.h"
#include "support/rt_replies.h"
#include "standin/service_standin.h"

namespace {

using hcy::standin::AuthReplyFields;
using hcy::standin::gf_authReply;
using hcy::test::rt::gf_bufferedTrafficReply;
using hcy::test::rt::gf_liveData;
using hcy::standin::gf_statusReply;
using hcy::test::rt::gf_trafficReply;
using hcy::standin::json;
using hcy::standin::Reply;
using hcy::standin::Route;
using hcy::test::waitUntil;
using namespace std::chrono_literals;

constexpr double kUserLatitude = 52.3;
constexpr double kUserLongitude = 4.76;
// The stand-in's default aircraft, climbing out of Schiphol near the user.
constexpr std::uint32_t kNearbyHexId = 0x484506;

json lf_nearbyTraffic() { return gf_liveData({hcy::test::rt::LiveAircraft{}}); }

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
  void flyHere() {
    {
      std::lock_guard lock(g_userSimDataMutex);
      g_userSimData.latitude = kUserLatitude;
      g_userSimData.longitude = kUserLongitude;
    }
    g_simRunning = true;
    g_userStateKnown = true;
    // One reply of the simulator per 100 engine ticks.
    seconds_ = std::jthread([](std::stop_token stop) {
      int second = g_engineTicks.load() / 100;
      while (!stop.stop_requested()) {
        if (const int now = g_engineTicks.load() / 100; now != second) {
          second = now;
          g_userDataArrived = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }

  // Runs the traffic run until the main loop has started (or the run ended).
  // The run is marked as the window marks the start-up worker, so that an
  // exit waits for it as it waits for the program's own.
  bool runToMainLoop() {
    g_workerActive = true;
    run_ = std::thread([this] {
      const hcy::ThreadRoleScope role(hcy::ThreadRole::kMainLoop);
      gf_runFlight();
      ended_ = true;
      g_workerActive = false;
    });
    // Only the main loop ticks the engine.
    return waitUntil([this] { return g_engineTicks.load() > 0 || ended_.load(); }) && g_engineTicks.load() > 0;
  }

  void closeAndWait() {
    requestExit(USER_CLOSED_SIM, 0);
    run_.join();
    waitForExits();
  }

  hcy::standin::ServiceStandin server;
  std::thread run_;
  std::atomic<bool> ended_{false};
  std::jthread seconds_;
};

TEST_F(TrafficRunTest, StandardAccountResetsTheShiftQuietlyAndReachesTheMainLoop) {
  writeParameters({{"KEEP_SIM_TIME_PAR", "true"}, {"TIME_SHIFT_MINS", "15"}});
  gf_loadParameters();
  g_trafficClient.toffset = 15;
  g_weatherClient.toffset = 15;
  login(1);
  g_dbModels.insert("B738");
  g_dbLarge.insert("B738");
  // The history holds an aircraft near the user: it is kept only when the
  // range filter is centred on the user before the reply comes in.
  const json none = json::object();
  server.queueReply(Route::BufferedTraffic,
                    Reply{.body = gf_bufferedTrafficReply({none, none, none, none, lf_nearbyTraffic()}).dump()});
  flyHere();
  ASSERT_TRUE(runToMainLoop()) << infoText();
  // Quietly: the offset and the stored shift go to 0, no aircraft is taken out.
  EXPECT_EQ(g_trafficClient.toffset.load(), 0);
  EXPECT_EQ(g_weatherClient.toffset.load(), 0);
  EXPECT_EQ(storedValue("TIME_SHIFT_MINS"), "0");
  EXPECT_TRUE(logHas("Time shift = 0"));
  EXPECT_FALSE(g_timeShiftRemovalRequest.load());
  EXPECT_FALSE(KEEP_SIM_TIME_PAR.value);
  EXPECT_EQ(storedValue("KEEP_SIM_TIME_PAR"), "false");
  EXPECT_FALSE(g_mainWindow.timeShiftAvailable);
  EXPECT_FALSE(g_mainWindow.waitingForFlight);
  EXPECT_TRUE(g_mainWindow.rtAuthenticated);
  // The Traffic Reader starts once the first weather is in.
  const std::vector<hcy::standin::CapturedRequest> requests = server.requests();
  const auto first = [&requests](Route route) {
    return std::find_if(requests.begin(), requests.end(), [route](const auto& r) { return r.route == route; }) -
           requests.begin();
  };
  EXPECT_LT(first(Route::Weather), first(Route::BufferedTraffic));
  // The later buffers and the location replies are empty.
  EXPECT_TRUE(logHas("No traffic in this region?"));

  const std::int64_t beforeExit = hcy::systemEpochSeconds();
  closeAndWait();
  // Logged out, and the time of it kept for the next start's hold.
  ASSERT_EQ(server.requests(Route::Deauth).size(), 1U);
  EXPECT_EQ(server.requests(Route::Deauth)[0].field("GUID"), "g-7");
  EXPECT_TRUE(g_weatherClient.stop.load());
  EXPECT_TRUE(g_trafficClient.stop.load());
  EXPECT_FALSE(g_weatherReaderRunning.load());
  EXPECT_FALSE(g_trafficReaderRunning.load());
  EXPECT_GE(std::stoll(storedValue("LAST_EPOCH_TIME")), beforeExit);
  EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM"));
  // The history's aircraft passed the range filter, centred on the user
  // before the reply came in: its id was collected for the static parking.
  {
    std::lock_guard lock(g_trafficClient.idMutex);
    EXPECT_TRUE(g_trafficClient.liveHexIds.contains(kNearbyHexId));
  }
}

TEST_F(TrafficRunTest, ProfessionalAccountKeepsTheTimeShift) {
  writeParameters({{"KEEP_SIM_TIME_PAR", "true"}, {"TIME_SHIFT_MINS", "15"}});
  gf_loadParameters();
  g_trafficClient.toffset = 15;
  login(2);
  flyHere();
  ASSERT_TRUE(runToMainLoop());
  EXPECT_EQ(g_trafficClient.toffset.load(), 15);
  EXPECT_EQ(storedValue("TIME_SHIFT_MINS"), "15");
  EXPECT_FALSE(logHas("Time shift = 0"));
  EXPECT_TRUE(KEEP_SIM_TIME_PAR.value);
  EXPECT_TRUE(g_mainWindow.timeShiftAvailable);
  closeAndWait();
}

TEST_F(TrafficRunTest, FirstTrafficRecordEndsTheWaitWithoutComplaint) {
  gf_loadParameters();
  login(1);
  flyHere();
  server.setDefaultReply(Route::LocationTraffic, Reply{.body = gf_trafficReply(lf_nearbyTraffic()).dump()});
  ASSERT_TRUE(runToMainLoop());
  EXPECT_FALSE(logHas("No traffic in this region?"));
  closeAndWait();
}

// The Traffic Reader of the run before marked its history merged as it
// ended: the next run's main loop still waits for its own history, which
// the Traffic Reader merges on its thread.
TEST_F(TrafficRunTest, MainLoopOfTheNextRunWaitsForItsOwnHistory) {
  gf_loadParameters();
  login(1);
  g_historyMerged = true;
  std::atomic<int> ticksAtHistory{-1};
  server.setResponder(Route::BufferedTraffic, [&ticksAtHistory](const hcy::standin::CapturedRequest&) {
    // Held for a minute of the program's clock, far beyond the run's wait
    // of 15 s for a first record, or until the engine ticks.
    const hcy::SteadyTime until = hcy::steadyNow() + 60s;
    waitUntil([until] { return g_engineTicks.load() > 0 || hcy::steadyNow() >= until; });
    ticksAtHistory = g_engineTicks.load();
    return Reply{.body = gf_bufferedTrafficReply({json::object()}).dump()};
  });
  flyHere();
  ASSERT_TRUE(runToMainLoop());
  EXPECT_EQ(ticksAtHistory.load(), 0);
  closeAndWait();
}

// The account type is known anew at each login: after a restart from a
// professional run, a login the service refuses without a reason to show
// leaves the account standard, as at the program's start, and the time
// shift goes to 0.
TEST_F(TrafficRunTest, AfterARestartOnlyTheNextLoginMakesTheAccountProfessional) {
  writeParameters({{"TIME_SHIFT_MINS", "15"}});
  gf_loadParameters();
  g_rtProfessional = true;  // the login of the run before
  gf_resetRun();            // the restart's reset
  server.setDefaultReply(Route::Auth, Reply{.body = gf_statusReply(400, "bad request").dump()});
  flyHere();
  runToMainLoop();
  closeAndWait();
  EXPECT_EQ(storedValue("TIME_SHIFT_MINS"), "0");
  EXPECT_FALSE(g_mainWindow.timeShiftAvailable);
}

TEST_F(TrafficRunTest, ReaderErrorBeforeTheMainLoopEndsTheRun) {
  gf_loadParameters();
  login(1);
  flyHere();
  server.queueReply(Route::Weather, Reply{.body = gf_statusReply(403, "standard").dump()});
  g_workerActive = true;  // as the window marks the start-up worker
  run_ = std::thread([this] {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kMainLoop);
    gf_runFlight();
    ended_ = true;
    g_workerActive = false;
  });
  ASSERT_TRUE(waitUntil([this] { return ended_.load(); }));
  run_.join();
  waitForExits();
  EXPECT_TRUE(logHas("The Weather Reader has stopped with an error"));
  EXPECT_TRUE(logHas("Error Reader error"));
  EXPECT_TRUE(logHas("Exiting: SYSTEM ERROR"));
}

TEST_F(TrafficRunTest, RefusedLoginEndsTheRunWithASystemError) {
  gf_loadParameters();
  server.setDefaultReply(Route::Auth, Reply{.body = gf_authReply(AuthReplyFields{.status = 404}).dump()});
  flyHere();
  gf_runFlight();
  waitForExits();
  EXPECT_TRUE(logHas("RT did not recognize your license"));
  EXPECT_TRUE(logHas("Exiting: SYSTEM ERROR"));
  EXPECT_TRUE(server.requests(Route::NearestMetar).empty());  // no reader started
  EXPECT_FALSE(g_mainWindow.rtAuthenticated);
  EXPECT_TRUE(server.requests(Route::Deauth).empty());  // never logged in
}

// After the login the run pauses as long as the service says, up to 24.8
// days. A restart must not wait that out: the exit would give up waiting for
// the worker, and the next start-up would run beside it.
TEST_F(TrafficRunTest, RestartEndsThePauseAfterTheLogin) {
  gf_loadParameters();
  server.setDefaultReply(Route::Auth, Reply{.body = gf_authReply(AuthReplyFields{.wrrl = 200000}).dump()});
  flyHere();
  g_workerActive = true;  // as the window marks the start-up worker
  run_ = std::thread([this] {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kMainLoop);
    gf_runFlight();
    ended_ = true;
    g_workerActive = false;
  });
  ASSERT_TRUE(server.waitForRequests(Route::Auth, 1, 5s));
  requestExit(RESTART, 0);
  waitForExits();
  // The restart went on only once the worker had ended, so the start-up it
  // hands over to is the only one.
  EXPECT_TRUE(ended_.load()) << "the restart ended while the worker still paused";
  EXPECT_EQ(hcy::test::readFile("Log.txt").find("the start-up worker is still running"), std::string::npos);
  EXPECT_TRUE(logHas("Exiting: RESTART"));
  run_.join();
}

TEST_F(TrafficRunTest, WaitForAFlightEndsOnAClose) {
  gf_loadParameters();
  std::atomic<bool> result{true};
  std::thread wait([&result] {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kMainLoop);
    result = gf_waitForFlight();
  });
  g_userClosed = true;
  wait.join();
  EXPECT_FALSE(result.load());
}

TEST_F(TrafficRunTest, WaitForAFlightAsksForTheUserUntilThePositionIsValid) {
  gf_loadParameters();
  g_simRunning = true;
  g_userStateKnown = true;
  std::atomic<bool> result{false};
  std::thread wait([&result] {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kMainLoop);
    result = gf_waitForFlight();
  });
  // Still in the simulator's no-position area: the wait goes on asking (no
  // simulator here, so each request fails and is logged).
  const std::string asked = "===> SimConnect request user ac position fails";
  const bool asking = waitUntil([&asked] { return logCount(asked) >= 2; });
  if (!asking) {
    g_userClosed = true;  // ends the wait, so that its thread can be joined
    wait.join();
    FAIL() << "the wait did not ask for the user's position";
  }
  EXPECT_FALSE(logHas("===> SimConnect request user ac title fails"));
  {
    std::lock_guard lock(g_userSimDataMutex);
    g_userSimData.latitude = kUserLatitude;
    g_userSimData.longitude = kUserLongitude;
  }
  wait.join();
  EXPECT_TRUE(result.load());
  EXPECT_TRUE(logHas("===> SimConnect request user ac title fails"));
  // The once-a-second request failed too, and was counted.
  EXPECT_TRUE(logHas("===> SimConnect request ac gnd/air fails"));
  EXPECT_GE(g_simFailureCount.load(), 3);
}

}  // namespace
