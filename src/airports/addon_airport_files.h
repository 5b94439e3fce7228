// What an airport decoded from an installed add-on airport becomes in the
// program's own airport folders: a link file naming the maker's archived
// file of the airport, a file generated from the decoded stands, or, for an
// airport the MSFS 2024 decoder cannot read, a TBLO entry that names it for
// offline learning.
//
// Runs on the add-on scan's tasks, several at once. The linking (publisher
// look-up, manifest reading, link files) runs under g_bglLinkMutex, which is
// taken before the scan log's lock; generated files and TBLO entries are
// written one at a time outside it, since two BGL files may hold the same
// airport.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "airports/airport_files.h"

extern std::mutex g_bglLinkMutex;
// Set once any airport was linked or any file generated; cleared only when
// the served simulator is switched.
extern std::atomic<bool> g_airportScanSucceeded;
// TBLO entries of the scan, shown by the main window.
extern std::atomic<int> g_tbloCount;

// archive/simaddon/<ICAO>.xml.
std::optional<std::string> gf_simaddonArchivePath(const std::string& icao);
// archive/thirdparty/<publisher, blanks as %20>/<ICAO>.xml, when the data
// base lists the airport for the publisher; `archivedCount` from its item.
std::optional<std::string> gf_thirdpartyArchivePath(const std::string& publisher, const std::string& icao,
                                                    int& archivedCount);

// Writes <ICAO>.xml of the decoded stands into my_simaddon (publisher
// "simaddon") or my_thirdparty; nothing for an airport without stands.
// A folder that cannot be created throws.
void gf_generateAirportFile(Apf& apf, int helipads);

// A BGL file that MSFS 2024 keeps in a form the decoder cannot read: finds
// its ICAO code and, unless the archive holds the airport, writes its TBLO
// entry.
void gf_notRecognisedAirport(const std::filesystem::path& bglPath);
