// Writers on worker threads against the GUI thread's paint: run under the
// sanitizer and ThreadSanitizer builds, a data race or a lock-order fault
// between the status lock and the log lock is reported there.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "airports/airport_data.h"
#include "airports/parking_state.h"
#include "core/thread_role.h"
#include "main_window_fixture.h"

namespace {

using hcy::test::MainWindowTest;
namespace standin = win32_standin;

class PaintRace : public MainWindowTest {};

// The program's own window paints (MainWindow::paint, from its window
// procedure) on this thread while the status line, the simulator link, the
// feed and the parking write what it shows.
TEST_F(PaintRace, WritersOnWorkerThreadsAndThePaintShareTheStateSafely) {
  constexpr int kRounds = 300;
  std::atomic<int> running{4};
  std::thread status([&] {
    for (int i = 0; i < kRounds; ++i) {
      g_mainWindow.setInfo("info " + std::to_string(i), i % 10 == 0);
      if (i % 50 == 0) {
        g_mainWindow.setError("error " + std::to_string(i));
        g_mainWindow.clearError();
      }
      g_mainWindow.countStatusSecond();
    }
    --running;
  });
  std::thread simulator([&] {
    for (int i = 0; i < kRounds; ++i) {
      g_mainWindow.setSimText(i % 2 == 0 ? "MSFS 2020" : "MSFS 2024");
      g_mainWindow.setUserAircraftText("A320 " + std::to_string(i));
      g_mainWindow.simConnected = (i % 3) != 0;
      g_mainWindow.liveMeanFit = static_cast<float>(i) / 10.0F;
      g_mainWindow.invalidate(MainWindow::panelBand);
    }
    --running;
  });
  std::thread feed([&] {
    for (int i = 0; i < kRounds; ++i) {
      g_mainWindow.liveCount = i;
      g_mainWindow.qnh = 1000 + i % 30;
      g_mainWindow.setLookupText(i % 2 == 0 ? "= 12" : "");
      g_mainWindow.invalidate(MainWindow::panelBand);
    }
    --running;
  });
  std::thread parking([&] {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kMainLoop);
    for (int i = 0; i < kRounds; ++i) {
      {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport.code = i % 2 == 0 ? "EHAM" : "";
        g_parkAirport.iata = i % 2 == 0 ? "AMS" : "";
      }
      gf_setReservedStand(i % 2 == 0 ? "E7" : "");
      g_mainWindow.parkedStatic = i;
      g_mainWindow.staticMeanFit = static_cast<float>(i) / 20.0F;
      g_mainWindow.invalidate(MainWindow::statsBand);
    }
    --running;
  });
  const int paintsBefore = standin::paintCount(window_);
  EXPECT_TRUE(standin::pumpUntil([&] { return running.load() == 0; }));
  status.join();
  simulator.join();
  feed.join();
  parking.join();
  standin::pumpMessages();

  EXPECT_GT(standin::paintCount(window_), paintsBefore);
  EXPECT_EQ(g_mainWindow.statusSeconds, kRounds);
  EXPECT_EQ(g_mainWindow.errorText, "");
  EXPECT_EQ(g_mainWindow.userAircraftText, "A320 299");
  // The last paint saw the final texts.
  const auto ops = standin::paintNow(window_);
  EXPECT_NE(standin::findText(ops, "info 299"), nullptr);
  EXPECT_NE(standin::findText(ops, "A320 299"), nullptr);
}

}  // namespace
