// Generated inputs at the scale of a busy hub, shared by the benchmarks: a
// catalogue of aircraft types and airlines, the aircraft data base built from
// it (some 300000 registrations, written with the test builders as the
// download server holds it), the installed liveries (a list, the
// LiveriesScanned.xml of 20000 liveries, or a Community folder of 20000
// aircraft.cfg files in 2000 packages), the registration codes, the airport
// data base and a Community folder of add-on airports (BGL files).
//
// Everything is deterministic: the same call gives the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "liveries/livery_record.h"

namespace hcy::bench {

struct TypeEntry {
  std::string code;
  int category = 2;  // 0 light .. 5 rotorcraft, as gf_aircraftCategory
  double spanMetres = 30.0;
  bool cargo = false;  // also flown as a freighter
};

struct AirlineEntry {
  std::string code;
  std::string name;
  std::vector<std::string> fleet;  // ICAO types
  bool cargo = false;              // a cargo operator
};

struct RegistrationEntry {
  std::string registration;  // as the feed writes it, "PH-BXA"
  std::string airline;
  std::string type;
  bool cargo = false;
};

// The world's types (some 60 with liveries, the rest to give the data base
// its real size), airlines and registrations.
struct Catalogue {
  std::vector<TypeEntry> types;        // every type of the data base
  std::vector<TypeEntry> liveryTypes;  // the types that liveries are made for
  std::vector<AirlineEntry> airlines;  // ZZZ and PVT included
  std::vector<RegistrationEntry> registrations;
};

// The catalogue with `registrations` registrations (built once per count).
const Catalogue& gf_catalogue(std::size_t registrations = 300000);

// Fills the data base tables from the catalogue directly, as gf_readDbase
// would (for benchmarks that do not measure the read).
void gf_fillDbaseTables(const Catalogue& catalogue);

// dbase.zip (temp2.xml) and AIG-regcodes.zip (AIG-regcodes.xml, binding
// registrations of the catalogue to the titles of `liveries`) in `folder`,
// as the download server serves them.
void gf_writeDownloads(const Catalogue& catalogue, const std::vector<LiveryData>& liveries,
                       const std::filesystem::path& folder);

// `count` liveries of the catalogue's airlines and types (generic and
// private ones included), with unique titles; sorted as LiveriesScanned.xml.
std::vector<LiveryData> gf_liveries(const Catalogue& catalogue, std::size_t count);

// A Community folder of `files` aircraft.cfg files in `packages` packages,
// of realistic sizes (2 to 9 kB: [VERSION], [VARIATION], [GENERAL], the
// [FLTSIM.n] sections with every key AI packages write, [EFFECTS] and so on;
// one to four liveries per file). Returns the paths of the files written.
std::vector<std::filesystem::path> gf_writeLiveryPackages(const Catalogue& catalogue,
                                                          const std::filesystem::path& community, int packages,
                                                          int files);

// airports_msfs.xml of `count` airports (ICAO codes of the add-on airports
// among them) and airports_msfs_names.xml with their names, in `folder`.
void gf_writeAirportDatabase(const std::filesystem::path& folder, int count);
// The ICAO code of add-on airport n (0-based), "Q" followed by three letters.
std::string gf_addonIcao(int n);

// A Community folder of `files` add-on airport BGL files, one package each
// with its manifest.json: each file holds one airport of 40 to 600 parking
// positions and a few helipads among other records of scenery (taxiways,
// aprons, lights) that the decoder steps over, 0.2 to 3 MB. Returns the
// paths of the BGL files.
std::vector<std::filesystem::path> gf_writeAirportPackages(const std::filesystem::path& community, int files);

// The prepared working folder of the start-up and memory benchmarks
// (startup_bench.cpp): input/airports_msfs.xml, output/LiveriesScanned.xml
// of 20000 liveries, downloads/ with dbase.zip and AIG-regcodes.zip, and
// world-registrations.txt (one in 60 of the catalogue's registrations:
// registration, airline, type, cargo flag).
const std::filesystem::path& gf_startUpFolder();

// The sum of the sizes of the files, bytes.
std::uintmax_t gf_totalBytes(const std::vector<std::filesystem::path>& files);

}  // namespace hcy::bench
