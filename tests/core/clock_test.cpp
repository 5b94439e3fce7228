#include "core/clock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override { hcy::setTimeScale(1.0); }
};

TEST_F(ClockTest, ScaledSleepCostsLessRealTimeAndAdvancesProgramTime) {
  hcy::setTimeScale(100.0);
  const auto realStart = std::chrono::steady_clock::now();
  const auto programStart = hcy::steadyNow();
  const auto systemStart = hcy::systemNow();
  hcy::sleepFor(2s);
  const auto realElapsed = std::chrono::steady_clock::now() - realStart;
  EXPECT_LT(realElapsed, 1s);
  EXPECT_GE(hcy::steadyNow() - programStart, 2s);
  EXPECT_GE(hcy::systemNow() - systemStart, 2s);
}

TEST_F(ClockTest, ClocksContinueWithoutJumpWhenTheScaleChanges) {
  hcy::setTimeScale(50.0);
  const auto before = hcy::steadyNow();
  hcy::setTimeScale(1.0);
  const auto after = hcy::steadyNow();
  EXPECT_GE(after, before);
  EXPECT_LT(after - before, 1s);
  EXPECT_NEAR(static_cast<double>(hcy::systemEpochSeconds()),
              static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count()),
              2.0);
}

// Between tests: a clock that a test ran ahead goes back to real time.
TEST_F(ClockTest, ResetPutsBothClocksBackOnRealTime) {
  hcy::setTimeScale(100.0);
  hcy::sleepFor(10s);  // 0.1 s of real time: the program clocks are 9.9 s ahead
  hcy::setSteppedClock(true);
  hcy::resetClock();
  EXPECT_EQ(hcy::timeScale(), 1.0);
  const auto realSteady = std::chrono::steady_clock::now();
  EXPECT_LT(std::chrono::abs(hcy::steadyNow() - realSteady), 1s);
  EXPECT_LT(std::chrono::abs(hcy::systemNow() - std::chrono::system_clock::now()), 1s);
  hcy::sleepFor(20ms);  // a real sleep again, not a step
  EXPECT_GE(std::chrono::steady_clock::now() - realSteady, 20ms);
}

TEST_F(ClockTest, StoppableSleepWakesAtOnceOnStopRequest) {
  std::stop_source stop;
  std::jthread stopper([&stop] {
    std::this_thread::sleep_for(20ms);
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(hcy::sleepFor(60s, stop.get_token()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(hcy::sleepFor(1ms, std::stop_source().get_token()));
}

}  // namespace
