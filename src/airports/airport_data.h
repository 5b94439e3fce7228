// Airports of the airport data base, and the current park airport.
//
// Minimal for now: the record and the park airport. The park-airport code
// (main loop) writes g_parkAirport under g_parkAirportMutex; the Traffic
// Reader takes a copy under the same lock.
#pragma once

#include <mutex>
#include <string>

struct Airport {
  std::string code;  // ICAO; empty = none
  std::string iata;
  double latitude = 0.0;   // degrees
  double longitude = 0.0;  // degrees
  float elevation = 0.0f;  // feet
};

extern std::mutex g_parkAirportMutex;
extern Airport g_parkAirport;  // guarded by g_parkAirportMutex
