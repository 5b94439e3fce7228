/*
 * Takes the program from its entry to the flight loop, with the window on one thread and the
 * start-up on another. gf_runEntry admits one copy and opens the log; gf_runApplication then makes
 * the window, posts kStartWorkerMessage to it and pumps messages until quit. gf_programWndProc
 * answers that message by starting a detached worker, which runs the start-up steps in order and
 * ends in gf_runFlight. FinalExit posts the same message after a restart's countdown, so a restart
 * takes the same path. The threads meet in two flags: g_workerActive, which the exit thread waits
 * on, and g_exitInProgress, which bars a new worker.
 */
#include "app/startup.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "airports/addon_airport_scan.h"
#include "airports/airport_data.h"
#include "engine/park_airports.h"
#include "core/clock.h"
#include "core/control_services.h"
#include "core/data_folders.h"
#include "core/downloads.h"
#include "core/exceptions.h"
#include "core/file_ops.h"
#include "core/log.h"
#include "core/memory_release.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/scan_tasks.h"
#include "core/thread_role.h"
#include "core/utf.h"
#include "core/week_slot.h"
#include "core/window_state.h"
#include "engine/flight_plans.h"
#include "feed/service_key.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/livery_scan.h"
#include "ui/edit_boxes.h"
#include "engine/engine_housekeeping.h"
#include "ui/init_instance.h"
#include "ui/window_procedure.h"

namespace fs = std::filesystem;

// Owns the worker only between its creation and the detach that follows. A detached handle is not
// joinable, so neither the next run's assignment nor the end of the process waits here;
// g_workerActive tells whether the worker still runs.
std::jthread g_startupThread;

namespace {

using namespace std::chrono_literals;

// The service refuses a client that comes back within this many seconds.
constexpr std::int64_t kServiceRevisitSeconds = 2;

// Keeps the single-instance mutex open while the program runs.
class InstanceMutex {
 public:
  InstanceMutex() : handle_(CreateMutexA(nullptr, FALSE, "Local\\$Halcyra$")) {
    // Must directly follow CreateMutexA: an existing name still yields a valid handle, and only
    // the last error, which the next system call may overwrite, tells the two cases apart.
    alreadyRunning_ = GetLastError() == ERROR_ALREADY_EXISTS;
  }
  ~InstanceMutex() {
    if (handle_ != nullptr) {
      CloseHandle(handle_);
    }
  }
  // A copy would close the same handle twice.
  InstanceMutex(const InstanceMutex&) = delete;
  InstanceMutex& operator=(const InstanceMutex&) = delete;
  bool alreadyRunning() const { return alreadyRunning_; }

 private:
  HANDLE handle_;
  bool alreadyRunning_ = false;
};

void lf_requireDocsFolder() {
  std::error_code error;
  const fs::file_status status = fs::status(g_docsFolder, error);
  // Some libraries report a missing folder as an error too. That case passes on to the user
  // message below; other errors, such as denied access, are thrown with the system's reason.
  if (error && status.type() != fs::file_type::not_found) {
    throw fs::filesystem_error("status", g_docsFolder, error);
  }
  if (!fs::is_directory(status)) {
    throw hcy::UserErrorException(41, gf_formatShortName("{} must be run from the {} folder!"));
  }
}

void lf_readServiceKey() {
  const fs::path appData = gf_appDataLicensePath();
  const bool appDataFile = !appData.empty() && fs::exists(appData);
  // Without any key file the user gets one to fill in.
  if (!appDataFile && !fs::exists(gf_workingLicensePath())) {
    gf_writeServiceKeyTemplate();
  }
  gf_findRtLicense();
}

// Returns a reference, so that lf_showInstallPath writes a detected path into the setting of the
// simulator in use.
StringParameter& lf_servedInstallPath() { return MSFS_2020.value ? MSFS_INSTALL_PATH : MSFS_2024_INSTALL_PATH; }

void lf_showInstallPath() {
  StringParameter& served = lf_servedInstallPath();
  ALL_INSTALL_PATH.setValue(served.value());
  // Enabled before the detection, because the error thrown below asks the user to type the path
  // into this box.
  gf_enableControl(ALL_INSTALL_PATH, true);
  ALL_INSTALL_PATH.showValue();
  if (!ALL_INSTALL_PATH.value().empty()) {
    return;
  }
  const fs::path detected = gf_detectInstallPath();
  if (detected.empty()) {
    throw hcy::UserErrorException(
        150, "No install path detected, type full path to your Community folder above, and press Enter");
  }
  const std::string text = gf_pathToUtf8(detected);
  served.set(text);
  ALL_INSTALL_PATH.setValue(text);
  ALL_INSTALL_PATH.showValue();
}

void lf_setStartControls() {
  g_mainWindow.invalidate(MainWindow::controlsBand);
  for (const CheckboxParameter* box : {&LIG_PRIORITIZE, &SCAN_LIVERIES, &LIG_AUTOMATIC, &MSFS_2020, &SCAN_AIRPORTS,
                                       &LIGHT_AIRCRAFT, &HELICOPTERS, &HIGH_PERF_AIRCRAFT}) {
    gf_enableControl(*box, true);
  }
  gf_enableControl(parking_percentage, false);
  gf_clearControlText(parking_percentage.controlId);
  // Maps the whole-number setting to half steps: a MAX_FIT of 3 gives 3 * 0.5 + 0.5 = 2.0, and 4
  // gives 2.5, before setClamped applies its limits.
  MAX_FIT_FL.setClamped(static_cast<float>(MAX_FIT.value) * 0.5F + 0.5F);
  gf_enableControl(MAX_FIT_FL, false);
  gf_clearControlText(MAX_FIT_FL.controlId);
  gf_enableControl(CALLSIGN_OBJECTIDS, MSFS_2020.value);
  gf_enableControl(DESTINATION, false);
  gf_enableControl(AIRPORT_RANGE, true);
  gf_enableControl(AIRPORT_HEIGHT, true);
  gf_setUserLateralRange(LATERAL_RANGE.value);
  for (const CheckboxParameter* box : {&INITIAL_LOAD_ONLY, &PARK_SOFT, &STRAIGHT_PBS_ONLY, &PARK_FAKE, &WEEK,
                                       &NAV_LIGHTS_WHILE_PARKED, &COLLISION_USER_GND}) {
    gf_enableControl(*box, true);
  }
  gf_enableControl(MATCHING_DEPTH, true);
  gf_enableControl(g_flushStaticButton, false);
}

// The service is not to be asked again within 2 s of the last request
// (stored at the last logout). A stored time in the future, after a clock
// change or an edited file, holds no longer than those 2 s.
void lf_holdForService(std::int64_t startSeconds) {
  // With 1000 stored, a start at 1001 gives since = 1 and a wait of 1 s; a start at 1005 gives 2 -
  // 5 = -3, clamped to 0. With 1010 stored, a start at 1001 gives 2 + 9 = 11, clamped to 2.
  const std::int64_t since = startSeconds - LAST_EPOCH_TIME.value;
  const std::int64_t wait = std::clamp<std::int64_t>(kServiceRevisitSeconds - since, 0, kServiceRevisitSeconds);
  if (wait == 0) {
    return;
  }
  g_mainWindow.setInfo(
      fmt::format("Holding for {} seconds... (RT API cannnot be revisited within 2 seconds)", wait), true);
  gf_sleepUnlessExit(std::chrono::seconds(wait));
}

// Switches the livery scan on when its result file is gone, even if a restart has just switched it
// off. It must run before gf_scanLiveries for the setting to count in this start-up. A failed file
// check is thrown, not taken for a missing file.
void lf_askForLiveryRescan() {
  std::error_code error;
  const bool present = fs::exists(g_liveriesScannedPath, error);
  if (error) {
    throw fs::filesystem_error("exists", g_liveriesScannedPath, error);
  }
  if (present || SCAN_LIVERIES.value) {
    return;
  }
  g_mainWindow.setInfo(fmt::format("File {} is gone, rescan liveries", gf_pathToUtf8(g_liveriesScannedPath)), true);
  SCAN_LIVERIES.value = true;
  SCAN_LIVERIES.save();
  gf_showMark(SCAN_LIVERIES);
  g_mainWindow.invalidate(MainWindow::controlsBand);
}

void lf_countAirportFiles() {
  g_mainWindow.simaddonCount = gf_countFiles(g_mySimaddonFolder);
  g_mainWindow.thirdpartyCount = gf_countFiles(g_myThirdpartyFolder);
  g_mainWindow.invalidate(MainWindow::panelBand);
}

// Relies on gf_initialise having read the airports. A code that is not found sets no destination
// and raises no error.
void lf_applyStoredDestination() {
  const std::string code = DESTINATION.value();
  if (code.empty()) {
    return;
  }
  if (const std::optional<Airport> airport = gf_findAirport(code)) {
    gf_setDestination(code, airport->latitude, airport->longitude);
  }
}

// The worker's whole run, in an order that matters: the settings come before the scans they switch
// on, and the scans before the file counts. An exception from any step skips the rest and is
// handled in gf_startUpHLCR.
void lf_startUpSteps() {
  lf_requireDocsFolder();
  gf_initialise();
  const std::int64_t startSeconds = hcy::systemEpochSeconds();
  // hardware_concurrency may return 0 when the number is unknown; the limit then is 1.
  g_taskLimit = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  gf_resetTaskSlots();
  lf_askForLiveryRescan();
  gf_scanLiveries();
  if (gf_exitWanted()) {
    return;
  }
  if (SCAN_AIRPORTS.value) {
    // Clears the old counts from the panel while the scan runs; lf_countAirportFiles fills them in
    // again.
    g_mainWindow.simaddonCount = 0;
    g_mainWindow.thirdpartyCount = 0;
    g_mainWindow.invalidate(MainWindow::panelBand);
    gf_scanAddonAirports();
  }
  // The scans' and the readings' working memory is not needed again.
  gf_releaseFreedMemory();
  lf_holdForService(startSeconds);
  lf_countAirportFiles();
  if (gf_exitWanted()) {
    // The exit thread waits for g_workerActive to be cleared, so the worker has to return right
    // after asking.
    requestExit(USER_CLOSED_SIM, 1);
    return;
  }
  gf_createFlightPlanFolder();
  gf_readMyParkAirports();
  gf_enableControl(g_rereadButton, true);
  lf_applyStoredDestination();
  if (const HWND window = g_mainWindow.hwnd; window != nullptr) {
    // The zero position and size are ignored because of the two flags; only the window's stacking
    // order changes.
    SetWindowPos(window, ALWAYS_ON_TOP.value ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  if (AUTO_RANGE.value) {
    gf_autoRange();
    gf_enableControl(LATERAL_RANGE, false);
  }
  gf_runFlight();
}

// What the user is told when the entry fails. A refused write names the
// folder (that of the file or folder the system refused; for the log, the
// installation folder, which holds it) and the system's reason.
std::string lf_entryFailureText(const std::exception& error) {
  // Takes the errors of the path calls below, so that building the message does not itself throw a
  // file error.
  std::error_code ignored;
  fs::path folder;
  std::error_code reason;
  if (const auto* fileError = dynamic_cast<const fs::filesystem_error*>(&error)) {
    // An operation on two paths, such as a copy or rename, carries its target as the second; that
    // one is preferred. For a refused C:\Tools\HLCR\data the folder named is C:\Tools\HLCR.
    const fs::path& refused = fileError->path2().empty() ? fileError->path1() : fileError->path2();
    folder = fs::absolute(refused, ignored).parent_path();
    reason = fileError->code();
  } else if (const auto* systemError = dynamic_cast<const hcy::SysErrorException*>(&error)) {
    folder = fs::current_path(ignored);
    reason = systemError->cause();
  }
  if (!reason) {
    return fmt::format("{} cannot run: {}", "HLCR", error.what());
  }
  return fmt::format("{} cannot write in the folder {}: {}\n\n{}", "HLCR", gf_pathToUtf8(folder.make_preferred()),
                     reason.message(), error.what());
}

void lf_startWorker() {
  // A close that came in during a restart's countdown ends the program; no
  // new run may start beside its exit.
  if (g_exitInProgress.load()) {
    gf_log("No start-up while an exit is in progress");
    return;
  }
  // Marked before the thread runs, so that an exit never misses it.
  g_workerActive = true;
  try {
    g_startupThread = std::jthread(gf_startUpHLCR);
    g_startupThread.detach();
  } catch (const std::exception& error) {
    // No thread will clear the flag now; left set, it would make an exit wait out its full time
    // bound.
    g_workerActive = false;
    g_mainWindow.setError(fmt::format("{}: {}", "lf_startUpHLCR", error.what()));
  }
}

}  // namespace

// Passes the short name twice, so a text may hold up to two placeholders: "{} must be run from the
// {} folder!" becomes "HLCR must be run from the HLCR folder!". The text is parsed at run time,
// and a malformed one throws.
std::string gf_formatShortName(std::string_view format) {
  return fmt::format(fmt::runtime(format), "HLCR", "HLCR");
}

// Loads the parameters first, since the later steps read them. A restart skips the update steps
// and keeps the aircraft tables, but reads the settings, the service key and the airports again.
void gf_initialise() {
  gf_loadParameters();
  g_mainWindow.invalidate(MainWindow::panelBand);
  gf_stripCommunity();
  gf_createFolders();
  gf_setUserMaxLive(MAX_LIVE.value);
  lf_readServiceKey();
  if (!g_isRestart) {
    gf_checkProgramUpdate();
  }
  if (!MSFS_2020.value && !g_isRestart) {
    gf_updateMySimAddon();
  }
  gf_enableControlsAfterStart();
  PROGRAM_INSTALL_PATH.set(gf_pathToUtf8(fs::current_path()));
  g_nowSlot = gf_weekSlotNow();
  // The flag is set only after the read returns, so a read that threw is tried again at the next
  // start-up.
  if (!g_dbaseLoaded) {
    gf_readDbase();
    g_dbaseLoaded = true;  // a restart keeps the tables of the first read
  }
  lf_showInstallPath();
  lf_setStartControls();
  gf_readAirports();
}

// Body of the worker thread. It catches everything, as an exception leaving a thread ends the
// process, and so reaches the line that clears g_workerActive on failure too.
void gf_startUpHLCR() {
  const hcy::ThreadRoleScope role(hcy::ThreadRole::kMainLoop);
  g_workerActive = true;
  try {
    lf_startUpSteps();
  } catch (...) {
    gf_handleException("lf_startUpHLCR");
  }
  g_workerActive = false;
}

// Runs on the window's thread, so start requests are handled one after another.
LRESULT CALLBACK gf_programWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kStartWorkerMessage) {
    lf_startWorker();
    return 0;
  }
  return gf_wndProc(hwnd, message, wParam, lParam);
}

int gf_runApplication(HINSTANCE instance) {
  const hcy::ThreadRoleScope role(hcy::ThreadRole::kGui);
  wchar_t title[100] = {};
  LoadStringW(instance, 101, title, 100);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = gf_programWndProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(100));
  // IDC_ARROW, in its wide form whatever the build's character set.
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.hbrBackground = CreateSolidBrush(RGB(0, 0, 0));
  windowClass.lpszClassName = title;
  windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(100));
  RegisterClassExW(&windowClass);
  if (!initInstance(instance, title)) {
    gf_log("initInstance failed");
    return 0;
  }
  if (!fs::exists(g_dataFolder)) {
    fs::create_directory(g_dataFolder);
  }
  if (const HWND window = g_mainWindow.hwnd; window != nullptr) {
    // Posted, not called: the worker starts only once the loop below dispatches the message, when
    // the window and the data folder exist.
    PostMessageW(window, kStartWorkerMessage, 0, 0);
  }
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // 0 is the quit message and -1 an error; a plain test for non-zero would keep looping on the
    // error.
    if (got == 0 || got == -1) {
      break;
    }
    if (TranslateAcceleratorW(message.hwnd, nullptr, &message) == 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return static_cast<int>(message.wParam);
}

int gf_runEntry(HINSTANCE instance) {
  // Lives until this function returns, so the name stays taken for the whole run, the failure
  // message box included.
  const InstanceMutex instanceMutex;
  if (instanceMutex.alreadyRunning()) {
    return -1;  // another copy runs: leave its log and its window alone
  }
  try {
    gf_openLog();
    return gf_runApplication(instance);
  } catch (const std::exception& error) {
    // No log (a full disk, a read-only installation folder) or no data
    // folder: nothing can run. The log may not exist, so the user is told
    // in a message box.
    gf_logError(fmt::format("{} cannot run: {}", "HLCR", error.what()));
    // Closed before the message box, which blocks until the user answers.
    gf_closeLog();
    MessageBoxW(nullptr, gf_utf8ToUtf16(lf_entryFailureText(error)).c_str(), L"HLCR", MB_OK | MB_ICONERROR);
    return 1;
  }
}
