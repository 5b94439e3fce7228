/*
 * Carries status text, window texts and requests between threads. Requests are flags that one
 * thread raises and another clears, and the asked-for park airport is a mutex-guarded optional
 * because its text and coordinates must travel together. The window's strings change under
 * statusMutex and are followed by a repaint request for the band that shows them. On the status
 * line an error takes precedence over info texts, which expire by a count of per-second steps.
 */
#include "core/window_state.h"

#include <algorithm>

#include "core/log.h"

// Constant-initialised, so each flag holds its start value before any constructor of a static
// object runs.
std::atomic<bool> g_rereadReservedStand{false};
std::atomic<bool> g_flushStatic{false};
std::atomic<bool> g_parkTrafficOnlyRenewal{false};
std::atomic<bool> g_apfSettingsChanged{false};
std::atomic<bool> g_lookupCallsignRequest{false};
std::atomic<bool> g_blockCallsignChanged{false};
std::atomic<bool> g_rematchRequest{false};
std::atomic<int> g_userLateralRange{40};  // LATERAL_RANGE's default until the start-up copies the loaded value
std::atomic<int> g_userMaxLive{-1};
std::atomic<bool> g_rangeAtMinimum{false};
std::atomic<int> g_tickCounter{0};
std::atomic<bool> g_parkingRenewal{false};
std::atomic<std::int64_t> g_lastSimEpoch{0};

std::atomic<bool> g_timeShiftRemovalRequest{false};
std::atomic<bool> g_trimToMaxLiveRequest{false};
std::atomic<bool> g_autoRangeRequest{false};
std::atomic<bool> g_navLightsRequest{false};

namespace {

std::mutex g_parkAirportRequestMutex;
std::optional<ParkAirportRequest> g_parkAirportRequest;  // guarded by g_parkAirportRequestMutex

}  // namespace

// A second request before the first is taken replaces it: the last destination wins, and no queue
// builds up.
void gf_requestParkAirportFromWindow(const std::string& code, double latitude, double longitude) {
  std::lock_guard lock(g_parkAirportRequestMutex);
  g_parkAirportRequest = ParkAirportRequest{code, latitude, longitude};
}

std::optional<ParkAirportRequest> gf_takeParkAirportRequest() {
  std::optional<ParkAirportRequest> request;
  std::lock_guard lock(g_parkAirportRequestMutex);
  // Swapping with an empty optional hands the request out and leaves none behind in one step under
  // the lock, so no request is returned twice.
  request.swap(g_parkAirportRequest);
  return request;
}

void gf_requestStandReread() { g_rereadReservedStand = true; }
void gf_standRereadServed() { g_rereadReservedStand = false; }
void gf_requestFlushStatic() { g_flushStatic = true; }
void gf_flushStaticServed() { g_flushStatic = false; }
void gf_requestCallsignLookup() { g_lookupCallsignRequest = true; }
// The exchange reads and clears at once, so a request posted at the same moment is either returned
// now or left for the next call. Several postings before one take count as one.
bool gf_takeCallsignLookupRequest() { return g_lookupCallsignRequest.exchange(false); }
void gf_blockCallsignChangedInWindow() { g_blockCallsignChanged = true; }
void gf_blockCallsignApplied() { g_blockCallsignChanged = false; }
void gf_requestRematch() { g_rematchRequest = true; }
void gf_rematchServed() { g_rematchRequest = false; }
// Stores the value itself, so switching off before the renewal takes it cancels an earlier true.
void gf_setParkTrafficOnlyRenewal(bool on) { g_parkTrafficOnlyRenewal = on; }
bool gf_takeParkTrafficOnlyRenewal() { return g_parkTrafficOnlyRenewal.exchange(false); }
void gf_noteApfSettingsChanged() { g_apfSettingsChanged = true; }
void gf_clearApfSettingsChanged() { g_apfSettingsChanged = false; }

void gf_setUserLateralRange(int nm) { g_userLateralRange = nm; }
void gf_setUserMaxLive(int maxLive) { g_userMaxLive = maxLive; }
void gf_setRangeAtMinimum(bool atMinimum) { g_rangeAtMinimum = atMinimum; }

void gf_requestParkingRenewal() { g_parkingRenewal = true; }
void gf_clearParkingRenewal() { g_parkingRenewal = false; }
void gf_setLastSimEpoch(std::int64_t seconds) { g_lastSimEpoch = seconds; }

void gf_requestTimeShiftRemoval() { g_timeShiftRemovalRequest = true; }
void gf_requestTrimToMaxLive() { g_trimToMaxLiveRequest = true; }
void gf_requestAutoRange() { g_autoRangeRequest = true; }
// Has an effect only while the request is still waiting; one already taken is not recalled.
void gf_withdrawAutoRangeRequest() { g_autoRangeRequest = false; }
void gf_requestNavLights() { g_navLightsRequest = true; }

bool gf_takeTimeShiftRemovalRequest() { return g_timeShiftRemovalRequest.exchange(false); }
bool gf_takeTrimToMaxLiveRequest() { return g_trimToMaxLiveRequest.exchange(false); }
bool gf_takeAutoRangeRequest() { return g_autoRangeRequest.exchange(false); }
bool gf_takeNavLightsRequest() { return g_navLightsRequest.exchange(false); }

// The re-read, flush, rematch, park-traffic-only, settings-changed and parking-renewal flags are
// not touched here; each has its own clearing or taking function.
void gf_clearWindowRequests() {
  g_blockCallsignChanged = false;
  g_lookupCallsignRequest = false;
  g_timeShiftRemovalRequest = false;
  g_trimToMaxLiveRequest = false;
  g_autoRangeRequest = false;
  g_navLightsRequest = false;
  std::lock_guard lock(g_parkAirportRequestMutex);
  g_parkAirportRequest.reset();
}

namespace {

// An info text stays for this many per-second steps.
constexpr int kInfoSteps = 25;

}  // namespace

// Only marks the band for a later WM_PAINT and draws nothing itself, so callers may hold
// statusMutex.
void MainWindow::invalidate(const RECT& band) const {
  // A null handle would ask Windows to repaint every window on the desktop.
  if (HWND h = hwnd; h != nullptr) {
    InvalidateRect(h, &band, TRUE);
  }
}

// The caller must hold statusMutex. It is not recursive, so countStatusSecond, which already holds
// it, calls this instead of setInfo.
void MainWindow::setInfoLocked(std::string_view text, bool log) {
  if (!errorText.empty()) {
    return;
  }
  infoText = text;
  // At least 1, because 0 means no info text: a text set at count 0 gets stamp 1 and is cleared at
  // count 26.
  infoStamp = text.empty() ? 0 : std::max(1, statusSeconds.load());
  if (log && !text.empty()) {
    gf_logFromStatusLine(infoText);
  }
  invalidate(statusBand);
}

void MainWindow::setInfo(std::string_view text, bool log) {
  std::lock_guard lock(statusMutex);
  setInfoLocked(text, log);
}

// Empties the info text for good: clearError does not bring it back. With setInfoLocked's early
// return this keeps an info text and an error from standing together.
void MainWindow::setError(std::string_view text) {
  std::lock_guard lock(statusMutex);
  infoText.clear();
  infoStamp = 0;
  errorText = text;
  // The prefix goes to the log only; errorText keeps the bare text.
  gf_logFromStatusLine("Error " + errorText);
  invalidate(statusBand);
}

// The log flag has no effect here, since an empty text is never logged.
void MainWindow::clearInfo() { setInfo("", true); }

void MainWindow::clearError() {
  std::lock_guard lock(statusMutex);
  errorText.clear();
  invalidate(statusBand);
}

// An error leaves infoStamp at 0, so the expiry below never meets setInfoLocked's early return.
void MainWindow::countStatusSecond() {
  std::lock_guard lock(statusMutex);
  const int seconds = statusSeconds.load() + 1;
  statusSeconds = seconds;
  // Stamp 5 is cleared at the step that brings the count to 30.
  if (infoStamp > 0 && seconds - infoStamp > kInfoSteps - 1) {
    setInfoLocked("", true);
  }
}

// The member pointer picks which string to set, so the public setters differ only in field and
// band. The repaint is asked for after the text is stored; the other way round, a paint in between
// could draw the old text and leave it standing.
void MainWindow::setText(std::string MainWindow::*member, std::string_view text, const RECT& band) {
  {
    std::lock_guard lock(statusMutex);
    this->*member = text;
  }
  invalidate(band);
}

void MainWindow::setUserAircraftText(std::string_view text) { setText(&MainWindow::userAircraftText, text, panelBand); }
void MainWindow::setAirportNameText(std::string_view text) { setText(&MainWindow::airportNameText, text, statsBand); }
void MainWindow::setAirportFolderText(std::string_view text) {
  setText(&MainWindow::airportFolderText, text, statsBand);
}
void MainWindow::setQualityText(std::string_view text) { setText(&MainWindow::qualityText, text, statsBand); }
void MainWindow::setSimText(std::string_view text) { setText(&MainWindow::simText, text, panelBand); }
void MainWindow::setRtLicenseText(std::string_view text) { setText(&MainWindow::rtLicenseText, text, panelBand); }
void MainWindow::setUserStandText(std::string_view text) { setText(&MainWindow::userStandText, text, panelBand); }
// Drawn beside the CALLSIGN_2_OBJECTID box, in the controls band.
void MainWindow::setLookupText(std::string_view text) { setText(&MainWindow::lookupText, text, controlsBand); }

void MainWindow::resetForRestart() {
  {
    std::lock_guard lock(statusMutex);
    // The list holds pointers, so the loop clears the members themselves and not copies.
    for (std::string* text : {&infoText, &errorText, &userAircraftText, &airportNameText, &airportFolderText,
                              &qualityText, &simText, &rtLicenseText, &userStandText}) {
      text->clear();
    }
    // The stamp must go back with the count: a stamp of 500 kept while the count restarts at 0
    // would hold the next expiry off until 525.
    infoStamp = 0;
  }
  statusSeconds = 0;
  for (hcy::Relaxed<int>* count : {&learnedChanges, &liveCount, &maxPark, &parkedLive, &parkedStatic, &qnh,
                                   &standCount}) {
    *count = 0;
  }
  // Back to the negative start value, since 0 hours would be a possible mean.
  staticMeanFit = -1.0F;
  liveMeanFit = -1.0F;
  // These three marks start as true, unlike the group after them, so they cannot share its loop.
  for (hcy::Relaxed<bool>* mark : {&waitingForFlight, &userAircraftKnown, &timeShiftAvailable}) {
    *mark = true;
  }
  for (hcy::Relaxed<bool>* mark : {&rtAuthenticated, &airportOk, &simConnected, &flightRunning, &handmade,
                                   &staticMark}) {
    *mark = false;
  }
  trafficReaderState = kReaderHidden;
  weatherReaderState = kReaderHidden;
  // Everything shown changed: the whole window is repainted.
  if (HWND h = hwnd; h != nullptr) {
    InvalidateRect(h, nullptr, TRUE);
  }
}
