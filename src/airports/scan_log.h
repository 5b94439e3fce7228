// The add-on airport scan's own log: every line its decoding tasks and the
// scan itself want the user to read afterwards, written to
// AirportsScanLog.txt when the scan ends.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/held_lines.h"

extern std::vector<std::string> g_airportScanLog;  // guarded by g_airportScanLogMutex
extern std::mutex g_airportScanLogMutex;

// Appends one line; any thread. Held instead while a HeldScanLogLines
// lives on the thread.
void gf_addScanLogLine(std::string line);

using HeldScanLogLines = LineHold<struct ScanLogLinesTag>;
