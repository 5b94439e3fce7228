/*
 * Finds what the data base knows of a registration, however its dash was written. The variants are
 * tried in turn against g_dbRegistrations and the first hit is copied out, so the result does not
 * depend on the table afterwards. Each single-field getter repeats that whole search. The prefix
 * search goes the other way: it looks for the table's registrations inside a text.
 */
#include "liveries/registration_lookup.h"

std::vector<std::string> gf_registrationVariants(const std::string& registration) {
  std::vector<std::string> variants;
  variants.reserve(3);
  if (registration.size() > 4 && registration.front() != 'N' && registration.find('-') == std::string::npos) {
    variants.push_back(registration.substr(0, 2) + "-" + registration.substr(2));
    variants.push_back(registration.substr(0, 1) + "-" + registration.substr(1));
  }
  variants.push_back(registration);
  return variants;
}

bool gf_findRegistration(std::optional<RegistrationInfo>& result, const std::string& variant) {
  const std::optional<RegistrationView> found = g_dbRegistrations.find(variant);
  if (!found) {
    return false;
  }
  result = gf_registrationInfoOf(*found);
  return true;
}

std::optional<RegistrationInfo> gf_registrationInfo(const std::string& registration) {
  std::optional<RegistrationInfo> result;
  // The variants of an empty text are the empty text itself, which would otherwise be looked up as
  // a key.
  if (registration.empty()) {
    return result;
  }
  for (const std::string& variant : gf_registrationVariants(registration)) {
    if (gf_findRegistration(result, variant)) {
      break;
    }
  }
  return result;
}

std::string gf_airlineOfRegistration(const std::string& registration) {
  // An entry whose airline is empty gives the same result as an unknown registration.
  const auto info = gf_registrationInfo(registration);
  return info ? info->airline : std::string();
}

std::string gf_typeOfRegistration(const std::string& registration) {
  const auto info = gf_registrationInfo(registration);
  return info ? info->icaoType : std::string();
}

std::string gf_operatorOfRegistration(const std::string& registration) {
  const auto info = gf_registrationInfo(registration);
  return info ? info->operatorCode : std::string();
}

std::string gf_privateRegistrationPrefix(std::string_view text) {
  // A walk through the whole table in its order of adding; the first entry that fits wins, even if
  // a longer one follows.
  for (std::size_t i = 0; i < g_dbRegistrations.size(); ++i) {
    const RegistrationView entry = g_dbRegistrations.entry(i);
    if (entry.airline == "PVT" && entry.registration.size() <= 4 &&
        text.find(entry.registration) != std::string_view::npos) {
      return std::string(entry.registration);
    }
  }
  return {};
}
