// The records that carry traffic through the program: one report of a live
// aircraft, one parked aircraft near the park airport, and the identity part
// both share with the engine's aircraft.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "world/position_sample.h"

// Callsigns of towed aircraft and tugs begin with this text; such reports are
// no traffic of their own.
inline constexpr std::string_view kTowCallsignPrefix = "TOW ";

struct TrafficRecord {
  std::string airline;  // live: empty (the engine fills it)
  std::string icaoType;     // ICAO type designator ("B738"), at most 4 characters
  std::string origin;       // IATA or ICAO airport code; empty when unknown
  std::string destination;  // IATA or ICAO airport code; empty when unknown
  std::string callsign;     // ATC callsign ("KLM1234")
  std::string callsignCopy;  // empty; the engine's
  std::string spare;         // empty; the engine's
  std::string registration;  // tail number as the service writes it ("PH-BXA")
  bool coupledChecked = false;  // the main loop has looked for its coupled callsign
};

// One live report: identity, then the sample part (from lat on), then the
// report's time and the aircraft's ICAO address.
// Hex ids up to this number are the running numbers of static aircraft; the
// feed's ICAO addresses are accepted only above it.
inline constexpr std::int32_t kLastStaticHexId = 10000;

struct LiveTrafficRecord : TrafficRecord, PositionSample {
  double timestamp = 0.0;    // seconds since 1970, UTC
  std::uint32_t hexId = 0;   // above 10000; lower numbers are static aircraft
};

struct ParkedTrafficRecord : TrafficRecord {
  double latitude = 0.0;   // degrees
  double longitude = 0.0;  // degrees
  std::uint32_t hexId = 0;  // ICAO 24-bit address of the report
  // The half-hour slot (0..47, UTC) of the report; the parked-traffic fetch
  // turns it into the report's age in half hours.
  std::int32_t fit = 0;
  std::string stand;  // the stand the aircraft stands on
};
