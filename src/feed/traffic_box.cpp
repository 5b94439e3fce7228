// The live query box around the user and the feed indicators of the window.
#include <cmath>
#include <numbers>

#include "core/geometry.h"
#include "core/parameters.h"
#include "core/window_state.h"
#include "world/user_position.h"
#include "feed/rt_client.h"

namespace {

constexpr double kKmPerNm = 1.852;
constexpr double kKmPerDegreeLatitude = 111.2;
// Below this move (degrees, both axes) at the same range the box stays.
constexpr double kBoxMoveThreshold = 0.00015;

}  // namespace

void gf_updateTrafficBox() {
  const LatLon user = gf_userLatLon();
  if (!gf_hasPosition(user)) {
    return;  // the simulator reports no position yet
  }
  TrafficClient& client = g_trafficClient;
  const double range = g_lateralRangeNm.load();
  if (std::fabs(user.latitude - client.lastBoxCentre.latitude) < kBoxMoveThreshold &&
      std::fabs(user.longitude - client.lastBoxCentre.longitude) < kBoxMoveThreshold && range == client.boxRange) {
    return;
  }
  client.boxRange = range;
  client.lastBoxCentre = user;
  const double halfHeight = range * kKmPerNm / kKmPerDegreeLatitude;
  QueryBox box;
  box.top = user.latitude + halfHeight;
  box.bottom = user.latitude - halfHeight;
  box.left = gf_destinationPoint(user, -std::numbers::pi / 2.0, range * kFeetPerNm).longitude;
  box.right = gf_destinationPoint(user, std::numbers::pi / 2.0, range * kFeetPerNm).longitude;
  client.liveBox.store(box);  // whole: the reader never sees edges of two boxes
}

namespace {

void lf_showReaderState(hcy::Relaxed<ReaderState>& state, ReaderState value) {
  state = value;
  g_mainWindow.invalidate(MainWindow::panelBand);
}

}  // namespace

void gf_updateRtIndicators() {
  if (!g_mainWindow.rtAuthenticated) {
    return;
  }
  WeatherClient& weather = g_weatherClient;
  if (!weather.weatherReceived.load()) {
    if (weather.indicatorLatch) {
      lf_showReaderState(g_mainWindow.weatherReaderState, kReaderIdle);
      weather.indicatorLatch = false;
    }
  } else if (!weather.indicatorLatch) {
    weather.indicatorLatch = true;
    lf_showReaderState(g_mainWindow.weatherReaderState, kReaderActive);
  }
  TrafficClient& traffic = g_trafficClient;
  if (traffic.recordCount.load() > 0) {
    if (!traffic.indicatorLatch) {
      traffic.indicatorLatch = true;
      lf_showReaderState(g_mainWindow.trafficReaderState, kReaderActive);
    }
  } else if (traffic.indicatorLatch) {
    lf_showReaderState(g_mainWindow.trafficReaderState, kReaderIdle);
    traffic.indicatorLatch = false;
  }
}
