// The life cycle with the program's window class registered: each test may
// open the main window; it is destroyed, and its messages pumped, after the
// test.
#pragma once

#include <gtest/gtest.h>

#include "app/startup.h"
#include "app_fixture.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "support/window_class.h"
#include "ui/window_procedure.h"
#include "win32_standin.h"

namespace hcy::test {

class WindowAppTest : public AppTest {
 protected:
  // The window's messages are handled on the thread that made it: this one.
  const hcy::ThreadRoleScope guiRole_{hcy::ThreadRole::kGui};

  void SetUp() override {
    AppTest::SetUp();
    static const ATOM registered = registerWindowClass(L"HLCR", gf_programWndProc);
    ASSERT_NE(registered, 0);
  }

  void TearDown() override {
    AppTest::TearDown();
    if (g_mainWindow.hwnd != nullptr) {
      DestroyWindow(g_mainWindow.hwnd);
      g_mainWindow.hwnd = nullptr;
    }
    win32_standin::pumpMessages();
  }
};

}  // namespace hcy::test
