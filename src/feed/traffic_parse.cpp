// One entry of a traffic reply into one record. The service describes each
// aircraft as a JSON array of positional elements; these rules decide which
// reports become traffic and what each element means.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "airports/airport_data.h"
#include "airports/apf_state.h"
#include "airports/parking_state.h"
#include "airports/stands.h"
#include "core/exceptions.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/replay_clock.h"
#include "core/text.h"
#include "core/thread_role.h"
#include "core/time_text.h"
#include "core/window_state.h"
#include "world/aircraft_categories.h"
#include "world/sim_events.h"
#include "world/user_position.h"
#include "feed/rt_client.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/registration_lookup.h"

namespace {

using nlohmann::json;

// Positions in the array of one live aircraft.
namespace live {
constexpr std::size_t hexId = 0;
constexpr std::size_t latitude = 1;
constexpr std::size_t longitude = 2;
constexpr std::size_t track = 3;
constexpr std::size_t altitude = 4;
constexpr std::size_t groundSpeed = 5;
constexpr std::size_t mark = 7;
constexpr std::size_t type = 8;
constexpr std::size_t registration = 9;
constexpr std::size_t timestamp = 10;
constexpr std::size_t origin = 11;
constexpr std::size_t destination = 12;
constexpr std::size_t callsign = 13;
constexpr std::size_t verticalSpeed = 15;
constexpr std::size_t source = 17;
constexpr std::size_t altitude2 = 18;
constexpr std::size_t trueAirspeed = 20;
constexpr std::size_t roll = 23;
constexpr std::size_t heading = 25;
constexpr std::size_t category = 28;
}  // namespace live

// Positions in the array of one parked aircraft (its member name is the hex id).
namespace parked {
constexpr std::size_t latitude = 0;
constexpr std::size_t longitude = 1;
constexpr std::size_t stand = 2;
constexpr std::size_t type = 3;
constexpr std::size_t registration = 4;
constexpr std::size_t seen = 5;
constexpr std::size_t callsign = 6;
}  // namespace parked

constexpr std::size_t kLongestRegistration = 12;
constexpr std::size_t kLongestParkedCallsign = 8;
constexpr double kFeetPerHpa = 30.0;
constexpr double kParkAirportRadiusNm = 5.0;
constexpr double kLowTrafficCeilingFt = 3000.0;

const json& lf_null() {
  static const json null;
  return null;
}

// Element `index` of an entry; a short array reads as null there. An entry
// that is no array is a JSON type error (logged by the caller).
const json& lf_at(const json& entry, std::size_t index) {
  if (!entry.is_array()) {
    return entry.at(index);
  }
  return index < entry.size() ? entry[index] : lf_null();
}

// A text element that is no JSON string reads as an empty text.
const std::string& lf_text(const json& value) {
  static const std::string empty;
  return value.is_string() ? value.get_ref<const std::string&>() : empty;
}

// Only a floating-point value; an integer there counts as absent.
double lf_float(const json& value) { return value.is_number_float() ? value.get<double>() : 0.0; }

// Any JSON number.
std::optional<double> lf_number(const json& value) {
  if (!value.is_number()) {
    return std::nullopt;
  }
  return value.get<double>();
}

bool lf_upperOrDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// The kind of source of a live report. The service puts its provider's tag
// before it ("X_adsb_icao", "T_flarm", "F_adsb_icao"): upper-case letters or
// digits and an underscore. A bare kind ("adsb_icao") reads as it is.
std::string_view lf_sourceKind(std::string_view source) {
  const std::size_t underscore = source.find('_');
  if (underscore == 0 || underscore == std::string_view::npos) {
    return source;
  }
  const std::string_view tag = source.substr(0, underscore);
  return lf_upperOrDigits(tag) ? source.substr(underscore + 1) : source;
}

// Parked stands come as "ICAO_stand" ("EGLL_501"); the airport's own stand
// names, the user's reserved one among them, carry no airport prefix.
std::string_view lf_standWithoutAirport(std::string_view stand) {
  const std::size_t underscore = stand.find('_');
  if (underscore < 3 || underscore > 4) {  // npos included: no prefix
    return stand;
  }
  return lf_upperOrDigits(stand.substr(0, underscore)) ? stand.substr(underscore + 1) : stand;
}

std::string lf_withoutNull(const std::string& text) { return text == "null" ? std::string() : text; }

std::string lf_registration(const std::string& text) {
  return text.size() > kLongestRegistration || text == "null" ? std::string() : text;
}

std::string lf_typeCode(const std::string& text) {
  return text == "0" || text == "ZZZZ" ? std::string() : text;
}

// The ICAO address as hexadecimal text; 0 when it does not parse whole.
std::uint32_t lf_parseHex(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) {
    return 0;
  }
  return value;
}

// A position the simulator cannot show: off the globe, or in the area near
// 0°N 0°E where it reports "no position".
void lf_checkPosition(double latitude, double longitude) {
  if (latitude < -90.0 || latitude > 90.0 || longitude < -180.0 || longitude > 180.0 ||
      !gf_hasPosition(LatLon{latitude, longitude})) {
    throw hcy::SysErrorException(744, "lalo:" + gf_latLonText(latitude, longitude));
  }
}

// Without a reported airspeed, a typical one for the height.
double lf_altitudeTrueAirspeed(double altitude) {
  if (altitude <= 2000.0) {
    return 180.0;
  }
  if (altitude <= 5000.0) {
    return 220.0;
  }
  if (altitude <= 10000.0) {
    return 250.0;
  }
  if (altitude <= 20000.0) {
    return 350.0;
  }
  return 430.0;
}

// Without a reported airspeed (many light aircraft and MLAT reports carry
// none) the ground speed is the best guess there is: the wind is not known,
// so still air. Only without a ground speed either, a typical airspeed for
// the height.
double lf_fallbackTrueAirspeed(std::optional<double> groundSpeed, double altitude) {
  return groundSpeed ? *groundSpeed : lf_altitudeTrueAirspeed(altitude);
}

LatLon lf_userSimPosition() {
  const UserSimData user = gf_userSimDataCopy();
  return {user.latitude, user.longitude};
}

bool lf_categoryShown(std::uint32_t category) {
  switch (category) {
    case kBuzjet:
    case kLarge:
    case kHeavy:
      return true;
    case kLight:
      return LIGHT_AIRCRAFT.value.load();
    case kRotorcraft:
      return HELICOPTERS.value.load();
    case kHighPerf:
      return HIGH_PERF_AIRCRAFT.value.load();
    default:
      return false;
  }
}

// The service reports some types by their family name; the data base knows
// them by a variant.
std::string lf_fixParkedType(std::string type) {
  static const std::unordered_map<std::string, std::string> fixes{
      {"A380", "A388"}, {"B767", "B763"}, {"B747", "B744"}, {"B757", "B752"}};
  const auto fixed = fixes.find(type);
  return fixed == fixes.end() ? type : fixed->second;
}

std::string lf_cleanParkedCallsign(std::string callsign) {
  if (callsign == "null" || callsign.find('@') != std::string::npos ||
      callsign.find("00000") != std::string::npos || callsign.size() > kLongestParkedCallsign) {
    return {};
  }
  if (!callsign.empty() && callsign.front() == '.') {
    callsign.erase(0, 1);
  }
  return callsign;
}

// Unix seconds of the parked entry's sighting: a float cut to whole seconds,
// an integer as it is; anything else is a JSON type error (the JSON library
// would read a boolean as 0 or 1 seconds).
std::time_t lf_seenTime(const json& value) {
  if (!value.is_number()) {
    throw json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(), &value);
  }
  if (value.is_number_float()) {
    const double seconds = std::trunc(value.get<double>());
    if (!(std::fabs(seconds) < 9.0e15)) {
      throw std::out_of_range(fmt::format("parked time {} out of range", value.dump()));
    }
    return static_cast<std::time_t>(seconds);
  }
  return static_cast<std::time_t>(value.get<std::int64_t>());
}

}  // namespace

bool TrafficClient::readRegistration(TrafficRecord& record) const {
  record.registration = lf_registration(lf_text(lf_at(element, live::registration)));
  return !(record.registration.empty() && lf_text(lf_at(element, live::mark)) == "F");
}

void TrafficClient::readParkedRegistration(TrafficRecord& record) const {
  record.registration = lf_registration(lf_text(lf_at(parkedElement, parked::registration)));
}

bool TrafficClient::isAircraft(const TrafficRecord& record) const {
  const std::string& category = lf_text(lf_at(element, live::category));
  if (category.empty() || category == "B1" || category == "B2" || category == "B4" || category == "C1" ||
      category == "C2") {
    return false;  // gliders, balloons, parachutes, ground vehicles
  }
  if (record.icaoType.empty() || record.icaoType.size() > 4) {
    return false;
  }
  static const std::unordered_set<std::string_view> notAircraft{"GRND", "GLID", "SERV", "BALL",
                                                                "PARA", "SHIP", "EMER"};
  return !notAircraft.contains(record.icaoType);
}

bool TrafficClient::readHexId(LiveTrafficRecord& record) const {
  record.hexId = lf_parseHex(lf_text(lf_at(element, live::hexId)));
  return record.hexId > kLastStaticHexId;
}

void TrafficClient::readAltitude(PositionSample& sample) const {
  double raw = 0.0;
  if (const auto first = lf_number(lf_at(element, live::altitude))) {
    raw = *first;
  } else if (const auto second = lf_number(lf_at(element, live::altitude2))) {
    raw = *second;
  }
  if (raw <= 0.0) {
    sample.altitude = 0.0;
    return;
  }
  // The feed's altitude is barometric against the standard 1013 hPa.
  double altitude = std::max(raw + (qnh.load() - kStandardQnh) * kFeetPerHpa, 0.0);
  if (altitude > 0.0 && altitude < 14000.0) {
    const double reference = groundElevation.load().value_or(kNoParkAirportElevationFt);
    const double above = altitude - reference;
    const double height = std::fabs(above);
    const double speed = sample.groundSpeed;
    if (above <= 0.0 || (height <= 45.0 && speed <= 120.0) || (height <= 90.0 && speed <= 80.0) ||
        (height <= 120.0 && speed <= 43.0)) {
      altitude = 0.0;
    }
  }
  if (sample.groundSpeed <= 35.0) {
    altitude = 0.0;  // taxiing, whatever the barometer says
  }
  sample.altitude = altitude;
}

bool TrafficClient::checkCallsign(LiveTrafficRecord& record) {
  record.callsign = lf_text(lf_at(element, live::callsign));
  const std::string& callsign = record.callsign;
  if (callsign == "null" || callsign.find('@') != std::string::npos) {
    record.callsign.clear();
    return true;
  }
  if (callsign.starts_with(kTowCallsignPrefix) || callsign == "ERARMTR0" || callsign == "AIRPORT1") {
    return false;
  }
  if (callsign.empty()) {
    return true;
  }
  const std::string blocked = BLOCK_CALLSIGN.value();
  if (blocked.empty() || callsign != blocked) {
    return true;
  }
  if (blockNotice) {
    blockNotice = false;
    announcedBlockCallsign = blocked;
    SimEvent event;
    event.type = CallsignBlocked;
    event.hexid = static_cast<std::int32_t>(record.hexId);
    gf_pushSimEvent(event);  // the engine removes the aircraft
    g_mainWindow.setInfo("Reader: Live aircraft " + callsign + " blocked", true);
  } else if (announcedBlockCallsign != blocked) {
    // The user blocked another callsign since the last announcement.
    g_mainWindow.setInfo("Reader: Live aircraft " + announcedBlockCallsign + " no longer blocked", true);
    blockNotice = true;
    announcedBlockCallsign.clear();
  }
  return false;
}

void TrafficClient::processLine() {
  hcy::requireThread(hcy::ThreadRole::kTrafficReader);
  try {
    LiveTrafficRecord record;
    // A float for most providers, whole seconds for some.
    record.timestamp = lf_number(lf_at(element, live::timestamp)).value_or(0.0);
    gf_setReplayTime(record.timestamp);
    if (!readRegistration(record)) {
      return;
    }
    record.icaoType = lf_typeCode(lf_text(lf_at(element, live::type)));
    if (!isAircraft(record)) {
      return;
    }
    record.lat = lf_float(lf_at(element, live::latitude));
    record.lon = lf_float(lf_at(element, live::longitude));
    lf_checkPosition(record.lat, record.lon);
    const LatLon position{record.lat, record.lon};
    if (gf_distanceNm(centre.load(), position) > g_lateralRangeNm.load()) {
      return;
    }
    if (lf_sourceKind(lf_text(lf_at(element, live::source))) == "adsb_icao") {
      // Many ADS-B reports carry no true heading (JSON null): such a report
      // has none, and the track stands in for it as for the other sources.
      if (const std::optional<double> heading = lf_number(lf_at(element, live::heading))) {
        if (*heading == 0.0) {
          record.heading = kTwoPi;
          record.headingValid = true;
        } else if (*heading > 0.0 && *heading <= 360.0) {
          record.heading = *heading * kDegToRad;
          record.headingValid = true;
        } else if (*heading > 360.0) {
          throw hcy::SysErrorException(746, fmt::format("true heading:{:.2F}", *heading));
        }
      }
      record.adsbHeading = record.headingValid;
    }
    if (!readHexId(record)) {
      return;
    }
    record.groundSpeed = lf_number(lf_at(element, live::groundSpeed)).value_or(0.0);
    readAltitude(record);
    record.airborne = record.altitude > 0.0;
    if (record.airborne && g_rangeAtMinimum.load() && g_apfLoaded.load() &&
        record.altitude - gf_parkAirportCopy().elevation > kLowTrafficCeilingFt) {
      return;  // at the minimum range only traffic low over the park airport is shown
    }
    if (!checkCallsign(record)) {
      return;
    }
    if (record.registration.empty() && record.callsign.empty()) {
      return;
    }
    if (collectIds.load()) {
      std::lock_guard lock(idMutex);
      if (!record.callsign.empty()) {
        liveCallsigns.insert(record.callsign);
      }
      liveHexIds.insert(record.hexId);
    }
    if (!record.airborne) {
      const Airport parkAirport = gf_parkAirportCopy();
      if (parkAirport.code.empty() ||
          gf_distanceNm(LatLon{parkAirport.latitude, parkAirport.longitude}, position) > kParkAirportRadiusNm) {
        return;  // ground traffic only at the park airport
      }
    }
    const std::optional<double> track = lf_number(lf_at(element, live::track));
    if ((!track || *track == 0.0) && record.headingValid) {
      record.track = record.heading * kRadToDeg;
    } else {
      record.track = track.value_or(0.0);
    }
    record.verticalSpeed = lf_number(lf_at(element, live::verticalSpeed)).value_or(0.0);
    record.origin = lf_withoutNull(lf_text(lf_at(element, live::origin)));
    record.destination = lf_withoutNull(lf_text(lf_at(element, live::destination)));
    if (record.airborne) {
      const std::optional<double> roll = lf_number(lf_at(element, live::roll));
      if (roll && *roll != 0.0 && *roll != -1.0) {
        record.bank = -*roll * kDegToRad;  // the simulator counts bank the other way round
        record.hasBank = true;
      }
    }
    const std::optional<double> trueAirspeed = lf_number(lf_at(element, live::trueAirspeed));
    record.trueAirspeed =
        trueAirspeed && *trueAirspeed != -1.0
            ? *trueAirspeed
            : lf_fallbackTrueAirspeed(lf_number(lf_at(element, live::groundSpeed)), record.altitude);
    record.stop = false;
    batch.push_back(record);
  } catch (const hcy::SysErrorException&) {
    // an impossible position or heading: dropped without a word
  } catch (const std::exception& error) {
    gf_log(fmt::format("exception in processLine: {}", error.what()));
  }
}

void TrafficClient::processLine(const std::string& key) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  try {
    ParkedTrafficRecord record;
    record.hexId = lf_parseHex(key);
    if (record.hexId <= kLastStaticHexId) {
      return;
    }
    record.fit = gf_halfHourSlotOf(lf_seenTime(lf_at(parkedElement, parked::seen)));
    readParkedRegistration(record);
    record.icaoType = lf_typeCode(lf_text(lf_at(parkedElement, parked::type)));
    if (!record.icaoType.empty()) {
      record.icaoType = lf_fixParkedType(std::move(record.icaoType));
    }
    record.latitude = lf_float(lf_at(parkedElement, parked::latitude));
    record.longitude = lf_float(lf_at(parkedElement, parked::longitude));
    lf_checkPosition(record.latitude, record.longitude);
    record.callsign = lf_cleanParkedCallsign(lf_text(lf_at(parkedElement, parked::callsign)));
    if (!record.registration.empty()) {
      if (const auto info = gf_registrationInfo(record.registration)) {
        record.airline = info->operatorCode.empty() ? info->airline : info->operatorCode;
        record.icaoType = info->icaoType;
        if (record.callsign.empty()) {
          record.callsign = record.registration;
        }
      }
    } else if (!record.callsign.empty()) {
      // Private aircraft often fly under their registration as callsign.
      if (const auto info = gf_registrationInfo(record.callsign)) {
        record.airline = info->operatorCode.empty() ? info->airline : info->operatorCode;
        record.icaoType = info->icaoType;
        record.registration = record.callsign;
      }
    }
    if (record.icaoType.empty() || !g_dbModels.contains(record.icaoType)) {
      return;
    }
    if (!lf_categoryShown(gf_aircraftCategory(record.icaoType))) {
      return;
    }
    record.coupledChecked = false;
    const json& stand = lf_at(parkedElement, parked::stand);
    if (!stand.is_string()) {
      return;
    }
    record.stand = stand.get<std::string>();
    const LatLon user = lf_userSimPosition();
    const std::string_view standName = lf_standWithoutAirport(record.stand);
    if (standName == g_reservedStand || standName == gf_nearestStandName(user.latitude, user.longitude)) {
      return;  // the user's own stand stays free
    }
    parkedRecords.push_back(record);
  } catch (const hcy::SysErrorException&) {
    // an impossible position: dropped without a word
  } catch (const std::exception& error) {
    gf_log(fmt::format("exception in processLine: {}", error.what()));
  }
}
