// The installed liveries by type, as the matching reads them.
//
// Minimal for now: the passenger and cargo tables by type alone. The index
// builder and the other tables come with the livery scan. Filled on the
// start-up worker before the traffic run; read-only while it runs.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// ICAO type -> titles of its passenger (cargo) liveries, every airline.
extern std::unordered_map<std::string, std::vector<std::string_view>> g_paxByType;
extern std::unordered_map<std::string, std::vector<std::string_view>> g_cargoByType;
