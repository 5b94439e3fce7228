/*
 * Builds the JSON bodies of the service's replies as plain values, with no network code. Entry
 * builders turn one aircraft into a positional array, data builders gather such arrays into an
 * object keyed by hex id, and reply builders wrap that object with a status and, for live traffic,
 * the requested pause. Weather and METAR replies are wrapped alike around fixed report texts. The
 * last three functions edit a finished array in place. Nothing is kept between calls, and only the
 * login reply may read the clock.
 */
#include "standin/service_replies.h"

#include <chrono>
#include <cmath>

namespace hcy::standin {

namespace {

// The cast drops the fraction of the current second, so the result is a whole number of Unix
// seconds.
std::int64_t lf_secondsFromNow(std::int64_t seconds) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(now).count() + seconds;
}

}  // namespace

json gf_authReply(const AuthReplyFields& fields) {
  return {
      {"status", fields.status},
      {"rrl", fields.rrl},
      {"wrrl", fields.wrrl},
      {"type", fields.type},
      {"GUID", fields.guid},
      {"expiry", fields.expiry != 0 ? fields.expiry : lf_secondsFromNow(30 * 86400)},
      {"server", fields.server},
  };
}

json gf_deauthReply(int status, const std::string& message, const std::string& server) {
  return {{"status", status}, {"message", message}, {"server", server}};
}

json gf_statusReply(int status, const std::string& message) {
  return {{"status", status}, {"message", message}};
}

bool gf_wholeSecondTimes(const std::string& provider) { return provider == "T" || provider == "F"; }

// Starts from 48 JSON nulls and fills positions by index, so a position without an assignment
// below, such as mach, stays null and the array keeps its full length.
json gf_liveEntry(const LiveAircraft& aircraft) {
  json entry = json::array();
  for (std::size_t i = 0; i < live::size; ++i) {
    entry.push_back(nullptr);
  }
  const auto text = [](const std::string& value) { return value.empty() ? std::string("null") : value; };
  const auto value = [](const std::optional<double>& number) { return number ? json(*number) : json(); };
  entry[live::hexId] = aircraft.hexId;
  entry[live::latitude] = aircraft.latitude;
  entry[live::longitude] = aircraft.longitude;
  entry[live::track] = aircraft.track;
  entry[live::altitude] = aircraft.altitude;
  entry[live::groundSpeed] = aircraft.groundSpeed;
  entry[live::squawk] = aircraft.provider == "X" ? "2000" : "";
  entry[live::provider] = aircraft.provider;
  entry[live::type] = text(aircraft.type);
  entry[live::registration] = text(aircraft.registration);
  // Rounds down before the cast: 1700000000.9 becomes the JSON integer 1700000000, while other
  // providers keep the fraction as a float.
  if (gf_wholeSecondTimes(aircraft.provider)) {
    entry[live::timestamp] = static_cast<std::int64_t>(std::floor(aircraft.timestamp));
  } else {
    entry[live::timestamp] = aircraft.timestamp;
  }
  entry[live::origin] = text(aircraft.origin);
  entry[live::destination] = text(aircraft.destination);
  entry[live::callsign] = aircraft.callsign;
  // Derived from the altitude alone: 0 ft or below gives 1, 50 ft gives 0.
  entry[live::onGround] = aircraft.altitude <= 0.0 ? 1 : 0;
  entry[live::verticalSpeed] = aircraft.verticalSpeed;
  entry[live::flightNumber] = "null";
  entry[live::source] = aircraft.provider + "_" + aircraft.sourceKind;
  entry[live::altitude2] = value(aircraft.altitude2);
  entry[live::trueAirspeed] = value(aircraft.trueAirspeed);
  entry[live::roll] = value(aircraft.roll);
  entry[live::heading] = value(aircraft.heading);
  entry[live::emergency] = aircraft.provider == "X" ? "none" : "null";
  entry[live::category] = text(aircraft.category);
  entry[33] = "null";  // autopilot modes
  entry[live::augmented] = 1;
  return entry;
}

// Two aircraft with the same hex id share one key, so the later one replaces the earlier. An empty
// list gives an empty object, not null.
json gf_liveData(const std::vector<LiveAircraft>& aircraft) {
  json data = json::object();
  for (const LiveAircraft& one : aircraft) {
    data[one.hexId] = gf_liveEntry(one);
  }
  return data;
}

json gf_trafficReply(json data, int status, int rrl) {
  return {{"status", status}, {"rrl", rrl}, {"data", std::move(data)}};
}

// The position in the vector becomes the key, so the caller's order decides which buffer is
// buffer_0. No buffers give an empty data object.
json gf_bufferedTrafficReply(std::vector<json> buffers, int status, int rrl) {
  json data = json::object();
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    data["buffer_" + std::to_string(i)] = std::move(buffers[i]);
  }
  return gf_trafficReply(std::move(data), status, rrl);
}

// The order of this list is the wire format and must match the positions in namespace parked, for
// instance stand at 2 and seen at 5.
json gf_parkedEntry(const ParkedAircraft& aircraft) {
  return json::array({aircraft.latitude, aircraft.longitude, aircraft.stand, aircraft.type,
                      aircraft.registration, aircraft.seen, aircraft.callsign});
}

json gf_parkedData(const std::vector<ParkedAircraft>& aircraft) {
  json data = json::object();
  for (const ParkedAircraft& one : aircraft) {
    data[one.hexId] = gf_parkedEntry(one);
  }
  return data;
}

json gf_parkedTrafficReply(json data, int status) { return {{"status", status}, {"data", std::move(data)}}; }

// The METAR text is fixed apart from the station and does not follow the qnh argument.
json gf_weatherReply(json qnh, int status, int wrrl, const std::string& station) {
  json data = {{"ICAO", station},
               {"QNH", std::move(qnh)},
               {"METAR", station + " 000000Z 00000KT CAVOK 15/10 Q1013"}};
  return {{"status", status}, {"wrrl", wrrl}, {"message", "OK"}, {"data", std::move(data)}};
}

json gf_placeholderWeatherReply(int wrrl) {
  json reply = gf_weatherReply(1013, 200, wrrl, "UNKN");
  reply["data"]["METAR"] = "UNKN 000000";
  return reply;
}

namespace {

json lf_metarStation(const std::string& icao) {
  return {{"ICAO", icao}, {"Dist", 0.0}, {"BrgTo", 0.0}, {"METAR", icao + " 000000Z 00000KT CAVOK 15/10 Q1013"}};
}

}  // namespace

json gf_nearestMetarReply(const std::string& station, int status) {
  return {{"status", status}, {"message", "OK"}, {"data", lf_metarStation(station)}};
}

// Keeps the order of the stations as given; an empty list gives an empty array.
json gf_nearestMetarListReply(const std::vector<std::string>& stations, int status) {
  json data = json::array();
  for (const std::string& icao : stations) {
    data.push_back(lf_metarStation(icao));
  }
  return {{"status", status}, {"message", "OK"}, {"data", std::move(data)}};
}

// at() throws for an index past the end instead of growing the array. An element that is not a
// number stays as it is.
void gf_numberAsText(json& entry, std::size_t index) {
  if (entry.at(index).is_number()) {
    entry[index] = entry[index].dump();
  }
}

void gf_nullAsText(json& entry, std::size_t index) { entry.at(index) = "null"; }

// Removes from the end, so the remaining elements keep their positions: length 10 leaves 0 to 9. A
// length at or above the current size changes nothing.
void gf_shorten(json& entry, std::size_t length) {
  while (entry.size() > length) {
    entry.erase(entry.size() - 1);
  }
}

}  // namespace hcy::standin
