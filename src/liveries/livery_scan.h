// The livery scan driver, a step of every start-up: with SCAN_LIVERIES set it
// finds the livery folders (automatically in Community, or the user's
// lfolder0..9), walks them, corrects and filters the liveries and writes
// LiveriesScanned.xml and the reports; then, once per process, it reads the
// file back and builds the livery index from it.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

// Set once the index is built; a window command that empties the index
// clears it again.
extern std::atomic<bool> g_liveriesProcessed;

// Throws hcy::UserErrorException 48 (no manual folder set), 43 (automatic
// scan found nothing), 53 (no liveries), and what the reading of
// LiveriesScanned.xml throws. Start-up worker.
void gf_scanLiveries();

// The automatic finders: each appends at most one folder of Community that
// holds its package word (and not "_CVT_").
void gf_findAigFolders(const std::filesystem::path& community, std::vector<std::string>& folders);
void gf_findFsltlFolders(const std::filesystem::path& community, std::vector<std::string>& folders);
void gf_findJustFlightFolders(const std::filesystem::path& community, std::vector<std::string>& folders);
void gf_findUserTrafficFolders(const std::filesystem::path& community, std::vector<std::string>& folders);

// What the scan of the folders counts from one folder to the next.
struct LiveryScanCounters {
  int folders = 0;  // the folder index of the last folder walked, at most 10
  std::size_t total = 0;
  std::size_t previousSize = 0;
};

// Scans the folders in order; false when no livery was found. True, with
// nothing written, when an exit was asked for meanwhile.
bool gf_scanLiveryFolders(const std::vector<std::string>& folders);
void gf_scanOneLiveryFolder(LiveryScanCounters& counters, const std::string& folder);

// The scanned list made ready for the file: corrected from the data base,
// LIG_PRIORITIZE applied, sorted by airline, type and title, duplicates
// dropped.
void gf_prepareScannedLiveries();

// Reads LiveriesScanned.xml and builds the index, unless done already in
// this process.
void gf_processScannedLiveries();

// Empties the report collections, the title set and the don't-use titles.
void gf_resetLiveryScanState();

// Asks for the livery index (and the registration tables bound to it) to be
// emptied. The tables are emptied by the next processing of the scanned
// liveries, in a start-up, when no aircraft and no match refers to them any
// more: matching in the running flight keeps reading a whole index until the
// restart. Any thread.
void gf_clearLiveryIndex();

// For tests: the liveries as at process start (no index built, no scan
// reports, no similar types, no match counted, no title found uncreatable).
void gf_resetLiveries();

// With the index emptied by a window command (gf_clearLiveryIndex): the next
// start-up builds it again. Any thread.
void gf_clearLiveriesProcessed();
