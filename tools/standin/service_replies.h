// JSON replies of the RealTraffic v4 service, built the way the service sends
// them. Each builder returns a json value, so a test can still take members
// out or change their kind (a float "rrl", a text "QNH") before dump().
//
// The live service sends missing texts as the text "null" and missing
// values as JSON null. The helpers at the end make untidier entries still
// from a clean one, for tests of robustness.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hcy::standin {

using nlohmann::json;

// The GUID of the stand-in's default login.
inline constexpr const char* standinGuid = "5d1e7c3a-0b9f-4e62-a8d4-2f6c19b07e35";

// Positions in the array of one live aircraft. The service sends 48
// elements; the ones not named here are sent as the service sends them when
// it has no value (JSON null, the text "null").
namespace live {
inline constexpr std::size_t hexId = 0;
inline constexpr std::size_t latitude = 1;   // float, degrees
inline constexpr std::size_t longitude = 2;  // float, degrees
inline constexpr std::size_t track = 3;      // degrees
inline constexpr std::size_t altitude = 4;   // feet, barometric
inline constexpr std::size_t groundSpeed = 5;  // knots
inline constexpr std::size_t squawk = 6;       // a text
inline constexpr std::size_t provider = 7;     // the data provider's letter: "X", "T", "F"
inline constexpr std::size_t type = 8;         // ICAO type designator
inline constexpr std::size_t registration = 9;  // or "null"
inline constexpr std::size_t timestamp = 10;  // Unix seconds: float; integer for providers T and F
inline constexpr std::size_t origin = 11;       // or "null"
inline constexpr std::size_t destination = 12;  // or "null"
inline constexpr std::size_t callsign = 13;
inline constexpr std::size_t onGround = 14;       // 0 or 1
inline constexpr std::size_t verticalSpeed = 15;  // feet per minute
inline constexpr std::size_t flightNumber = 16;   // IATA flight number, or "null"
inline constexpr std::size_t source = 17;         // provider tag and kind: "X_adsb_icao", "T_flarm"
inline constexpr std::size_t altitude2 = 18;      // feet, geometric, or null
inline constexpr std::size_t indicatedAirspeed = 19;
inline constexpr std::size_t trueAirspeed = 20;   // knots, or null
inline constexpr std::size_t mach = 21;
inline constexpr std::size_t trackRate = 22;
inline constexpr std::size_t roll = 23;           // degrees, negative = left bank, or null
inline constexpr std::size_t magneticHeading = 24;
inline constexpr std::size_t heading = 25;        // true heading, degrees, or null
inline constexpr std::size_t geometricRate = 26;
inline constexpr std::size_t emergency = 27;      // "none", or "null"
inline constexpr std::size_t category = 28;       // ADS-B emitter category, e.g. "A3", or "null"
inline constexpr std::size_t augmented = 47;      // the service's mark, 1
inline constexpr std::size_t size = 48;
}  // namespace live

// Positions in the array of one parked aircraft (its key is the hex id).
namespace parked {
inline constexpr std::size_t latitude = 0;  // float
inline constexpr std::size_t longitude = 1;  // float
inline constexpr std::size_t stand = 2;
inline constexpr std::size_t type = 3;
inline constexpr std::size_t registration = 4;
inline constexpr std::size_t seen = 5;  // Unix seconds, a number
inline constexpr std::size_t callsign = 6;
inline constexpr std::size_t size = 7;
}  // namespace parked

// One live aircraft; the defaults are an airliner climbing out of Schiphol,
// inside the client's first query box, reported by ADS-B through provider X.
// Empty texts go out as "null", empty values as JSON null.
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
  // Providers T and F report whole seconds, sent as a JSON integer.
  double timestamp = 1700000000.0;
  std::string origin = "EHAM";
  std::string destination = "EGLL";
  std::string callsign = "KLM1001";
  double verticalSpeed = 1500.0;
  std::string sourceKind = "adsb_icao";  // sent after the provider's tag
  std::optional<double> altitude2 = 3025.0;
  std::optional<double> trueAirspeed = 190.0;
  std::optional<double> roll = 0.0;
  std::optional<double> heading = 241.0;
  std::string category = "A3";
};

// Whether a provider sends report times as whole seconds (JSON integers).
bool gf_wholeSecondTimes(const std::string& provider);

struct ParkedAircraft {
  std::string hexId = "4840d6";
  double latitude = 52.3086;
  double longitude = 4.7639;
  std::string stand = "EHAM_D7";  // "ICAO_stand"
  std::string type = "B77W";
  std::string registration = "PH-BVA";
  std::int64_t seen = 1700000000;
  std::string callsign = "KLM605";
};

struct AuthReplyFields {
  int status = 200;
  int rrl = 1;   // ms between traffic requests; small so client loops run fast
  int wrrl = 1;  // ms between weather requests
  int type = 1;  // 2 = professional
  std::string guid = standinGuid;
  std::int64_t expiry = 0;  // Unix seconds; 0 means 30 days from now
  std::string server = "standin";
};

json gf_authReply(const AuthReplyFields& fields = {});
json gf_deauthReply(int status = 200, const std::string& message = "Logged out",
                 const std::string& server = "standin");
// A reply that carries only an outcome, e.g. {"status":406,"message":"..."}.
json gf_statusReply(int status, const std::string& message);

json gf_liveEntry(const LiveAircraft& aircraft);
// An object of hex id → live array.
json gf_liveData(const std::vector<LiveAircraft>& aircraft);
// Location traffic: {"status","rrl","data"}; `data` as given, so a test can
// send an empty or a non-object one.
json gf_trafficReply(json data, int status = 200, int rrl = 1);
// Buffered traffic: data.buffer_0 … data.buffer_{n-1} from `buffers` in order
// (the client asks for five).
json gf_bufferedTrafficReply(std::vector<json> buffers, int status = 200, int rrl = 1);

json gf_parkedEntry(const ParkedAircraft& aircraft);
json gf_parkedData(const std::vector<ParkedAircraft>& aircraft);  // hex id → parked array
json gf_parkedTrafficReply(json data, int status = 200);

// data.QNH as given (an integer, a float or a text), with the station.
json gf_weatherReply(json qnh, int status = 200, int wrrl = 1, const std::string& station = "EHAM");
// What the service sends for a time or place it has no weather for:
// station "UNKN", METAR "UNKN 000000", QNH 1013.
json gf_placeholderWeatherReply(int wrrl = 1);
// Asked without "maxcount": data is the nearest station alone, one object.
json gf_nearestMetarReply(const std::string& station, int status = 200);
// Asked with "maxcount": data is a list of stations, nearest first.
json gf_nearestMetarListReply(const std::vector<std::string>& stations, int status = 200);

// The untidy forms of the live service.
void gf_numberAsText(json& entry, std::size_t index);  // 52.31 → "52.31"
void gf_nullAsText(json& entry, std::size_t index);    // → "null"
void gf_shorten(json& entry, std::size_t length);      // drops the elements from `length` on

}  // namespace hcy::standin
