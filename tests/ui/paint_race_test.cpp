// Writers on worker threads against the GUI thread's paint: run under the
// sanitizer and ThreadSanitizer builds, a data race or a lock-order fault
// between the status lock and the log lock is reported there.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "window_fixture.h"

namespace {

using hcy::test::WindowStateTest;
namespace standin = win32_standin;

// Reads what a paint reads: the texts under the status lock, the numbers and
// marks as they are.
LRESULT CALLBACK lf_paintingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT) {
    return DefWindowProcW(h, m, w, l);
  }
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(h, &ps);
  FillRect(hdc, &MainWindow::statusBand, g_mainWindow.greenBrush);
  {
    std::lock_guard lock(g_mainWindow.statusMutex);
    for (const std::string* text : {&g_mainWindow.infoText, &g_mainWindow.errorText, &g_mainWindow.simText,
                                    &g_mainWindow.userAircraftText, &g_mainWindow.lookupText}) {
      std::wstring units(text->begin(), text->end());
      TextOutW(hdc, 3, 455, units.c_str(), static_cast<int>(units.size()));
    }
  }
  const std::wstring count = std::to_wstring(g_mainWindow.liveCount + g_mainWindow.qnh + g_mainWindow.statusSeconds);
  TextOutW(hdc, 642, 91, count.c_str(), static_cast<int>(count.size()));
  if (g_mainWindow.simConnected && g_mainWindow.liveMeanFit > 0) {
    TextOutW(hdc, 249, 427, L"fit", 3);
  }
  EndPaint(h, &ps);
  return 0;
}

class PaintRace : public WindowStateTest {};

TEST_F(PaintRace, WritersOnWorkerThreadsAndThePaintShareTheStateSafely) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = lf_paintingProc;
  wc.lpszClassName = L"HalcyraPaintRace";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  window_ = CreateWindowExW(0, L"HalcyraPaintRace", L"HLCR", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 400, 20, 880,
                            516, nullptr, nullptr, nullptr, nullptr);
  g_mainWindow.hwnd = window_;
  g_wndProcHwnd = window_;

  constexpr int kRounds = 300;
  std::atomic<int> running{3};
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
  const int paintsBefore = standin::paintCount(window_);
  EXPECT_TRUE(standin::pumpUntil([&] { return running.load() == 0; }));
  status.join();
  simulator.join();
  feed.join();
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
