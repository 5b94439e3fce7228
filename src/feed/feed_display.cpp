#include "feed/feed_display.h"

#include <atomic>
#include <mutex>

// The values live here until the window object carries them as members;
// these functions are the only writers and readers.
namespace {

std::atomic<bool> s_rtAuthenticated{false};
std::atomic<int> s_trafficReaderState{3};
std::atomic<int> s_weatherReaderState{3};
std::mutex s_licenseMutex;
std::string s_rtLicenseText;

// The status panel is repainted once the window shows these values.
void lf_repaintStatusPanel() {}

}  // namespace

void gf_setRtAuthenticated(bool authenticated) {
  s_rtAuthenticated.store(authenticated);
  lf_repaintStatusPanel();
}

bool gf_rtAuthenticated() { return s_rtAuthenticated.load(); }

void gf_setRtLicenseText(std::string_view text) {
  {
    std::lock_guard lock(s_licenseMutex);
    s_rtLicenseText = text;
  }
  lf_repaintStatusPanel();
}

std::string gf_rtLicenseText() {
  std::lock_guard lock(s_licenseMutex);
  return s_rtLicenseText;
}

void gf_setTrafficReaderState(int state) {
  s_trafficReaderState.store(state);
  lf_repaintStatusPanel();
}

int gf_trafficReaderState() { return s_trafficReaderState.load(); }

void gf_setWeatherReaderState(int state) {
  s_weatherReaderState.store(state);
  lf_repaintStatusPanel();
}

int gf_weatherReaderState() { return s_weatherReaderState.load(); }
