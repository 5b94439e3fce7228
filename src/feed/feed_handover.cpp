#include "feed/feed_handover.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "airports/airport_data.h"
#include "core/clock.h"
#include "core/exceptions.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/thread_role.h"
#include "core/time_text.h"
#include "feed/parked_cleanup.h"
#include "feed/rt_client.h"

namespace {

// 3 nm around the park airport: in latitude 3 × 1.852 / 111.2 degrees, in
// longitude the points 3 × 6076.11549 ft due west and east.
constexpr double kParkedHalfHeightDeg = 0.04996402877697842;
constexpr double kParkedHalfWidthFt = 3.0 * kFeetPerNm;
static_assert(kParkedHalfWidthFt == 18228.34647);

}  // namespace

void gf_startLiveIdCollection() { g_trafficClient.collectIds.exchange(true); }

void gf_setParkAirportElevation(std::optional<double> feet) { g_trafficClient.groundElevation.store(feet); }

void gf_takeLiveIds() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  TrafficClient& client = g_trafficClient;
  client.collectIds.exchange(false);
  // Under the lock the reader inserts with: an insertion that began before
  // the flag was cleared ends before the copy, or waits and lands after it.
  std::lock_guard lock(client.idMutex);
  // Moved, not copied, while the reader waits on the lock; the reader's
  // sets are left empty for the next collection.
  gf_keepLiveIds(std::exchange(client.liveCallsigns, {}), std::exchange(client.liveHexIds, {}));
}

namespace {

// The parked-traffic request runs off the main loop: a stalled service would
// otherwise stop every AI aircraft for as long as the reply takes. One fetch
// at a time; its outcome waits in the slot until the main loop takes it. The
// fetch thread only fetches: the main loop parses the reply, since the parse
// leaves out the user's own stands, and the stands, the stand under the user
// and the reserved stand are the main loop's.
struct ParkedFetch {
  std::string airport;  // the park airport it was asked for
  hcy::SteadyTime startedAt{};
  bool running = false;
  bool done = false;
  bool loggedIn = false;              // the request went out
  std::optional<std::string> reply;  // its body; none when the transfer failed
};

std::mutex g_parkedFetchMutex;
std::condition_variable g_parkedFetchDone;
ParkedFetch g_parkedFetch;  // guarded by g_parkedFetchMutex
// The last fetch's thread; joined before the next one starts and by the
// exit, so that none outlives the client it writes into (and, at the latest,
// when the process ends).
std::jthread g_parkedFetchThread;  // guarded by g_parkedFetchMutex

// A fetch found done this long after it was asked for belongs to an earlier
// calculation: asked for anew.
constexpr auto kParkedFetchFreshFor = std::chrono::seconds(60);

void lf_runParkedFetch(QueryBox box) {
  const hcy::ThreadRoleScope role(hcy::ThreadRole::kParkedFetch);
  TrafficClient& client = g_trafficClient;
  bool loggedIn = false;
  std::optional<std::string> reply;
  try {
    client.parkedBox = box;
    loggedIn = client.fetchParkedTraffic(reply);
  } catch (const std::exception& error) {
    gf_logError(fmt::format("parkedtraffic exception: {}", error.what()));
  }
  {
    std::lock_guard lock(g_parkedFetchMutex);
    g_parkedFetch.running = false;
    g_parkedFetch.done = true;
    g_parkedFetch.loggedIn = loggedIn;
    g_parkedFetch.reply = std::move(reply);
    g_parkedFetchDone.notify_all();
  }
  client.transfers.fetch_sub(1);  // last: the exit may reset the client from here on
}

// Starts a fetch for the park airport as it is now; caller holds the lock.
void lf_startParkedFetchLocked() {
  Airport airport;
  {
    std::lock_guard parkLock(g_parkAirportMutex);
    airport = g_parkAirport;
  }
  QueryBox box;
  box.top = airport.latitude + kParkedHalfHeightDeg;
  box.bottom = airport.latitude - kParkedHalfHeightDeg;
  const LatLon centre{airport.latitude, airport.longitude};
  box.left = gf_destinationPoint(centre, -std::numbers::pi / 2.0, kParkedHalfWidthFt).longitude;
  box.right = gf_destinationPoint(centre, std::numbers::pi / 2.0, kParkedHalfWidthFt).longitude;
  if (g_parkedFetchThread.joinable()) {
    g_parkedFetchThread.join();  // ended, or about to: it takes the lock no more
  }
  g_parkedFetch = ParkedFetch{};
  g_parkedFetch.airport = airport.code;
  g_parkedFetch.startedAt = hcy::steadyNow();
  if (g_trafficClient.guid.load().empty()) {
    g_parkedFetch.done = true;  // refused at once, without a request: no thread
    return;
  }
  g_parkedFetch.running = true;
  // The fetch uses the client's parked members until it has ended.
  g_trafficClient.transfers.fetch_add(1);
  try {
    g_parkedFetchThread = std::jthread(lf_runParkedFetch, box);
  } catch (...) {
    g_parkedFetch.running = false;
    g_trafficClient.transfers.fetch_sub(1);
    throw;
  }
}

}  // namespace

void gf_startParkedTrafficFetch() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  std::lock_guard lock(g_parkedFetchMutex);
  if (!g_parkedFetch.running) {
    lf_startParkedFetchLocked();
  }
}

void gf_resetParkedTrafficFetch() {
  std::jthread ended;
  {
    std::unique_lock lock(g_parkedFetchMutex);
    while (!hcy::waitFor(g_parkedFetchDone, lock, std::chrono::seconds(1), [] { return !g_parkedFetch.running; })) {
    }
    g_parkedFetch = ParkedFetch{};
    ended = std::move(g_parkedFetchThread);
  }
  if (ended.joinable()) {
    ended.join();
  }
}

bool gf_fetchParkedTraffic() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  TrafficClient& client = g_trafficClient;
  ParkedFetch taken;
  {
    std::unique_lock lock(g_parkedFetchMutex);
    const bool fresh = g_parkedFetch.done && g_parkedFetch.airport == gf_parkAirportCode() &&
                       hcy::steadyNow() - g_parkedFetch.startedAt <= kParkedFetchFreshFor;
    if (!g_parkedFetch.running && !fresh) {
      // Asked for without a fetch ahead (before the main loop ticks): it
      // may hold the calling thread for a few seconds at most.
      lf_startParkedFetchLocked();
      // Real time, as the request's own bounds: it waits for the network,
      // not for the program's schedule.
      g_parkedFetchDone.wait_for(lock, kParkedTrafficWait, [] { return !g_parkedFetch.running; });
    }
    if (g_parkedFetch.running) {
      // Still under way: the engine does not wait for it. This calculation
      // goes without parked traffic, and its late reply is dropped.
      gf_logError("RT parkedtraffic: no reply in time, parked traffic left out this time");
      return false;
    }
    taken = std::move(g_parkedFetch);
    g_parkedFetch = ParkedFetch{};
  }
  int status = 0;
  client.parkedRecords.clear();
  // A failed transfer counts as a reply without parked traffic.
  const bool accepted = taken.loggedIn && (!taken.reply || client.parseParkedTraffic(*taken.reply, status));
  if (!accepted) {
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
    gf_dropOverFit(records);
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const ParkedTrafficRecord& a, const ParkedTrafficRecord& b) { return a.fit < b.fit; });
  gf_mergeParkedRecord merge;
  for (const ParkedTrafficRecord& record : records) {
    merge(record);
  }
  if (merge.changed) {
    records = std::move(merge.merged);
  }
  return true;
}
