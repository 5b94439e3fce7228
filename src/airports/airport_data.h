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
// airport scan reads the names before its tasks start, which look names up.
// The park-airport code (main loop) writes g_parkAirport only through the
// writing functions below, which take g_parkAirportMutex; the Traffic Reader
// takes a copy under the same lock.
#pragma once

#include <cstddef>
#include <cstdint>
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
// scan, which looks up a few hundred: kept in one block of text with their
// places in it sorted by code, which fill in a fraction of the time that as
// many hash-map nodes took (each insertion there waited for memory three
// times over), or as many strings of their own.
class AirportNames {
  // Where one pair lies in the text: its code, then its name (bytes); with
  // the code's first eight bytes as one number that orders as they do, so
  // that the sort seldom looks at the text (ICAO codes have four).
  struct Entry {
    std::uint64_t key = 0;
    std::size_t start = 0;
    std::size_t codeSize = 0;
    std::size_t nameSize = 0;

    std::string_view code(const std::string& text) const { return {text.data() + start, codeSize}; }
  };

 public:
  using Name = std::pair<std::string, std::string>;  // code, name

  // Gathers the names one pair at a time, in the file's order.
  class Builder {
   public:
    // Room for this many pairs and bytes of their text.
    void reserve(std::size_t names, std::size_t bytes);
    void add(std::string_view code, std::string_view name);
    // The names, the first of each code kept; the builder is empty after.
    AirportNames build();

   private:
    std::string text_;
    std::vector<Entry> entries_;  // in the file's order
  };

  AirportNames() = default;
  // The first name of a code wins.
  AirportNames(std::initializer_list<Name> names) : AirportNames(std::vector<Name>(names)) {}
  explicit AirportNames(const std::vector<Name>& names);

  // The name of the code; none when there is none. Valid while the names
  // are kept.
  std::optional<std::string_view> find(std::string_view code) const;
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Also gives the room back.
  void clear() {
    text_ = {};
    entries_ = {};
  }

 private:
  std::string text_;            // every code and name, one after the other
  std::vector<Entry> entries_;  // sorted by code, one for each code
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
