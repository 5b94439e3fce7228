#include "liveries/aircraft_lookups.h"

#include "liveries/aircraft_dbase.h"
#include "liveries/registration_lookup.h"

std::map<std::string, double, std::less<>> g_dbHalfWingspans;
std::array<double, 6> g_categoryHalfSpans{};

bool gf_isKnownModel(const std::string& type) { return !type.empty() && g_dbModels.contains(type); }

std::string gf_typeOfRegistration(const std::string& registration) {
  const auto info = gf_registrationInfo(registration);
  return info ? info->icaoType : std::string{};
}

double gf_halfWingspanNm(std::string_view type) {
  if (const auto found = g_dbHalfWingspans.find(type); found != g_dbHalfWingspans.end()) {
    return found->second;
  }
  return g_categoryHalfSpans.at(gf_aircraftCategory(std::string(type)));
}
