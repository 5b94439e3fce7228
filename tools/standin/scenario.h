// A traffic scenario: the world the service stand-in plays back in place of
// live traffic. Aircraft fly timed tracks around one airport; parked
// aircraft stand on its stands.
//
// File format (JSON, UTF-8). Times are scenario seconds; the stand-in maps
// them onto real epoch time when it starts (see ScenarioClock).
//
//   {
//     "airport": {"icao": "EGLL", "latitude": 51.4706, "longitude": -0.4619,
//                 "elevation": 83,          feet above mean sea level
//                 "qnh": 1009,              hPa, what the weather reply gives
//                 "metar": "EGLL"},         nearest METAR station
//     "startOffset": 240,     scenario second at which the stand-in starts, so
//                             that traffic is already under way (default 0)
//     "account": "professional" | "standard",   login account type (default
//                             "professional", which allows a time shift)
//     "aircraft": [
//       {"hexId": "4074a1",   ICAO 24-bit address, hexadecimal text
//        "callsign": "BAW27K", "type": "A320",      ICAO type designator
//        "registration": "G-XHAB", "origin": "LFPG", "destination": "EGLL",
//        "category": "A3",    ADS-B emitter category (default "A3")
//        "provider": "X",     the service's data provider (default "X"); "T"
//                             and "F" report whole-second times, "T" carries
//                             no airspeed, roll, heading or second altitude
//        "source": "adsb_icao",  kind of report (default "adsb_icao", for
//                             provider "T" "flarm"); only ADS-B reports carry
//                             airspeed, roll and heading
//        "track": [           at least one point, times strictly increasing
//          {"t": 0,           scenario seconds
//           "lat": 51.47, "lon": -0.30,      degrees
//           "alt": 3200,      feet above mean sea level (altitude at the
//                             scenario's QNH; the stand-in sends pressure
//                             altitude, as a transponder does)
//           "gs": 180,        ground speed, knots
//           "trk": 270,       track over the ground, degrees true
//           "vs": -950,       vertical speed, feet per minute (default 0)
//           "gnd": false,     on the ground (default false)
//           "hdg": 270},      true heading, degrees (default: the track;
//                             differs from it while pushed back)
//          ...]},
//       ...],
//     "parked": [
//       {"hexId": "4ca8f2", "latitude": 51.4711, "longitude": -0.4862,
//        "stand": "512",      the airport's stand name; sent as "EGLL_512"
//        "type": "B77W", "registration": "G-XHPA",
//        "callsign": "BAW9PA",
//        "seen": -1800},      scenario second it was last seen standing there
//       ...]
//   }
//
// Between two track points the aircraft is taken to change its speed evenly,
// so the distance it covers follows from the two ground speeds: a track whose
// point times fit the speeds (time = 2 × distance ÷ (speed₁ + speed₂)) is
// flown exactly. Altitude, vertical speed, track and heading change evenly
// too (the angles the short way round). An aircraft is on the ground between
// two points only when both are on the ground. Outside its first and last
// point an aircraft is not there at all.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hcy::standin {

// A scenario that cannot be read; the text says where and why.
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScenarioAirport {
  std::string icao;
  double latitude = 0.0;
  double longitude = 0.0;
  double elevation = 0.0;  // feet
  int qnh = 1013;          // hPa
  std::string metarStation;
};

struct TrackPoint {
  double time = 0.0;           // scenario seconds
  double latitude = 0.0;       // degrees
  double longitude = 0.0;      // degrees
  double altitude = 0.0;       // feet above mean sea level
  double groundSpeed = 0.0;    // knots
  double track = 0.0;          // degrees true
  double verticalSpeed = 0.0;  // feet per minute
  bool onGround = false;
  double heading = 0.0;  // degrees true
};

struct ScenarioAircraft {
  std::string hexId;
  std::string callsign;
  std::string type;
  std::string registration;
  std::string origin;
  std::string destination;
  std::string category = "A3";
  std::string provider = "X";
  std::string sourceKind = "adsb_icao";
  std::vector<TrackPoint> track;
};

struct ScenarioParked {
  std::string hexId;
  double latitude = 0.0;
  double longitude = 0.0;
  std::string stand;
  std::string type;
  std::string registration;
  std::string callsign;
  double seen = 0.0;  // scenario seconds
};

enum class AccountType { Standard, Professional };

struct Scenario {
  ScenarioAirport airport;
  double startOffset = 0.0;  // scenario seconds
  AccountType account = AccountType::Professional;
  std::vector<ScenarioAircraft> aircraft;
  std::vector<ScenarioParked> parked;
};

// Throws ScenarioError naming the member at fault.
Scenario gf_parseScenario(std::string_view jsonText);
// The file's name leads every error text.
Scenario gf_loadScenario(const std::filesystem::path& file);

// Where an aircraft is at one scenario time.
struct AircraftState {
  double latitude = 0.0;
  double longitude = 0.0;
  double altitude = 0.0;  // feet above mean sea level
  double groundSpeed = 0.0;
  double track = 0.0;
  double verticalSpeed = 0.0;
  bool onGround = false;
  double heading = 0.0;
  double roll = 0.0;  // degrees, right wing down positive; 0 on the ground
};

// Empty before the track's first point and after its last.
std::optional<AircraftState> gf_stateAt(const ScenarioAircraft& aircraft, double time);

// The query box of a traffic request, degrees. A box whose left edge lies
// east of its right edge spans the antimeridian.
struct Box {
  double top = 0.0;
  double bottom = 0.0;
  double left = 0.0;
  double right = 0.0;

  bool contains(double latitude, double longitude) const;
};

// Real epoch seconds against scenario seconds: the scenario's start offset
// falls on `startEpoch`.
struct ScenarioClock {
  double startEpoch = 0.0;
  double startOffset = 0.0;

  double scenarioTime(double epoch) const { return epoch - startEpoch + startOffset; }
  double epochOf(double scenarioTime) const { return scenarioTime - startOffset + startEpoch; }
};

}  // namespace hcy::standin
