#include "liveries/registration_lookup.h"

std::optional<RegistrationInfo> gf_registrationInfo(const std::string& registration) {
  if (registration.empty()) {
    return std::nullopt;
  }
  const auto found = g_dbRegistrations.find(registration);
  if (found == g_dbRegistrations.end()) {
    return std::nullopt;
  }
  return found->second;
}
