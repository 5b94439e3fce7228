#include "feed/feed_handover.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <numbers>

#include "airports/airport_data.h"
#include "core/exceptions.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/time_text.h"
#include "feed/parked_cleanup.h"
#include "feed/rt_client.h"

std::set<std::string> g_liveCallsigns;
std::set<std::uint32_t> g_liveHexIds;

namespace {

// 3 nm around the park airport: in latitude 3 × 1.852 / 111.2 degrees, in
// longitude the points 3 × 6076.11549 ft due west and east.
constexpr double kParkedHalfHeightDeg = 0.04996402877697842;
constexpr double kParkedHalfWidthFt = 18228.34647;

}  // namespace

void gf_takeLiveIds() {
  TrafficClient& client = g_trafficClient;
  client.collectIds.exchange(false);
  // Under the lock the reader inserts with: an insertion that began before
  // the flag was cleared ends before the copy, or waits and lands after it.
  std::lock_guard lock(client.idMutex);
  g_liveCallsigns = client.liveCallsigns;
  g_liveHexIds = client.liveHexIds;
  client.liveCallsigns.clear();
  client.liveHexIds.clear();
}

bool gf_fetchParkedTraffic() {
  TrafficClient& client = g_trafficClient;
  LatLon airport;
  {
    std::lock_guard lock(g_parkAirportMutex);
    airport = {g_parkAirport.latitude, g_parkAirport.longitude};
  }
  client.parkedBox.top = airport.latitude + kParkedHalfHeightDeg;
  client.parkedBox.bottom = airport.latitude - kParkedHalfHeightDeg;
  client.parkedBox.left = gf_destinationPoint(airport, -std::numbers::pi / 2.0, kParkedHalfWidthFt).longitude;
  client.parkedBox.right = gf_destinationPoint(airport, std::numbers::pi / 2.0, kParkedHalfWidthFt).longitude;
  int status = 0;
  if (!client.requestParkedTraffic(status)) {
    switch (status) {
      case 400:
        throw hcy::SysErrorException(400, "RT API parameter fault");
      case 403:
        throw hcy::SysErrorException(403, "No data for this license type");
      case 401:
        gf_logError(fmt::format("RT Parked traffic: re-authentication to RT API is needed {}", "HLCR"));
        return false;
      default:
        gf_logError(fmt::format("RT parkedtraffic error status: {}", status));
        return false;
    }
  }
  std::vector<ParkedTrafficRecord>& records = client.parkedRecords;
  // The slot of the report becomes its age: a report from the slot after
  // the current one is taken as nearly a day old.
  const int now = gf_halfHourSlotNow();
  for (ParkedTrafficRecord& record : records) {
    record.fit = now - record.fit;
    if (record.fit < 0) {
      record.fit += 48;
    }
  }
  if (!RT_PARKTRAFFIC_ONLY.value.load()) {
    lf_dropOverFit(records);
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const ParkedTrafficRecord& a, const ParkedTrafficRecord& b) { return a.fit < b.fit; });
  lf_mergeParkedRecord merge;
  for (const ParkedTrafficRecord& record : records) {
    merge(record);
  }
  if (merge.changed) {
    records = std::move(merge.merged);
  }
  return true;
}
