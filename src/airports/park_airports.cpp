#include "airports/park_airports.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "core/data_folders.h"
#include "core/log.h"
#include "core/text.h"
#include "core/text_files.h"
#include "core/utf.h"

std::list<ParkAirportEntry> g_parkAirports;

void gf_addParkAirport() {
  if (g_parkAirports.empty()) {
    return;
  }
  const ParkAirportEntry& entry = g_parkAirports.front();
  const std::string fileName = gf_pathToUtf8(g_myParkAirportsPath.filename());
  const std::string line = entry.stand.empty() ? entry.icao : entry.icao + "," + entry.stand;

  std::vector<std::string> lines;
  std::ifstream in;
  if (gf_openInputFile(in, g_myParkAirportsPath)) {
    lines = gf_readLines(in);
    in.close();
    const auto same = std::find_if(lines.begin(), lines.end(), [&](const std::string& existing) {
      const std::vector<std::string> fields = gf_splitBy(existing);
      return !fields.empty() && fields.front() == entry.icao;
    });
    if (same != lines.end()) {
      *same = entry.icao + "," + entry.stand;
      gf_logString(fmt::format("{}:{},{} updated stand", fileName, entry.icao, entry.stand));
    } else {
      lines.push_back(line);
      gf_logString(fmt::format("{}:{} new entry", fileName, line));
    }
  } else {
    lines.push_back(line);
    gf_logString(fmt::format("{} created with {}", fileName, line));
  }
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  gf_writeLines(lines, g_myParkAirportsPath);
}
