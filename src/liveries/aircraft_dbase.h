// The aircraft data base's type tables and the look-ups on them: categories
// and wingspans. Filled once per process when the data base is read, then
// read-only on every thread.
//
// So far only the tables and look-ups that the feed and the simulator link
// ask for; reading dbase.zip into them comes with the livery code.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

// What the data base knows of one registration; an empty text gives no value.
struct RegistrationInfo {
  std::string airline;
  std::string icaoType;
  std::string operatorCode;
  bool cargo = false;
};

// Every ICAO type the data base knows.
extern std::set<std::string, std::less<>> g_dbModels;
extern std::unordered_map<std::string, RegistrationInfo> g_dbRegistrations;

// ICAO type codes by category.
extern std::set<std::string, std::less<>> g_dbHighPerformance;
extern std::set<std::string, std::less<>> g_dbHeavy;
extern std::set<std::string, std::less<>> g_dbLarge;
extern std::set<std::string, std::less<>> g_dbBuzjet;
extern std::set<std::string, std::less<>> g_dbRotorcraft;

// Half the wing span of a type, nautical miles.
extern std::map<std::string, double, std::less<>> g_dbHalfWingspans;
// The largest half span of the table, nautical miles; 0 when it is empty.
extern double g_dbMaxHalfWingspan;
// Average half span per category 0..5, nautical miles.
extern std::array<double, 6> g_categoryHalfSpans;

// 0 "Light", 1 "Buzjets", 2 "Large", 3 "Heavy", 4 "HighPerf", 5 "Rotorcraft".
// A type in several sets takes the first of large, heavy, business jet,
// rotorcraft, high performance; a type in none (or unknown) is light.
int gf_aircraftCategory(std::string_view type);
// The category's name; std::out_of_range outside 0..5.
const std::string& gf_categoryName(int category);
// The type's half span from the table, else the average of its category.
double gf_halfWingspanNm(std::string_view type);
