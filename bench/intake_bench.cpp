// Merging the live traffic of 500 aircraft, one location batch every 2 s of
// feed time, through the intake slot into the live set, as the engine tick
// takes it: two records per drain. Reports records merged per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/run_flags.h"
#include "core/thread_role.h"
#include "world/aircraft_records.h"
#include "engine/engine_tick.h"
#include "engine/feed_intake.h"
#include "feed/rt_client.h"
#include "liveries/aircraft_dbase.h"

namespace {

constexpr int kAircraft = 500;
constexpr double kCentreLat = 51.47;  // Heathrow
constexpr double kCentreLon = -0.46;
constexpr double kDegToRad = 0.017453292519943295;

struct Track {
  std::uint32_t hexId;
  double lat;
  double lon;
  double trackDeg;
  double speed;  // kt
  double altitude;
  bool airborne;
};

std::vector<Track> lf_tracks() {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Track> tracks;
  for (int i = 0; i < kAircraft; ++i) {
    const bool airborne = unit(rng) < 0.85;
    const double radius = airborne ? 40.0 * unit(rng) : 1.5 * unit(rng);  // nm
    const double bearing = 2.0 * 3.141592653589793 * unit(rng);
    tracks.push_back({static_cast<std::uint32_t>(0x400000 + i * 97),
                      kCentreLat + radius / 60.0 * std::cos(bearing),
                      kCentreLon + radius / 60.0 * std::sin(bearing) / std::cos(kCentreLat * kDegToRad),
                      360.0 * unit(rng), airborne ? 140.0 + 340.0 * unit(rng) : 5.0 + 20.0 * unit(rng),
                      airborne ? 2000.0 + 35000.0 * unit(rng) : 0.0, airborne});
  }
  return tracks;
}

// The batch of one moment: every aircraft moved along its track.
std::vector<LiveTrafficRecord> lf_batch(std::vector<Track>& tracks, double time, double seconds) {
  std::vector<LiveTrafficRecord> batch;
  batch.reserve(tracks.size());
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    Track& t = tracks[i];
    const double nm = t.speed * seconds / 3600.0;
    t.lat += nm / 60.0 * std::cos(t.trackDeg * kDegToRad);
    t.lon += nm / 60.0 * std::sin(t.trackDeg * kDegToRad) / std::cos(t.lat * kDegToRad);
    t.trackDeg += 3.0;  // turning a little, so that thinning does not take every report
    LiveTrafficRecord record;
    record.hexId = t.hexId;
    record.callsign = "BAW" + std::to_string(100 + i);
    record.icaoType = i % 3 == 0 ? "A320" : "B738";
    record.registration = "G-E" + std::to_string(i);
    record.lat = t.lat;
    record.lon = t.lon;
    record.track = t.trackDeg;
    record.groundSpeed = t.speed;
    record.trueAirspeed = t.speed;
    record.altitude = t.altitude;
    record.airborne = t.airborne;
    record.timestamp = time + 0.01 * static_cast<double>(i % 100);
    batch.push_back(std::move(record));
  }
  return batch;
}

void BM_MergeLocationBatches(benchmark::State& state) {
  g_dbModels = {"A320", "B738"};
  g_dbLarge = {"A320", "B738"};
  gf_setBufferAccept(true);
  std::int64_t merged = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g_liveAircraft.clear();
    std::vector<Track> tracks = lf_tracks();
    std::vector<std::vector<LiveTrafficRecord>> batches;
    for (int b = 0; b < 10; ++b) {
      batches.push_back(lf_batch(tracks, 1.7e9 + 2.0 * b, 2.0));
    }
    state.ResumeTiming();
    for (auto& batch : batches) {
      const auto size = static_cast<std::int64_t>(batch.size());
      {
        const hcy::ThreadRoleScope reader(hcy::ThreadRole::kTrafficReader);  // the reader hands the batch over
        intakeTrafficBatch(batch, kLiveBatchAgeSeconds);
      }
      for (std::int64_t drained = 0; drained < size; drained += 2) {
        gf_drainLiveIntake();
        g_engineTicks.fetch_add(1);
      }
      merged += size;
    }
    benchmark::DoNotOptimize(g_liveAircraft.data());
  }
  state.counters["records_per_second"] = benchmark::Counter(static_cast<double>(merged), benchmark::Counter::kIsRate);
  state.counters["live_aircraft"] = static_cast<double>(g_liveAircraft.size());
}
BENCHMARK(BM_MergeLocationBatches)->Unit(benchmark::kMillisecond);

}  // namespace
