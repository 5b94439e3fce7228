#include "liveries/aircraft_dbase.h"

std::set<std::string> g_dbModels;
std::set<std::string> g_dbHighPerformance;
std::set<std::string> g_dbHeavy;
std::set<std::string> g_dbLarge;
std::set<std::string> g_dbBuzjet;
std::set<std::string> g_dbRotorcraft;
std::unordered_map<std::string, RegistrationInfo> g_dbRegistrations;

std::uint32_t gf_aircraftCategory(const std::string& icaoType) {
  if (g_dbLarge.contains(icaoType)) {
    return 2;
  }
  if (g_dbHeavy.contains(icaoType)) {
    return 3;
  }
  if (g_dbBuzjet.contains(icaoType)) {
    return 1;
  }
  if (g_dbRotorcraft.contains(icaoType)) {
    return 5;
  }
  if (g_dbHighPerformance.contains(icaoType)) {
    return 4;
  }
  return 0;
}
