/*
 * Decides whether a feed record becomes a live aircraft, and builds it. gf_newLiveAircraft runs
 * the record through the type, category and altitude gates, and a record that fails one is dropped
 * without a message. What passes goes to gf_createLiveAircraft, which moves the record's texts
 * into an AircraftInfo, fills in the per-category motion values and appends the aircraft to
 * g_liveAircraft. The category is worked out once in the AircraftInfo constructor and then indexes
 * the tables.
 */
#include "engine/new_aircraft.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "airports/airport_data.h"
#include "airports/stands.h"
#include "core/random.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"
#include "world/aircraft_categories.h"

namespace {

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

// ---------------------------------------------------------------------------
// AircraftInfo and AircraftRecord

AircraftInfo::AircraftInfo(TrafficRecord&& record) : TrafficRecord(std::move(record)) {
  // The base class has taken over the record's texts by now, so icaoType here is the member; the
  // parameter has been moved from and must not be read.
  halfSpanNm = gf_halfWingspanNm(icaoType);
  category = static_cast<std::uint32_t>(gf_aircraftCategory(icaoType));
  const CategoryTables& t = kCategoryTables;
  flarePitchTicks = gf_categoryValue(t.flarePitchTicks, category);
  derotationTicks = gf_categoryValue(t.derotationTicks, category);
  rotationTicks = gf_categoryValue(t.rotationTicks, category);
  climbPitchTicks = gf_categoryValue(t.climbPitchTicks, category);
  rotationPitch = gf_jitter(gf_categoryValue(t.rotationPitchDeg, category), 2.5) * kDegToRad;
  climbPitch = gf_jitter(gf_categoryValue(t.climbPitchDeg, category), 5.0) * kDegToRad;
}

std::string AircraftRecord::standName() const {
  if (standId == 0) {
    return "sid==0?";
  }
  if (const Stand* stand = gf_standByIndex(standId)) {
    return stand->id;
  }
  return "unknown";
}

// ---------------------------------------------------------------------------
// New live aircraft

bool gf_altitudeTestOk(const LiveTrafficRecord& record) {
  const double a = record.altitude;
  // Only altitudes above 0 and below 10000 ft are compared with the elevation. With a park airport
  // at 400 ft, a report of 500 ft is 100 ft off and refused, 520 ft is still refused, and 530 ft
  // passes. Without a park airport kNoParkAirportElevationFt takes the elevation's place.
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
  // A type without a known model gets a second chance through the registration; the record is
  // dropped only when that yields no type.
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
  // Copied before the move below takes the record's texts.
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
