// The start of the main window: initInstance waits for the window's brushes
// and pens, which are made while the program's globals are built.
#include <gtest/gtest.h>

#include <chrono>

#include "core/clock.h"
#include "core/window_state.h"
#include "support/temp_folder.h"
#include "ui/init_instance.h"
#include "win32_standin.h"

namespace {

using namespace std::chrono_literals;

class InitInstanceTest : public hcy::test::InTempFolder {};

TEST_F(InitInstanceTest, AWindowNotReadyIsWaitedForNineHundredMillisecondsThenGivenUp) {
  hcy::setSteppedClock(true);
  g_mainWindow.ready = false;
  const hcy::SteadyTime start = hcy::steadyNow();
  EXPECT_FALSE(initInstance(nullptr, L"HLCR"));
  const auto waited = hcy::steadyNow() - start;
  g_mainWindow.ready = true;
  hcy::setSteppedClock(false);
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(waited), 900ms);
  EXPECT_TRUE(win32_standin::topLevelWindows().empty());
}

}  // namespace
