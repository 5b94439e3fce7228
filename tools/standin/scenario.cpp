/*
 * Turns JSON text into a checked Scenario and works out where one of its aircraft is at a given
 * scenario time. gf_loadScenario reads a file and passes its text to gf_parseScenario, which walks
 * the document from the root down through the helpers above it. The first fault found throws a
 * ScenarioError that starts with the place, so a caller gets a whole scenario or none. gf_stateAt
 * needs no parsing state, but it relies on what the parser enforces: point times that strictly
 * increase and ground speeds that are not negative.
 */
#include "standin/scenario.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

namespace hcy::standin {

namespace {

using nlohmann::json;

// One knot is 1852 m in 3600 s, about 0.514 m/s. The bank formula needs metres per second because
// lf_gravity is in m/s².
constexpr double lf_knotInMetresPerSecond = 1852.0 / 3600.0;
constexpr double lf_gravity = 9.80665;  // m/s²
constexpr double lf_pi = 3.14159265358979323846;
// Airliners keep well inside this; a steeper value means the track turns
// faster than any aircraft could, and the bank would only look wrong.
constexpr double lf_maxRoll = 35.0;

// Being noreturn, it lets callers go on to dereference an iterator or leave out a return after the
// call. An empty `where` stands for the root of the document and drops the "place: " prefix.
[[noreturn]] void lf_fail(const std::string& where, const std::string& what) {
  throw ScenarioError(where.empty() ? what : where + ": " + what);
}

// The reference points into `object`, so it must not outlive the parsed document.
const json& lf_member(const json& object, const char* key, const std::string& where) {
  const auto found = object.find(key);
  if (found == object.end()) {
    lf_fail(where, fmt::format("\"{}\" is missing", key));
  }
  return *found;
}

// Numeric text such as "180" is refused, not converted; both whole and fractional JSON numbers
// pass.
double lf_number(const json& value, const char* key, const std::string& where) {
  if (!value.is_number()) {
    lf_fail(where, fmt::format("\"{}\" must be a number, not {}", key, value.dump()));
  }
  const double number = value.get<double>();
  // A NaN would slip through the range checks further on, since both `x < low` and `x > high` are
  // false for it.
  if (!std::isfinite(number)) {
    lf_fail(where, fmt::format("\"{}\" must be a finite number", key));
  }
  return number;
}

double lf_requiredNumber(const json& object, const char* key, const std::string& where) {
  return lf_number(lf_member(object, key, where), key, where);
}

// Only an absent key gives the fallback. A key that is present with null or another wrong type is
// still an error, so a mistyped value never turns silently into a default.
double lf_optionalNumber(const json& object, const char* key, double fallback, const std::string& where) {
  const auto found = object.find(key);
  return found == object.end() ? fallback : lf_number(*found, key, where);
}

std::string lf_text(const json& value, const char* key, const std::string& where) {
  if (!value.is_string()) {
    lf_fail(where, fmt::format("\"{}\" must be a text, not {}", key, value.dump()));
  }
  return value.get<std::string>();
}

std::string lf_requiredText(const json& object, const char* key, const std::string& where) {
  return lf_text(lf_member(object, key, where), key, where);
}

std::string lf_optionalText(const json& object, const char* key, const std::string& fallback,
                            const std::string& where) {
  const auto found = object.find(key);
  return found == object.end() ? fallback : lf_text(*found, key, where);
}

// The numbers 0 and 1 are not taken as flags; the value must be a JSON boolean.
bool lf_optionalFlag(const json& object, const char* key, bool fallback, const std::string& where) {
  const auto found = object.find(key);
  if (found == object.end()) {
    return fallback;
  }
  if (!found->is_boolean()) {
    lf_fail(where, fmt::format("\"{}\" must be true or false, not {}", key, found->dump()));
  }
  return found->get<bool>();
}

void lf_requireObject(const json& value, const std::string& where) {
  if (!value.is_object()) {
    lf_fail(where, "must be a JSON object");
  }
}

// The limits themselves are allowed, so -180 and 180 both pass although they name the same
// meridian.
void lf_checkPosition(double latitude, double longitude, const std::string& where) {
  if (latitude < -90.0 || latitude > 90.0) {
    lf_fail(where, fmt::format("latitude {} lies outside -90..90", latitude));
  }
  if (longitude < -180.0 || longitude > 180.0) {
    lf_fail(where, fmt::format("longitude {} lies outside -180..180", longitude));
  }
}

// The service keys its entries by the 24-bit address in hexadecimal.
std::string lf_hexId(const json& object, const std::string& where, std::set<std::string>& seen) {
  const std::string hexId = lf_requiredText(object, "hexId", where);
  const bool hexDigits = std::all_of(hexId.begin(), hexId.end(), [](unsigned char c) { return std::isxdigit(c); });
  if (hexId.empty() || hexId.size() > 6 || !hexDigits) {
    lf_fail(where, fmt::format("\"hexId\" \"{}\" is not a hexadecimal address of 1 to 6 digits", hexId));
  }
  // Only the copy used for comparing is lowered: "4CA8F2" and "4ca8f2" count as the same address,
  // while the returned id keeps the spelling of the file. The set belongs to the caller and
  // decides how far uniqueness reaches.
  std::string key = hexId;
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  if (!seen.insert(key).second) {
    lf_fail(where, fmt::format("\"hexId\" \"{}\" is used twice", hexId));
  }
  return hexId;
}

// std::fmod keeps the sign of its first argument, hence the correction: -90 stays -90 and becomes
// 270, while 725 becomes 5 and 360 becomes 0.
double lf_normalDegrees(double degrees) {
  const double normal = std::fmod(degrees, 360.0);
  return normal < 0.0 ? normal + 360.0 : normal;
}

// The signed change from one angle to another the short way round, degrees.
double lf_angleChange(double from, double to) {
  // From 350 to 10 the raw difference is -340, which becomes +20; from 10 to 350 it is 340, which
  // becomes -20. An exact half turn keeps the sign it came with.
  double change = std::fmod(to - from, 360.0);
  if (change > 180.0) {
    change -= 360.0;
  } else if (change < -180.0) {
    change += 360.0;
  }
  return change;
}

TrackPoint lf_trackPoint(const json& value, const std::string& where) {
  lf_requireObject(value, where);
  TrackPoint point;
  point.time = lf_requiredNumber(value, "t", where);
  point.latitude = lf_requiredNumber(value, "lat", where);
  point.longitude = lf_requiredNumber(value, "lon", where);
  lf_checkPosition(point.latitude, point.longitude, where);
  point.altitude = lf_requiredNumber(value, "alt", where);
  point.groundSpeed = lf_requiredNumber(value, "gs", where);
  // With no negative speeds, the share of distance computed in gf_stateAt stays within 0 and 1 and
  // the aircraft never leaves its segment.
  if (point.groundSpeed < 0.0) {
    lf_fail(where, fmt::format("\"gs\" {} is negative", point.groundSpeed));
  }
  point.track = lf_normalDegrees(lf_requiredNumber(value, "trk", where));
  point.verticalSpeed = lf_optionalNumber(value, "vs", 0.0, where);
  point.onGround = lf_optionalFlag(value, "gnd", false, where);
  // Must come after the track is set, because the track, already normalised, is the fallback.
  point.heading = lf_normalDegrees(lf_optionalNumber(value, "hdg", point.track, where));
  return point;
}

ScenarioAircraft lf_aircraft(const json& value, const std::string& where, std::set<std::string>& hexIds) {
  lf_requireObject(value, where);
  ScenarioAircraft aircraft;
  aircraft.hexId = lf_hexId(value, where, hexIds);
  aircraft.callsign = lf_optionalText(value, "callsign", "", where);
  // Error places from here on carry the callsign, or the hex id if there is none, as in
  // "aircraft[0] (BAW27K)". That is why those two members are read first.
  const std::string named = where + " (" + (aircraft.callsign.empty() ? aircraft.hexId : aircraft.callsign) + ")";
  aircraft.type = lf_requiredText(value, "type", named);
  aircraft.registration = lf_optionalText(value, "registration", "", named);
  aircraft.origin = lf_optionalText(value, "origin", "", named);
  aircraft.destination = lf_optionalText(value, "destination", "", named);
  aircraft.category = lf_optionalText(value, "category", "A3", named);
  aircraft.provider = lf_optionalText(value, "provider", "X", named);
  // The size test comes first so that [0] is read only from a text of one character. The cast
  // matters because std::isupper is undefined for negative char values.
  if (aircraft.provider.size() != 1 || !std::isupper(static_cast<unsigned char>(aircraft.provider[0]))) {
    lf_fail(named, fmt::format("\"provider\" \"{}\" is not one capital letter", aircraft.provider));
  }
  // The default depends on the provider, so the provider has to be read and checked before this.
  aircraft.sourceKind = lf_optionalText(value, "source", aircraft.provider == "T" ? "flarm" : "adsb_icao", named);
  const bool kindLetters = std::all_of(aircraft.sourceKind.begin(), aircraft.sourceKind.end(),
                                       [](unsigned char c) { return std::islower(c) || c == '_'; });
  // std::all_of is true for an empty range, so empty text needs its own test.
  if (aircraft.sourceKind.empty() || !kindLetters) {
    lf_fail(named, fmt::format("\"source\" \"{}\" is not a kind such as \"adsb_icao\" or \"mlat\"",
                               aircraft.sourceKind));
  }
  const json& track = lf_member(value, "track", named);
  if (!track.is_array() || track.empty()) {
    lf_fail(named, "\"track\" must be an array of at least one point");
  }
  for (std::size_t i = 0; i < track.size(); ++i) {
    const std::string pointWhere = fmt::format("{} track[{}]", named, i);
    TrackPoint point = lf_trackPoint(track[i], pointWhere);
    // Strictly increasing times keep the segment span in gf_stateAt above zero, where it is a
    // divisor, and keep the track sorted for the binary search there. The first point has no
    // predecessor to compare with.
    if (!aircraft.track.empty() && point.time <= aircraft.track.back().time) {
      lf_fail(pointWhere,
              fmt::format("\"t\" {} is not after the previous point's {}", point.time, aircraft.track.back().time));
    }
    aircraft.track.push_back(point);
  }
  return aircraft;
}

ScenarioParked lf_parked(const json& value, const std::string& where, std::set<std::string>& hexIds) {
  lf_requireObject(value, where);
  ScenarioParked parked;
  parked.hexId = lf_hexId(value, where, hexIds);
  parked.latitude = lf_requiredNumber(value, "latitude", where);
  parked.longitude = lf_requiredNumber(value, "longitude", where);
  lf_checkPosition(parked.latitude, parked.longitude, where);
  parked.stand = lf_requiredText(value, "stand", where);
  parked.type = lf_requiredText(value, "type", where);
  parked.registration = lf_optionalText(value, "registration", "", where);
  parked.callsign = lf_optionalText(value, "callsign", "", where);
  // May be negative: -1800 means last seen half an hour before scenario second 0.
  parked.seen = lf_requiredNumber(value, "seen", where);
  return parked;
}

}  // namespace

Scenario gf_parseScenario(std::string_view jsonText) {
  json root;
  try {
    root = json::parse(jsonText);
  } catch (const json::parse_error& error) {
    throw ScenarioError(fmt::format("not valid JSON: {}", error.what()));
  }
  lf_requireObject(root, "the scenario");
  Scenario scenario;

  const json& airport = lf_member(root, "airport", "");
  lf_requireObject(airport, "airport");
  scenario.airport.icao = lf_requiredText(airport, "icao", "airport");
  scenario.airport.latitude = lf_requiredNumber(airport, "latitude", "airport");
  scenario.airport.longitude = lf_requiredNumber(airport, "longitude", "airport");
  lf_checkPosition(scenario.airport.latitude, scenario.airport.longitude, "airport");
  scenario.airport.elevation = lf_optionalNumber(airport, "elevation", 0.0, "airport");
  // Read as a double so that 1009.0 passes and 1009.5 is refused. After the range test the cast to
  // int loses nothing.
  const double qnh = lf_optionalNumber(airport, "qnh", 1013.0, "airport");
  if (qnh != std::floor(qnh) || qnh < 900.0 || qnh > 1100.0) {
    lf_fail("airport", fmt::format("\"qnh\" {} is not a whole number of hPa in 900..1100", qnh));
  }
  scenario.airport.qnh = static_cast<int>(qnh);
  // Falls back to the airport's own code, which must therefore be read earlier.
  scenario.airport.metarStation = lf_optionalText(airport, "metar", scenario.airport.icao, "airport");

  scenario.startOffset = lf_optionalNumber(root, "startOffset", 0.0, "");
  const std::string account = lf_optionalText(root, "account", "professional", "");
  if (account == "professional") {
    scenario.account = AccountType::Professional;
  } else if (account == "standard") {
    scenario.account = AccountType::Standard;
  } else {
    lf_fail("", fmt::format("\"account\" must be \"professional\" or \"standard\", not \"{}\"", account));
  }

  // Each list has its own set: an address may stand once among the aircraft and once among the
  // parked, but not twice in either.
  std::set<std::string> liveIds;
  // A missing list leaves the vector empty, which is a valid scenario; a list given as null is
  // refused as not being an array.
  if (const auto found = root.find("aircraft"); found != root.end()) {
    if (!found->is_array()) {
      lf_fail("", "\"aircraft\" must be an array");
    }
    for (std::size_t i = 0; i < found->size(); ++i) {
      scenario.aircraft.push_back(lf_aircraft((*found)[i], fmt::format("aircraft[{}]", i), liveIds));
    }
  }
  std::set<std::string> parkedIds;
  if (const auto found = root.find("parked"); found != root.end()) {
    if (!found->is_array()) {
      lf_fail("", "\"parked\" must be an array");
    }
    for (std::size_t i = 0; i < found->size(); ++i) {
      scenario.parked.push_back(lf_parked((*found)[i], fmt::format("parked[{}]", i), parkedIds));
    }
  }
  return scenario;
}

Scenario gf_loadScenario(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw ScenarioError(fmt::format("{}: cannot be opened", file.string()));
  }
  // The extra parentheses around the first iterator keep the line from being read as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    return gf_parseScenario(text);
  } catch (const ScenarioError& error) {
    // Thrown again with the file in front, giving texts such as "file: airport: "icao" is
    // missing".
    throw ScenarioError(fmt::format("{}: {}", file.string(), error.what()));
  }
}

std::optional<AircraftState> gf_stateAt(const ScenarioAircraft& aircraft, double time) {
  const std::vector<TrackPoint>& track = aircraft.track;
  // Both ends count as present: a track from 0 to 60 has a state at 0 and at 60, none at 60.1. A
  // track of one point exists at that instant only.
  if (track.empty() || time < track.front().time || time > track.back().time) {
    return std::nullopt;
  }
  // The first point later than the time; the segment ends there.
  const auto after = std::upper_bound(track.begin(), track.end(), time,
                                      [](double t, const TrackPoint& point) { return t < point.time; });
  // Past the range test, the search reaches the end only when the time equals the last point's. No
  // segment follows from which to take a turn, so the roll is 0.
  if (after == track.end() || after == track.begin()) {
    const TrackPoint& point = after == track.end() ? track.back() : track.front();
    return AircraftState{point.latitude,    point.longitude, point.altitude,
                         point.groundSpeed, point.track,     point.verticalSpeed,
                         point.onGround,    point.heading,   0.0};
  }
  const TrackPoint& from = *(after - 1);
  const TrackPoint& to = *after;
  const double span = to.time - from.time;
  const double elapsed = time - from.time;
  const double share = elapsed / span;

  // Even change of speed: the distance covered grows with the mean speed so
  // far, against the mean speed of the whole segment.
  const double meanSpeed = (from.groundSpeed + to.groundSpeed) / 2.0;
  // If both speeds are 0 the distance formula would divide 0 by 0, so position then simply follows
  // the time.
  double covered = share;
  if (meanSpeed > 0.0) {
    const double speedNow = from.groundSpeed + (to.groundSpeed - from.groundSpeed) * share;
    // From 100 to 200 kt over 60 s, the speed after 30 s is 150 and the share covered is (125 ×
    // 30) ÷ (150 × 60), about 0.42 instead of 0.5. Knots times seconds appear above and below, so
    // no conversion is needed.
    covered = ((from.groundSpeed + speedNow) / 2.0 * elapsed) / (meanSpeed * span);
  }

  AircraftState state;
  state.latitude = from.latitude + (to.latitude - from.latitude) * covered;
  // From 179.9 to -179.9 the change is +0.2, not -359.8. Three quarters along this gives 180.05,
  // which the next line brings back to -179.95.
  const double longitude = from.longitude + lf_angleChange(from.longitude, to.longitude) * covered;
  state.longitude = longitude > 180.0 ? longitude - 360.0 : (longitude < -180.0 ? longitude + 360.0 : longitude);
  state.altitude = from.altitude + (to.altitude - from.altitude) * share;
  state.groundSpeed = from.groundSpeed + (to.groundSpeed - from.groundSpeed) * share;
  // Kept signed, clockwise positive, because the roll below takes its direction from it. Track and
  // heading follow the distance covered, as the position does; altitude and the speeds follow
  // time.
  const double turn = lf_angleChange(from.track, to.track);
  state.track = lf_normalDegrees(from.track + turn * covered);
  state.heading = lf_normalDegrees(from.heading + lf_angleChange(from.heading, to.heading) * covered);
  state.verticalSpeed = from.verticalSpeed + (to.verticalSpeed - from.verticalSpeed) * share;
  // Touching down or lifting off happens at a point, not before it.
  state.onGround = elapsed == 0.0 ? from.onGround : from.onGround && to.onGround;
  if (!state.onGround) {
    // A coordinated turn: tan(bank) = speed × turn rate ÷ g.
    const double turnRate = turn / span * lf_pi / 180.0;
    // At 180 kt (92.6 m/s) a turn of 90° in 30 s is 3° per second and gives about 26° of bank; at
    // 450 kt the same rate would give about 51° and is cut to 35.
    const double roll = std::atan(state.groundSpeed * lf_knotInMetresPerSecond * turnRate / lf_gravity) * 180.0 / lf_pi;
    state.roll = std::clamp(roll, -lf_maxRoll, lf_maxRoll);
  }
  return state;
}

// Points on an edge count as inside.
bool Box::contains(double latitude, double longitude) const {
  if (latitude > top || latitude < bottom) {
    return false;
  }
  if (left <= right) {
    return longitude >= left && longitude <= right;
  }
  // For left 170 and right -170, the longitudes 175 and -175 are inside and 0 is not: being past
  // either edge is enough here, while an ordinary box needs both.
  return longitude >= left || longitude <= right;
}

}  // namespace hcy::standin
