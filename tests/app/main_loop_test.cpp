// mainLoop itself: its pacing and the timer resolution it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "airports/airport_data.h"
#include "airports/apf_state.h"
#include "engine/park_airports.h"
#include "airports/stands.h"
#include "app/tick_loop.h"
#include "core/thread_role.h"
#include "world/user_position.h"
#include "app_fixture.h"
#include "core/parameters.h"
#include "engine/engine_tick.h"
#include "world/sim_events.h"
#include "feed/feed_handover.h"
#include "feed/rt_client.h"
#include "feed/rt_request.h"
#include "liveries/livery_matching.h"
#include "core/window_state.h"
#include "win32_standin.h"
#include "win32_standin_base.h"

namespace {

using hcy::test::waitUntil;
using namespace std::chrono_literals;

class MainLoopTest : public hcy::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    gf_loadParameters();
    g_simRunning = true;
  }

  // Ends a loop that runs a flight: its next 1 Hz pass sees the exit.
  static void endLoop() {
    g_exitInProgress = true;
    g_userDataArrived = true;
  }
};

TEST_F(MainLoopTest, PacesOneHundredPassesASecond) {
  // Program time moves only by the loop's own sleeps, and the passes and the
  // time are read before the loop starts and after it ended, never while it
  // runs: however busy the machine, a loop that keeps its 10 ms deadlines
  // makes one pass per 10 ms, one that sleeps too long fewer, one that skips
  // sleeps more (and never reaches the 2 s).
  hcy::setSteppedClock(true);
  const hcy::SteadyTime start = hcy::steadyNow();
  const int startPasses = g_engineTicks.load();
  std::thread loop([] {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kMainLoop);
    mainLoop();
  });
  const bool reached = waitUntil([start] { return hcy::steadyNow() - start >= 2s; });
  endLoop();
  loop.join();
  const int passes = g_engineTicks.load() - startPasses;
  const auto elapsed = hcy::steadyNow() - start;
  hcy::setSteppedClock(false);
  ASSERT_TRUE(reached);
  // The last pass sees the exit and sleeps no more.
  EXPECT_EQ(passes, elapsed / 10ms + 1);
}

// Stands in for the INITIAL_LOAD_ONLY box: the mark that the "Flush static"
// request sets reaches it in the middle of a 1 Hz pass, and makes that pass
// take the program time given, with the next user-aircraft reply in
// meanwhile; with everyPass the next pass flushes again.
struct LatePass {
  static inline std::atomic<int> milliseconds{0};
  static inline std::atomic<bool> everyPass{false};

  static LRESULT CALLBACK box(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == BM_SETCHECK) {
      hcy::sleepFor(std::chrono::milliseconds(milliseconds.load()));  // the stepped clock jumps
      g_userDataArrived = true;
      if (everyPass.load()) {
        INITIAL_LOAD_ONLY.value = false;
        g_flushStatic = true;
      }
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  // The box, owned by the calling thread, which handles the loop's messages
  // to it while it pumps.
  explicit LatePass(int passMilliseconds, bool again) {
    milliseconds = passMilliseconds;
    everyPass = again;
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = &LatePass::box;
    type.lpszClassName = L"HlcrLatePassBox";
    RegisterClassExW(&type);  // already there when an earlier test of the process made it
    hwnd = CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    INITIAL_LOAD_ONLY.value = false;
    INITIAL_LOAD_ONLY.hwnd = hwnd;
  }
  ~LatePass() {
    INITIAL_LOAD_ONLY.hwnd = nullptr;
    DestroyWindow(hwnd);
  }

  HWND hwnd = nullptr;
};

struct PassCount {
  int passes = 0;
  double seconds = 0.0;
  bool ran = false;
};

// Runs mainLoop on the stepped clock until `seconds` of program time have
// passed since the first flush; the passes of the whole run and its program
// time. Both are read before the loop starts and after it ended, so that no
// pass can fall between a count and its time, however busy the machine.
PassCount lf_countPassesAfterAFlush(std::chrono::seconds seconds) {
  const hcy::SteadyTime start = hcy::steadyNow();
  const int startPasses = g_engineTicks.load();
  std::atomic<bool> ended{false};
  std::thread loop([&ended] {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kMainLoop);
    mainLoop();
    ended = true;
  });
  PassCount count;
  count.ran = win32_standin::pumpUntil([startPasses] { return g_engineTicks.load() > startPasses + 10; });
  const hcy::SteadyTime flushed = hcy::steadyNow();
  g_flushStatic = true;
  g_userDataArrived = true;
  count.ran = count.ran && win32_standin::pumpUntil([flushed, seconds] { return hcy::steadyNow() - flushed >= seconds; });
  LatePass::everyPass = false;
  g_exitInProgress = true;
  g_userDataArrived = true;
  win32_standin::pumpUntil([&ended] { return ended.load(); });  // a flush under way still needs the box
  loop.join();
  count.passes = g_engineTicks.load() - startPasses;
  count.seconds = std::chrono::duration<double>(hcy::steadyNow() - start).count();
  return count;
}

// With the reply already waiting after a late pass, the loop starts its
// deadlines anew instead of running the hundred passes it fell behind back
// to back.
TEST_F(MainLoopTest, AWaitingReplyAfterALatePassStartsTheDeadlinesAnew) {
  hcy::setSteppedClock(true);
  const LatePass late(1000, false);
  ASSERT_NE(late.hwnd, nullptr);
  const PassCount count = lf_countPassesAfterAFlush(2s);
  hcy::setSteppedClock(false);
  ASSERT_TRUE(count.ran);
  EXPECT_TRUE(INITIAL_LOAD_ONLY.value);  // the late pass was the flush
  // 100 passes a second, but none for the late one.
  EXPECT_NEAR(count.passes, (count.seconds - 1.0) * 100, 3);
}

// Passes of 9 ms leave 1 ms to the deadline, which is slept out: still 100
// passes a second, not 111.
TEST_F(MainLoopTest, APassThatLeavesAMillisecondSleepsItOut) {
  hcy::setSteppedClock(true);
  const LatePass late(9, true);
  ASSERT_NE(late.hwnd, nullptr);
  const PassCount count = lf_countPassesAfterAFlush(3s);
  hcy::setSteppedClock(false);
  ASSERT_TRUE(count.ran);
  EXPECT_NEAR(count.passes, count.seconds * 100, 3);
}

TEST_F(MainLoopTest, StartsByCheckingTheParkAirportAndOpensTheIntake) {
  // Airborne 33.7 nm from the one listed park airport: the first check only
  // measures the distance to it.
  g_userPosition.latitude = 52.0;
  g_userPosition.longitude = 4.0;
  g_parkAirports = {{"EHAM", "", 52.3086, 4.7639, 0.0}};
  std::thread loop([] {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kMainLoop);
    mainLoop();
  });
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

// The parked traffic of a renewal is fetched off the main loop: a service
// that holds its reply must not hold the engine, whose tick moves every AI
// aircraft every 10 ms.
TEST_F(MainLoopTest, EngineKeepsTickingWhileTheParkedTrafficIsHeld) {
  hcy::setTimeScale(10.0);  // the two renewal phases 1.5 s apart
  setenv("HLCR_RT_HOST", downloadServer.baseUrl().c_str(), 1);
  g_rtTransferTimeoutMs = 600000;
  hcy::standin::Reply stalled;
  stalled.stall = hcy::standin::untilStopped;
  downloadServer.setDefaultReply(hcy::standin::Route::ParkedTraffic, stalled);
  g_trafficClient.guid.store("g-1");
  {
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport.code = "EHAM";
    g_parkAirport.latitude = 52.3086;
    g_parkAirport.longitude = 4.7639;
  }
  g_stands.assign(1, Stand{1, "A1"});
  g_apfLoaded = true;
  g_parkingRenewal = true;
  // The simulator's once-a-second replies: one 1 Hz pass each.
  std::atomic<bool> running{true};
  std::thread simulator([&running] {
    while (running.load()) {
      g_userDataArrived = true;
      std::this_thread::sleep_for(100ms);
    }
  });
  std::thread loop([] {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kMainLoop);
    mainLoop();
  });
  // The fetch goes out at the first phase. While the service holds it (to
  // the end of the test: its bound is far off), the engine makes its passes
  // and the second phase renews without it.
  const bool asked = downloadServer.waitForRequests(hcy::standin::Route::ParkedTraffic, 1, 20s);
  const int ticksWhenAsked = g_engineTicks.load();
  const bool ticked = waitUntil([ticksWhenAsked] { return g_engineTicks.load() >= ticksWhenAsked + 300; });
  const bool renewed = waitUntil([] { return !g_parkingRenewal.load(); });
  const bool held = g_trafficClient.transferRunning();
  endLoop();
  loop.join();
  running = false;
  simulator.join();
  g_trafficClient.stop = true;  // ends the held request
  gf_resetParkedTrafficFetch();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(ticked) << "the engine stood still";
  EXPECT_TRUE(held) << "the request ended before the engine's passes";
  EXPECT_EQ(downloadServer.requests(hcy::standin::Route::ParkedTraffic).size(), 1U);
  EXPECT_TRUE(renewed);
  EXPECT_TRUE(logHas("===> RT parkedtraffic: no reply in time, parked traffic left out this time"));
}

}  // namespace
