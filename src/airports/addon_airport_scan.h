// The scan of the installed add-on airports: walks the simulator's package
// folders, hands every BGL file with an airport section to a decoding task
// of its own (at most g_taskLimit at once), writes the scan's own log to
// output/info/AirportsScanLog.txt and offers the generated third party
// airport files for offline learning in the TBLO folder.
//
// Runs on the start-up worker when SCAN_AIRPORTS is set, and clears it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class BglFile;  // airports/bgl_decoder.h

extern const std::filesystem::path g_airportScanLogPath;
extern const char* const g_fsBaseName;  // "fs-base": the simulator's own base package

// The whole scan.
void gf_scanAddonAirports();

// The steps of the scan from the names on: reads the airport names
// (gf_readAirportNames), empties the generated-files folders (my_thirdparty,
// and my_simaddon when MSFS 2020 is served) and scans the roots. The names
// are read before the walk, beside the emptying; the emptying goes on beside
// the walk, and the scan takes no decoded file's results before it is done.
// The names' error (only when memory runs out) is raised after the
// emptying's user error (gf_removeAllFiles).
bool gf_readNamesAndScanAirportRoots(const std::vector<std::filesystem::path>& roots);

// Scans the roots, writes the scan log and runs the TBLO export; true when
// this or an earlier scan of the process linked or generated an airport.
// `beforeResults`, when given, runs before each result the walks take and
// once after the roots, before the scan log is written.
bool gf_scanAirportRoots(const std::vector<std::filesystem::path>& roots,
                         const std::function<void()>& beforeResults = {});
void gf_scanAirportRoot(const std::filesystem::path& root, const std::function<void()>& beforeResults = {});
void gf_scanAirportFolder(const std::filesystem::path& root, const std::function<void()>& beforeResults = {});
// The same with the decoder of each candidate file with an airport section
// given (gf_toParkingPositions in the scan; a scan task, which gives its
// slot back when it ends). It gets the file its section test read.
using AirportFileDecoder = std::function<void(BglFile&)>;
void gf_scanAirportFolderWith(const std::filesystem::path& root, const AirportFileDecoder& decode,
                              const std::function<void()>& beforeResults = {});

// Paths the scan never looks into: too long for the simulator, its base
// package, aircraft and other packages that hold no airport of their own.
bool gf_skipScanPath(const std::string& path);
// ".BGL" or ".bgl".
bool gf_isBglFile(const std::string& extension);
