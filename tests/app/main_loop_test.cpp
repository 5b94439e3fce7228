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
#include "engine/engine_tick.h"
#include "engine/sim_events.h"
#include "liveries/livery_matching.h"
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

TEST_F(MainLoopTest, PacesOneHundredPassesASecond) {
  // Program time moves only by the loop's own sleeps: however busy the
  // machine, a loop that keeps its 10 ms deadlines makes exactly 100 passes
  // a second, one that sleeps too long fewer, one that skips sleeps more.
  hcy::setSteppedClock(true);
  std::thread loop(mainLoop);
  ASSERT_TRUE(waitUntil([] { return g_engineTicks.load() > 0; }));
  const hcy::SteadyTime start = hcy::steadyNow();
  const int startPasses = g_engineTicks.load();
  ASSERT_TRUE(waitUntil([start] { return hcy::steadyNow() - start >= 2s; }));
  const int passes = g_engineTicks.load() - startPasses;
  const double seconds = std::chrono::duration<double>(hcy::steadyNow() - start).count();
  endLoop();
  loop.join();
  hcy::setSteppedClock(false);
  EXPECT_GE(passes, seconds * 100 - 2);
  EXPECT_LE(passes, seconds * 100 + 2);
}

TEST_F(MainLoopTest, StartsByCheckingTheParkAirportAndOpensTheIntake) {
  // Airborne 33.7 nm from the one listed park airport: the first check only
  // measures the distance to it.
  g_userPosition.latitude = 52.0;
  g_userPosition.longitude = 4.0;
  g_parkAirports = {{"EHAM", "", 52.3086, 4.7639, 0.0}};
  std::thread loop(mainLoop);
  ASSERT_TRUE(waitUntil([] { return g_engineTicks.load() > 0; }));
  EXPECT_TRUE(g_mainLoopActive);
  EXPECT_EQ(win32_standin::openTimerPeriods(), 1);
  endLoop();
  loop.join();
  EXPECT_EQ(win32_standin::openTimerPeriods(), 0);
  EXPECT_NEAR(g_parkAirports.front().distance, 33.7, 0.1);
}

TEST_F(MainLoopTest, TimerResolutionIsGivenBackAfterAnException) {
  // The simulator refuses a 20th livery: the engine tick stops the program.
  g_uncreatableLiveries.assign(19, "Broken Livery");
  g_liveAircraft = {hcy::test::liveAircraft("KLM1", kCreationRequested)};
  g_liveAircraft[0].hexId = 0x484506;
  SimEvent refused;
  refused.type = CreateFailed;
  refused.hexid = 0x484506;
  gf_pushSimEvent(refused);
  mainLoop();
  EXPECT_EQ(win32_standin::openTimerPeriods(), 0);
  EXPECT_EQ(errorText(), "81: there are too many liveries that could not be created by MSFS!, see Log.txt");
  waitForExits();
  EXPECT_TRUE(logHas("Exiting: SYSTEM ERROR"));
}

}  // namespace
