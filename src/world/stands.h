// A parking position of the park airport as data: the stand, its occupancy
// options with their half-hour sets and the sightings the option learning
// follows. The stand vector and the queries on it are the airports'
// (airports/stands.h), which also defines Stand's member functions.
//
// An option says that an aircraft (airline, type, registration, callsigns)
// used the stand on one weekday in a set of half hours. Real options come
// from observation (the airport file, live aircraft seen arriving); soft
// options are guesses learned for live aircraft whose stand nobody saw.
// Occupancy is counted in week slots: weekday 1..7 (Monday 1) and half hour
// 0..47 of that day, UTC.
//
// Everything here belongs to the main-loop thread and takes no lock.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/week_slot.h"

struct AircraftInfo;

// One occupancy option of a stand.
struct StandOption {
  std::string airline;       // ICAO airline code
  std::string type;          // ICAO type designator
  std::string registration;  // tail number; empty when not known
  std::string callsign;   // first callsign seen
  std::string callsign2;  // the other, coupled callsign; empty when none
  HalfHourSet hours;      // occupied half hours of `day`
  // 1-based within its stand; 0 switches the option off for every search,
  // test and writer until the renewal numbers the options anew.
  std::int32_t number = 0;
  std::int32_t day = 0;       // weekday 1..7
  std::int32_t fromFile = 0;  // 1: read from the airport file itself
  std::int32_t real = 1;      // 1 real, 0 soft
};

// A live aircraft followed by the option learning: the week slot of its last
// recorded sighting and its option's number.
struct StandTrack {
  WeekSlot slot{};           // week slot of the sighting
  std::int32_t option = 0;   // number of the option it was counted for
};

// Position and heading of a stand as the readers hand them over.
struct StandPlace {
  double latitude = 0.0;   // degrees
  double longitude = 0.0;  // degrees
  double heading = 0.0;    // radians
};

struct Stand {
  Stand() = default;
  // From an airport file or the add-on decoder: the radius comes in metres
  // and is kept in nautical miles; index 0 until the load numbers the stands.
  Stand(std::string standId, std::vector<StandOption> standOptions, StandPlace place, double radiusMetres,
        bool isCargo, bool isRamp, bool isHelipad);
  // A bare stand with its number and place (radius in nautical miles), as
  // the engine's tests build them.
  Stand(std::int32_t standIndex, std::string standId, double lat = 0.0, double lon = 0.0, double headingRad = 0.0,
        double radiusNm = 0.0);

  // True when no switched-on option of w's weekday holds w's half hour.
  bool isFreeAt(WeekSlot w) const;
  // False for an empty callsign; else true when a real option carries the
  // callsign (either one) or the aircraft's airline and type.
  bool hasRealOptionFor(const std::string& callsignToFind, const AircraftInfo& aircraft) const;
  // The first real option of w's weekday for the registration whose hours
  // hold w's half hour or one next to it (same day, 0 and 47 neighbours).
  const StandOption* findRealOptionAround(WeekSlot w, const std::string& registrationToFind) const;

  // Appends an option for w's half hour; returns its number.
  std::int32_t addOption(const AircraftInfo& aircraft, bool isReal, WeekSlot w, const std::string& callsignSeen,
                         const std::string& registrationSeen);
  // Adds w's half hour to the option with that number and records the
  // callsign; false when there is no such option.
  bool markSlot(WeekSlot w, std::int32_t optionNumber, const std::string& callsignSeen);
  // A static candidate goes here: taken, and its neighbours blocked.
  void markTaken();
  // The live aircraft with that hex id holds the stand (heldByLive).
  void holdFor(std::int32_t hexId);
  // Gives the hold back, but only when the aircraft with that hex id holds
  // it.
  void releaseBy(std::int32_t hexId);
  // A freighter parked here: from now on a cargo stand, a change the learned
  // file keeps.
  void learnCargo();

  std::vector<StandOption> options;  // who parks here when, learned and read
  std::unordered_map<std::int32_t, StandTrack> realTracks;  // hex id -> last real sighting
  std::unordered_map<std::int32_t, StandTrack> softTracks;  // hex id -> last soft sighting
  std::string id;                                           // the stand's name in texts and files
  std::vector<std::int32_t> adjacent;                       // indices of overlapping stands
  double latitude = 0.0;   // degrees
  double longitude = 0.0;  // degrees
  double heading = 0.0;    // radians, true
  double radius = 0.0;     // nautical miles
  std::int32_t index = 0;  // 1..n in g_stands; 0 = none
  // Hex id of the live aircraft that holds the stand (heldByLive), 0 = none.
  // Only that aircraft gives the stand back (gf_holdStand, gf_releaseStand).
  std::int32_t liveHolder = 0;
  bool manual = false;          // created by hand in the learned file
  bool radiusChanged = false;   // radius enlarged by learning
  bool cargoChanged = false;    // made a cargo stand by learning
  bool matched = false;         // work flag of the add-on file generation
  bool taken = false;           // a static candidate was put here
  bool heldByLive = false;      // a live aircraft is assigned to it or parked on it
  bool reserved = false;        // the user's reserved stand
  bool adjacentBlocked = false;  // a neighbour was taken: no static parking here
  bool cargo = false;    // a cargo stand: freighters only, their cabins dark
  bool ramp = false;     // a ramp stand, not a gate
  bool helipad = false;  // for rotorcraft only
};
