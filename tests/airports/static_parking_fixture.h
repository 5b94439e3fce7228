// A park airport for the static parking tests: stands in a row, options,
// static and live aircraft built in the test, the log open in the test's own
// folder and the parked traffic unreachable unless a test asks for it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "airports/parking_state.h"
#include "airports/stands.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/week_slot.h"
#include "world/aircraft_records.h"
#include "feed/feed_handover.h"
#include "feed/rt_client.h"
#include "liveries/aircraft_dbase.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace hcy::test {

class StaticParkingTest : public InTempFolder {
 protected:
  // Wednesday, 10:00 to 10:30.
  static constexpr WeekSlot kNow{3, 20};

  void SetUp() override {
    gf_openLog();
    g_nowSlot = kNow;
    g_trafficClient.guid.store("");  // no login: the parked traffic is refused at once
    parking_percentage.value = 30;
    CUSTOM_PARKING_PERCENTAGE.value = -1;
    CUSTOM_MAX_PARK.value = -1;
    MAX_FIT.value = 47;
    PARK_SOFT.value = false;
    PARK_FAKE.value = false;
    WEEK.value = false;
    RT_PARKTRAFFIC_ONLY.value = false;
    INITIAL_LOAD_ONLY.value = false;
    LOG.value = true;
    g_dbHalfWingspans = {{"B738", 0.009}, {"B744", 0.017}, {"A320", 0.009}};
  }

  void TearDown() override { gf_closeLog(); }

  // Stands 1..n, about 100 m apart along a meridian, 20 m in radius.
  static void makeStands(int n) {
    for (int i = 1; i <= n; ++i) {
      g_stands.emplace_back(i, "S" + std::to_string(i), 52.0 + i * 0.0009, 4.0, 0.5, 0.0108);
    }
  }

  // A real option of B738s of KLM on the stand, on `day`, for the half hours.
  static StandOption& addOption(int standIndex, std::vector<int> slots, const std::string& callsign = "",
                                int day = kNow.weekday(), int real = 1, const std::string& callsign2 = "") {
    Stand& stand = g_stands.at(static_cast<std::size_t>(standIndex - 1));
    StandOption option;
    option.airline = "KLM";
    option.type = "B738";
    option.callsign = callsign;
    option.callsign2 = callsign2;
    for (int slot : slots) {
      option.hours.set(static_cast<std::size_t>(slot));
    }
    option.number = static_cast<std::int32_t>(stand.options.size()) + 1;
    option.day = day;
    option.real = real;
    stand.options.push_back(option);
    return stand.options.back();
  }

  // A static aircraft in the simulator on the stand.
  static AircraftRecord& addStatic(const std::string& callsign, int standIndex, int parkKind, WeekSlot parkedAt,
                                   std::uint32_t objectId, const std::string& airline = "KLM",
                                   const std::string& type = "B738") {
    const Stand& stand = g_stands.at(static_cast<std::size_t>(standIndex - 1));
    AircraftRecord& placed = g_staticAircraft.emplace_back();
    placed.callsign = callsign;
    placed.airline = airline;
    placed.icaoType = type;
    placed.standId = standIndex;
    placed.standLat = stand.latitude;
    placed.standLon = stand.longitude;
    placed.parkKind = static_cast<ParkKind>(parkKind);
    placed.parkedSlot = parkedAt;
    placed.simState = kInSimulator;
    placed.objectId = objectId;
    return placed;
  }

  // A live aircraft in the simulator in the motion state, on the stand.
  static LiveAircraft& addLive(const std::string& callsign, std::int32_t hexId, int standIndex,
                               std::int32_t motionState = kParkedAtStand, std::uint32_t objectId = 0) {
    AircraftInfo info;
    info.callsign = callsign;
    info.hexId = hexId;
    LiveAircraft& live = g_liveAircraft.emplace_back(PositionSample{}, std::move(info), 0.0);
    live.simState = kInSimulator;
    live.motionState = static_cast<MotionState>(motionState);
    live.standId = standIndex;
    live.objectId = objectId;
    return live;
  }

  static std::vector<std::string> logLines() {
    std::vector<std::string> lines = splitLines(readFile("Log.txt"));
    if (!lines.empty()) {
      lines.erase(lines.begin());  // the header
    }
    return lines;
  }

  static bool logHas(const std::string& line) {
    const std::vector<std::string> lines = logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  static std::vector<int> candidateStands() {
    std::vector<int> stands;
    for (const ParkCandidate& candidate : g_parkCandidates) {
      stands.push_back(candidate.standIndex);
    }
    return stands;
  }
};

}  // namespace hcy::test
