// The user's park airports (my_park_airports.txt, one ICAO code per line with
// an optional reserved stand) and the current park airport.
//
// So far only what the simulator link needs: the list, the current park
// airport and the writing of the list's first entry. Everything here belongs
// to the main-loop thread.
#pragma once

#include <list>
#include <string>

#include "airports/airport_data.h"

struct ParkAirportEntry {
  std::string icao;
  std::string stand;  // the user's reserved stand there; empty when none
  double latitude = 0.0;   // degrees
  double longitude = 0.0;  // degrees
  double distance = 0.0;   // nautical miles from the user aircraft
};

extern std::list<ParkAirportEntry> g_parkAirports;

// Writes the first entry of g_parkAirports (code and reserved stand) into
// my_park_airports.txt: its airport's line gets the new stand, or a new line
// is added, or the file is created; the lines are written back sorted, each
// once.
void gf_addParkAirport();
