#include "standin/service_replies.h"

#include <chrono>

namespace hcy::standin {

namespace {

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

json gf_liveEntry(const LiveAircraft& aircraft) {
  json entry = json::array();
  for (std::size_t i = 0; i < live::size; ++i) {
    entry.push_back(0);
  }
  entry[live::hexId] = aircraft.hexId;
  entry[live::latitude] = aircraft.latitude;
  entry[live::longitude] = aircraft.longitude;
  entry[live::track] = aircraft.track;
  entry[live::altitude] = aircraft.altitude;
  entry[live::groundSpeed] = aircraft.groundSpeed;
  entry[live::mark] = aircraft.mark;
  entry[live::type] = aircraft.type;
  entry[live::registration] = aircraft.registration;
  entry[live::timestamp] = aircraft.timestamp;
  entry[live::origin] = aircraft.origin;
  entry[live::destination] = aircraft.destination;
  entry[live::callsign] = aircraft.callsign;
  entry[live::verticalSpeed] = aircraft.verticalSpeed;
  entry[live::source] = aircraft.source;
  entry[live::altitude2] = aircraft.altitude2;
  entry[live::trueAirspeed] = aircraft.trueAirspeed;
  entry[live::roll] = aircraft.roll;
  entry[live::heading] = aircraft.heading;
  entry[live::category] = aircraft.category;
  return entry;
}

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

json gf_bufferedTrafficReply(std::vector<json> buffers, int status, int rrl) {
  json data = json::object();
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    data["buffer_" + std::to_string(i)] = std::move(buffers[i]);
  }
  return gf_trafficReply(std::move(data), status, rrl);
}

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

json gf_weatherReply(json qnh, int status, int wrrl) {
  return {{"status", status}, {"wrrl", wrrl}, {"data", {{"QNH", std::move(qnh)}}}};
}

json gf_nearestMetarReply(const std::vector<std::string>& stations, int status) {
  json data = json::array();
  for (const std::string& icao : stations) {
    data.push_back(json{{"ICAO", icao}});
  }
  return {{"status", status}, {"data", std::move(data)}};
}

void gf_numberAsText(json& entry, std::size_t index) {
  if (entry.at(index).is_number()) {
    entry[index] = entry[index].dump();
  }
}

void gf_nullAsText(json& entry, std::size_t index) { entry.at(index) = "null"; }

void gf_shorten(json& entry, std::size_t length) {
  while (entry.size() > length) {
    entry.erase(entry.size() - 1);
  }
}

}  // namespace hcy::standin
