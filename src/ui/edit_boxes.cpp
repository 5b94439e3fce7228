// The edit boxes: each is subclassed, and the value typed into it takes
// effect only when Enter is pressed there. Runs on the GUI thread; what
// belongs to the main loop (the aircraft, the park airports) is handed over.
#include "ui/edit_boxes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "airports/apf_state.h"
#include "engine/park_airports.h"
#include "core/control_services.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/run_flags.h"
#include "core/text.h"
#include "core/thread_role.h"
#include "core/utf.h"
#include "core/window_state.h"
#include "feed/rt_client.h"

namespace {

// Units read from a box, as the window allows them.
constexpr int kNumberUnits = 510;
constexpr int kTextUnits = 2046;

void lf_info(const std::string& text, bool log) { g_mainWindow.setInfo(text, log); }

// The text of a box as UTF-8, at most `units` UTF-16 units; throws on a text
// that is not valid UTF-16.
std::string lf_boxText(HWND box, int units) {
  std::wstring buffer(static_cast<std::size_t>(units) + 1, L'\0');
  const int length = box != nullptr ? GetWindowTextW(box, buffer.data(), units + 1) : 0;
  buffer.resize(static_cast<std::size_t>(std::max(0, length)));
  return gf_utf16ToUtf8(buffer);
}

bool lf_heldInMemoryOnly(const IntEditParameter& setting) {
  return &setting == &parking_percentage || &setting == &TIME_SHIFT_DAYS || &setting == &TIME_SHIFT_HOURS ||
         &setting == &TIME_SHIFT_MINS;
}

// ---- int boxes ------------------------------------------------------------------

void lf_timeShiftEntered() {
  const int total = TIME_SHIFT_DAYS.value * 1440 + TIME_SHIFT_HOURS.value * 60 + TIME_SHIFT_MINS.value;
  // Enter in an empty box while the shift is already 0 (the boxes are shown
  // empty then) must not take every aircraft out for nothing; nor may hours
  // typed beside 28 days, which the cap takes back to the shift in force.
  if (std::min(total, kMaxTimeShiftMinutes) == g_trafficClient.toffset.load()) {
    if (total > kMaxTimeShiftMinutes) {
      gf_log("Time shifting is limited to 4 weeks");
      gf_splitTimeShift(kMaxTimeShiftMinutes);  // the boxes show the shift in force again
    }
    return;
  }
  gf_setTimeShift(total, false);
}

void lf_intBoxCommand(IntEditParameter& setting) {
  g_mainWindow.clearInfo();
  if (&setting == &CUSTOM_MAX_PARK || &setting == &parking_percentage) {
    if (procesTbInt(setting)) {
      gf_parkingWillRespond();
    }
  } else if (&setting == &LATERAL_RANGE) {
    if (procesTbInt(setting)) {
      gf_noteApfSettingsChanged();
      gf_setLateralRange(LATERAL_RANGE.value);
      gf_setRangeAtMinimum(AUTO_RANGE.value && g_lateralRangeNm.load() == 10.0);
    }
  } else if (&setting == &MAX_LIVE) {
    if (procesTbInt(setting)) {
      if (g_apfLoaded.load()) {
        gf_noteApfSettingsChanged();
      } else {
        gf_setUserMaxLive(MAX_LIVE.value);
      }
      gf_requestTrimToMaxLive();  // the live aircraft belong to the main loop
    }
  } else if (&setting == &MATCHING_DEPTH) {
    const int old = MATCHING_DEPTH.value;
    if (procesTbInt(setting) && MATCHING_DEPTH.value > old) {
      gf_requestRematch();
    }
  } else if (&setting == &TIME_SHIFT_DAYS || &setting == &TIME_SHIFT_HOURS || &setting == &TIME_SHIFT_MINS) {
    if (procesTbInt(setting)) {
      lf_timeShiftEntered();
    }
  } else {
    procesTbInt(setting);
  }
}

LRESULT lf_intBoxEnter(IntEditParameter& setting, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && wParam == 13) {
    try {
      lf_intBoxCommand(setting);
    } catch (const std::exception& error) {
      g_mainWindow.setError(fmt::format("{}: {}", setting.key, error.what()));
    }
    return 0;  // Enter is not passed on: the box would beep
  }
  return CallWindowProcW(setting.replacedProc, hwnd, message, wParam, lParam);
}

// ---- the float box ----------------------------------------------------------------

LRESULT CALLBACK lf_floatBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  hcy::requireThread(hcy::ThreadRole::kGui);
  if (message == WM_CHAR && wParam == 13) {
    try {
      g_mainWindow.clearInfo();
      // Without a park airport file there is nothing the value acts on yet.
      if (g_apfLoaded.load() && procesTbFloat(MAX_FIT_FL)) {
        gf_parkingWillRespond();
      }
    } catch (const std::exception& error) {
      g_mainWindow.setError(fmt::format("{}: {}", MAX_FIT_FL.key, error.what()));
    }
    return 0;
  }
  return CallWindowProcW(MAX_FIT_FL.replacedProc, hwnd, message, wParam, lParam);
}

// ---- text boxes ---------------------------------------------------------------------

void lf_blockCallsign() {
  g_mainWindow.clearInfo();
  const std::string text = gf_controlText(BLOCK_CALLSIGN.controlId);
  if (text.empty()) {
    if (!BLOCK_CALLSIGN.value().empty()) {
      gf_unblockCallsign();
    }
    return;
  }
  if (const std::size_t characters = gf_utf8CharacterCount(text); characters < 4 || characters > 8) {
    lf_info(fmt::format("callsign \"{}\" is not valid", text), true);
    BLOCK_CALLSIGN.showValue();
    return;
  }
  const std::string callsign = gf_upperAscii(text);
  if (callsign == BLOCK_CALLSIGN.value()) {
    lf_info(fmt::format("callsign \"{}\" was already set ...", callsign), true);
    BLOCK_CALLSIGN.showValue();
    return;
  }
  BLOCK_CALLSIGN.set(callsign);
  BLOCK_CALLSIGN.showValue();
  gf_enableControl(g_unblockButton, true);
  lf_info(fmt::format("live aircraft with callsign \"{}\" will be blocked", callsign), true);
  gf_blockCallsignChangedInWindow();
}

void lf_storeDestination(const std::string& code, double latitude, double longitude, bool fromWindow) {
  DESTINATION.set(code);
  DESTINATION.showValue();
  lf_info(fmt::format("New destination: {}", code), true);
  if (fromWindow) {
    gf_requestParkAirportFromWindow(code, latitude, longitude);  // the list belongs to the main loop
  } else {
    gf_addParkAirportFromWindow(code, latitude, longitude);
  }
  gf_enableControl(g_rereadButton, false);
}

void lf_destinationEntered() {
  g_mainWindow.clearInfo();
  const std::string text = gf_controlText(DESTINATION.controlId);
  if (text.empty()) {
    DESTINATION.setValue("");
    gf_enableControl(g_rereadButton, true);
    lf_info("destination set to empty", true);
    return;
  }
  if (gf_utf8CharacterCount(text) != 4) {
    lf_info(fmt::format("destination \"{}\" is not valid", text), true);
    DESTINATION.showValue();
    return;
  }
  const std::string code = gf_upperAscii(text);
  if (code == DESTINATION.value()) {
    lf_info(fmt::format("destination \"{}\" was already set ...", code), true);
    DESTINATION.showValue();
    return;
  }
  if (const std::optional<Airport> airport = gf_findAirport(code)) {
    lf_storeDestination(code, airport->latitude, airport->longitude, true);
    return;
  }
  lf_info(fmt::format("destination \"{}\" is unknown ...", code), true);
  DESTINATION.showValue();
}

void lf_communityPathFound() {
  lf_info(fmt::format("Community path found, {} will restart ...", "HLCR"), true);
  requestExit(RESTART_IPP, 3);
}

// Windows folder names compare without regard to letter case.
bool lf_isCommunity(const std::filesystem::path& name) {
  return gf_upperEquals("COMMUNITY", gf_pathToUtf8(name));
}

bool lf_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error) && !error;
}

void lf_newSimPath(StringParameter& installPath, std::string text) {
  g_mainWindow.clearError();
  g_mainWindow.clearInfo();
  if (text.empty()) {
    if (!installPath.value().empty()) {
      installPath.set("");
    }
    return;
  }
  // "D:\Sim\Community\" names the same folder as "D:\Sim\Community"; a
  // drive's root keeps its separator.
  while (text.size() > 1 && gf_isPathSeparator(text.back()) && text[text.size() - 2] != ':') {
    text.pop_back();
  }
  const std::filesystem::path path = gf_utf8ToPath(text);
  // An unreadable drive or a folder without access counts as missing.
  if (!lf_exists(path)) {
    lf_info(fmt::format("This install path does not exist: {}", text), true);
    return;
  }
  if (!lf_isCommunity(path.filename())) {
    if (lf_exists(path / "Community")) {
      installPath.set(text);
      lf_communityPathFound();
    } else {
      lf_info("This path exists but is not a path to Community ...", true);
    }
    return;
  }
  installPath.set(gf_pathToUtf8(path.parent_path()));
  lf_communityPathFound();
}

void lf_stringBoxCommand(StringEditParameter& setting) {
  g_mainWindow.clearInfo();
  if (&setting == &BLOCK_CALLSIGN) {
    lf_blockCallsign();
  } else if (&setting == &DESTINATION) {
    lf_destinationEntered();
  } else if (&setting == &CALLSIGN_2_OBJECTID) {
    const std::string text = gf_controlText(CALLSIGN_2_OBJECTID.controlId);
    if (!text.empty()) {
      CALLSIGN_2_OBJECTID.setValue(gf_upperAscii(text));
      CALLSIGN_2_OBJECTID.showValue();
      gf_requestCallsignLookup();
    } else if (!CALLSIGN_2_OBJECTID.value().empty()) {
      CALLSIGN_2_OBJECTID.setValue("");
      gf_clearControlText(CALLSIGN_2_OBJECTID.controlId);
    }
  } else if (&setting == &ALL_INSTALL_PATH) {
    lf_newSimPath(MSFS_2020.value ? MSFS_INSTALL_PATH : MSFS_2024_INSTALL_PATH,
                  gf_controlText(ALL_INSTALL_PATH.controlId));
  }
}

LRESULT lf_stringBoxEnter(StringEditParameter& setting, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && wParam == 13) {
    try {
      lf_stringBoxCommand(setting);
    } catch (const std::exception& error) {
      g_mainWindow.setError(fmt::format("{}: {}", setting.key, error.what()));
    }
    return 0;
  }
  return CallWindowProcW(setting.replacedProc, hwnd, message, wParam, lParam);
}

// One procedure per box, bound to its setting.
template <auto& Setting>
LRESULT CALLBACK lf_editBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  hcy::requireThread(hcy::ThreadRole::kGui);
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(Setting)>, IntEditParameter>) {
    return lf_intBoxEnter(Setting, hwnd, message, wParam, lParam);
  } else {
    return lf_stringBoxEnter(Setting, hwnd, message, wParam, lParam);
  }
}

struct BoxProcedure {
  const ParameterControl* box;
  WNDPROC procedure;
};

const BoxProcedure kBoxProcedures[] = {
    {&AI_PACKAGE_ORDER, lf_editBoxProc<AI_PACKAGE_ORDER>},
    {&MATCHING_DEPTH, lf_editBoxProc<MATCHING_DEPTH>},
    {&LATERAL_RANGE, lf_editBoxProc<LATERAL_RANGE>},
    {&AUTO_RANGE_ABOVE_HEIGHT, lf_editBoxProc<AUTO_RANGE_ABOVE_HEIGHT>},
    {&TIME_SHIFT_DAYS, lf_editBoxProc<TIME_SHIFT_DAYS>},
    {&TIME_SHIFT_HOURS, lf_editBoxProc<TIME_SHIFT_HOURS>},
    {&TIME_SHIFT_MINS, lf_editBoxProc<TIME_SHIFT_MINS>},
    {&CUSTOM_MAX_PARK, lf_editBoxProc<CUSTOM_MAX_PARK>},
    {&MAX_LIVE, lf_editBoxProc<MAX_LIVE>},
    {&AIRPORT_RANGE, lf_editBoxProc<AIRPORT_RANGE>},
    {&AIRPORT_HEIGHT, lf_editBoxProc<AIRPORT_HEIGHT>},
    {&parking_percentage, lf_editBoxProc<parking_percentage>},
    {&MAX_FIT_FL, lf_floatBoxProc},
    {&ALL_INSTALL_PATH, lf_editBoxProc<ALL_INSTALL_PATH>},
    {&BLOCK_CALLSIGN, lf_editBoxProc<BLOCK_CALLSIGN>},
    {&CALLSIGN_2_OBJECTID, lf_editBoxProc<CALLSIGN_2_OBJECTID>},
    {&DESTINATION, lf_editBoxProc<DESTINATION>},
};

}  // namespace

WNDPROC gf_editBoxProcedure(std::uint16_t controlId) {
  for (const BoxProcedure& entry : kBoxProcedures) {
    if (entry.box->controlId == controlId) {
      return entry.procedure;
    }
  }
  return nullptr;
}

bool procesTbInt(IntEditParameter& setting) {
  bool changed = false;
  std::string text;
  try {
    text = lf_boxText(setting.hwnd, kNumberUnits);
    if (text.empty()) {
      if (&setting == &parking_percentage) {
        setting.value = 0;
      } else {
        setting.setClamped(setting.defaultValue);
        setting.save();
      }
      changed = true;
    } else {
      const int number = std::stoi(text);
      if (number == setting.value) {
        lf_info(fmt::format("Same {} value {}, no changes made", setting.key, number), true);
      } else {
        setting.setClamped(number);
        if (!lf_heldInMemoryOnly(setting)) {
          setting.save();
        }
        changed = true;
      }
    }
    if (changed) {
      lf_info(fmt::format("The new {} is {}", setting.key, setting.value.load()), false);
    }
  } catch (const win32::Utf8ConversionException& error) {
    gf_logString(error.what());
  } catch (const std::invalid_argument&) {
    lf_info(fmt::format("invalid input: {}", text), true);
  } catch (const std::exception& error) {
    gf_logError(fmt::format("procesTbInt exception {}, h={} ", error.what(), text));
  }
  setting.showValue();
  return changed;
}

bool procesTbFloat(FloatEditParameter& setting) {
  bool changed = false;
  std::string text;
  try {
    text = lf_boxText(setting.hwnd, kNumberUnits);
    if (text.empty()) {
      setting.setClamped(setting.defaultValue);
      MAX_FIT.setClamped(MAX_FIT.defaultValue);
      MAX_FIT.save();
      changed = true;
    } else {
      const float number = std::stof(text);
      // "nan" and "inf" parse, but name no number of hours.
      if (!std::isfinite(number)) {
        throw std::invalid_argument("not a finite number");
      }
      if (number == setting.value) {
        lf_info(fmt::format("Same {} value {}, no changes made", setting.key, gf_formatDecimal(number)), true);
      } else {
        const float hours = setting.clamp(number);
        // Whole half hours: 10.3 h is 10.5 h, 10.2 h is 10 h.
        MAX_FIT.setClamped(static_cast<int>(std::lround(2.0F * hours)) - 1);
        MAX_FIT.save();
        setting.setClamped(static_cast<float>(MAX_FIT.value) * 0.5F + 0.5F);
        changed = true;
      }
    }
    if (changed) {
      lf_info(fmt::format("The new {} is {:.1F}", setting.key, setting.value.load()), false);
    }
  } catch (const win32::Utf8ConversionException& error) {
    gf_logString(error.what());
  } catch (const std::exception& error) {
    gf_logString(fmt::format("procesTbFloat exception {}, h={} ", error.what(), text));
  }
  setting.showValue();
  return changed;
}

std::string gf_controlText(std::uint16_t controlId) {
  const HWND parent = g_wndProcHwnd.load();
  const HWND control = parent != nullptr ? GetDlgItem(parent, controlId) : nullptr;
  try {
    return gf_trim(lf_boxText(control, kTextUnits));
  } catch (const std::exception& error) {
    gf_logString(error.what());
    return {};
  }
}

void gf_unblockCallsign() {
  const std::string old = BLOCK_CALLSIGN.value();
  if (old.empty()) {
    return;
  }
  BLOCK_CALLSIGN.set("");
  gf_clearControlText(BLOCK_CALLSIGN.controlId);
  gf_enableControl(g_unblockButton, false);
  lf_info(fmt::format("no more blocking of live aircraft \"{}\"", old), true);
  gf_blockCallsignChangedInWindow();
}

void gf_setDestination(const std::string& code, double latitude, double longitude) {
  lf_storeDestination(code, latitude, longitude, false);
}
