// The program's one window object: what the window shows, written by every
// subsystem from its own thread, and the status line that they all report
// through. Built during static initialisation, long before the window
// exists; until initInstance sets hwnd, repaint requests do nothing.
//
// The status line, the texts and the repaint requests are here
// (core/window_state.cpp); the brushes, the painting and the window's
// position are the window's own (ui/main_window.cpp, ui/main_window_paint.cpp).
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/parameters.h"

// The window's colours.
namespace colour {
inline constexpr COLORREF green = RGB(50, 205, 50);
inline constexpr COLORREF yellow = RGB(255, 255, 0);
inline constexpr COLORREF red = RGB(255, 0, 0);
inline constexpr COLORREF lightBlue = RGB(153, 204, 255);
inline constexpr COLORREF grey = RGB(160, 160, 160);
inline constexpr COLORREF black = RGB(0, 0, 0);
inline constexpr COLORREF white = RGB(255, 255, 255);
}  // namespace colour

// Posted to the window: start the start-up worker; end the program (store the
// window's place, close the log, destroy the window).
inline constexpr UINT kStartWorkerMessage = WM_APP + 1;
inline constexpr UINT kEndProgramMessage = WM_APP + 2;

// The indicator of a service reader in the status panel.
enum ReaderState : int {
  kReaderActive = 1,  // green: data arrives
  kReaderIdle = 2,    // yellow: running, no data yet or none lately
  kReaderHidden = 3,  // not shown: the reader is not running
};

struct Segment {
  POINT from;
  POINT to;
};

class MainWindow {
 public:
  MainWindow();
  virtual ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The repaint bands, in client pixels: every writer asks for a repaint of
  // the band that shows what it wrote.
  static constexpr RECT headerBand{0, 0, 880, 28};
  static constexpr RECT panelBand{0, 28, 880, 112};
  static constexpr RECT controlsBand{0, 112, 880, 392};
  static constexpr RECT statsBand{0, 392, 880, 448};
  static constexpr RECT statusBand{0, 448, 880, 476};
  static constexpr RECT wholeWindow{0, 0, 880, 476};

  // ---- the status line; any thread ----
  // An error hides every later info text, which is then neither shown nor
  // logged, until clearError.
  void setInfo(std::string_view text, bool log);
  void setError(std::string_view text);
  void clearInfo();   // logs nothing
  void clearError();
  // The per-second step of the status line: counts statusSeconds and clears
  // an info text that has been shown for 25 steps.
  void countStatusSecond();

  // ---- the texts; any thread: set under statusMutex, then the band that
  // shows them is repainted ----
  void setUserAircraftText(std::string_view text);
  void setAirportNameText(std::string_view text);
  void setAirportFolderText(std::string_view text);
  void setQualityText(std::string_view text);
  void setSimText(std::string_view text);
  void setRtLicenseText(std::string_view text);
  void setUserStandText(std::string_view text);
  void setLookupText(std::string_view text);

  // Asks for a repaint of a band (erasing); nothing before the window exists.
  void invalidate(const RECT& band) const;

  // Before a restart runs again: the run's texts, counts and marks go back to
  // their start values; what outlives a run (the lookup text, the livery and
  // airport-file counts, the parking percentage, the renewal minutes, the
  // reserved-stand mark) stays.
  void resetForRestart();

  // ---- painting; GUI thread ----
  // The whole window, between BeginPaint and EndPaint of WM_PAINT.
  void paint(HDC paintDc);
  void paintStatusPanel();
  void paintLabels();
  void paintParkStats();
  // Draws the UTF-8 text with its top-left corner at (x, y); a text that
  // cannot be converted is logged and skipped.
  void textOut(int x, int y, std::string_view text, COLORREF colour);
  void textOutEnabled(int x, int y, std::string_view text, bool enabled);  // black, else grey
  // After WM_APP + 2 stored the window's edges: a coordinate that landed on
  // a limit (a window minimised at the end) goes back to its value before.
  void moved(int oldX, int oldY);

  // ---- members, in their order ----
  IntParameter MAIN_WINDOW_X{"MAIN_WINDOW_X", 400, -30000, 30000};
  IntParameter MAIN_WINDOW_Y{"MAIN_WINDOW_Y", 20, -30000, 30000};
  HBRUSH redBrush = nullptr;
  HBRUSH lightBlueBrush = nullptr;
  HBRUSH blackBrush = nullptr;
  HBRUSH greenBrush = nullptr;
  HBRUSH yellowBrush = nullptr;
  HPEN blackPen = nullptr;
  HPEN whitePen = nullptr;
  // The lines between the control rows (black pen).
  static constexpr std::array<Segment, 7> separators{{
      {{0, 140}, {880, 140}},
      {{0, 168}, {642, 168}},
      {{0, 196}, {642, 196}},
      {{0, 224}, {880, 224}},
      {{0, 252}, {642, 252}},
      {{0, 280}, {642, 280}},
      {{0, 308}, {880, 308}},
  }};
  // The status lock: guards infoText, errorText, infoStamp and the texts
  // below. Taken before the log lock, never after it; never held around a
  // call that sends to the GUI thread.
  std::mutex statusMutex;
  HDC hdc = nullptr;  // the paint's device context, GUI thread only
  hcy::Relaxed<HWND> hwnd{nullptr};
  std::string infoText;
  std::string errorText;
  std::string userAircraftText;
  std::string airportNameText;
  std::string airportFolderText;
  std::string qualityText;
  std::string simText;
  std::string rtLicenseText;
  std::string userStandText;
  std::string lookupText;
  hcy::Relaxed<float> staticMeanFit{-1.0F};  // hours
  hcy::Relaxed<float> liveMeanFit{-1.0F};    // hours
  hcy::Relaxed<std::int64_t> liveryCount{-1};
  hcy::Relaxed<int> statsY{399};
  hcy::Relaxed<int> statusSeconds{0};
  int infoStamp = 0;  // statusSeconds when the info text was set; 0 = none (statusMutex)
  hcy::Relaxed<int> learnedChanges{0};
  hcy::Relaxed<int> liveCount{0};
  hcy::Relaxed<int> simaddonCount{0};
  hcy::Relaxed<int> thirdpartyCount{0};
  hcy::Relaxed<int> maxPark{0};
  hcy::Relaxed<int> parkPercent{0};
  hcy::Relaxed<int> parkedLive{0};
  hcy::Relaxed<int> parkedStatic{0};
  hcy::Relaxed<int> qnh{0};  // hPa; 0 = none
  hcy::Relaxed<int> standCount{0};
  hcy::Relaxed<int> renewalMinutes{0};
  hcy::Relaxed<bool> handmade{false};
  hcy::Relaxed<bool> waitingForFlight{true};
  hcy::Relaxed<bool> rtAuthenticated{false};
  hcy::Relaxed<bool> airportOk{false};
  hcy::Relaxed<bool> simConnected{false};
  hcy::Relaxed<bool> flightRunning{false};
  hcy::Relaxed<bool> userAircraftKnown{true};
  hcy::Relaxed<bool> staticMark{false};
  hcy::Relaxed<bool> reservedStandFound{false};
  hcy::Relaxed<bool> timeShiftAvailable{true};
  std::atomic<bool> ready{false};  // the constructor has finished
  // Indicators of the two service readers.
  hcy::Relaxed<ReaderState> trafficReaderState{kReaderHidden};
  hcy::Relaxed<ReaderState> weatherReaderState{kReaderHidden};

 private:
  void setInfoLocked(std::string_view text, bool log);
  void setText(std::string MainWindow::*member, std::string_view text, const RECT& band);
  // The park airport as the paint took it, before it took statusMutex.
  std::string paintedAirportCode_;
  std::string paintedAirportIata_;
};

extern MainWindow g_mainWindow;

// ---- requests that the window's commands raise for other threads ----
extern std::atomic<bool> g_rereadReservedStand;     // "Re-read"
extern std::atomic<bool> g_flushStatic;             // "Flush static"
extern std::atomic<bool> g_parkTrafficOnlyRenewal;  // RT_PARKTRAFFIC_ONLY's new value, for the next renewal
extern std::atomic<bool> g_apfSettingsChanged;      // settings to store with the park airport
extern std::atomic<bool> g_lookupCallsignRequest;   // Enter in CALLSIGN_2_OBJECTID
extern std::atomic<bool> g_blockCallsignChanged;    // BLOCK_CALLSIGN set or emptied
extern std::atomic<bool> g_rematchRequest;          // MATCHING_DEPTH raised
// The window raises these five (GUI thread) and the main loop clears each
// once it has served it; only these functions write them.
void gf_requestStandReread();
void gf_standRereadServed();
void gf_requestFlushStatic();
void gf_flushStaticServed();
void gf_requestCallsignLookup();
bool gf_takeCallsignLookupRequest();  // true once for each request, which it clears
void gf_blockCallsignChangedInWindow();
void gf_blockCallsignApplied();
void gf_requestRematch();
void gf_rematchServed();
// RT_PARKTRAFFIC_ONLY switched: the next renewal runs with `on`; the renewal
// takes the value, which then goes back to false.
void gf_setParkTrafficOnlyRenewal(bool on);
bool gf_takeParkTrafficOnlyRenewal();
// A setting stored with the park airport changed; a fresh load or a store
// clears the mark.
void gf_noteApfSettingsChanged();
void gf_clearApfSettingsChanged();
// LATERAL_RANGE as the user set it (nm): restored when AUTO_RANGE goes off.
extern std::atomic<int> g_userLateralRange;
// MAX_LIVE as the user set it; restored when the park airport is left.
extern std::atomic<int> g_userMaxLive;
// AUTO_RANGE is on and the range sits at its 10-nm minimum.
extern std::atomic<bool> g_rangeAtMinimum;
// The only writers of the three above outside the start values.
void gf_setUserLateralRange(int nm);
void gf_setUserMaxLive(int maxLive);
void gf_setRangeAtMinimum(bool atMinimum);

// ---- the main loop's 1 Hz state that the window reads and writes ----
// The 1 Hz count: 0 when mainLoop starts, +1 per 1 Hz pass, 0 again after
// count 86400. Read by the window (seconds to the next renewal).
extern std::atomic<int> g_tickCounter;
// A renewal of the static parked aircraft is wanted; its first phase has run
// (g_parkingRenewalPhase, app/tick_loop.h).
extern std::atomic<bool> g_parkingRenewal;
// The simulator clock (seconds since 1970) at the previous 1 Hz pass that
// followed it; the SIM_TIME box writes it too.
extern std::atomic<std::int64_t> g_lastSimEpoch;
// The only writers of the two above: a renewal asked for, a renewal done (or
// dropped by a restart), the simulator clock seen (0: take the next one as
// a jump).
void gf_requestParkingRenewal();
void gf_clearParkingRenewal();
void gf_setLastSimEpoch(std::int64_t seconds);

// ---- work the window hands to the main loop (app/tick_loop.h serves it) ----
// Each request is a flag that the window posts (GUI thread) and the main
// loop's next 1 Hz pass takes (clearing it); only the functions below write
// the flags.

// A new time shift typed in the window: take every live and static aircraft
// out, then ask for a parking renewal.
extern std::atomic<bool> g_timeShiftRemovalRequest;
// A new MAX_LIVE typed in the window: trim the live aircraft to it.
extern std::atomic<bool> g_trimToMaxLiveRequest;
// AUTO_RANGE switched on in the window: compute the range.
extern std::atomic<bool> g_autoRangeRequest;
// NAV_LIGHTS_WHILE_PARKED toggled: send its value to the parked aircraft.
extern std::atomic<bool> g_navLightsRequest;
void gf_requestTimeShiftRemoval();
void gf_requestTrimToMaxLive();
void gf_requestAutoRange();
// AUTO_RANGE switched off again: a computation asked for before it must not
// undo the user's range.
void gf_withdrawAutoRangeRequest();
void gf_requestNavLights();
// True once for each posting: the request is cleared as it is taken.
bool gf_takeTimeShiftRemovalRequest();
bool gf_takeTrimToMaxLiveRequest();
bool gf_takeAutoRangeRequest();
bool gf_takeNavLightsRequest();
// A destination entered in the window becomes the first park airport.
void gf_requestParkAirportFromWindow(const std::string& code, double latitude, double longitude);
// Drops every request above (before a restart), the lookup's and the
// block's too.
void gf_clearWindowRequests();
// The destination the window asked for last, for the main loop's next 1 Hz
// pass; none once taken.
struct ParkAirportRequest {
  std::string code;
  double latitude = 0.0;
  double longitude = 0.0;
};
std::optional<ParkAirportRequest> gf_takeParkAirportRequest();

