/*
 * Generates a synthetic world for the benchmarks: aircraft types, airlines, registrations and
 * liveries, and the files a program would read them from. gf_catalogue builds the base data once
 * per size; the other functions take that catalogue and either fill the in-memory tables or write
 * downloads and livery packages. The airport writers need no catalogue and share their codes
 * through gf_addonIcao. The random generators have fixed seeds, so the order and number of draws
 * are part of the result: an added or moved draw changes what follows it. ZZZ and PVT stand last
 * in the airline list with empty fleets, and the code that picks from fleets relies on that.
 */
#include "bench_world.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>

#include "liveries/aircraft_dbase.h"
#include "liveries/liveries_scanned.h"
#include "support/bgl_builder.h"
#include "support/dbase_builder.h"
#include "support/zip_builder.h"

namespace fs = std::filesystem;

namespace hcy::bench {

namespace {

// Spans are listed in metres, while the tables hold half spans in nautical miles: 35.8 m becomes
// 17.9 / 1852, about 0.00967.
constexpr double kNmPerMetre = 1.0 / 1852.0;

// Types with liveries: code, category, span (m), also a freighter.
const std::vector<TypeEntry>& lf_liveryTypes() {
  // The category is a number from 0 to 5 that gf_fillDbaseTables and gf_writeDownloads use as an
  // index, so a new row must stay in that range. Changing the rows also changes the pools that the
  // random fleets are drawn from.
  static const std::vector<TypeEntry> types = {
      {"A318", 2, 34.1, false}, {"A319", 2, 35.8, false}, {"A320", 2, 35.8, false}, {"A321", 2, 35.8, true},
      {"A20N", 2, 35.8, false}, {"A21N", 2, 35.8, false}, {"B737", 2, 35.8, false}, {"B738", 2, 35.8, true},
      {"B739", 2, 35.8, false}, {"B38M", 2, 35.9, false}, {"B39M", 2, 35.9, false}, {"B752", 2, 38.1, true},
      {"B753", 2, 38.1, false}, {"CRJ7", 2, 23.2, false}, {"CRJ9", 2, 24.9, false}, {"E170", 2, 26.0, false},
      {"E175", 2, 26.0, false}, {"E190", 2, 28.7, false}, {"E195", 2, 28.7, false}, {"E290", 2, 33.7, false},
      {"BCS1", 2, 35.1, false}, {"BCS3", 2, 35.1, false}, {"AT72", 2, 27.1, true},  {"AT76", 2, 27.1, false},
      {"DH8D", 2, 28.4, false}, {"A332", 3, 60.3, true},  {"A333", 3, 60.3, false}, {"A339", 3, 64.0, false},
      {"A343", 3, 60.3, false}, {"A346", 3, 63.5, false}, {"A359", 3, 64.8, false}, {"A35K", 3, 64.8, false},
      {"A388", 3, 79.8, false}, {"B744", 3, 64.4, true},  {"B748", 3, 68.4, true},  {"B763", 3, 47.6, true},
      {"B764", 3, 51.9, false}, {"B772", 3, 60.9, false}, {"B77L", 3, 64.8, true},  {"B77W", 3, 64.8, false},
      {"B788", 3, 60.1, false}, {"B789", 3, 60.1, false}, {"B78X", 3, 60.1, false}, {"MD11", 3, 51.7, true},
      {"C56X", 1, 17.0, false}, {"C68A", 1, 22.0, false}, {"CL35", 1, 19.5, false}, {"GLF6", 1, 30.4, false},
      {"E55P", 1, 16.2, false}, {"LJ45", 1, 14.6, false}, {"PC24", 1, 17.0, false}, {"C172", 0, 11.0, false},
      {"C182", 0, 11.0, false}, {"PA28", 0, 10.7, false}, {"SR22", 0, 11.7, false}, {"DA40", 0, 11.9, false},
      {"BE36", 0, 10.2, false}, {"C208", 0, 15.9, true},  {"TBM9", 0, 12.8, false}, {"EC35", 5, 10.2, false},
      {"EC45", 5, 11.0, false}, {"AS50", 5, 10.7, false}, {"B06", 5, 10.2, false},  {"F16", 4, 9.96, false},
      {"F18", 4, 13.6, false},  {"EUFI", 4, 10.9, false},
  };
  return types;
}

// Writes n in base 26 with A as zero and the last letter as the lowest digit: 27 with three
// letters gives ABB. Higher digits that do not fit are dropped, so codes repeat from 26 to the
// power of count, which is 17576 for three letters.
std::string lf_letters(std::size_t n, std::size_t count) {
  std::string code(count, 'A');
  for (std::size_t i = count; i-- > 0;) {
    code[i] = static_cast<char>('A' + n % 26);
    n /= 26;
  }
  return code;
}

// Builds in dependency order: types first, then airlines whose fleets draw on them, then
// registrations that draw on the fleets. The result depends on registrationCount just for the
// number of registrations; types and airlines come out the same for any size.
Catalogue lf_buildCatalogue(std::size_t registrationCount) {
  Catalogue catalogue;
  catalogue.liveryTypes = lf_liveryTypes();
  catalogue.types = catalogue.liveryTypes;
  // Light types without liveries, so that the data base has its real
  // number of types (some 400).
  for (int n = 0; n < 340; ++n) {
    // The codes run from QAAA to QANB. They go into types but not into liveryTypes, so no fleet or
    // livery picks them.
    catalogue.types.push_back({"Q" + lf_letters(static_cast<std::size_t>(n), 3), 0, 12.0, false});
  }
  std::mt19937 rng(22022);
  std::vector<std::string> large;
  std::vector<std::string> heavy;
  std::vector<std::string> freighters;
  for (const TypeEntry& type : catalogue.liveryTypes) {
    if (type.category == 2) {
      large.push_back(type.code);
    } else if (type.category == 3) {
      heavy.push_back(type.code);
    }
    if (type.cargo) {
      freighters.push_back(type.code);
    }
  }
  // 900 airlines: codes spread over the alphabet, each with a fleet of 2 to
  // 9 airliner types; every 25th is a cargo operator.
  std::set<std::string> taken = {"ZZZ", "PVT"};
  // 7919 shares no factor with 17576, so the step reaches each three-letter code once before any
  // repeats. The first ones are AAA, LSP and XLE. The set also holds the two reserved codes, which
  // are skipped when the walk meets them.
  for (std::size_t n = 0; catalogue.airlines.size() < 900; ++n) {
    std::string code = lf_letters((n * 7919) % 17576, 3);
    if (!taken.insert(code).second) {
      continue;
    }
    AirlineEntry airline;
    airline.code = code;
    airline.name = fmt::format("{} Airways", code);
    // The size is read before the new airline is added, so the 25th, 50th and so on become cargo
    // operators, 36 of the 900.
    airline.cargo = catalogue.airlines.size() % 25 == 24;
    const std::vector<std::string>& pool = airline.cargo ? freighters : large;
    const std::size_t count = 2 + rng() % 8;
    std::set<std::string> fleet;
    // The set swallows repeated draws, so the loop runs until enough different types are in. The
    // cap at the pool's size keeps it from running forever should the pool be smaller than the
    // wanted count.
    while (fleet.size() < std::min(count, pool.size())) {
      fleet.insert(pool[rng() % pool.size()]);
    }
    // About one passenger airline in three gets widebodies as well. The two draws may hit the same
    // type, which then counts once.
    if (!airline.cargo && rng() % 3 == 0) {
      fleet.insert(heavy[rng() % heavy.size()]);
      fleet.insert(heavy[rng() % heavy.size()]);
    }
    airline.fleet.assign(fleet.begin(), fleet.end());
    catalogue.airlines.push_back(std::move(airline));
  }
  // These two must stay last and keep empty fleets. Loops over airlines with a fleet leave out the
  // final two entries, and taking a remainder by an empty fleet's size would divide by zero.
  catalogue.airlines.push_back({"ZZZ", "Generic", {}, false});
  catalogue.airlines.push_back({"PVT", "Private", {}, false});
  // Registrations "PP-XXXX" of the airlines' fleets; unique by construction
  // (the running number in base 26, its low digits first).
  catalogue.registrations.reserve(registrationCount);
  const std::size_t fleetAirlines = catalogue.airlines.size() - 2;
  for (std::size_t n = 0; n < registrationCount; ++n) {
    const AirlineEntry& airline = catalogue.airlines[n % fleetAirlines];
    RegistrationEntry entry;
    // Number 677 becomes AB-AAAB: the remainder 1 gives the two letters in front, the quotient 1
    // the four behind.
    entry.registration = fmt::format("{}-{}", lf_letters(n % 676, 2), lf_letters(n / 676, 4));
    entry.airline = airline.code;
    // The airline changes with each number and the type once per full round of airlines. With 900
    // airlines, numbers 0 to 899 take the first type of each fleet and 900 returns to the first
    // airline with its second type. A fleet has at most 11 types, so 9900 registrations cover them
    // all.
    entry.type = airline.fleet[(n / fleetAirlines) % airline.fleet.size()];
    entry.cargo = airline.cargo;
    catalogue.registrations.push_back(std::move(entry));
  }
  return catalogue;
}

// Airline codes and type codes have separate scramblers, so the flag must match the kind of codes
// in the list.
std::string lf_scrambledList(const std::vector<std::string>& codes, bool airlines) {
  return airlines ? hcy::test::scrambledAirlines(codes) : hcy::test::scrambledTypes(codes);
}

// Items of at most 50 codes each, as the real data base splits its lists.
std::string lf_listSection(const std::string& section, const std::string& item, const std::string& attribute,
                           const std::vector<std::string>& codes, bool airlines) {
  std::string text = "<" + section + ">";
  // 120 codes give items of 50, 50 and 20. An empty list gives the section's opening and closing
  // tags with nothing between.
  for (std::size_t at = 0; at < codes.size(); at += 50) {
    const std::vector<std::string> part(codes.begin() + static_cast<std::ptrdiff_t>(at),
                                        codes.begin() + static_cast<std::ptrdiff_t>(std::min(codes.size(), at + 50)));
    text += fmt::format("<{} {}=\"{}\"/>", item, attribute, lf_scrambledList(part, airlines));
  }
  return text + "</" + section + ">";
}

// A title as AI packages write them.
std::string lf_title(const std::string& airlineName, const std::string& type, const std::string& registration,
                     std::size_t n) {
  // With n = 7, type A320 and LSP Airways the title is "AIG A320 LSP Airways retro (AAAAH) v7"
  // when AAAAH is passed as registration.
  return fmt::format("AIG {} {} {} ({}) v{}", type, airlineName, n % 7 == 0 ? "retro" : "std", registration, n % 10);
}

}  // namespace

// The lock is held during the build, so a second thread asking meanwhile waits and then gets the
// same object. Entries are not removed, and the returned reference stays valid while others are
// added because the catalogue lives behind its own pointer.
const Catalogue& gf_catalogue(std::size_t registrations) {
  static std::mutex mutex;
  static std::map<std::size_t, std::unique_ptr<Catalogue>> built;
  std::lock_guard lock(mutex);
  std::unique_ptr<Catalogue>& entry = built[registrations];
  // If a build throws, the entry stays null and the next call for that size tries again.
  if (!entry) {
    entry = std::make_unique<Catalogue>(lf_buildCatalogue(registrations));
  }
  return *entry;
}

// Fills the global tables directly, without going through the files of gf_writeDownloads. It takes
// no lock, so no other thread may use the tables meanwhile. They are cleared first, so that a
// catalogue used earlier leaves nothing behind.
void gf_fillDbaseTables(const Catalogue& catalogue) {
  gf_clearDbase();
  for (const TypeEntry& type : catalogue.types) {
    g_dbModels.insert(type.code);
    // The position is the category number. Category 0 has no set of its own, so such a type is
    // found in g_dbModels alone among the type sets. A category above 5 would read past the array.
    DbaseSet* sets[] = {nullptr, &g_dbBuzjet, &g_dbLarge, &g_dbHeavy, &g_dbHighPerformance, &g_dbRotorcraft};
    if (DbaseSet* set = sets[type.category]; set != nullptr) {
      set->insert(type.code);
    }
    if (type.cargo) {
      g_dbCargoTypes.insert(type.code);
    }
    const double half = type.spanMetres * 0.5 * kNmPerMetre;
    g_dbHalfWingspans.emplace(type.code, half);
    // The running maximum must cover each half span in the table. With the types listed here it
    // ends at the A388's 39.9 m, about 0.0215 nautical miles.
    g_dbMaxHalfWingspan = std::max(g_dbMaxHalfWingspan, half);
  }
  gf_categoryAverageSpans();
  g_dbSimilarGroups = {{"A319", "A320", "A20N"}, {"A321", "A21N"}, {"B737", "B738", "B38M"}, {"B739", "B39M"},
                       {"B772", "B77W"},         {"A359", "B789"}, {"E190", "E195"},         {"CRJ7", "CRJ9"}};
  for (const AirlineEntry& airline : catalogue.airlines) {
    g_dbAirlines.insert(airline.code);
    if (airline.cargo) {
      g_dbCargoOperators.insert(airline.code);
    }
  }
  g_dbModelFixes = {{"737-800", "B738"}, {"A320-200", "A320"}};
  // Reserving first avoids repeated growth of the table when a large catalogue is loaded.
  g_dbRegistrations.reserve(catalogue.registrations.size());
  for (const RegistrationEntry& entry : catalogue.registrations) {
    g_dbRegistrations.emplace(entry.registration, RegistrationInfo{entry.airline, entry.type, "", entry.cargo});
  }
}

// Writes dbase.zip from the catalogue and AIG-regcodes.zip from the liveries, both into the given
// folder. The titles in the second come from the liveries passed in, so they match written
// packages just as far as those were made from the same liveries.
void gf_writeDownloads(const Catalogue& catalogue, const std::vector<LiveryData>& liveries, const fs::path& folder) {
  hcy::test::DbaseFile file;
  std::vector<std::string> all;
  // Indexed by category. Slot 0 is filled like the others but gets no section, so light types
  // appear in the aircrafts list and the wingspans without a class.
  std::vector<std::vector<std::string>> byCategory(6);
  std::vector<std::string> cargoTypes;
  std::string spans = "<wingspans>";
  for (const TypeEntry& type : catalogue.types) {
    all.push_back(type.code);
    byCategory[static_cast<std::size_t>(type.category)].push_back(type.code);
    if (type.cargo) {
      cargoTypes.push_back(type.code);
    }
    // The span is written whole and in metres here, unlike the half spans in nautical miles that
    // gf_fillDbaseTables stores.
    spans += fmt::format("<wingspan type=\"{}\" meters=\"{}\"/>", hcy::test::scrambleCode3(type.code), type.spanMetres);
  }
  file.set("aircrafts", lf_listSection("aircrafts", "aircraft", "types", all, false));
  file.set("high_performance", lf_listSection("high_performance", "hpf", "types", byCategory[4], false));
  file.set("heavy", lf_listSection("heavy", "hvy", "types", byCategory[3], false));
  file.set("large", lf_listSection("large", "lar", "types", byCategory[2], false));
  file.set("buzjet", lf_listSection("buzjet", "bzj", "types", byCategory[1], false));
  file.set("rotorcraft", lf_listSection("rotorcraft", "rot", "types", byCategory[5], false));
  file.set("cargo_types", lf_listSection("cargo_types", "cargo_type", "types", cargoTypes, false));
  file.set("wingspans", spans + "</wingspans>");
  std::string similar = "<similar_types>";
  for (const std::vector<std::string>& group : std::vector<std::vector<std::string>>{
           {"A319", "A320", "A20N"}, {"A321", "A21N"}, {"B737", "B738", "B38M"}, {"B772", "B77W"}}) {
    similar += fmt::format("<similar types=\"{}\"/>", hcy::test::scrambledTypes(group));
  }
  file.set("similar_types", similar + "</similar_types>");
  std::vector<std::string> airlines;
  std::vector<std::string> cargoOperators;
  for (const AirlineEntry& airline : catalogue.airlines) {
    airlines.push_back(airline.code);
    if (airline.cargo) {
      cargoOperators.push_back(airline.code);
    }
  }
  file.set("ICAO_airlines", lf_listSection("ICAO_airlines", "ICAO", "codes", airlines, true));
  file.set("cargo_operators", lf_listSection("cargo_operators", "ICAO", "codes", cargoOperators, true));
  std::string publishers = "<publishers>";
  std::string thirdParties = "<thirdparties20>";
  for (int n = 0; n < 600; ++n) {
    // Both spellings of a publisher go into one item, for example "Publisher007,PUBLISHER007".
    publishers += fmt::format("<pub names=\"Publisher{0:03},PUBLISHER{0:03}\"/>", n);
    // The airport numbers run from 150 to 299, QAFU to QALN, so four publishers share each code.
    // gf_writeAirportPackages counts its codes from 0 in the same sequence, so the two sets meet
    // when it writes more than 150 files.
    thirdParties +=
        fmt::format("<thirdpartie20 pub=\"Publisher{:03}\" arpts=\"{}{}\"/>", n, gf_addonIcao(n % 150 + 150), 120);
  }
  file.set("publishers", publishers + "</publishers>");
  file.set("thirdparties20", thirdParties + "</thirdparties20>");
  std::string registrations = "<dbase>";
  // A rough size per entry, to spare most of the regrowth while the text is appended; a wrong
  // guess costs time but not correctness.
  registrations.reserve(catalogue.registrations.size() * 64);
  for (const RegistrationEntry& entry : catalogue.registrations) {
    registrations +=
        fmt::format("<db reg=\"{}\" airl=\"{}\" type=\"{}\"{}/>", hcy::test::scrambleRegcode(entry.registration),
                    hcy::test::scrambleAirline(entry.airline), hcy::test::scrambleCode3(entry.type),
                    entry.cargo ? " cargo=\"Y\"" : "");
  }
  file.set("dbase", registrations + "</dbase>");
  file.writeZip(folder / "dbase.zip");

  // The registration codes of AIG's packages: most liveries bind three to
  // eight registrations of their airline and type.
  std::map<std::pair<std::string, std::string>, std::vector<const RegistrationEntry*>> fleet;
  // Groups pointers into the catalogue by airline and type, which saves a search of the whole
  // registration list for each livery. They stay valid because the catalogue is not changed here.
  for (const RegistrationEntry& entry : catalogue.registrations) {
    fleet[{entry.airline, entry.type}].push_back(&entry);
  }
  std::string regcodes = "<?xml version=\"1.0\"?>\n<AIG-regcodes>\n";
  std::mt19937 rng(4242);
  for (const LiveryData& livery : liveries) {
    const auto found = fleet.find({livery.airline, livery.type});
    // ZZZ and PVT liveries have no registrations and drop out here, before a random number is
    // drawn for them. Of the rest about one in ten is left out too.
    if (found == fleet.end() || rng() % 10 == 0) {
      continue;
    }
    std::vector<std::string> codes;
    // Gives 3 to 8 picks. The same registration can be picked twice, so a livery may list fewer
    // different codes than that.
    const std::size_t count = 3 + rng() % 6;
    for (std::size_t k = 0; k < count; ++k) {
      codes.push_back(hcy::test::scrambleRegcode(found->second[rng() % found->second.size()]->registration));
    }
    std::string joined;
    for (const std::string& code : codes) {
      joined += (joined.empty() ? "" : ",") + code;
    }
    std::string title = livery.title;
    // Moving on by five steps over the whole replacement. Otherwise its own ampersand would be
    // found again and the loop would not end: in "A&B" the search goes on at the B.
    for (std::size_t at = 0; (at = title.find('&', at)) != std::string::npos; at += 5) {
      title.replace(at, 1, "&amp;");
    }
    regcodes += fmt::format("  <livery title=\"{}\" reg=\"{}\"/>\n", title, joined);
  }
  regcodes += "</AIG-regcodes>\n";
  hcy::test::writeZip(folder / "AIG-regcodes.zip", {{"AIG-regcodes.xml", regcodes}});
}

// Makes exactly count liveries in a fixed mix per 50: one generic, one private and 48 of airlines
// with a fleet. It needs a catalogue with at least one registration, since the airline case takes
// a remainder by their number.
std::vector<LiveryData> gf_liveries(const Catalogue& catalogue, std::size_t count) {
  std::vector<LiveryData> liveries;
  liveries.reserve(count);
  std::mt19937 rng(777);
  std::size_t n = 0;
  const std::size_t fleetAirlines = catalogue.airlines.size() - 2;
  while (liveries.size() < count) {
    LiveryData livery;
    const std::size_t kind = n % 50;
    if (kind == 0) {
      // A generic livery of a livery type.
      const TypeEntry& type = catalogue.liveryTypes[rng() % catalogue.liveryTypes.size()];
      livery.airline = "ZZZ";
      livery.type = type.code;
      livery.title = fmt::format("AIG {} generic {} v{}", type.code, n, n % 10);
    } else if (kind == 1) {
      // A private light aircraft, business jet or helicopter.
      std::vector<const TypeEntry*> small;
      for (const TypeEntry& type : catalogue.liveryTypes) {
        // Leaves out the two airliner classes, so categories 0, 1, 4 and 5 remain.
        if (type.category != 2 && type.category != 3) {
          small.push_back(&type);
        }
      }
      const TypeEntry& type = *small[rng() % small.size()];
      livery.airline = "PVT";
      livery.type = type.code;
      livery.title = fmt::format("{} private N{}{}", type.code, 100 + n % 900, lf_letters(n, 2));
      // Repeats the registration from the title. For n = 51 both hold N151BZ: 100 + 51, then 51 in
      // two letters.
      livery.atc_id = fmt::format("N{}{}", 100 + n % 900, lf_letters(n, 2));
    } else {
      const AirlineEntry& airline = catalogue.airlines[rng() % fleetAirlines];
      livery.airline = airline.code;
      livery.type = airline.fleet[rng() % airline.fleet.size()];
      livery.cargo = airline.cargo;
      // Drawn from the whole list, not from the chosen airline's part, and drawn even when n is no
      // multiple of three and atc_id stays empty. The number of draws per airline livery is
      // therefore constant.
      const RegistrationEntry& registration = catalogue.registrations[rng() % catalogue.registrations.size()];
      livery.atc_id = n % 3 == 0 ? registration.registration : std::string();
      // The five letters carry the running number, which keeps airline titles different for the
      // first 11881376 values of n.
      livery.title = lf_title(airline.name, livery.type, lf_letters(n, 5), n);
    }
    liveries.push_back(std::move(livery));
    ++n;
  }
  // The stable sort keeps liveries that compare equal in the order they were made, so the result
  // does not depend on how the library sorts.
  std::stable_sort(liveries.begin(), liveries.end(), gf_liveryLess);
  return liveries;
}

namespace {

// One [FLTSIM.n] section as AI packages write it.
std::string lf_fltsimSection(int number, const LiveryData& livery, const std::string& airlineName, std::mt19937& rng) {
  // Lines end in carriage return and line feed, and lf_writeBytes writes them unchanged. The
  // section takes two draws from rng, one for the flight number and one for atc_heavy.
  std::string text = fmt::format("[FLTSIM.{}]\r\n", number);
  text += fmt::format("title = \"{}\" ; the title the simulator creates the object with\r\n", livery.title);
  text += "model = \"\"\r\npanel = \"\"\r\nsound = \"\"\r\n";
  text += fmt::format("texture = \"{}_{}\"\r\n", livery.airline, number);
  text += "kb_checklists = \"\"\r\nkb_reference = \"\"\r\n";
  text += fmt::format(
      "description = \"{} {} of {} in the colours of {}. Model and textures by the AI group; flight model tuned for "
      "AI traffic; not for use as a user aircraft.\"\r\n",
      livery.type, livery.cargo ? "freighter" : "airliner", airlineName, airlineName);
  text += "ui_manufacturer = \"TT:AIRCRAFT.UI_MANUFACTURER\"\r\n";
  text += fmt::format("ui_type = \"{}\"\r\nui_variation = \"{}\"\r\n", livery.type, airlineName);
  text += "ui_typerole = \"Commercial Airliner\"\r\nui_createdby = \"Alpha India Group\"\r\n";
  text += "ui_thumbnailfile = \"\"\r\nui_certified_ceiling = 41000\r\nui_max_range = 3500\r\n";
  text += "ui_autonomy = 7\r\nui_fuel_burn_rate = 2400\r\n";
  // The key is left out altogether when there is no registration, instead of being written with an
  // empty value.
  if (!livery.atc_id.empty()) {
    text += fmt::format("atc_id = \"{}\"\r\n", livery.atc_id);
  }
  text += "atc_id_enable = 1\r\n";
  text += fmt::format("atc_airline = \"{}\"\r\natc_flight_number = \"{}\"\r\n", airlineName, 100 + rng() % 8900);
  text += fmt::format("atc_heavy = {}\r\n", rng() % 4 == 0 ? 1 : 0);
  text += fmt::format("atc_parking_types = \"{}\"\r\n", livery.cargo ? "CARGO" : "GATE,RAMP");
  text += fmt::format("atc_parking_codes = \"{}\"\r\n", livery.airline);
  text += "atc_id_color = \"0x00000000\"\r\natc_id_font = \"\"\r\n";
  // Three cases: a private livery has no icao_airline line, a generic one has the key with an
  // empty value, and the others carry their airline code.
  if (livery.airline != "PVT") {
    text += fmt::format("icao_airline = \"{}\"\r\n", livery.airline == "ZZZ" ? std::string() : livery.airline);
  }
  text += "isAirTraffic = 1\r\nisUserSelectable = 0\r\n\r\n";
  return text;
}

// Builds the whole text of one file: fixed blocks around one FLTSIM section per livery. sections
// must not be empty, because the general part takes its type from the first one.
std::string lf_aircraftCfg(const std::vector<const LiveryData*>& sections, const Catalogue& catalogue,
                           std::mt19937& rng) {
  const LiveryData& first = *sections.front();
  std::string text = "; AI aircraft package, generated for the Halcyra benchmarks\r\n";
  text += "[VERSION]\r\nmajor = 1\r\nminor = 0\r\n\r\n";
  text += fmt::format("[VARIATION]\r\nbase_container = \"..\\AIG_{}\"\r\n\r\n", first.type);
  text += "[GENERAL]\r\n";
  text += fmt::format("atc_type = \"TT:ATCCOM.ATC_NAME {}.0.text\"\r\n", first.type);
  text += fmt::format("atc_model = \"TT:ATCCOM.AC_MODEL {}.0.text\"\r\n", first.type);
  text += fmt::format("icao_type_designator = \"{}\"\r\n", first.type);
  text += "icao_manufacturer = \"AIRBUS\"\r\nicao_model = \"\"\r\nicao_engine_type = \"Jet\"\r\n";
  text += "icao_engine_count = 2\r\nicao_WTC = \"M\"\r\ncategory = airplane\r\n";
  // The doubled backslashes put the two characters \t or \n into the file as text, not a real tab
  // or line break.
  text += "performance = \"Cruise speed\\t447 kts\\nRange\\t3,300 nm\\nCeiling\\t39,800 ft\"\r\n";
  text += "editable = 0\r\nwip_indicator = 2 ; -1 = disabled, 0 = Rough, 1 = 1st Pass, 2 = Finished\r\n\r\n";
  text += "[PILOT]\r\npilot = \"Pilot_Female_Uniform\"\r\ncopilot = \"Pilot_Male_Uniform\"\r\n";
  text += "instructor = \"Pilot_Male_Casual\"\r\npilot_default_animation = \"Idle1_PoseAirliner\", STATE_Pilot\r\n";
  text += "copilot_default_animation = \"Idle2_PoseAirliner\", STATE_Pilot\r\n";
  text += "pilot_attach_node = \"PILOT_0\"\r\ncopilot_attach_node = \"PILOT_1\"\r\n\r\n";
  text += "[SERVICES]\r\nFUELTRUCK = 1\r\nBAGGAGE_LOADER = 1\r\nCATERING_TRUCK = 1\r\nBOARDING_RAMP = 1\r\n";
  text += "GROUND_POWER_UNIT = 1\r\nPUSHBACK = 1\r\nSMALL_PUSHBACK = 0\r\nMARSHALLER = 1\r\nJETWAY = 1\r\n\r\n";
  text += "[EFFECTS]\r\nwake = fx_wake\r\nwater = fx_spray\r\ndirt = fx_tchdrt\r\nconcrete = fx_sparks\r\n";
  text += "touchdown = fx_tchdwn_s, 1\r\ncontrail = fx_contrail_l\r\n\r\n";
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const LiveryData& livery = *sections[s];
    std::string airlineName = livery.airline;
    // A plain search through the 902 airlines. Should a code be unknown, the code itself serves as
    // the name.
    for (const AirlineEntry& airline : catalogue.airlines) {
      if (airline.code == livery.airline) {
        airlineName = airline.name;
        break;
      }
    }
    text += lf_fltsimSection(static_cast<int>(s), livery, airlineName, rng);
  }
  text += "[LOADING]\r\nImageName = \"\"\r\nTips0 = \"\"\r\n\r\n";
  text += "[EXITS]\r\nnumber_of_exits = 4\r\nexit.0 = 0.4, 0, 0, 0, 0\r\nexit.1 = 0.4, 0, 0, 0, 1\r\n";
  return text;
}

// Creates missing parent folders, replaces an existing file and throws on failure. Binary mode
// keeps line ends and BGL data byte for byte. A file that could not be opened is caught by the
// same check, since writing leaves the stream in its failed state.
void lf_writeBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace

// Returns the paths in the order written. packages must be above zero, and it is an upper limit
// because files are dealt out in equal blocks.
std::vector<fs::path> gf_writeLiveryPackages(const Catalogue& catalogue, const fs::path& community, int packages,
                                             int files) {
  // One to four liveries a file (most have one), so some 27000 liveries.
  std::mt19937 rng(31337);
  // The counts are drawn before any livery exists, because gf_liveries has to be told the total.
  // The later loop then uses up that list exactly.
  std::vector<int> sectionCounts;
  std::size_t liveryCount = 0;
  for (int f = 0; f < files; ++f) {
    const unsigned draw = rng() % 100;
    // Shares of 75, 17, 6 and 2 in a hundred average 1.35 liveries a file, so 20000 files hold
    // about 27000.
    const int count = draw < 75 ? 1 : (draw < 92 ? 2 : (draw < 98 ? 3 : 4));
    sectionCounts.push_back(count);
    liveryCount += static_cast<std::size_t>(count);
  }
  // The list is sorted by airline: shuffled back, so that packages mix.
  std::vector<LiveryData> liveries = gf_liveries(catalogue, liveryCount);
  std::shuffle(liveries.begin(), liveries.end(), rng);
  std::vector<fs::path> written;
  written.reserve(static_cast<std::size_t>(files));
  std::size_t next = 0;
  // Rounds up: 10 files in 3 packages give blocks of 4, 4 and 2. Rounding can also leave fewer
  // packages than asked for, as 10 files in 6 give five blocks of 2.
  const int perPackage = (files + packages - 1) / packages;
  fs::path package;
  for (int f = 0; f < files; ++f) {
    // The sections of one file share the type of their first livery.
    std::vector<const LiveryData*> sections;
    for (int s = 0; s < sectionCounts[static_cast<std::size_t>(f)]; ++s) {
      LiveryData& livery = liveries[next++];
      // The type is overwritten in the list itself, which the stored pointers lead to. The title
      // was made earlier and keeps the type it was written with. The list must not grow or shrink
      // from here on, or the pointers would dangle.
      if (!sections.empty()) {
        livery.type = sections.front()->type;
      }
      sections.push_back(&livery);
    }
    // A new package begins at each block's first file and is named after that file's type; the
    // files that follow stay in it whatever their own type.
    if (f % perPackage == 0) {
      package = community / fmt::format("ai-traffic-{:04}-{}", f / perPackage, sections.front()->type);
    }
    // The file number in the folder name keeps paths apart when type and airline repeat. Each
    // ninth file starts with a capital A, so on a file system that tells case apart a search for
    // one spelling misses some.
    const fs::path path = package / "SimObjects" / "Airplanes" /
                          fmt::format("AI_{}_{}_{:05}", sections.front()->type, sections.front()->airline, f) /
                          (f % 9 == 0 ? "Aircraft.cfg" : "aircraft.cfg");
    lf_writeBytes(path, lf_aircraftCfg(sections, catalogue, rng));
    written.push_back(path);
  }
  return written;
}

// Number 0 is QAAA and 150 is QAFU. From 17576 on the codes repeat, so callers that need different
// ones must stay below that.
std::string gf_addonIcao(int n) { return "Q" + lf_letters(static_cast<std::size_t>(n), 3); }

void gf_writeAirportDatabase(const fs::path& folder, int count) {
  std::string names = "<?xml version=\"1.0\"?>\n<AirportNames>\n";
  std::string text = "<?xml version=\"1.0\"?>\n<airports>\n";
  for (int n = 0; n < count; ++n) {
    // 37 and 61 share no factor with 1000, so the airports spread over the ranges without random
    // numbers: number 1 lies at -55.19, -158.04. Positions repeat after 1000 airports, while the
    // codes differ.
    const double lat = -60.0 + 130.0 * ((n * 37) % 1000) / 1000.0;
    const double lon = -180.0 + 360.0 * ((n * 61) % 1000) / 1000.0;
    // Once the Q codes are used up, numbering goes on with X000, so no airport reuses a code of
    // the first series.
    const std::string code = n < 17576 ? gf_addonIcao(n) : fmt::format("X{:03}", n - 17576);
    text +=
        fmt::format("\t<airport code=\"{}\" iata=\"{}\" lat=\"{:.5f}\" lon=\"{:.5f}\" alt=\"{}\" />\n", code,
                    n % 3 == 0 ? lf_letters(static_cast<std::size_t>(n), 3) : std::string(), lat, lon, (n * 13) % 4000);
    // The same code goes into both files, which is what ties a name to its position.
    names += fmt::format("\t<airport ICAO=\"{}\" name=\"{} Airport {}\" />\n", code,
                         lf_letters(static_cast<std::size_t>(n), 5), n);
  }
  text += "</airports>\n";
  names += "</AirportNames>\n";
  lf_writeBytes(folder / "airports_msfs.xml", text);
  lf_writeBytes(folder / "airports_msfs_names.xml", names);
}

// Writes one package per file, with a BGL file and a manifest, and returns the BGL paths alone.
// Sizes vary by random draws, so reading time is spread over small and large airports.
std::vector<fs::path> gf_writeAirportPackages(const fs::path& community, int files) {
  std::mt19937 rng(5113);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<fs::path> written;
  for (int f = 0; f < files; ++f) {
    const std::string icao = gf_addonIcao(f);
    const double lat = 20.0 + 40.0 * unit(rng);
    const double lon = -100.0 + 120.0 * unit(rng);
    // Scenery inside the airport record that the decoder steps over:
    // runways, taxiway points and paths, aprons, before the parking list.
    std::vector<std::string> subrecords;
    // The number of filler pieces, 40 to 299, sets how much a reader has to skip before it reaches
    // the stands.
    const int bulk = 40 + static_cast<int>(rng() % 260);  // 40..300 pieces of 1 to 8 kB
    for (int k = 0; k < bulk; ++k) {
      const std::uint16_t ids[] = {0xCE, 0x1A, 0x1C, 0xD3, 0x3B};
      subrecords.push_back(hcy::test::bglRecord(ids[k % 5], std::string(1024 * (1 + rng() % 8), '\x11')));
    }
    std::vector<hcy::test::BglParking> parking;
    const int stands = 40 + static_cast<int>(rng() % 560);
    for (int s = 0; s < stands; ++s) {
      hcy::test::BglParking entry;
      // Three stands in a row share a number but not a name code: stands 0, 1 and 2 are all number
      // 1, with codes 2, 10 and 14. Name code and number together are therefore unique within an
      // airport.
      entry.nameCode = s % 3 == 0 ? 2U : (s % 3 == 1 ? 10U : 12U + static_cast<unsigned>(s % 26));
      entry.type = s % 11 == 0 ? 5U : 1U + static_cast<unsigned>(s % 7);
      entry.number = 1U + static_cast<unsigned>(s / 3);
      entry.extraItems = static_cast<unsigned>(s % 4);
      entry.radius = 12.0F + static_cast<float>(rng() % 30);
      entry.heading = static_cast<float>(rng() % 360);
      // Stands form rows of 40. The integer division in the longitude is meant: stand 45 is sixth
      // in the second row, 0.002 degrees north and 0.0006 east of the start.
      entry.latitude = lat + 0.0004 * (s % 40);
      entry.longitude = lon + 0.0006 * (s / 40);
      parking.push_back(entry);
    }
    for (int h = 0; h < 3; ++h) {
      subrecords.push_back(hcy::test::bglHelipad(lat - 0.01 * (h + 1), lon, 20.0F));
    }
    // Added last, so a reader that goes in order passes the filler and the helipads before it
    // comes to the stands.
    subrecords.push_back(hcy::test::bglParkingList(parking));
    std::vector<std::string> records = {
        hcy::test::bglAirport(icao, static_cast<std::uint32_t>(1000 * (rng() % 3000)), subrecords)};
    // Scenery objects after the airport, walked over record by record.
    const int objects = static_cast<int>(rng() % 400);
    for (int k = 0; k < objects; ++k) {
      records.push_back(hcy::test::bglRecord(0x0B, std::string(64 * (1 + rng() % 64), '\x22')));
    }
    // Numbers repeat after 300 files, so one publisher can own several packages; the code in the
    // folder name keeps them apart.
    const fs::path package = community / fmt::format("publisher{:03}-airport-{}", f % 300, icao);
    const fs::path path = package / "scenery" / fmt::format("publisher{:03}", f % 300) / fmt::format("{}.bgl", icao);
    lf_writeBytes(path, hcy::test::bglFile(records));
    // Doubled braces stand for single ones in a format string. The manufacturer is spelled as in
    // the publisher list of gf_writeDownloads, which covers these numbers, while the folders use
    // lower case.
    lf_writeBytes(package / "manifest.json",
                  fmt::format("{{\n  \"dependencies\": [],\n  \"content_type\": \"SCENERY\",\n"
                              "  \"title\": \"{} International\",\n  \"manufacturer\": \"Publisher{:03}\",\n"
                              "  \"creator\": \"Publisher{:03}\",\n  \"package_version\": \"1.0.{}\",\n"
                              "  \"minimum_game_version\": \"1.20.6\"\n}}\n",
                              icao, f % 300, f % 300, f));
    written.push_back(path);
  }
  return written;
}

// Adds up the sizes on disk, so it must run after the files are written; file_size throws for a
// missing one. An empty list gives 0.
std::uintmax_t gf_totalBytes(const std::vector<fs::path>& files) {
  std::uintmax_t total = 0;
  for (const fs::path& file : files) {
    total += fs::file_size(file);
  }
  return total;
}

}  // namespace hcy::bench
