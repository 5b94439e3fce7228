#include "liveries/livery_index.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include <fmt/format.h>

#include "core/control_services.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/text.h"
#include "core/thread_role.h"
#include "world/aircraft_categories.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/liveries_scanned.h"

std::unordered_map<std::string, TypeCandidates> g_liveriesByAirline;
std::unordered_map<std::string, TypeTitleViews> g_paxByAirlineType;
std::unordered_map<std::string, TypeTitleViews> g_cargoByAirlineType;
TypeTitleViews g_paxByType;
TypeTitleViews g_cargoByType;
std::vector<std::string> g_genericLightModels;
std::vector<std::string> g_genericBizjetModels;
std::vector<std::string> g_genericHelicopterModels;

namespace {

constexpr std::size_t kWorkingCandidates = 512;
constexpr std::size_t kWorkingTypeTitles = 15000;
constexpr int kTypesPerLine = 20;

void lf_storeCandidates(TypeCandidates& table, const std::string& type, std::vector<LiveryCandidate>& working) {
  if (working.empty()) {
    return;
  }
  std::vector<LiveryCandidate> stored(std::make_move_iterator(working.begin()),
                                      std::make_move_iterator(working.end()));
  for (LiveryCandidate& candidate : stored) {
    candidate.title.shrink_to_fit();
  }
  table.try_emplace(type, std::move(stored));
  working.clear();
}

void lf_storeTypeTable(const std::string& airline, TypeCandidates& working) {
  if (working.empty()) {
    return;
  }
  g_liveriesByAirline.try_emplace(airline, std::move(working));
  working.clear();
}

// Appends every type to the list the flags choose (none when all are off)
// and logs them, 20 to a line of two blanks and commas.
void lf_logTypeList(bool light, bool bizjet, bool helicopter, const std::vector<std::string>& types) {
  std::string line = "  ";
  int count = 0;
  for (const std::string& type : types) {
    if (light) {
      g_genericLightModels.push_back(type);
    } else if (bizjet) {
      g_genericBizjetModels.push_back(type);
    } else if (helicopter) {
      g_genericHelicopterModels.push_back(type);
    }
    line += type;
    line += ',';
    if (++count == kTypesPerLine) {
      line.pop_back();
      gf_log(line);
      line = "  ";
      count = 0;
    }
  }
  if (count != 0) {
    line.pop_back();
    gf_log(line);
  }
}

using TypeTitlePairs = std::vector<std::pair<std::string_view, std::string_view>>;

void lf_logCategoryTypes(bool light, bool bizjet, bool helicopter, const TypeTitlePairs& pax,
                         const TypeTitlePairs& cargo) {
  std::vector<std::string> types;
  types.reserve(pax.size() + cargo.size());
  for (const auto& [type, title] : pax) {
    types.emplace_back(type);
  }
  for (const auto& [type, title] : cargo) {
    types.emplace_back(type);
  }
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
  lf_logTypeList(light, bizjet, helicopter, types);
}

std::optional<std::vector<std::string>> lf_genericLiveryTypes() {
  const auto generic = g_liveriesByAirline.find(std::string(g_genericAirline));
  if (generic == g_liveriesByAirline.end()) {
    return std::nullopt;
  }
  std::vector<std::string> types;
  types.reserve(generic->second.size());
  for (const auto& [type, candidates] : generic->second) {
    types.push_back(type);
  }
  return types;
}

void lf_collectPairs(const TypeTitleViews& table, int category, TypeTitlePairs& pairs) {
  for (const auto& [type, titles] : table) {
    if (gf_aircraftCategory(type) != category) {
      continue;
    }
    for (const std::string_view title : titles) {
      pairs.emplace_back(type, title);
    }
  }
}

// The traffic setting of a category that can be switched off for want of
// liveries, with the end of its log line; null for the others.
CheckboxParameter* lf_categorySetting(int category, const char*& why) {
  switch (category) {
    case kLight:
      why = "light aircraft";
      return &LIGHT_AIRCRAFT;
    case kHighPerf:
      why = "High Perf aircraft";
      return &HIGH_PERF_AIRCRAFT;
    case kRotorcraft:
      why = "Helicopters";
      return &HELICOPTERS;
    default:
      why = "";
      return nullptr;
  }
}

}  // namespace

std::string_view gf_findIndexedTitle(std::string_view title) {
  for (const auto& [airline, types] : g_liveriesByAirline) {
    for (const auto& [type, candidates] : types) {
      for (const LiveryCandidate& candidate : candidates) {
        if (candidate.title == title) {
          return candidate.title;
        }
      }
    }
  }
  return {};
}

bool gf_airlineHasType(const std::string& airline, const std::string& type) {
  const auto found = g_liveriesByAirline.find(airline);
  return found != g_liveriesByAirline.end() && found->second.contains(type);
}

bool gf_typeHasLivery(const std::string& type) { return g_paxByType.contains(type) || g_cargoByType.contains(type); }

std::vector<std::string> gf_indexedAirlineCodes() {
  std::vector<std::string> codes;
  codes.reserve(g_liveriesByAirline.size());
  for (const auto& [airline, types] : g_liveriesByAirline) {
    codes.push_back(airline.substr(0, 3));
  }
  return codes;
}

void gf_buildAirlineIndex() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  std::string airline;
  std::string type;
  std::vector<LiveryCandidate> working;
  working.reserve(kWorkingCandidates);
  TypeCandidates typeTable;
  for (const LiveryData& record : g_liveries) {
    if (record.type != type) {
      lf_storeCandidates(typeTable, type, working);
      type = record.type;
    }
    if (record.airline != airline) {
      // The airline changes while the type stays: the list so far is the
      // old airline's.
      lf_storeCandidates(typeTable, type, working);
      lf_storeTypeTable(airline, typeTable);
      airline = record.airline;
    }
    working.push_back(LiveryCandidate{record.title, record.cargo});
  }
  lf_storeCandidates(typeTable, type, working);
  lf_storeTypeTable(airline, typeTable);
}

void gf_buildAirlineTypeTables() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  for (const auto& [airline, types] : g_liveriesByAirline) {
    TypeTitleViews pax;
    TypeTitleViews cargo;
    for (const auto& [type, candidates] : types) {
      std::vector<std::string_view> paxTitles;
      std::vector<std::string_view> cargoTitles;
      for (const LiveryCandidate& candidate : candidates) {
        (candidate.cargo ? cargoTitles : paxTitles).push_back(candidate.title);
      }
      if (!paxTitles.empty()) {
        pax.emplace(type, std::move(paxTitles));
      }
      if (!cargoTitles.empty()) {
        cargo.emplace(type, std::move(cargoTitles));
      }
    }
    if (!pax.empty()) {
      g_paxByAirlineType.try_emplace(airline, std::move(pax));
    }
    if (!cargo.empty()) {
      g_cargoByAirlineType.try_emplace(airline, std::move(cargo));
    }
  }
}

void gf_buildTypeTables() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  struct Entry {
    std::string_view type;
    std::string_view title;
    bool cargo;
  };
  std::vector<Entry> flat;
  for (const auto& [airline, types] : g_liveriesByAirline) {
    for (const auto& [type, candidates] : types) {
      for (const LiveryCandidate& candidate : candidates) {
        flat.push_back(Entry{type, candidate.title, candidate.cargo});
      }
    }
  }
  std::stable_sort(flat.begin(), flat.end(), [](const Entry& a, const Entry& b) { return a.type < b.type; });
  std::vector<std::string_view> pax;
  std::vector<std::string_view> cargo;
  pax.reserve(kWorkingTypeTitles);
  cargo.reserve(kWorkingTypeTitles);
  std::string_view current;
  const auto store = [&] {
    if (!cargo.empty()) {
      g_cargoByType.try_emplace(std::string(current), cargo);
    }
    if (!pax.empty()) {
      g_paxByType.try_emplace(std::string(current), pax);
    }
    cargo.clear();
    pax.clear();
  };
  for (const Entry& entry : flat) {
    if (entry.type != current) {
      store();
      current = entry.type;
    }
    (entry.cargo ? cargo : pax).push_back(entry.title);
  }
  store();
}

void gf_logGenericLiveries() {
  std::optional<std::vector<std::string>> types = lf_genericLiveryTypes();
  if (!types) {
    gf_log("No generic liveries");
    return;
  }
  std::sort(types->begin(), types->end());
  types->erase(std::unique(types->begin(), types->end()), types->end());
  gf_log(fmt::format("{} model{} have a generic livery", types->size(),
                     gf_pluralS(static_cast<long long>(types->size()))));
  lf_logTypeList(false, false, false, *types);
}

void gf_categorySummary(int category) {
  TypeTitlePairs pax;
  TypeTitlePairs cargo;
  lf_collectPairs(g_paxByType, category, pax);
  lf_collectPairs(g_cargoByType, category, cargo);
  const char* why = "";
  CheckboxParameter* setting = lf_categorySetting(category, why);
  const std::string& name = gf_categoryName(category);
  if (pax.empty() && cargo.empty()) {
    gf_log(fmt::format("Category {}: No livery found", name));
    if (setting != nullptr) {
      if (setting->value) {
        setting->value = false;
        setting->save();
        gf_showMark(*setting);
        gf_log(fmt::format("{} temporary switched off because you do not have {} installed", setting->key, why));
      }
      gf_enableControl(*setting, false);
    }
    return;
  }
  const std::string cargoPart =
      cargo.empty() ? std::string()
                    : fmt::format(" and {} cargo liverie{}", cargo.size(), cargo.size() > 1 ? "s" : "");
  gf_log(fmt::format("Category {}: {} pax liverie{}{}", name, pax.size(),
                     gf_pluralS(static_cast<long long>(pax.size())), cargoPart));
  lf_logCategoryTypes(category == kLight, category == kBuzjet, category == kRotorcraft, pax, cargo);
  if (setting != nullptr) {
    gf_enableControl(*setting, true);
  }
}
