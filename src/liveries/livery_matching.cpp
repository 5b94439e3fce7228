#include "liveries/livery_matching.h"

#include <algorithm>

#include "engine/aircraft_records.h"
#include "liveries/livery_index.h"

std::vector<std::string> g_uncreatableLiveries;

bool gf_isUncreatableLivery(const std::string& title) {
  return std::find(g_uncreatableLiveries.begin(), g_uncreatableLiveries.end(), title) != g_uncreatableLiveries.end();
}

void gf_matchLivery(AircraftInfo& aircraft) {
  const auto& table = aircraft.cargo ? g_cargoByType : g_paxByType;
  const auto found = table.find(aircraft.icaoType);
  if (found == table.end() || found->second.empty()) {
    return;
  }
  const std::string title(found->second.front());
  if (gf_isUncreatableLivery(title)) {
    return;
  }
  aircraft.liveryTitle = title;
  aircraft.fsltlLivery = title.find("FSLTL_") != std::string::npos;
}
