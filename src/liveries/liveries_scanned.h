// LiveriesScanned.xml in the output folder: the result of a livery scan and
// its one hand-over to the rest of the program. A scan fills g_liveries,
// writes the file and empties the list; a start-up without a scan reads the
// file back into the list, builds the livery index from it and empties it.
//
// Start-up worker only; no lock guards the list.
#pragma once

#include <vector>

#include "liveries/livery_record.h"

// The livery list; empty except during a scan and the start-up processing.
extern std::vector<LiveryData> g_liveries;

// The list's order: airline, then type, then title, each byte-wise.
bool gf_liveryLess(const LiveryData& a, const LiveryData& b);
// A stable sort of g_liveries by that order.
void gf_sortLiveries();

// Writes g_liveries (nothing at all when it is empty) and logs the count.
void gf_writeLiveriesScanned();
// Empties g_liveries and fills it from the file, sorted. Throws
// hcy::UserErrorException 51 (missing or not well-formed), 52 (no
// <liveries>) or 533 (no <liv> in it).
void gf_readLiveriesScanned();
