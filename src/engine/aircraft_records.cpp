#include "engine/aircraft_records.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <mutex>
#include <utility>

#include "airports/airport_data.h"
#include "airports/stands.h"
#include "core/parameters.h"
#include "core/random.h"
#include "engine/aircraft_categories.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"

namespace {

template <typename T>
std::vector<T> lf_reserved(std::size_t room) {
  std::vector<T> records;
  records.reserve(room);
  return records;
}

constexpr double kAltitudeGateCeilingFt = 10000.0;
constexpr double kAltitudeGateBandFt = 120.0;

// Elevation of the park airport, when one is set. The buffered merge runs on
// the Traffic Reader thread, so the airport is read under its lock.
std::optional<double> lf_parkAirportElevation() {
  std::lock_guard lock(g_parkAirportMutex);
  if (g_parkAirport.code.empty()) {
    return std::nullopt;
  }
  return static_cast<double>(g_parkAirport.elevation);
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

AircraftInfo::AircraftInfo(TrafficRecord&& record) : TrafficRecord(std::move(record)) {
  halfSpanNm = gf_halfWingspanNm(icaoType);
  category = static_cast<AircraftCategory>(gf_aircraftCategory(icaoType));
  const CategoryTables& t = kCategoryTables;
  flarePitchTicks = gf_categoryValue(t.flarePitchTicks, category);
  derotationTicks = gf_categoryValue(t.derotationTicks, category);
  rotationTicks = gf_categoryValue(t.rotationTicks, category);
  climbPitchTicks = gf_categoryValue(t.climbPitchTicks, category);
  rotationPitch = gf_jitter(gf_categoryValue(t.rotationPitchDeg, category), 2.5) * kDegToRad;
  climbPitch = gf_jitter(gf_categoryValue(t.climbPitchDeg, category), 5.0) * kDegToRad;
}

bool AircraftInfo::airlineFromCallsign() {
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

std::string AircraftRecord::standName() const {
  if (standId == 0) {
    return "sid==0?";
  }
  if (const Stand* stand = gf_standByIndex(standId)) {
    return stand->id;
  }
  return "unknown";
}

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
  if (state != motionState) {
    previousMotionState = motionState;
    motionState = state;
  }
}

// ---------------------------------------------------------------------------
// New live aircraft

bool gf_altitudeTestOk(const LiveTrafficRecord& record) {
  const double a = record.altitude;
  if (a >= kAltitudeGateCeilingFt || a <= 0.0) {
    return true;
  }
  const double reference = lf_parkAirportElevation().value_or(kNoParkAirportElevationFt);
  return std::abs(a - reference) > kAltitudeGateBandFt;
}

void gf_newLiveAircraft(LiveTrafficRecord& record) {
  if (record.icaoType.empty()) {
    record.icaoType = gf_typeOfRegistration(record.registration);
  }
  if (!gf_isKnownModel(record.icaoType)) {
    std::string fromRegistration = gf_typeOfRegistration(record.registration);
    if (fromRegistration.empty()) {
      return;
    }
    record.icaoType = std::move(fromRegistration);
  }
  if (!gf_categoryAllowed(static_cast<std::uint32_t>(gf_aircraftCategory(record.icaoType)))) {
    return;
  }
  if (!gf_altitudeTestOk(record)) {
    return;
  }
  gf_createLiveAircraft(record);
}

void gf_createLiveAircraft(LiveTrafficRecord& record) {
  record.callsignCopy = record.callsign;
  record.spare.clear();
  record.coupledChecked = false;
  const PositionSample& sample = record;
  AircraftInfo info(std::move(static_cast<TrafficRecord&>(record)));
  info.hexId = static_cast<std::int32_t>(record.hexId);
  const CategoryTables& t = kCategoryTables;
  info.taxiTurnRate = gf_categoryValue(t.taxiTurnRate, info.category);
  info.turnRate = info.taxiTurnRate;
  info.maxClimbPerTick = gf_categoryValue(t.maxClimbPerTick, info.category);
  info.taxiInSpeed = gf_categoryValue(t.taxiInSpeed, info.category);
  g_liveAircraft.emplace_back(sample, std::move(info), record.timestamp);
}

bool gf_liveCallsignInUse(const std::string& text) {
  if (text.empty()) {
    return false;
  }
  const std::string_view stem(text.data(), text.size() - 1);
  for (const LiveAircraft& aircraft : g_liveAircraft) {
    if (aircraft.simState != kRemoved && aircraft.callsign == stem) {
      return true;
    }
  }
  return false;
}
