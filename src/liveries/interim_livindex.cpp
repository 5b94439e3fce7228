// The least form until its own code lands.
#include "liveries/interim_livindex.h"

#include "liveries/registration_lookup.h"

std::vector<std::vector<std::string>> g_dbSimilarGroups;
std::unordered_map<std::string, std::string_view> g_regcodeLiveries;
std::vector<std::string_view> g_specialLiveries;

// Yields just the registration itself, so the result has exactly one element, even for an empty
// text.
std::vector<std::string> gf_registrationVariants(const std::string& registration) { return {registration}; }

// Empty both for an unknown registration and for a known one without an airline; a caller cannot
// tell the two apart.
std::string gf_airlineOfRegistration(const std::string& registration) {
  const auto info = gf_registrationInfo(registration);
  return info ? info->airline : std::string{};
}

std::string gf_operatorOfRegistration(const std::string& registration) {
  const auto info = gf_registrationInfo(registration);
  return info ? info->operatorCode : std::string{};
}
