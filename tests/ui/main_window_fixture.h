// A fixture with the program's own main window: its class with the real
// window procedure, created by initInstance in the test's own folder, with
// every control of the window.
#pragma once

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data_folders.h"
#include "core/parameters.h"
#include "core/thread_role.h"
#include "engine/sim_client.h"
#include "support/temp_folder.h"
#include "ui/init_instance.h"
#include "ui/window_procedure.h"
#include "win32_standin.h"
#include "window_fixture.h"

namespace hcy::test {

class MainWindowTest : public WindowStateTest {
 protected:
  // The window's messages are handled on the thread that made it: this one.
  const hcy::ThreadRoleScope guiRole_{hcy::ThreadRole::kGui};

  // A step of the main loop, which a test takes on this thread in turn.
  static void onMainLoop(void (*step)()) {
    const ThreadRoleScope mainLoop(ThreadRole::kMainLoop);
    step();
  }

  void SetUp() override {
    WindowStateTest::SetUp();
    std::filesystem::create_directories(g_dataFolder);
    gf_loadParameters();
    g_beforeSimConnect = false;  // a restart is asked for only where a test says so
    static const ATOM registered = registerWindowClass(L"HLCR", gf_wndProc);
    ASSERT_NE(registered, 0);
    ASSERT_TRUE(initInstance(nullptr, L"HLCR"));
    window_ = g_mainWindow.hwnd;
  }

  void TearDown() override {
    WindowStateTest::TearDown();
    win32_standin::pumpMessages();
  }

  static HWND control(const ParameterControl& setting) { return GetDlgItem(g_mainWindow.hwnd, setting.controlId); }

  // Enables the box (start-up would), replaces its text by typing and
  // presses Enter.
  static void enter(const ParameterControl& box, const std::string& text) {
    const HWND h = control(box);
    EnableWindow(h, TRUE);
    SetWindowTextW(h, L"");
    win32_standin::typeText(h, std::string_view(text));
    win32_standin::pressEnter(h);
  }

  static bool click(const ParameterControl& box) {
    EnableWindow(control(box), TRUE);
    return win32_standin::click(control(box));
  }

  static std::string boxText(const ParameterControl& box) { return win32_standin::textOf(control(box)); }

  static std::string infoText() {
    std::lock_guard lock(g_mainWindow.statusMutex);
    return g_mainWindow.infoText;
  }

  static bool logHas(const std::string& line) {
    const std::vector<std::string> lines = logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // The value of a setting in parameters.xml; "<missing>" when absent.
  static std::string storedValue(const std::string& name) {
    const std::string text = readFile(g_parametersPath);
    const std::string key = "name=\"" + name + "\" value=\"";
    const std::size_t at = text.find(key);
    if (at == std::string::npos) {
      return "<missing>";
    }
    const std::size_t start = at + key.size();
    return text.substr(start, text.find('"', start) - start);
  }
};

}  // namespace hcy::test
