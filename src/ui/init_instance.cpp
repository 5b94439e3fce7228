#include "ui/init_instance.h"

#include <pugixml.hpp>

#include <chrono>

#include "core/clock.h"
#include "core/data_folders.h"
#include "core/parameters.h"
#include "core/window_state.h"

namespace {

using namespace std::chrono_literals;

constexpr int kReadySleeps = 18;  // of 50 ms: 900 ms
constexpr int kWidth = 880;
constexpr int kHeight = 516;

// The stored position. A coordinate at a limit of its range is not a place
// the window was ever shown at (a window minimised at the end reports one far
// off screen): it goes back to its default, and that is saved.
void lf_readWindowPosition() {
  IntParameter& x = g_mainWindow.MAIN_WINDOW_X;
  IntParameter& y = g_mainWindow.MAIN_WINDOW_Y;
  {
    pugi::xml_document document;
    if (!document.load_file(g_parametersPath.c_str())) {
      x.value = x.defaultValue;
      y.value = y.defaultValue;
      return;
    }
    x.read(document, false);
    y.read(document, false);
  }
  for (IntParameter* coordinate : {&x, &y}) {
    if (coordinate->value == coordinate->minimum || coordinate->value == coordinate->maximum) {
      coordinate->setClamped(coordinate->defaultValue);
      coordinate->save();
    }
  }
}

}  // namespace

bool initInstance(HINSTANCE instance, const wchar_t* className) {
  for (int sleeps = 0; !g_mainWindow.ready.load(); ++sleeps) {
    if (sleeps == kReadySleeps) {
      return false;
    }
    hcy::sleepFor(50ms);
  }
  lf_readWindowPosition();
  const HWND window = CreateWindowExW(0, className, className, WS_CAPTION | WS_SYSMENU, g_mainWindow.MAIN_WINDOW_X.value,
                                      g_mainWindow.MAIN_WINDOW_Y.value, kWidth, kHeight, nullptr, nullptr, instance, nullptr);
  g_mainWindow.hwnd = window;
  if (window == nullptr) {
    return false;
  }
  ShowWindow(window, SW_SHOW);
  return UpdateWindow(window) != FALSE;
}
