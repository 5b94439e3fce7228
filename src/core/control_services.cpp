// Small services on the window's controls that other subsystems call from
// their own threads: showing a setting's value in its box, emptying a box,
// enabling a control and the parking options, setting a mark. The window
// calls here send to the GUI thread and wait for it, so no lock is held
// around them.
#include "core/control_services.h"

#include <fmt/format.h>

#include <initializer_list>
#include <stdexcept>

#include "core/exceptions.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/text.h"
#include "core/utf.h"
#include "core/window_state.h"

std::atomic<HWND> g_wndProcHwnd{nullptr};

void gf_forgetWndProcHwnd() { g_wndProcHwnd = nullptr; }

namespace {

// The control under the main window; null while the window does not exist.
HWND lf_control(std::uint16_t controlId) {
  const HWND parent = g_wndProcHwnd.load();
  return parent != nullptr ? GetDlgItem(parent, controlId) : nullptr;
}

void lf_showText(std::uint16_t controlId, const std::string& text) {
  std::wstring units;
  try {
    units = gf_utf8ToUtf16(text);
  } catch (const win32::Utf8ConversionException& e) {
    gf_logString(fmt::format("{} conversion exception {}, error code: {}", text, e.what(), e.errorCode()));
    return;
  } catch (const std::overflow_error& e) {
    gf_logString(fmt::format("{} {}", text, e.what()));
    return;
  }
  if (const HWND box = lf_control(controlId); box != nullptr) {
    SetWindowTextW(box, units.c_str());
  }
  g_mainWindow.invalidate(MainWindow::controlsBand);
}

}  // namespace

void IntEditParameter::showValue() const { lf_showText(controlId, fmt::format("{}", value.load())); }

void FloatEditParameter::showValue() const { lf_showText(controlId, gf_formatDecimal(value)); }

void StringEditParameter::showValue() const { lf_showText(controlId, value()); }

void gf_enableControl(const ParameterControl& control, bool enable) {
  if (const HWND window = control.hwnd; window != nullptr) {
    EnableWindow(window, enable ? TRUE : FALSE);
  }
}

void gf_showMark(const CheckboxParameter& box) {
  if (const HWND window = box.hwnd; window != nullptr) {
    SendMessageW(window, BM_SETCHECK, box.value ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

void gf_clearControlText(std::uint16_t controlId) {
  if (const HWND control = lf_control(controlId); control != nullptr) {
    SetWindowTextW(control, L"");
  }
}

void gf_enableParkingOptions() {
  const bool parkTrafficOnly = RT_PARKTRAFFIC_ONLY.value;
  for (std::uint16_t id : {parking_percentage.controlId, MAX_FIT_FL.controlId, INITIAL_LOAD_ONLY.controlId,
                           PARK_SOFT.controlId, PARK_FAKE.controlId, WEEK.controlId}) {
    if (const HWND control = lf_control(id); control != nullptr) {
      EnableWindow(control, parkTrafficOnly ? FALSE : TRUE);
    }
  }
  if (parkTrafficOnly) {
    gf_clearControlText(parking_percentage.controlId);
    gf_clearControlText(MAX_FIT_FL.controlId);
  } else {
    parking_percentage.showValue();
    MAX_FIT_FL.showValue();
  }
  g_mainWindow.invalidate(MainWindow::controlsBand);
}
