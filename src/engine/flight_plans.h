// AI flight plans: a small AceXML .pln file per live AI object that names the
// flight rules and the two airports the feed reported. Serving MSFS 2020 the
// file is handed to the simulator for the object; serving MSFS 2024 it is
// only written. The files live in one folder that each start-up creates and
// each exit or restart removes with everything in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct AircraftInfo;

// The plan folder: the application-data folder joined with "orig_dest". Set
// by gf_createFlightPlanFolder on the start-up worker before the SimConnect
// thread and the main loop start; read by them afterwards.
extern std::filesystem::path g_flightPlanFolder;

// Sets g_flightPlanFolder and creates it (and the application-data folder)
// when missing; true when the folder exists. A file-system error other than
// a missing path is thrown.
bool gf_createFlightPlanFolder();
// Removes the plan folder with every plan in it; true when it is gone. An
// error is logged, not thrown.
bool gf_removeFlightPlanFolder();

// "{objectId}.pln".
std::wstring gf_flightPlanFileName(std::uint32_t objectId);

// Writes the plan of one aircraft (origin, destination, flight rules from its
// category) at `path`, replacing a file there; false when the file cannot be
// written.
bool gf_writeFlightPlan(const std::filesystem::path& path, const AircraftInfo& aircraft);
