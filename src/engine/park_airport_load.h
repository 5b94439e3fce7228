// Loading the park airport's file into g_stands: fetched from the download
// server when it lies there, read, overlaid with its learned file, numbered
// and linked; and the nearest stand of another airport's file, which decides
// between two neighbouring airports.
//
// Runs on the thread that chooses and loads the park airport (the main
// loop); the values for the window go through its own interface.
#pragma once

#include <string>

#include "airports/airport_data.h"
#include "airports/apf_state.h"

// Loads the file at `path` (as the search found it) for the park airport.
// Empty on success, else what went wrong ("no stands found" when the file
// holds none; the rest of the load is done then). User errors 65 (no
// altitude) and 94 (a stand id twice) pass to the caller.
std::string gf_readApf(const std::string& path, ApfHeader& header, ApfQuality& quality);

// Nautical miles from the position to the nearest stand in the airport's
// file, 100 when there is none; `standId` gets that stand's id.
double gf_readDestApfForClosestStand(const Airport& airport, double latitude, double longitude, std::string& standId);
