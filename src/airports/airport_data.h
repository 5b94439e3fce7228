// One airport of the airport data base.
#pragma once

#include <string>

struct Airport {
  std::string icao;  // empty: no airport
  std::string iata;
  double latitude = 0.0;   // degrees
  double longitude = 0.0;  // degrees
  double elevation = 0.0;  // feet
};
