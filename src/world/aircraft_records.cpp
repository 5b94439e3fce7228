/*
 * Holds the shared lists of live and static aircraft and builds, describes and updates the records
 * in them. A record is built in layers: the identity is moved into an aircraft with a stand, and a
 * live aircraft starts without one but with its first sample queued. The text functions build on
 * one another, so a changed width in one shows in the longer forms too.
 */
#include "world/aircraft_records.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <utility>

#include "core/parameters.h"

namespace {

// Sets capacity, not size: the vector starts empty, and the first `room` records go in without a
// reallocation.
template <typename T>
std::vector<T> lf_reserved(std::size_t room) {
  std::vector<T> records;
  records.reserve(room);
  return records;
}

}  // namespace

std::vector<LiveAircraft> g_liveAircraft = lf_reserved<LiveAircraft>(512);

bool gf_categoryAllowed(std::uint32_t category) {
  switch (category) {
    case kLight:
      return LIGHT_AIRCRAFT.value;
    case kHighPerf:
      return HIGH_PERF_AIRCRAFT.value;
    case kRotorcraft:
      return HELICOPTERS.value;
    // Buzjets, large and heavy aircraft have no setting and pass, as does a number above 5.
    default:
      return true;
  }
}
std::vector<AircraftRecord> g_staticAircraft = lf_reserved<AircraftRecord>(256);
std::set<std::string> g_noMatchSet;
std::vector<std::string> g_notCreatedList;
std::deque<std::uint32_t> g_twinCheckIds;

// ---------------------------------------------------------------------------
// AircraftInfo

bool AircraftInfo::airlineFromCallsign() {
  // Must come first: the test below reads index 3, so three letters alone fail here.
  if (callsign.size() <= 3) {
    return false;
  }
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (!upper(callsign[0]) || !upper(callsign[1]) || !upper(callsign[2]) || callsign[3] < '0' || callsign[3] > '9') {
    return false;
  }
  airline = callsign.substr(0, 3);
  return true;
}

bool AircraftInfo::hasValidCallsign() const {
  return !callsign.empty() && callsign != "@@@@@@@@" && callsign.size() <= 8;
}

std::string AircraftInfo::flightText() const { return fmt::format("{:3} {:4}", airline, icaoType); }

std::string AircraftInfo::callsignText() const { return fmt::format("{:8}", callsign); }

std::string AircraftInfo::routeText() const {
  if (origin.empty() && destination.empty()) {
    // As wide as a route of two three-letter codes (3 + 2 + 3), which keeps the log columns
    // aligned.
    return std::string(8, ' ');
  }
  return fmt::format("{:3}->{:3}", origin, destination);
}

std::string AircraftInfo::shortText() const {
  return callsignText() + fmt::format(" {} {}", registration, flightText());
}

std::string AircraftInfo::typeAndRegText() const { return flightText() + " " + registration; }

std::string AircraftInfo::logText() const {
  return fmt::format("{} {:8} {} {}", callsignText(), registration, routeText(), flightText());
}

// ---------------------------------------------------------------------------
// AircraftRecord and LiveAircraft

AircraftRecord::AircraftRecord(AircraftInfo&& info, std::int32_t stand, double latitude, double longitude,
                               double headingOfStand, bool cargoAttribute)
    : AircraftInfo(std::move(info)),
      standLat(latitude),
      standLon(longitude),
      standHeading(headingOfStand),
      standId(stand),
      cargoStand(cargoAttribute) {}

void AircraftRecord::forgetStand() {
  standLat = 0.0;
  standLon = 0.0;
  standHeading = 0.0;
  standId = 0;
  cargoStand = false;
}

LiveAircraft::LiveAircraft(const PositionSample& first, AircraftInfo&& info, double feedTime)
    : AircraftRecord(std::move(info), 0, 0.0, 0.0, 0.0, false), lastFeedTime(feedTime) {
  samples.push_back(first);
}

void LiveAircraft::setMotionState(MotionState state) {
  // Without this test, setting kAirborne twice would make kAirborne its own previous state and
  // lose the one before it.
  if (state != motionState) {
    previousMotionState = motionState;
    motionState = state;
  }
}

bool gf_liveCallsignInUse(const std::string& text) {
  // For an empty text, size() - 1 below would wrap round to a huge length.
  if (text.empty()) {
    return false;
  }
  const std::string_view stem(text.data(), text.size() - 1);
  for (const LiveAircraft& aircraft : g_liveAircraft) {
    // A removed aircraft can still be in the list, but no longer holds its callsign.
    if (aircraft.simState != kRemoved && aircraft.callsign == stem) {
      return true;
    }
  }
  return false;
}
