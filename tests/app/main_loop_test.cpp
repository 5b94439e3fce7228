// mainLoop itself: its pacing and the timer resolution it holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "airports/park_airports.h"
#include "app/tick_loop.h"
#include "engine/user_position.h"
#include "app_fixture.h"
#include "core/parameters.h"
#include "win32_standin_base.h"

namespace {

using hcy::test::waitUntil;
using namespace std::chrono_literals;

class MainLoopTest : public hcy::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    lf_loadParameters();
    g_simRunning = true;
  }

  // Ends a loop that runs a flight: its next 1 Hz pass sees the exit.
  static void endLoop() {
    g_exitInProgress = true;
    g_userDataArrived = true;
  }
};

TEST_F(MainLoopTest, PacesAtMostOneHundredPassesASecond) {
  hcy::setTimeScale(10.0);
  std::thread loop(mainLoop);
  ASSERT_TRUE(waitUntil([] { return called("gf_liveTick"); }));
  const hcy::SteadyTime start = hcy::steadyNow();
  const int startPasses = callCount("gf_liveTick");
  std::this_thread::sleep_for(200ms);  // 2 s of program time
  const int passes = callCount("gf_liveTick") - startPasses;
  const double seconds = std::chrono::duration<double>(hcy::steadyNow() - start).count();
  endLoop();
  loop.join();
  // Never faster than the 10 ms deadline allows; how late a busy machine
  // is belongs to no test.
  EXPECT_LE(passes, seconds * 100 + 2);
  EXPECT_GT(passes, 0);
}

TEST_F(MainLoopTest, StartsByCheckingTheParkAirportAndOpensTheIntake) {
  // Airborne 33.7 nm from the one listed park airport: the first check only
  // measures the distance to it.
  g_userPosition.latitude = 52.0;
  g_userPosition.longitude = 4.0;
  g_parkAirports = {{"EHAM", "", 52.3086, 4.7639, 0.0}};
  static std::atomic<double> distanceAtFirstTick{-1.0};
  pending::onCall("gf_liveTick", [] {
    if (distanceAtFirstTick.load() < 0.0) {
      distanceAtFirstTick = g_parkAirports.front().distance;
    }
  });
  std::thread loop(mainLoop);
  ASSERT_TRUE(waitUntil([] { return called("gf_liveTick"); }));
  EXPECT_NEAR(distanceAtFirstTick.load(), 33.7, 0.1);
  EXPECT_TRUE(g_mainLoopActive);
  EXPECT_EQ(win32_standin::openTimerPeriods(), 1);
  endLoop();
  loop.join();
  EXPECT_EQ(win32_standin::openTimerPeriods(), 0);
}

TEST_F(MainLoopTest, TimerResolutionIsGivenBackAfterAnException) {
  pending::onCall("gf_liveTick", [] {
    static int ticks = 0;
    if (++ticks == 5) {
      throw std::runtime_error("engine broke");
    }
  });
  mainLoop();
  EXPECT_EQ(win32_standin::openTimerPeriods(), 0);
  EXPECT_EQ(errorText(), "mainLoop: engine broke");
  waitForExits();
  EXPECT_TRUE(logHas("Exiting: SYSTEM ERROR"));
}

}  // namespace
