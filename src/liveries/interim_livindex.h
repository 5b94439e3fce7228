// The least form of data-base and registration-code names the livery
// matching uses, until their own code lands.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One list of interchangeable ICAO types per group, each sorted.
extern std::vector<std::vector<std::string>> g_dbSimilarGroups;

std::vector<std::string> gf_registrationVariants(const std::string& registration);
std::string gf_airlineOfRegistration(const std::string& registration);
std::string gf_operatorOfRegistration(const std::string& registration);

// Registration code -> title held by the livery index.
extern std::unordered_map<std::string, std::string_view> g_regcodeLiveries;
// Titles of special liveries (views into the livery index).
extern std::vector<std::string_view> g_specialLiveries;
