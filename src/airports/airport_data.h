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
// main loop runs and only read afterwards, so they need no lock. The
// park-airport code (main loop) writes g_parkAirport under g_parkAirportMutex;
// the Traffic Reader takes a copy under the same lock.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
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
// scan, which looks up a few hundred, on the scan's own thread before its
// walk starts: kept as views into one text that holds them all, sorted by
// code, which fill in a fraction of the time that a string pair (or a
// hash-map node) for each took.
class AirportNames {
 public:
  using Name = std::pair<std::string, std::string>;  // code, name
  using NameView = std::pair<std::string_view, std::string_view>;

  AirportNames() = default;
  // The first name of a code wins. The texts are copied.
  AirportNames(std::initializer_list<Name> names);
  explicit AirportNames(const std::vector<NameView>& names);
  // Moving keeps the text where it is, and so the views into it.
  AirportNames(AirportNames&&) noexcept = default;
  AirportNames& operator=(AirportNames&&) noexcept = default;
  AirportNames(const AirportNames&) = delete;
  AirportNames& operator=(const AirportNames&) = delete;
  ~AirportNames() = default;

  // The name of the code; null when there is none.
  const std::string_view* find(std::string_view code) const;
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Also gives the room back.
  void clear() { *this = AirportNames(); }

 private:
  struct Entry {
    std::string_view code;
    std::string_view name;
  };
  std::unique_ptr<char[]> text_;  // every code and name, one after the other
  std::vector<Entry> entries_;    // into text_; sorted by code, one for each code
};
extern AirportNames g_airportNames;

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

// Reads airports_msfs.xml into g_airports on the first successful call of the
// process; later calls read nothing. True when g_airports is not empty.
// A file that is missing, broken, without "airports" or with a bad number
// throws hcy::UserErrorException 88 (87 for an XPath failure).
bool gf_readAirports();

// Reads airports_msfs_names.xml into g_airportNames (the first name of a
// code wins) and logs the count; a missing file leaves the map empty. True
// when the map is not empty.
bool gf_readAirportNames();

// The first airport whose code is exactly `code`.
std::optional<Airport> gf_findAirport(const std::string& code);

// True when `list` holds "-CODE-", or that text in lower case.
bool gf_inAirportList(const std::string& list, const Airport& airport);

// For tests: forget what was read, so that the next gf_readAirports reads.
void gf_resetAirportData();
