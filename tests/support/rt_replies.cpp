#include "support/rt_replies.h"

#include <fmt/format.h>

#include <cmath>

namespace hcy::test::rt {

namespace {

// The service's own members beside "data" and "status".
void lf_addTrafficMembers(json& reply, std::size_t count) {
  reply["full_count"] = 15000 + count;
  reply["source"] = "MemoryDB";
  reply["dataepoch"] = 1700000002;
}

json lf_station(const std::string& icao, double distance) {
  return {{"ICAO", icao},
          {"Dist", distance},
          {"BrgTo", distance == 0.0 ? 0.0 : 316.3},
          {"METAR", fmt::format("{} 141520Z 24012KT 9999 FEW030 12/07 Q1009", icao)}};
}

}  // namespace

LiveAircraft gf_mlatAircraft(LiveAircraft aircraft) {
  aircraft.sourceKind = "mlat";
  aircraft.trueAirspeed = nullptr;
  aircraft.roll = nullptr;
  aircraft.heading = nullptr;
  return aircraft;
}

LiveAircraft gf_flarmAircraft(LiveAircraft aircraft) {
  aircraft.provider = "T";
  aircraft.sourceKind = "flarm";
  aircraft.timestamp = 1700000000;
  aircraft.trueAirspeed = nullptr;
  aircraft.roll = nullptr;
  aircraft.heading = nullptr;
  return aircraft;
}

LiveAircraft gf_providerFAircraft(LiveAircraft aircraft) {
  aircraft.provider = "F";
  aircraft.timestamp = 1700000000;
  return aircraft;
}

json gf_liveEntry(const LiveAircraft& a) {
  json entry = json::array();
  for (std::size_t i = 0; i < live::size; ++i) {
    entry.push_back(nullptr);
  }
  const bool onGround = a.altitude <= 0.0;
  entry[live::hexId] = a.hexId;
  entry[live::latitude] = a.latitude;
  entry[live::longitude] = a.longitude;
  entry[live::track] = a.track;
  entry[live::altitude] = a.altitude;
  entry[live::groundSpeed] = a.groundSpeed;
  entry[live::squawk] = a.provider == "X" ? "1000" : "";
  entry[live::provider] = a.provider;
  entry[live::type] = a.type;
  entry[live::registration] = a.registration.empty() ? "null" : a.registration;
  entry[live::timestamp] = a.timestamp;
  entry[live::origin] = a.origin.empty() ? "null" : a.origin;
  entry[live::destination] = a.destination.empty() ? "null" : a.destination;
  entry[live::callsign] = a.callsign;
  entry[live::onGround] = onGround ? 1 : 0;
  entry[live::verticalSpeed] = a.verticalSpeed;
  entry[live::flightNumber] = "null";
  entry[live::source] = a.provider + "_" + a.sourceKind;
  entry[live::emergency] = "null";
  entry[live::category] = "null";
  entry[live::augmented] = 1;
  if (a.provider != "T") {
    // Only ADS-B and MLAT reports carry the transponder's further values.
    entry[live::altitude2] = a.altitude2;
    entry[live::trueAirspeed] = a.trueAirspeed;
    entry[live::indicatedAirspeed] = a.trueAirspeed.is_number() ? json(std::round(a.trueAirspeed.get<double>() * 0.9)) : json();
    entry[live::roll] = a.roll;
    entry[live::magneticHeading] = a.heading.is_number() ? json(a.heading.get<double>() - 1.5) : json();
    entry[live::heading] = a.heading;
    entry[live::emergency] = "none";
    entry[live::category] = a.category;
    entry[34] = 8;      // nic
    entry[35] = 186;    // rc
    entry[37] = 9;      // nac_p
    entry[38] = 1;      // nac_v
    entry[39] = 0.4;    // seen
    entry[40] = -16.7;  // rssi
    entry[41] = 0;
    entry[42] = 0;
  }
  entry[33] = "null";  // nav modes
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
  const std::size_t count = data.is_object() ? data.size() : 0;
  json reply = {{"status", status}, {"rrl", rrl}, {"data", std::move(data)}};
  lf_addTrafficMembers(reply, count);
  return reply;
}

json gf_bufferedTrafficReply(std::vector<json> buffers, int status, int rrl) {
  json data = json::object();
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    data["buffer_" + std::to_string(i)] = std::move(buffers[i]);
  }
  return gf_trafficReply(std::move(data), status, rrl);
}

json gf_parkedEntry(const ParkedAircraft& a) {
  return json::array({a.latitude, a.longitude, a.stand, a.type, a.registration.empty() ? "null" : a.registration,
                      a.seen, a.callsign.empty() ? "null" : a.callsign});
}

json gf_parkedData(const std::vector<ParkedAircraft>& aircraft) {
  json data = json::object();
  for (const ParkedAircraft& one : aircraft) {
    data[one.hexId] = gf_parkedEntry(one);
  }
  return data;
}

json gf_parkedTrafficReply(json data, int status) {
  return {{"status", status}, {"rrl", 2000}, {"message", "OK"}, {"data", std::move(data)}};
}

json gf_weatherReply(json qnh, int status, int wrrl, const std::string& station) {
  json data = {{"ICAO", station},
               {"QNH", std::move(qnh)},
               {"METAR", fmt::format("{} 141520Z 24012KT 9999 FEW030 12/07 Q1009", station)},
               {"locWX", {{"Info", "2023-11-14_1500Z"}, {"SLP", 1009.4}, {"T", 11.2}}}};
  return {{"status", status}, {"wrrl", wrrl}, {"message", "OK"}, {"source", "MemoryDB"}, {"data", std::move(data)}};
}

json gf_placeholderWeatherReply(int wrrl) {
  json reply = gf_weatherReply(1013, 200, wrrl, "UNKN");
  reply["data"]["METAR"] = "UNKN 000000";
  return reply;
}

json gf_nearestMetarReply(const std::string& station, int status) {
  return {{"status", status}, {"wrrl", 1}, {"message", "OK"}, {"data", lf_station(station, 0.0)}};
}

json gf_nearestMetarListReply(const std::vector<std::string>& stations, int status) {
  json data = json::array();
  double distance = 0.0;
  for (const std::string& icao : stations) {
    data.push_back(lf_station(icao, distance));
    distance += 12.5;
  }
  return {{"status", status}, {"wrrl", 1}, {"message", "OK"}, {"data", std::move(data)}};
}

}  // namespace hcy::test::rt
