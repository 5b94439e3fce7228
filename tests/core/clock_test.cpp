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
