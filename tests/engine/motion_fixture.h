// Live aircraft set up for the motion tests: samples placed by bearing and
// distance from the base position, aircraft on the ground or aloft in the
// simulator, and the client events they queued.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "world/aircraft_records.h"
#include "engine/engine_tick.h"
#include "world/sim_data.h"
#include "engine/sim_requests.h"
#include "records_fixture.h"

namespace hcy::test {

inline constexpr std::int32_t kMotionNow = 10000;

// A sample `metres` from the base along `bearingDeg`.
inline PositionSample gf_motionSample(double bearingDeg, double metres, std::int32_t dueTick,
                                      double groundSpeed = 10.0) {
  PositionSample sample = gf_sampleAt(kBaseLat, kBaseLon, bearingDeg, metres);
  sample.dueTick = dueTick;
  sample.groundSpeed = groundSpeed;
  return sample;
}

// The same sample aloft at `altitude` ft.
inline PositionSample gf_aloft(PositionSample sample, double altitude, double verticalSpeed = 0.0) {
  sample.airborne = true;
  sample.altitude = altitude;
  sample.verticalSpeed = verticalSpeed;
  sample.trueAirspeed = sample.groundSpeed;
  return sample;
}

// An aircraft of `type` in the simulator flying (motion state 4) with the
// queue given, at the front sample's place and altitude.
inline LiveAircraft& gf_addFlyingAircraft(std::uint32_t hexId, std::initializer_list<PositionSample> queue,
                                          const std::string& type = "B738") {
  LiveTrafficRecord record = gf_record(hexId, 1000.0, "KLM" + std::to_string(hexId), type);
  record.airborne = true;
  record.altitude = 5000.0;
  LiveAircraft& aircraft = gf_addLive(std::move(record));
  aircraft.simState = kInSimulator;
  aircraft.objectId = 100 + hexId;
  aircraft.onGroundMode = false;
  aircraft.motionState = kAirborne;
  aircraft.samples.assign(queue.begin(), queue.end());
  aircraft.lat = aircraft.samples.front().lat;
  aircraft.lon = aircraft.samples.front().lon;
  aircraft.altitude = aircraft.samples.front().altitude;
  return aircraft;
}

// The client events queued since the last call, as (event id, value).
inline std::vector<std::pair<std::uint32_t, std::uint32_t>> gf_takeClientEvents() {
  std::lock_guard lock(g_simConnectMutex);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> events;
  for (const ClientEventRequest& event : g_clientEventQueue) {
    events.emplace_back(event.eventId, event.value);
  }
  g_clientEventQueue.clear();
  return events;
}

inline std::int32_t gf_countEvent(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& events,
                                  std::uint32_t eventId, std::uint32_t value) {
  std::int32_t count = 0;
  for (const auto& event : events) {
    count += event.first == eventId && event.second == value ? 1 : 0;
  }
  return count;
}

class MotionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_engineTicks = kMotionNow;
  }
};

}  // namespace hcy::test
