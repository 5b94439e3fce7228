#include "liveries/aircraft_dbase.h"

#include <stdexcept>

std::set<std::string, std::less<>> g_dbModels;
std::set<std::string, std::less<>> g_dbHighPerformance;
std::set<std::string, std::less<>> g_dbHeavy;
std::set<std::string, std::less<>> g_dbLarge;
std::set<std::string, std::less<>> g_dbBuzjet;
std::set<std::string, std::less<>> g_dbRotorcraft;
std::map<std::string, double, std::less<>> g_dbHalfWingspans;
double g_dbMaxHalfWingspan = 0.0;
std::array<double, 6> g_categoryHalfSpans{};
std::unordered_map<std::string, RegistrationInfo> g_dbRegistrations;

int gf_aircraftCategory(std::string_view type) {
  if (g_dbLarge.contains(type)) {
    return 2;
  }
  if (g_dbHeavy.contains(type)) {
    return 3;
  }
  if (g_dbBuzjet.contains(type)) {
    return 1;
  }
  if (g_dbRotorcraft.contains(type)) {
    return 5;
  }
  if (g_dbHighPerformance.contains(type)) {
    return 4;
  }
  return 0;
}

const std::string& gf_categoryName(int category) {
  static const std::array<std::string, 6> names = {"Light", "Buzjets", "Large", "Heavy", "HighPerf", "Rotorcraft"};
  if (category < 0 || category >= static_cast<int>(names.size())) {
    throw std::out_of_range("aircraft category " + std::to_string(category));
  }
  return names[static_cast<std::size_t>(category)];
}

double gf_halfWingspanNm(std::string_view type) {
  if (const auto entry = g_dbHalfWingspans.find(type); entry != g_dbHalfWingspans.end()) {
    return entry->second;
  }
  return g_categoryHalfSpans[static_cast<std::size_t>(gf_aircraftCategory(type))];
}
