// Look-ups in the data base's registration table; read-only, any thread.
//
// Feeds and liveries write a registration with or without its dash: a
// registration is tried in the written forms of gf_registrationVariants.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "liveries/aircraft_dbase.h"

// The forms to try, in order: for a registration of more than four
// characters that does not begin with 'N' and has no '-', first with a dash
// after two characters, then after one (GABCD: GA-BCD, G-ABCD); always last
// the registration as written.
std::vector<std::string> gf_registrationVariants(const std::string& registration);

// When the table holds exactly this form, copies its entry into `result`
// and gives true; otherwise false with `result` untouched.
bool gf_findRegistration(std::optional<RegistrationInfo>& result, const std::string& variant);

// The entry of the first form the table holds; none for an empty
// registration or one the table does not hold.
std::optional<RegistrationInfo> gf_registrationInfo(const std::string& registration);

// The airline, type or operator of that entry; empty when there is none.
std::string gf_airlineOfRegistration(const std::string& registration);
std::string gf_typeOfRegistration(const std::string& registration);
std::string gf_operatorOfRegistration(const std::string& registration);

// A registration prefix of private aircraft ("PVT", at most four
// characters, e.g. "D-E") found anywhere in `text`; empty when none is.
std::string gf_privateRegistrationPrefix(std::string_view text);
