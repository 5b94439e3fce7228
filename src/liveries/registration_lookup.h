// Look-ups in the data base's registration table; read-only, any thread.
//
// Minimal for now: the registration is looked up as it is written; the
// written variants (GABCD → GA-BCD, G-ABCD) come with the data base look-ups.
#pragma once

#include <optional>
#include <string>

#include "liveries/aircraft_dbase.h"

// None for an empty registration or one the table does not hold.
std::optional<RegistrationInfo> gf_registrationInfo(const std::string& registration);
