// Replies of the RealTraffic v4 service as the real service sends them, for
// test fixtures: live entries of 48 elements with the provider-tagged source
// ("X_adsb_icao"), report times that are floats for most providers and whole
// seconds for some, the texts "null" and JSON nulls where the service puts
// them; parked entries with their stand as "ICAO_stand"; the nearest METAR
// as one station object (no "maxcount" asked) or a list; weather with its
// station and METAR, or the placeholder the service sends when it has none.
//
// Each builder returns a json value, so a test can still change an element
// or take a member out before dump().
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "standin/service_replies.h"

namespace hcy::test::rt {

using nlohmann::json;

// Positions in the arrays of one live and one parked aircraft: the
// stand-in's, which serves the same service.
namespace live = ::hcy::standin::live;
namespace parked = ::hcy::standin::parked;

// One live aircraft: an airliner climbing out of Schiphol, inside the
// client's first query box, reported by ADS-B through provider X.
struct LiveAircraft {
  std::string hexId = "484506";
  double latitude = 52.3105;
  double longitude = 4.7683;
  double track = 240.0;
  double altitude = 3000.0;
  double groundSpeed = 180.0;
  std::string provider = "X";
  std::string type = "B738";
  std::string registration = "PH-BXA";
  json timestamp = 1700000000.25;
  std::string origin = "EHAM";
  std::string destination = "EGLL";
  std::string callsign = "KLM1001";
  double verticalSpeed = 1500.0;
  std::string sourceKind = "adsb_icao";  // sent after the provider's tag
  double altitude2 = 3025.0;
  json trueAirspeed = 190.0;
  json roll = 0.0;
  json heading = 241.0;
  std::string category = "A3";
};

// The same aircraft as other providers report it.
// MLAT (provider X): no airspeed, roll or heading.
LiveAircraft gf_mlatAircraft(LiveAircraft aircraft = {});
// Provider T (FLARM and ground stations): whole-second times, no airspeed,
// roll or heading, no category.
LiveAircraft gf_flarmAircraft(LiveAircraft aircraft = {});
// Provider F: ADS-B with whole-second times.
LiveAircraft gf_providerFAircraft(LiveAircraft aircraft = {});

struct ParkedAircraft {
  std::string hexId = "4840d6";
  double latitude = 52.3086;
  double longitude = 4.7639;
  std::string stand = "EHAM_D7";
  std::string type = "B77W";
  std::string registration = "PH-BVA";
  json seen = 1700000000;  // an integer for most reports
  std::string callsign = "KLM605";
};

json gf_liveEntry(const LiveAircraft& aircraft);
// An object of hex id → live array, in the order given (the service's keys
// need not be sorted; the JSON library sorts them, as the client reads them).
json gf_liveData(const std::vector<LiveAircraft>& aircraft);
// Location traffic: "data" as given, with the members the service adds.
json gf_trafficReply(json data, int status = 200, int rrl = 1);
// Buffered traffic: data.buffer_0 … data.buffer_{n-1} from `buffers`.
json gf_bufferedTrafficReply(std::vector<json> buffers, int status = 200, int rrl = 1);

json gf_parkedEntry(const ParkedAircraft& aircraft);
json gf_parkedData(const std::vector<ParkedAircraft>& aircraft);
json gf_parkedTrafficReply(json data, int status = 200);

// data.QNH as given (an integer, a float or a text), with the station and
// its METAR.
json gf_weatherReply(json qnh, int status = 200, int wrrl = 1, const std::string& station = "EHAM");
// What the service sends for a time or place without weather data.
json gf_placeholderWeatherReply(int wrrl = 1);
// Without "maxcount": the nearest station alone, as one object.
json gf_nearestMetarReply(const std::string& station, int status = 200);
// With "maxcount": a list of stations, nearest first.
json gf_nearestMetarListReply(const std::vector<std::string>& stations, int status = 200);

}  // namespace hcy::test::rt
