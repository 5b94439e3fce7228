// Questions the engine asks of the aircraft data base about a type or a
// registration. Read-only on tables filled at start-up: any thread.
#pragma once

#include <string>

// A type the data base knows; false for an empty type.
bool gf_isKnownModel(const std::string& type);
// The type the data base gives for a registration; empty when it has none.
std::string gf_typeOfRegistration(const std::string& registration);
