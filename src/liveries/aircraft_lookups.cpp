#include "liveries/aircraft_lookups.h"

#include "liveries/aircraft_dbase.h"
#include "liveries/registration_lookup.h"

bool gf_isKnownModel(const std::string& type) { return !type.empty() && g_dbModels.contains(type); }

std::string gf_typeOfRegistration(const std::string& registration) {
  const auto info = gf_registrationInfo(registration);
  return info ? info->icaoType : std::string{};
}
