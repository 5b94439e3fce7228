// The livery index: the look-up tables through which matching finds the
// installed liveries, by airline and type and by type alone, split into
// passenger and cargo liveries, plus the installed models of the light,
// business-jet and helicopter categories.
//
// Built once per process on the start-up worker from the sorted livery list,
// then only read (by matching on the main-loop thread) until it is emptied
// for a restart that rebuilds it. The titles are stored once, in
// g_liveriesByAirline; every other table holds views of them. Those strings
// never move once built: the views are taken only after
// g_liveriesByAirline is complete, and nothing changes it until the index is
// emptied.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "world/aircraft_categories.h"

struct LiveryCandidate {
  std::string title;
  bool cargo = false;
};

using TypeCandidates = std::unordered_map<std::string, std::vector<LiveryCandidate>>;
using TypeTitleViews = std::unordered_map<std::string, std::vector<std::string_view>>;

// Airline -> type -> every livery of the list, in list (title) order.
extern std::unordered_map<std::string, TypeCandidates> g_liveriesByAirline;
// Airline -> type -> titles of its passenger (cargo) liveries.
extern std::unordered_map<std::string, TypeTitleViews> g_paxByAirlineType;
extern std::unordered_map<std::string, TypeTitleViews> g_cargoByAirlineType;
// ICAO type -> titles of its passenger (cargo) liveries, every airline.
extern TypeTitleViews g_paxByType;
extern TypeTitleViews g_cargoByType;
// Types of category 0 (1, 5) that have a livery of any airline; sorted, each
// once.
extern std::vector<std::string> g_genericLightModels;
extern std::vector<std::string> g_genericBizjetModels;
extern std::vector<std::string> g_genericHelicopterModels;

// The airline code of generic liveries.
inline constexpr std::string_view g_genericAirline = "ZZZ";

// The stored title equal to `title`; an empty view when none is.
std::string_view gf_findIndexedTitle(std::string_view title);
// The airline has a livery of the type.
bool gf_airlineHasType(const std::string& airline, const std::string& type);
// Some airline has a passenger or cargo livery of the type.
bool gf_typeHasLivery(const std::string& type);
// The first three characters of every airline key, in the table's order.
std::vector<std::string> gf_indexedAirlineCodes();

// The build, in the order the processing of the scanned liveries calls it
// (the registration codes are bound between the second and the third step).
void gf_buildAirlineIndex();
void gf_buildAirlineTypeTables();
void gf_buildTypeTables();
// Logs the generic liveries' types, or "No generic liveries".
void gf_logGenericLiveries();
// Logs the category's liveries and fills its model list; a category without
// liveries switches its traffic setting off (light, high performance,
// rotorcraft) and disables that box, one with liveries enables it.
void gf_categorySummary(AircraftCategory category);
