// The aircraft data base: ICAO types with their categories, similar types
// and wingspans, airline and cargo operator codes, type fixes for liveries,
// add-on scenery publishers and their airports, and what is known of each
// registration.
//
// Downloaded as dbase.zip and unpacked into input/temp2.xml, read once per
// process on the start-up worker before any other thread exists, and then
// only read, without locks, by every thread.
//
// The file keeps type, airline, operator and registration codes in a
// scrambled form of our own (the unscramble routines below); publisher
// names, airport codes, fixes and wingspans are plain.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "liveries/registration_table.h"
#include "world/aircraft_categories.h"

// What the data base knows of one registration; an empty text gives no value.
struct RegistrationInfo {
  std::string airline;
  std::string icaoType;
  std::string operatorCode;
  bool cargo = false;
};

// One scenery publisher's packages for a simulator: its name as in the file
// and its airport items ("EHAM98": the code, then the number of stands of
// the archived airport file), in file order, duplicates kept.
struct ThirdPartyEntry {
  std::string publisher;
  std::vector<std::string> airports;
};

using DbaseSet = std::set<std::string, std::less<>>;

// Every ICAO type the data base knows.
extern DbaseSet g_dbModels;
// ICAO type codes by category (4, 3, 2, 1, 5).
extern DbaseSet g_dbHighPerformance;
extern DbaseSet g_dbHeavy;
extern DbaseSet g_dbLarge;
extern DbaseSet g_dbBuzjet;
extern DbaseSet g_dbRotorcraft;
extern DbaseSet g_dbCargoTypes;
// Groups of interchangeable types, each sorted ascending.
extern std::vector<std::vector<std::string>> g_dbSimilarGroups;
// Airline ICAO codes (three letters).
extern DbaseSet g_dbAirlines;
extern DbaseSet g_dbCargoOperators;
// One group per scenery publisher: the names it is known by; the first is
// the one shown.
extern std::vector<std::vector<std::string>> g_dbPublisherGroups;
// Half the wing span of a type, nautical miles.
extern std::map<std::string, double, std::less<>> g_dbHalfWingspans;
// The largest half span of all valid wingspan entries, nautical miles; 0
// when there is none.
extern double g_dbMaxHalfWingspan;
// Average half span per category 0..5, nautical miles; 0 for a category
// without any wingspan entry.
extern std::array<double, 6> g_categoryHalfSpans;
// Type codes that liveries carry wrongly -> the right code.
extern std::unordered_map<std::string, std::string> g_dbModelFixes;
// Airports of the MSFS 2020 sim add-on sceneries.
extern DbaseSet g_dbSimAddons20;
extern std::vector<ThirdPartyEntry> g_dbThirdParties20;
extern std::vector<ThirdPartyEntry> g_dbThirdParties24;
// Registration -> its entry, in the order of the file (some 300000).
extern RegistrationTable g_dbRegistrations;

// A type in several sets takes the first of large, heavy, business jet,
// rotorcraft, high performance; a type in none (or unknown) is light.
AircraftCategory gf_aircraftCategory(std::string_view type);
// The category's name; std::out_of_range outside 0..5.
const std::string& gf_categoryName(int category);
// The type's half span from the table, else the average of its category.
double gf_halfWingspanNm(std::string_view type);

// Downloads dbase.zip, reads input/temp2.xml into the tables above and
// deletes the file; true. Every failure is an exception:
// hcy::SysErrorException 23 (download), 288 (wingspans), 299 (publishers);
// hcy::UserErrorException 60 (not XML), 61 (a section that must not be
// empty is). The tables are emptied first, so a start-up that runs it
// again after a failed read does not add to what the failed one left.
bool gf_readDbase();

// Adds the comma lists of `attribute` of every `item` child of the first
// top-level `section` element to `set`; hcy::UserErrorException 61 when the
// set is empty afterwards.
void gf_readDbaseList(const pugi::xml_document& document, const char* section, DbaseSet& set, const char* item,
                      const char* attribute);

// Fills g_categoryHalfSpans with the average of the half spans of
// g_dbHalfWingspans per category.
void gf_categoryAverageSpans();

// Empties every table (the state at process start).
void gf_clearDbase();

// The scrambled codes of the data base. Type codes of three or four
// characters keep their length, any other non-empty code gives two; an
// airline code has six characters (three of plain text); registrations keep
// their length. An empty code gives an empty text.
std::string gf_unscrambleCode3(std::string_view code);
// A three-character code is taken as plain text (with an error line); any
// length other than 0, 3 or 6, or a six-character code that is not hex,
// throws std::runtime_error "decrypt airl \"{}\" error".
std::string gf_unscrambleAirline(std::string_view code);
std::string gf_unscrambleRegcode(std::string_view code);
