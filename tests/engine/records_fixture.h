// A small aircraft data base, feed records and live aircraft for the engine
// tests. Every test runs as its own process, so the engine's globals start
// empty in each.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "airports/airport_data.h"
#include "core/geometry.h"
#include "engine/feed_intake.h"
#include "world/aircraft_records.h"
#include "engine/engine_tick.h"
#include "world/traffic_records.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"
#include "support/temp_folder.h"

namespace hcy::test {

// One type per category: C172 Light, C25A Buzjets, B738 Large, B77W Heavy,
// F16 HighPerf, EC35 Rotorcraft. PHBXA is a registered B738, PHXYZ a
// registered type the data base does not list as a model.
inline void gf_fillTestDataBase() {
  for (const char* type : {"C172", "C25A", "B738", "B77W", "F16", "EC35"}) {
    g_dbModels.insert(type);
  }
  g_dbBuzjet.insert("C25A");
  g_dbLarge.insert("B738");
  g_dbHeavy.insert("B77W");
  g_dbHighPerformance.insert("F16");
  g_dbRotorcraft.insert("EC35");
  g_dbHalfWingspans["B738"] = 0.0097;  // 17.9 m
  g_dbHalfWingspans["B77W"] = 0.0176;
  g_categoryHalfSpans = {0.0030, 0.0060, 0.0090, 0.0170, 0.0050, 0.0030};
  RegistrationInfo boeing;
  boeing.icaoType = "B738";
  g_dbRegistrations["PHBXA"] = boeing;
  RegistrationInfo odd;
  odd.icaoType = "ZZZZ";
  g_dbRegistrations["PHXYZ"] = odd;
}

inline constexpr double kBaseLat = 52.3;
inline constexpr double kBaseLon = 4.76;

// A report of a B738 at the base position, on the ground and standing.
inline LiveTrafficRecord gf_record(std::uint32_t hexId, double timestamp, std::string callsign = "KLM1234",
                                   std::string type = "B738") {
  LiveTrafficRecord record;
  record.hexId = hexId;
  record.timestamp = timestamp;
  record.callsign = std::move(callsign);
  record.icaoType = std::move(type);
  record.registration = "PHBXB";
  record.lat = kBaseLat;
  record.lon = kBaseLon;
  return record;
}

// A sample `metres` from (lat, lon) along `bearingDeg`.
inline PositionSample gf_sampleAt(double lat, double lon, double bearingDeg, double metres) {
  const LatLon point = gf_destinationPoint({lat, lon}, bearingDeg * kDegToRad, metres / 0.3048);
  PositionSample sample;
  sample.lat = point.latitude;
  sample.lon = point.longitude;
  return sample;
}

// A live aircraft built from `record` through the gates; it must pass them.
inline LiveAircraft& gf_addLive(LiveTrafficRecord record) {
  const std::size_t before = g_liveAircraft.size();
  gf_newLiveAircraft(record);
  EXPECT_EQ(g_liveAircraft.size(), before + 1) << "the record did not pass the gates";
  return g_liveAircraft.back();
}

// An aircraft in the simulator, moving on the ground, with `samples` as its
// queue (the first one its front).
inline LiveAircraft& gf_addGroundAircraft(std::uint32_t hexId, std::initializer_list<PositionSample> queue) {
  LiveAircraft& aircraft = gf_addLive(gf_record(hexId, 1000.0, "KLM" + std::to_string(hexId)));
  aircraft.simState = kInSimulator;
  aircraft.objectId = 100 + hexId;
  aircraft.onGroundMode = true;
  aircraft.motionState = kOnGround;
  aircraft.previousMotionState = kNew;
  aircraft.samples.assign(queue.begin(), queue.end());
  if (!aircraft.samples.empty()) {
    aircraft.lat = aircraft.samples.front().lat;
    aircraft.lon = aircraft.samples.front().lon;
  }
  return aircraft;
}

class EngineTest : public InTempFolder {
 protected:
  void SetUp() override { gf_fillTestDataBase(); }
};

}  // namespace hcy::test
