/*
 * Runs the main window on the GUI thread, from creating its controls to ending its message loop.
 * One table drives the creation; afterwards a command id is compared with the buttons and then
 * offered to the check boxes until one takes it. The accepting box already holds its new value
 * when the follow-up step runs, which enables dependent controls, shows a warning, or asks for a
 * restart. Work on aircraft tables and the automatic range is only requested here and left to the
 * main loop. Closing takes two messages: the first requests the exit, the later one saves the
 * window position and quits. The start-up and count services at the end serve other threads as
 * well.
 */
#include "ui/window_procedure.h"

#include <fmt/format.h>

#include <exception>
#include <filesystem>
#include <system_error>

#include "airports/apf_state.h"
#include "airports/addon_airport_files.h"
#include "engine/static_parking_place.h"
#include "airports/stand_learning.h"
#include "core/control_services.h"
#include "core/data_folders.h"
#include "core/run_flags.h"
#include "core/utf.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "engine/sim_client.h"
#include "liveries/livery_scan.h"
#include "ui/edit_boxes.h"

namespace {

// Nothing may leave the window procedure: an exception would pass through
// DispatchMessageW, where it is lost or ends the process.
void lf_reportFailure(const char* where, const std::exception& error) {
  g_mainWindow.setError(fmt::format("{}: {}", where, error.what()));
}

// Leave log at false for passing hints; the messages that announce a restart or a simulator switch
// pass true.
void lf_info(const std::string& text, bool log = false) { g_mainWindow.setInfo(text, log); }

// ---- creation ------------------------------------------------------------------

enum class Kind { Check, Int, Float, String, Button };

// The kind must fit the real class of the control: lf_createControls downcasts by it with
// static_cast, so a wrong pairing compiles but is undefined behaviour at run time.
struct ControlPlace {
  Kind kind;
  ParameterControl* control;
  int x;
  // Check boxes carry 0 because their createWindow takes no width.
  int width;  // edit boxes and buttons
};

// In creation order; the ids and rows belong to the settings.
const ControlPlace kControls[] = {
    {Kind::Check, &MSFS_2020, 5, 0},
    {Kind::String, &ALL_INSTALL_PATH, 111, 1200},  // wider than the window, which clips it
    {Kind::Check, &SCAN_LIVERIES, 5, 0},
    {Kind::Check, &LIG_AUTOMATIC, 217, 0},
    {Kind::Int, &AI_PACKAGE_ORDER, 368, 24},
    {Kind::Check, &LIG_PRIORITIZE, 430, 0},
    {Kind::Check, &SUPPRESS_STUB, 536, 0},
    {Kind::Check, &LOG, 652, 0},
    {Kind::Check, &ALWAYS_ON_TOP, 748, 0},
    {Kind::Check, &SCAN_AIRPORTS, 5, 0},
    {Kind::Check, &NAV_LIGHTS_WHILE_PARKED, 652, 0},
    {Kind::Check, &LEARN_SOFT, 748, 0},
    {Kind::Int, &MATCHING_DEPTH, 217, 24},
    {Kind::Check, &LIGHT_AIRCRAFT, 323, 0},
    {Kind::Check, &HELICOPTERS, 430, 0},
    {Kind::Check, &HIGH_PERF_AIRCRAFT, 536, 0},
    {Kind::Check, &GUID_CHANGES, 748, 0},
    {Kind::Int, &LATERAL_RANGE, 217, 34},
    {Kind::Check, &AUTO_RANGE, 323, 0},
    {Kind::Int, &AUTO_RANGE_ABOVE_HEIGHT, 455, 50},
    {Kind::Check, &CALLSIGN_OBJECTIDS, 652, 0},
    {Kind::Int, &TIME_SHIFT_DAYS, 748, 30},
    {Kind::Check, &COLLISION_USER_GND, 217, 0},
    {Kind::Check, &COLLISION_USER_AIR, 323, 0},
    {Kind::Check, &COLLISION_LIVE_PARKED_GND, 430, 0},
    {Kind::Check, &SIM_TIME, 652, 0},
    {Kind::Int, &TIME_SHIFT_HOURS, 748, 30},
    {Kind::String, &BLOCK_CALLSIGN, 217, 100},
    {Kind::Button, &g_unblockButton, 323, 70},
    {Kind::String, &CALLSIGN_2_OBJECTID, 460, 95},
    {Kind::Check, &KEEP_SIM_TIME_PAR, 652, 0},
    {Kind::Int, &TIME_SHIFT_MINS, 748, 30},
    {Kind::Int, &CUSTOM_MAX_PARK, 353, 34},
    {Kind::Int, &MAX_LIVE, 601, 34},
    {Kind::String, &DESTINATION, 217, 50},
    {Kind::Int, &AIRPORT_RANGE, 353, 34},
    {Kind::Int, &AIRPORT_HEIGHT, 566, 50},
    {Kind::Check, &STRAIGHT_PBS_ONLY, 652, 0},
    {Kind::Check, &PARK_FAKE, 5, 0},
    {Kind::Check, &WEEK, 71, 0},
    {Kind::Check, &PARK_SOFT, 151, 0},
    {Kind::Int, &parking_percentage, 323, 34},
    {Kind::Check, &INITIAL_LOAD_ONLY, 430, 0},
    {Kind::Float, &MAX_FIT_FL, 566, 24},
    {Kind::Check, &RT_PARKTRAFFIC_ONLY, 642, 0},
    {Kind::Button, &g_rereadButton, 758, 90},
    {Kind::Button, &g_flushStaticButton, 758, 90},
};

void lf_createControls(HWND parent, const CREATESTRUCTW* create) {
  // Without a creation record the instance stays null and is passed on like that.
  const HINSTANCE instance = create != nullptr ? create->hInstance : nullptr;
  for (const ControlPlace& place : kControls) {
    switch (place.kind) {
      case Kind::Check:
        static_cast<CheckboxParameter*>(place.control)->createWindow(parent, instance, place.x);
        break;
      case Kind::Button:
        static_cast<ButtonControl*>(place.control)->createWindow(parent, instance, place.x, place.width);
        break;
      case Kind::Int:
      case Kind::Float:
      case Kind::String:
        // The three edit kinds share one path; what differs between the boxes is the edit
        // procedure, which is looked up by control id.
        place.control->createEdit(parent, instance, place.x, place.width,
                                  gf_editBoxProcedure(place.control->controlId));
        break;
    }
  }
  const RECT band = MainWindow::controlsBand;
  InvalidateRect(parent, &band, TRUE);
}

// ---- the check-box and button commands -------------------------------------------

void lf_simTimeToggled() {
  if (SIM_TIME.value) {
    // The next 1 Hz pass takes the shift from the simulator's clock.
    gf_setLastSimEpoch(0);
  } else {
    gf_splitTimeShift(0);
    // Not quiet, so besides storing zeros and blanking the three boxes this shows the zero shift
    // and asks the main loop to take out the aircraft placed for the old shift.
    gf_setTimeShift(0, false);
    gf_setLastSimEpoch(g_simEpoch.load());
  }
  // A typed shift and the simulator's clock are alternatives, so a toggle gives the three boxes
  // the opposite state of SIM_TIME.
  for (const ParameterControl* box : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
    gf_enableControl(*box, !SIM_TIME.value);
  }
}

// A box that only warns while it is off (or on): the warning, or clearing it.
void lf_warnWhen(bool warn, const char* text) {
  // The flag is the condition for warning, not the state of the box: callers pass the negated
  // value for options that are risky when off.
  if (warn) {
    lf_info(text);
  } else {
    g_mainWindow.clearInfo();
  }
}

void lf_onAutoRange() {
  gf_noteApfSettingsChanged();
  const bool on = AUTO_RANGE.value;
  // Exactly one of the two boxes is open for input: the fixed range while automatic is off, the
  // height while it is on.
  gf_enableControl(LATERAL_RANGE, !on);
  gf_enableControl(AUTO_RANGE_ABOVE_HEIGHT, on);
  if (on) {
    // Keep the user's own range before asking for the automatic one, because the off branch
    // restores from it. With 40 in force when the box is ticked, unticking it brings back 40,
    // whatever the main loop chose in between.
    gf_setUserLateralRange(LATERAL_RANGE.value);
    gf_requestAutoRange();  // computed on the main-loop thread
    return;
  }
  {
    // A step of the main loop that began while the box was still on has
    // finished by now, and one that begins later sees it off.
    std::lock_guard lock(g_rangeMutex);
    gf_withdrawAutoRangeRequest();  // one asked for just before must not undo this
    gf_setRangeAtMinimum(false);
    gf_setLateralRange(g_userLateralRange.load());
  }
  // The guarded block has ended, so the range mutex is not held while the control is updated.
  LATERAL_RANGE.showValue();
  g_mainWindow.clearInfo();
}

void lf_onSimulatorSwitch() {
  std::error_code error;
  // A file that does not exist is no error for this overload: it returns false and leaves the code
  // clear. The message below therefore means a file that could not be deleted.
  std::filesystem::remove(g_liveriesScannedPath, error);
  if (error) {
    // The switch goes on: the restart's scan writes the file anew.
    g_mainWindow.setError(
        fmt::format("remove {}: {}", gf_pathToUtf8(g_liveriesScannedPath), error.message()));
  }
  // What was gathered for the previous simulator must not be taken as valid for the new one, so
  // the livery index and both progress marks go before the restart.
  gf_clearLiveryIndex();
  gf_clearAirportScanSucceeded();
  gf_clearLiveriesProcessed();
  for (CheckboxParameter* scan : {&SCAN_AIRPORTS, &SCAN_LIVERIES}) {
    // Setting the value directly bypasses lf_afterToggle, so the scan boxes do not each request a
    // restart of their own. Saving carries the ticks over to the next process, which has to do
    // both scans.
    scan->value = true;
    scan->save();
    gf_showMark(*scan);
  }
  // The toggle is already stored, so this is the simulator being switched to, not the one being
  // left.
  const bool msfs2020 = MSFS_2020.value;
  lf_info(fmt::format("Switching Simulator to {}", msfs2020 ? "MSFS 2020" : "MSFS 2024"), true);
  ALL_INSTALL_PATH.setValue("");
  ALL_INSTALL_PATH.showValue();
  // Emptied only on the way to MSFS 2024; a switch to MSFS 2020 leaves the stored version alone.
  if (!msfs2020) {
    MYSIMADDON24_VERSION.set("");
  }
  // Comes last, after the settings and marks above have been changed for the next start.
  requestExit(RESTART_IPP, 3);
}

void lf_onScanLiveries() {
  if (!SCAN_LIVERIES.value) {
    g_mainWindow.clearInfo();
    return;
  }
  // Before the simulator connection a restart is cheap, so the scan is started at once by
  // restarting. Later the session goes on, and the saved tick takes effect at the next start.
  if (g_beforeSimConnect.load()) {
    // Cleared first so that the restarted program does not take the liveries as already processed.
    gf_clearLiveryIndex();
    gf_clearLiveriesProcessed();
    lf_info("Your liveries will be scanned", true);
    requestExit(RESTART_IPP, 2);
    return;
  }
  lf_info(fmt::format("Your liveries will be scanned at the next start of {}, recommended after you have "
                      "add/removed AI aircraft models/liveries",
                      "HLCR"));
}

void lf_onScanAirports() {
  if (!SCAN_AIRPORTS.value) {
    g_mainWindow.clearInfo();
    return;
  }
  // The same choice as for liveries: restart now if not yet connected, otherwise only announce the
  // scan for the next start.
  if (g_beforeSimConnect.load()) {
    lf_info("Your airports will be scanned", true);
    requestExit(RESTART_IPP, 2);
    return;
  }
  lf_info(fmt::format(
      "Your airports will be scanned at the next start of {}, recommended after you have add/removed airports", "HLCR"));
}

void lf_onAlwaysOnTop(HWND parent) {
  const bool on = ALWAYS_ON_TOP.value;
  lf_warnWhen(on, "HLCR's window will remain visible");
  // The two flags make Windows ignore the four zeros, so only the stacking order changes and the
  // window keeps its place and size.
  SetWindowPos(parent, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void lf_onButton(std::uint16_t id) {
  if (id == g_unblockButton.controlId) {
    // With no callsign entered there is nothing to act on, so the click is answered with a message
    // only.
    if (BLOCK_CALLSIGN.value().empty()) {
      lf_info("Nothing to block or unblock...");
    } else {
      gf_unblockCallsign();
    }
  } else if (id == g_rereadButton.controlId) {
    gf_requestStandReread();
    // Disabled with the request, so that a second click cannot ask again while the first is
    // pending; the destination box is locked with it. The flush button below follows the same
    // pattern.
    gf_enableControl(g_rereadButton, false);
    gf_enableControl(DESTINATION, false);
  } else if (id == g_flushStaticButton.controlId) {
    lf_info("All static parked aircraft will be removed ...");
    gf_requestFlushStatic();
    gf_enableControl(g_flushStaticButton, false);
  }
}

// What a box does after its toggle was stored and saved.
void lf_afterToggle(HWND parent, const CheckboxParameter& box) {
  // Boxes are told apart by address, so the argument must be the global object itself, not a copy.
  // Its value is already the new one.
  const bool on = box.value;
  if (&box == &RT_PARKTRAFFIC_ONLY) {
    gf_enableParkingOptions();
    // gf_parkingWillRespond notes the change as well, but it returns early while g_apfLoaded is
    // false; noting it here covers that case too.
    gf_noteApfSettingsChanged();
    // Must precede the next call, which may request the renewal that depends on this setting.
    gf_setParkTrafficOnlyRenewal(on);
    gf_parkingWillRespond();
    g_mainWindow.invalidate(MainWindow::statsBand);
  } else if (&box == &SIM_TIME) {
    lf_simTimeToggled();
  } else if (&box == &NAV_LIGHTS_WHILE_PARKED) {
    gf_requestNavLights();  // the aircraft tables belong to the main loop
  } else if (&box == &AUTO_RANGE) {
    lf_onAutoRange();
  } else if (&box == &MSFS_2020) {
    lf_onSimulatorSwitch();
  } else if (&box == &SCAN_LIVERIES) {
    lf_onScanLiveries();
  } else if (&box == &SCAN_AIRPORTS) {
    lf_onScanAirports();
  } else if (&box == &LIG_AUTOMATIC) {
    lf_warnWhen(!on, "The liveries defined by your lfolder parameters will be scanned");
    // The package order matters for the automatic scan, so its box follows this one.
    gf_enableControl(AI_PACKAGE_ORDER, on);
  } else if (&box == &LIG_PRIORITIZE) {
    lf_warnWhen(on, "Liveries in lower lfolders that are already available will be skipped");
  } else if (&box == &PARK_SOFT || &box == &PARK_FAKE || &box == &WEEK) {
    // The message counts down to the next multiple of 15 of the tick counter. At tick 37 it says
    // 15 * 3 - 37 = 8 seconds; at tick 45 it says the full 15. With INITIAL_LOAD_ONLY on, the
    // change is noted but no renewal is requested.
    gf_parkingWillRespond();
  } else if (&box == &INITIAL_LOAD_ONLY) {
    lf_warnWhen(on, "Initial Load Only: static parked aircraft are generated once, no renewal every 20 minutes");
    g_mainWindow.invalidate(MainWindow::controlsBand);
    // Notes the change directly instead of calling gf_parkingWillRespond, which would clear the
    // warning just shown when the box is on, and request a renewal when it is off.
    if (g_apfLoaded.load()) {
      gf_noteApfSettingsChanged();
    }
  } else if (&box == &COLLISION_LIVE_PARKED_GND) {
    lf_warnWhen(!on, "Be aware, no collision avoidance with live aircraft vs parked static on the ground");
  } else if (&box == &COLLISION_USER_GND) {
    lf_warnWhen(!on, "Be aware, no collision avoidance with user aircraft on the ground");
  } else if (&box == &COLLISION_USER_AIR) {
    lf_warnWhen(!on, "Be aware, no collision avoidance with user aircraft in the air");
  } else if (&box == &SUPPRESS_STUB) {
    lf_warnWhen(on, "Exclude FSLTL-liveries titles ending with _STUB from scan");
  } else if (&box == &ALWAYS_ON_TOP) {
    lf_onAlwaysOnTop(parent);
  } else if (&box == &LEARN_SOFT) {
    if (g_apfLoaded.load()) {
      gf_noteApfSettingsChanged();
    }
  } else if (&box == &GUID_CHANGES) {
    lf_warnWhen(!on, "Be aware, no more livery updates: you miss correct data for Learn, LittleNavMap, etc..");
  }
  // KEEP_SIM_TIME_PAR, CALLSIGN_OBJECTIDS, LOG, LIGHT_AIRCRAFT, HELICOPTERS,
  // HIGH_PERF_AIRCRAFT and STRAIGHT_PBS_ONLY do nothing more.
}

// In the order in which a command id is tried.
CheckboxParameter* const kCheckBoxes[] = {
    &RT_PARKTRAFFIC_ONLY, &KEEP_SIM_TIME_PAR,  &SIM_TIME,           &NAV_LIGHTS_WHILE_PARKED,
    &AUTO_RANGE,          &MSFS_2020,          &CALLSIGN_OBJECTIDS, &SCAN_LIVERIES,
    &SCAN_AIRPORTS,       &LIG_AUTOMATIC,      &LIG_PRIORITIZE,     &PARK_SOFT,
    &PARK_FAKE,           &WEEK,               &INITIAL_LOAD_ONLY,  &COLLISION_LIVE_PARKED_GND,
    &COLLISION_USER_GND,  &COLLISION_USER_AIR, &SUPPRESS_STUB,      &LOG,
    &LIGHT_AIRCRAFT,      &HELICOPTERS,        &HIGH_PERF_AIRCRAFT, &ALWAYS_ON_TOP,
    &STRAIGHT_PBS_ONLY,   &LEARN_SOFT,         &GUID_CHANGES,
};

bool lf_onCommand(HWND parent, WPARAM wParam) {
  // The low word is the control id. The notification code in the high word is not looked at here,
  // so edit-box notifications arrive too and normally end up unmatched.
  const auto id = static_cast<std::uint16_t>(LOWORD(wParam));
  bool matched = false;
  try {
    if (id == g_unblockButton.controlId || id == g_rereadButton.controlId || id == g_flushStaticButton.controlId) {
      matched = true;
      lf_onButton(id);
    } else {
      for (CheckboxParameter* box : kCheckBoxes) {
        // True means the id belonged to this box and its toggle has been handled, so the follow-up
        // runs once and the search stops.
        if (box->onCommand(parent, id)) {
          matched = true;
          lf_afterToggle(parent, *box);
          break;
        }
      }
    }
  } catch (const std::exception& error) {
    // Steps finished before the exception stay in effect, and matched may already be true.
    lf_reportFailure("lf_onCommand", error);
  }
  // Every command repaints the band, also the notifications of the edit
  // boxes while the user types.
  const RECT band = MainWindow::controlsBand;
  InvalidateRect(parent, &band, TRUE);
  return matched;
}

// ---- messages ---------------------------------------------------------------------

void lf_endProgram() {
  try {
    RECT rect{};
    const HWND window = g_mainWindow.hwnd;
    // If the window is gone or its rectangle cannot be read, the stored position stays as it was.
    if (window != nullptr && GetWindowRect(window, &rect)) {
      // Taken before the settings are overwritten, because moved needs the old position.
      const int oldX = g_mainWindow.MAIN_WINDOW_X.value;
      const int oldY = g_mainWindow.MAIN_WINDOW_Y.value;
      // A coordinate outside the setting's range is stored at its limit, so a window dragged far
      // off the screen does not save an arbitrary position.
      g_mainWindow.MAIN_WINDOW_X.setClamped(rect.left);
      g_mainWindow.MAIN_WINDOW_X.save();
      g_mainWindow.MAIN_WINDOW_Y.setClamped(rect.top);
      g_mainWindow.MAIN_WINDOW_Y.save();
      g_mainWindow.moved(oldX, oldY);
    }
  } catch (const std::exception& error) {
    // Goes to the log, which is still open at this point; the window is about to disappear.
    gf_logError(fmt::format("window position not saved: {}", error.what()));
  }
  gf_closeLog();  // writes the time line last
  // Only queues WM_QUIT; the message loop ends when it retrieves it.
  PostQuitMessage(0);
}

void lf_onClose() {
  try {
    // The close message is consumed here and not passed to DefWindowProcW, which would destroy the
    // window at once.
    g_mainWindow.setInfo(fmt::format("Close window button clicked, closing {} ...", "HLCR"), false);
    // The window stays until the exit has taken everything down and sends
    // WM_APP + 2.
    requestExit(USER_CLOSED_SIM, 0);
  } catch (const std::exception& error) {
    lf_reportFailure("requestExit", error);
  }
}

void lf_onPaint(HWND hwnd) {
  PAINTSTRUCT paint{};
  // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
  const HDC dc = BeginPaint(hwnd, &paint);
  try {
    g_mainWindow.paint(dc);
  } catch (const std::exception& error) {
    // Caught here so that EndPaint below is reached even when painting fails halfway.
    gf_logError(fmt::format("paint: {}", error.what()));
  }
  // The device context is invalid after EndPaint, so the window object must not keep it.
  g_mainWindow.hdc = nullptr;
  EndPaint(hwnd, &paint);
}

// Edit boxes (and the other controls that ask) on the light blue band.
LRESULT lf_controlColour(WPARAM wParam) {
  const HDC dc = reinterpret_cast<HDC>(wParam);
  // Opaque mode fills the cells behind the text with the background colour set next.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, colour::lightBlue);
  // Windows expects a brush for the control's background in return. A stock brush belongs to the
  // system, so nothing is created per message and nothing has to be freed.
  return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
}

}  // namespace

LRESULT CALLBACK gf_wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  hcy::requireThread(hcy::ThreadRole::kGui);
  // Set on each message and before the dispatch, so the handle is known during WM_CREATE, which
  // arrives while the call that creates the window has not yet returned.
  g_wndProcHwnd = hwnd;
  switch (message) {
    case WM_CREATE:
      lf_createControls(hwnd, reinterpret_cast<const CREATESTRUCTW*>(lParam));
      // Zero lets the creation continue; -1 would make Windows destroy the window.
      return 0;
    case WM_PAINT:
      lf_onPaint(hwnd);
      return 0;
    case WM_COMMAND:
      lf_onCommand(hwnd, wParam);
      return 0;
    case WM_CTLCOLOREDIT:
    // Disabled and read-only edit boxes ask with this message instead of WM_CTLCOLOREDIT, so both
    // share one answer and a box keeps its colours when it is disabled.
    case WM_CTLCOLORSTATIC:
      return lf_controlColour(wParam);
    case WM_CLOSE:
      lf_onClose();
      return 0;
    case WM_DESTROY:
      // Covers a window destroyed without the end message, so the message loop still ends.
      PostQuitMessage(0);
      return 0;
    case kEndProgramMessage:
      lf_endProgram();
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// ---- services ----------------------------------------------------------------------

void gf_enableControlsAfterStart() {
  gf_enableControl(RT_PARKTRAFFIC_ONLY, true);
  gf_enableParkingOptions();
  gf_enableControl(CUSTOM_MAX_PARK, true);

  parking_percentage.value = 30;  // not saved
  parking_percentage.showValue();

  const bool autoRange = AUTO_RANGE.value;
  gf_enableControl(AUTO_RANGE, true);
  // The same pairing as in lf_onAutoRange, here for the stored value; the height box follows
  // further down.
  gf_enableControl(LATERAL_RANGE, !autoRange);

  for (const ParameterControl* box : {static_cast<const ParameterControl*>(&COLLISION_USER_AIR),
                                      static_cast<const ParameterControl*>(&COLLISION_LIVE_PARKED_GND),
                                      static_cast<const ParameterControl*>(&GUID_CHANGES)}) {
    gf_enableControl(*box, true);
  }
  gf_enableControl(LEARN_SOFT, false);
  gf_enableControl(BLOCK_CALLSIGN, true);

  gf_enableControl(AUTO_RANGE_ABOVE_HEIGHT, autoRange);
  gf_enableControl(MAX_LIVE, true);
  // Usable from the start only if a stored callsign gives it something to act on.
  gf_enableControl(g_unblockButton, !BLOCK_CALLSIGN.value().empty());
  gf_enableControl(CALLSIGN_2_OBJECTID, false);
  gf_enableControl(AI_PACKAGE_ORDER, LIG_AUTOMATIC.value);
  gf_enableControl(KEEP_SIM_TIME_PAR, true);

  // Three cases: the simulator's clock supplies the shift, no shift is stored and the boxes are
  // shown blank, or a stored shift is applied.
  if (SIM_TIME.value) {
    lf_simTimeToggled();
  } else if (TIME_SHIFT_DAYS.value == TIME_SHIFT_DAYS.defaultValue &&
             TIME_SHIFT_HOURS.value == TIME_SHIFT_HOURS.defaultValue &&
             TIME_SHIFT_MINS.value == TIME_SHIFT_MINS.defaultValue) {
    for (const ParameterControl* box : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
      gf_clearControlText(box->controlId);
    }
  } else {
    // One day, 2 hours and 5 minutes give 1440 + 120 + 5 = 1565 minutes, which gf_setTimeShift
    // splits back into 1, 2 and 5 after limiting the total. Quiet leaves out the message for a
    // positive shift and the request to remove aircraft.
    gf_setTimeShift(TIME_SHIFT_DAYS.value * 1440 + TIME_SHIFT_HOURS.value * 60 + TIME_SHIFT_MINS.value, true);
  }

  // The list mixes edit boxes and check boxes; the casts give it one pointer type, without which
  // the braced list would not compile.
  for (const ParameterControl* box : {static_cast<const ParameterControl*>(&TIME_SHIFT_DAYS),
                                      static_cast<const ParameterControl*>(&TIME_SHIFT_HOURS),
                                      static_cast<const ParameterControl*>(&TIME_SHIFT_MINS),
                                      static_cast<const ParameterControl*>(&SIM_TIME),
                                      static_cast<const ParameterControl*>(&KEEP_SIM_TIME_PAR)}) {
    gf_enableControl(*box, true);
  }
}

void gf_enableTimeShiftBoxes(bool enable) {
  for (const ParameterControl* box : {static_cast<const ParameterControl*>(&TIME_SHIFT_DAYS),
                                      static_cast<const ParameterControl*>(&TIME_SHIFT_HOURS),
                                      static_cast<const ParameterControl*>(&TIME_SHIFT_MINS),
                                      static_cast<const ParameterControl*>(&SIM_TIME),
                                      static_cast<const ParameterControl*>(&KEEP_SIM_TIME_PAR)}) {
    gf_enableControl(*box, enable);
  }
  // Only disabling touches the flag and repaints; enabling changes the controls alone.
  if (!enable) {
    g_mainWindow.timeShiftAvailable = false;
    g_mainWindow.invalidate(MainWindow::panelBand);
    // The greyed labels stand beside the boxes, in the controls band.
    g_mainWindow.invalidate(MainWindow::controlsBand);
  }
}

void gf_refreshParkedCounts() {
  // The live aircraft are walked below without a lock, which is sound only on the thread that owns
  // them.
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const int parkedLive = gf_countLiveParked(true);
  int moving = 0;
  for (const LiveAircraft& aircraft : g_liveAircraft) {
    // Aircraft not in the simulator are left out, and those parked at a stand are counted
    // separately. With 12 in the simulator and 5 of them at stands, this gives 7.
    if (aircraft.simState == kInSimulator && aircraft.motionState != kParkedAtStand) {
      ++moving;
    }
  }
  // Compared before storing, so a call that finds the same numbers causes no repaint.
  if (moving != g_mainWindow.liveCount) {
    g_mainWindow.liveCount = moving;
    g_mainWindow.invalidate(MainWindow::panelBand);
  }
  const int parkedStatic = gf_countStaticParked(true);
  // Both parked counts stand in the same band, so a change in either repaints it once.
  if (parkedStatic != g_mainWindow.parkedStatic || parkedLive != g_mainWindow.parkedLive) {
    g_mainWindow.parkedStatic = parkedStatic;
    g_mainWindow.parkedLive = parkedLive;
    g_mainWindow.invalidate(MainWindow::statsBand);
  }
}
