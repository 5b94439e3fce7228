// A fixture for the window state: a fresh log in the test's own folder and a
// plain top-level window standing in for the main window, with the controls
// a test asks for.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/control_services.h"
#include "core/log.h"
#include "core/window_state.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "support/window_class.h"
#include "win32_standin.h"

namespace hcy::test {

class WindowStateTest : public InTempFolder {
 protected:
  // The run's state from a clean start, also when tests share a process.
  void SetUp() override {
    g_mainWindow.hwnd = nullptr;
    g_wndProcHwnd = nullptr;
    g_mainWindow.resetForRestart();
    win32_standin::clearInvalidations();
    win32_standin::clearDiagnostics();
    gf_openLog();
  }

  void TearDown() override {
    g_mainWindow.hwnd = nullptr;
    g_wndProcHwnd = nullptr;
    if (window_ != nullptr) {
      DestroyWindow(window_);
    }
    gf_closeLog();
  }

  // The stand-in main window; also what the window procedure would have
  // stored in g_wndProcHwnd.
  HWND openWindow() {
    static const ATOM atom = registerWindowClass(L"HalcyraStateTestWindow", DefWindowProcW);
    (void)atom;
    window_ = CreateWindowExW(0, L"HalcyraStateTestWindow", L"HLCR", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 400, 20,
                              880, 516, nullptr, nullptr, nullptr, nullptr);
    g_mainWindow.hwnd = window_;
    g_wndProcHwnd = window_;
    return window_;
  }

  HWND addControl(const wchar_t* cls, DWORD style, int id) {
    return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 30, 16, window_,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  }

  // Log.txt without its header line.
  static std::vector<std::string> logLines() {
    std::vector<std::string> lines = splitLines(readFile("Log.txt"));
    if (!lines.empty()) {
      lines.erase(lines.begin());
    }
    return lines;
  }

  static bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }

  HWND window_ = nullptr;
};

}  // namespace hcy::test
