// The engine's motion of 512 live aircraft for one minute of ticks: each
// tick every aircraft advances when its front sample is due and then moves.
// Half fly straight on, half taxi round corners on the ground. Reports
// aircraft ticks per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/feed_intake.h"
#include "world/aircraft_records.h"
#include "engine/engine_tick.h"
#include "engine/sim_requests.h"
#include "liveries/aircraft_dbase.h"

namespace {

constexpr int kAircraft = 512;
constexpr int kTicks = 6000;  // one minute
constexpr double kCentreLat = 51.47;
constexpr double kCentreLon = -0.46;

// Speed serves as both ground speed and true airspeed, as in still air. Any altitude above zero
// makes the sample airborne, so ground samples must pass exactly 0.
PositionSample lf_sample(double lat, double lon, std::int32_t due, double speed, double altitude) {
  PositionSample sample;
  sample.lat = lat;
  sample.lon = lon;
  sample.dueTick = due;
  sample.groundSpeed = speed;
  sample.trueAirspeed = speed;
  sample.altitude = altitude;
  sample.airborne = altitude > 0.0;
  return sample;
}

// Rebuilds the whole fleet, even indices aloft and odd ones on the ground, and sets the simulator
// state directly. Due ticks count from the present engine tick, because the counter runs on from
// one iteration to the next.
void lf_fill() {
  g_liveAircraft.clear();
  const std::int32_t now = g_engineTicks.load();
  for (int i = 0; i < kAircraft; ++i) {
    const bool aloft = i % 2 == 0;
    LiveTrafficRecord record;
    record.hexId = static_cast<std::uint32_t>(0x400000 + i);
    record.callsign = "BAW" + std::to_string(100 + i);
    record.icaoType = "B738";
    record.lat = kCentreLat + 0.001 * i;
    record.lon = kCentreLon;
    record.airborne = aloft;
    record.altitude = aloft ? 20000.0 : 0.0;
    gf_newLiveAircraft(record);
    LiveAircraft& aircraft = g_liveAircraft.back();
    aircraft.simState = kInSimulator;
    aircraft.objectId = static_cast<std::uint32_t>(100 + i);
    aircraft.onGroundMode = !aloft;
    aircraft.motionState = aloft ? kAirborne : kOnGround;
    aircraft.samples.clear();
    double lat = record.lat;
    double lon = record.lon;
    // The last sample is due 8000 ticks ahead aloft and 20000 on the ground, both beyond the 6000
    // ticks of a run.
    for (int s = 0; s <= 40; ++s) {
      // Aloft: 2 s reports at 400 kt north; on the ground: 5 s at 12 kt,
      // alternately north and east.
      const double step = aloft ? 400.0 * 2.0 / 3600.0 / 60.0 : 12.0 * 5.0 / 3600.0 / 60.0;
      // On the ground two steps north are followed by two east, so a corner comes every 10 s.
      if (aloft || s % 4 < 2) {
        lat += step;
      } else {
        // A degree of longitude shrinks with the cosine of the latitude: at 51.47 a step of
        // 0.000278 degrees becomes about 0.000446.
        lon += step / std::cos(lat * 0.017453292519943295);
      }
      aircraft.samples.push_back(
          lf_sample(lat, lon, now + s * (aloft ? 200 : 500), aloft ? 400.0 : 12.0, record.altitude));
    }
    aircraft.lat = aircraft.samples.front().lat;
    aircraft.lon = aircraft.samples.front().lon;
    aircraft.altitude = record.altitude;
    aircraft.agl = aloft ? 20000.0 : 8.0;
  }
}

void BM_MotionOfLiveAircraft(benchmark::State& state) {
  g_dbModels = {"B738"};
  g_dbLarge = {"B738"};
  std::int64_t steps = 0;
  for (auto _ : state) {
    // Refilling stays untimed.
    state.PauseTiming();
    lf_fill();
    state.ResumeTiming();
    for (int t = 0; t < kTicks; ++t) {
      for (LiveAircraft& aircraft : g_liveAircraft) {
        if (aircraft.simState != kInSimulator) {
          continue;
        }
        if (g_engineTicks.load() >= aircraft.samples.front().dueTick) {
          aircraft.nextPosMain();
        }
        // State and front sample are read again here, so that what nextPosMain changed counts
        // within the same tick.
        if (aircraft.simState == kInSimulator && !aircraft.samples.front().stop) {
          aircraft.tick();
        }
        ++steps;
      }
      // Advanced after the whole fleet, so every aircraft sees the same tick.
      g_engineTicks.fetch_add(1);
    }
    state.PauseTiming();
    {
      // Emptied under its mutex and off the clock, so events don't pile up over the iterations.
      std::lock_guard lock(g_simConnectMutex);
      g_clientEventQueue.clear();
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(g_liveAircraft.data());
  }
  state.counters["aircraft_ticks_per_second"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MotionOfLiveAircraft)->Unit(benchmark::kMillisecond);

}  // namespace
