#include "airports/scan_log.h"

#include <utility>

std::vector<std::string> g_airportScanLog;
std::mutex g_airportScanLogMutex;

void gf_addScanLogLine(std::string line) {
  if (std::vector<std::string>* held = HeldScanLogLines::current()) {
    held->push_back(std::move(line));
    return;
  }
  const std::lock_guard<std::mutex> lock(g_airportScanLogMutex);
  g_airportScanLog.push_back(std::move(line));
}
