// Questions the engine asks of the aircraft data base about a type or a
// registration. Read-only on tables filled at start-up: any thread.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// Half the wing span of a type, nautical miles, and the average half span of
// each category 0..5.
//
// Minimal for now: the two tables stay empty until the data base reader
// fills them.
extern std::map<std::string, double, std::less<>> g_dbHalfWingspans;
extern std::array<double, 6> g_categoryHalfSpans;

// A type the data base knows; false for an empty type.
bool gf_isKnownModel(const std::string& type);
// The type the data base gives for a registration; empty when it has none.
std::string gf_typeOfRegistration(const std::string& registration);
// The type's half span from the table, else the average of its category.
double gf_halfWingspanNm(std::string_view type);
