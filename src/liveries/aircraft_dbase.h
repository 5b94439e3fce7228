// The aircraft data base's tables: known types, the category sets and the
// registration table. Filled once at start-up, read-only afterwards, so any
// thread reads them without a lock.
//
// Minimal for now: the tables the feed reads and the category of a type;
// reading dbase.zip into them comes with the data base.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

// What the data base knows of one registration; an empty text gives no value.
struct RegistrationInfo {
  std::string airline;
  std::string icaoType;
  std::string operatorCode;
  bool cargo = false;
};

extern std::set<std::string> g_dbModels;  // every ICAO type the data base knows
extern std::set<std::string> g_dbHighPerformance;  // category 4
extern std::set<std::string> g_dbHeavy;            // category 3
extern std::set<std::string> g_dbLarge;            // category 2
extern std::set<std::string> g_dbBuzjet;           // category 1
extern std::set<std::string> g_dbRotorcraft;       // category 5
extern std::unordered_map<std::string, RegistrationInfo> g_dbRegistrations;

// 0 Light, 1 Buzjets, 2 Large, 3 Heavy, 4 HighPerf, 5 Rotorcraft. A type in
// several sets takes the first of large, heavy, business jet, rotorcraft,
// high performance; a type in none (also an unknown or empty one) is light.
std::uint32_t gf_aircraftCategory(const std::string& icaoType);
