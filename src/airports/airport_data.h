// src/airports: the airport data base, BGL decoding, the airport files, the
// stands and their learning, and the parking state the static parking
// shares. It may include src/core, src/world and src/liveries.
//
// The airport data base: every airport the simulator knows, with its codes,
// position and elevation, read once per process from input/airports_msfs.xml;
// the airport names by ICAO code (input/airports_msfs_names.xml) for the
// add-on airport scan; and the current park airport.
//
// g_airports and g_airportNames are filled on the start-up worker before the
// main loop runs and only read afterwards, so they need no lock; the add-on
// airport scan reads the names on a thread of its own, and its tasks wait
// for g_airportNamesReady before they look a name up. The
// park-airport code (main loop) writes g_parkAirport only through the
// writing functions below, which take g_parkAirportMutex; the Traffic Reader
// takes a copy under the same lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Airport {
  std::string code;  // ICAO; empty = none
  std::string iata;  // may be empty
  double latitude = 0.0;   // degrees
  double longitude = 0.0;  // degrees
  float elevation = 0.0f;  // feet

  // "EHAM (AMS)"; "EHAM" without an IATA code; "?" for an empty ICAO code.
  std::string label() const;
};

// File names in the input folder. The P3D data base is named for the older
// simulators and never read.
inline constexpr const char* kAirportsMsfsFile = "airports_msfs.xml";
inline constexpr const char* kAirportsP3dFile = "airports_p3d.xml";
inline constexpr const char* kAirportNamesFile = "airports_msfs_names.xml";

// Sorted ascending by code (byte-wise).
extern std::vector<Airport> g_airports;
// ICAO code -> airport name. Some 40000 of them are read for every add-on
// scan, which looks up a few hundred: kept as pairs sorted by code, which
// fill in a fraction of the time that as many hash-map nodes took (each
// insertion there waited for memory three times over).
class AirportNames {
 public:
  using Name = std::pair<std::string, std::string>;  // code, name

  AirportNames() = default;
  // The first name of a code wins.
  AirportNames(std::initializer_list<Name> names) : AirportNames(std::vector<Name>(names)) {}
  explicit AirportNames(std::vector<Name> names);

  // The name of the code; null when there is none.
  const std::string* find(std::string_view code) const;
  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  // Also gives the room back.
  void clear() { names_ = {}; }

 private:
  std::vector<Name> names_;  // sorted by code, one for each code
};
extern AirportNames g_airportNames;
// Set while no read of g_airportNames is under way on another thread;
// cleared by the add-on airport scan while it reads the names beside its
// walk, and set (release) once they are in. Written only through
// gf_setAirportNamesReady.
extern std::atomic<bool> g_airportNamesReady;
// Clears or sets g_airportNamesReady; setting it wakes every task waiting in
// gf_findAirportName.
void gf_setAirportNamesReady(bool ready);
// The name of the code in g_airportNames, once a read under way has put
// them in; null when there is none. For the scan's decoding tasks.
const std::string* gf_findAirportName(std::string_view code);

extern std::mutex g_parkAirportMutex;
extern Airport g_parkAirport;  // guarded by g_parkAirportMutex; empty code = none

// The ground elevation the altitude tests take when no park airport is set
// (ft): far below any real airport, so no report counts as on its ground.
inline constexpr double kNoParkAirportElevationFt = -1000.0;

// Reads of the park airport under its lock, for threads other than its
// writer: a copy, its ICAO code (empty when none is set), whether one is set.
Airport gf_parkAirportCopy();
std::string gf_parkAirportCode();
bool gf_hasParkAirport();

// The writes of the park airport, under its lock: the airport chosen, none
// (the park airport is left, or the reset), and the elevation its airport
// file gives (ft). Main loop; the forget also on the exit.
void gf_storeParkAirport(const Airport& airport);
void gf_forgetParkAirport();
void gf_storeParkAirportElevation(float feet);

// Reads airports_msfs.xml into g_airports on the first successful call of the
// process; later calls read nothing. True when g_airports is not empty.
// A file that is missing, broken, without "airports" or with a bad number
// throws hcy::UserErrorException 88 (87 for an XPath failure).
bool gf_readAirports();

// Reads airports_msfs_names.xml into g_airportNames (the first name of a
// code wins) and logs the count; a missing file leaves the map empty. True
// when the map is not empty. It throws only when memory runs out (a file
// that cannot be read or parsed gives no names).
bool gf_readAirportNames();

// The first airport whose code is exactly `code`.
std::optional<Airport> gf_findAirport(const std::string& code);

// True when `list` holds "-CODE-", or that text in lower case.
bool gf_inAirportList(const std::string& list, const Airport& airport);

// For tests: forget what was read, so that the next gf_readAirports reads.
void gf_resetAirportData();
