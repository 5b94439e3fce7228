// Similar types: when an airline has no livery of an aircraft's type,
// matching may dress it in a livery of an interchangeable type. The tables
// combine the data base's similar groups with the installed liveries; they
// are built after the livery index on the start-up worker.
//
// The two queries shuffle stored lists in place and return references to
// them, so they run on the main-loop thread only, and a caller reads the
// list before its next call of either.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

struct AircraftInfo;

// Type -> the other members of its similar group that have a livery.
extern std::unordered_map<std::string, std::vector<std::string>> g_similarByType;
// Airline -> type it has no livery of -> similar types it has liveries of.
extern std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string>>>
    g_similarByAirlineType;
// Always empty; and the one type picked last by gf_similarTypesOf.
extern std::vector<std::string> g_emptyTypeList;
extern std::vector<std::string> g_pickedTypeList;

void gf_buildSimilarTypes();
// Types to try in place of `type` (any airline).
const std::vector<std::string>& gf_similarTypesOf(const std::string& type);
// Types to try for the aircraft's airline in place of its type.
const std::vector<std::string>& gf_similarTypesForAirline(const AircraftInfo& aircraft);
