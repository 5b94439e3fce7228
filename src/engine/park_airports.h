// The user's park airports (my_park_airports.txt, one ICAO code per line with
// an optional reserved stand, plus every airport with a file in
// my_thirdparty) and the current park airport: chosen every 16 s from the
// user aircraft's position, loaded with its stands, left again when the user
// flies away, and the user's reserved stand kept there.
//
// Everything here belongs to the main-loop thread (the start-up worker
// before the main loop runs, and the exit routine after it ended); the list
// and the file have no lock.
#pragma once

#include <list>
#include <optional>
#include <string>

#include "airports/airport_data.h"
#include "core/geometry.h"

struct ParkAirportEntry {
  std::string icao;
  std::string stand;  // the user's reserved stand there; empty when none
  double latitude = 0.0;   // degrees
  double longitude = 0.0;  // degrees
  double distance = 0.0;   // nautical miles from the user aircraft
};

extern std::list<ParkAirportEntry> g_parkAirports;

// Rebuilds g_parkAirports from my_park_airports.txt and the my_thirdparty
// folder. False when a listed code is unknown or the read failed.
bool gf_readMyParkAirports();

bool gf_isParkAirport(const std::string& code);

// Writes the first entry of g_parkAirports (code and reserved stand) into
// my_park_airports.txt: its airport's line gets the new stand, or a new line
// is added, or the file is created; the lines are written back sorted, each
// once.
void gf_addParkAirport();

// Makes the airport the first entry; one not listed yet is added to the file.
void gf_addParkAirportFromWindow(const std::string& code, double latitude, double longitude);

// The periodic driver: `go` only on the call at the start of the main loop
// (a park airport found then is loaded at once, not at the next check).
void gf_checkParkAirport(bool go);

// The data base airport at the position (within 5 nm); of two such, the
// one with the nearer stand.
std::optional<Airport> gf_closestAirport(const LatLon& position);

bool gf_setParkAirport(const std::string& code);

// Loads the park airport's file and stands; the error text, empty on success.
std::string gf_loadParkAirport();
// Leave the park airport: the learned file is saved when something changed,
// the stands go. Clearing also takes the static and the parked live aircraft
// out first.
void gf_unloadParkAirport();
void gf_clearParkAirport();

// Re-reads the list and, with `apply`, moves the reserved stand to the one
// the file now names. False only when the re-read failed.
bool gf_checkReservedStand(bool apply, std::string& message);

// For restarts and tests: no load pending, no last position.
void gf_resetParkAirportCheck();

// The airports' share of a restart, once the main loop and the SimConnect
// thread have ended: no park airport, no park-airport list, no stands,
// nothing learned this run, and the parking lists empty.
void gf_resetParkAirports();
