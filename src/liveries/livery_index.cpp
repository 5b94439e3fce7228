/*
 * Turns g_liveries into nested look-up tables in three passes. The first groups the records by
 * airline and type into g_liveriesByAirline, which owns the title strings. The other two read that
 * map and keep views into its strings, so they must run after it is complete and before anything
 * changes it. The category summaries come last, because they count titles in the tables by type,
 * fill the model lists and set the traffic boxes. All the tables are global and take no lock.
 */
#include "liveries/livery_index.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include <fmt/format.h>

#include "core/control_services.h"
#include "core/flat_string_map.h"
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
constexpr int kTypesPerLine = 20;

// Moves the run collected so far into the table under its type. An empty run is skipped, which
// covers the first record of the build and a run that was already stored. try_emplace keeps an
// existing entry, so a second run of the same type would be dropped: within an airline, records of
// one type must stand side by side.
void lf_storeCandidates(TypeCandidates& table, const std::string& type, std::vector<LiveryCandidate>& working) {
  if (working.empty()) {
    return;
  }
  // The elements are moved one by one instead of moving `working` itself, so that `working` keeps
  // its reserved room for the next run.
  std::vector<LiveryCandidate> stored(std::make_move_iterator(working.begin()),
                                      std::make_move_iterator(working.end()));
  for (LiveryCandidate& candidate : stored) {
    // Shrinking may relocate the characters, so it has to happen before any table takes a view of
    // the title.
    candidate.title.shrink_to_fit();
  }
  table.try_emplace(type, std::move(stored));
  working.clear();
}

// Follows the same rule one level up: an airline's records must be contiguous, since a second
// table for a stored airline would be discarded.
void lf_storeTypeTable(const std::string& airline, TypeCandidates& working) {
  if (working.empty()) {
    return;
  }
  g_liveriesByAirline.try_emplace(airline, std::move(working));
  // A moved-from map has no guaranteed content, and the next airline must start with an empty one.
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
  // Flushes a part-filled line: 45 types give lines of 20, 20 and 5, while 40 types give two lines
  // and nothing is left over here.
  if (count != 0) {
    line.pop_back();
    gf_log(line);
  }
}

// The liveries of one category in a type table: how many, and the types
// that have them (each once, in the table's order).
struct CategoryLiveries {
  std::size_t count = 0;
  std::vector<std::string> types;
};

// A type with both passenger and cargo liveries arrives in both lists. Sorting brings the two
// equal names together, so that unique can drop one and the model list gets the type once.
void lf_logCategoryTypes(bool light, bool bizjet, bool helicopter, const CategoryLiveries& pax,
                         const CategoryLiveries& cargo) {
  std::vector<std::string> types;
  types.reserve(pax.types.size() + cargo.types.size());
  types.insert(types.end(), pax.types.begin(), pax.types.end());
  types.insert(types.end(), cargo.types.begin(), cargo.types.end());
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
  lf_logTypeList(light, bizjet, helicopter, types);
}

// Null means that the index has no generic airline.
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

// Counts titles but lists types: a type with three titles adds 3 to the count and one name to the
// list.
CategoryLiveries lf_categoryLiveries(const TypeTitleViews& table, AircraftCategory category) {
  CategoryLiveries found;
  for (const auto& [type, titles] : table) {
    if (titles.empty() || gf_aircraftCategory(type) != category) {
      continue;
    }
    found.count += titles.size();
    found.types.push_back(type);
  }
  return found;
}

// The traffic setting of a category that can be switched off for want of
// liveries, with the end of its log line; null for the others.
CheckboxParameter* lf_categorySetting(AircraftCategory category, const char*& why) {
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

// Compares the stored titles one after another, so a miss costs a walk of the whole index. The
// view points at the index's own string, not at the argument, and may therefore outlive the
// argument, but not the index.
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

// A key shorter than three characters comes back whole, and keys that share their first three
// characters give repeated codes.
std::vector<std::string> gf_indexedAirlineCodes() {
  std::vector<std::string> codes;
  codes.reserve(g_liveriesByAirline.size());
  for (const auto& [airline, types] : g_liveriesByAirline) {
    codes.push_back(airline.substr(0, 3));
  }
  return codes;
}

// Stores a run when the record after it differs. For AAL/A320, AAL/B738, BAW/B738, the second
// record stores the A320 list; the third has the same type but a new airline, so the B738 list and
// then the whole table go under AAL.
void gf_buildAirlineIndex() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  std::string airline;
  std::string type;
  std::vector<LiveryCandidate> working;
  working.reserve(kWorkingCandidates);
  TypeCandidates typeTable;
  for (const LiveryData& record : g_liveries) {
    // The type is tested first. When both values change, this branch files the list under the old
    // type, and the airline branch then finds `working` empty and only has the table to store.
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
  // No later record triggers the storing of the last run, so it is done here, the list before the
  // table that receives it.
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
      // Empty lists are left out, so an entry found in these tables has at least one title, and an
      // airline with cargo liveries only has no passenger entry.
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
  // Each type's titles in the order of the walk of the index by airline; the
  // types go into the tables in byte order, cargo before passenger, so that
  // the tables come out as from a stable sort of every livery by type. An
  // airline's candidates of a type join their group in one step.
  struct TypeGroup {
    std::string_view type;
    std::vector<std::string_view> pax;
    std::vector<std::string_view> cargo;
  };
  // The map holds positions in `groups` rather than pointers, because push_back may move the
  // groups. The reference to a group is likewise taken only after the push_back.
  std::vector<TypeGroup> groups;
  FlatStringMap<std::size_t> groupOfType;
  for (const auto& [airline, types] : g_liveriesByAirline) {
    for (const auto& [type, candidates] : types) {
      const auto [at, added] = groupOfType.try_emplace(type, groups.size());
      if (added) {
        groups.push_back(TypeGroup{type, {}, {}});
      }
      TypeGroup& group = groups[at->second];
      for (const LiveryCandidate& candidate : candidates) {
        (candidate.cargo ? group.cargo : group.pax).push_back(candidate.title);
      }
    }
  }
  // Each type has one group, so no ties arise. The positions in groupOfType no longer fit after
  // this sort and are not used again.
  std::sort(groups.begin(), groups.end(), [](const TypeGroup& a, const TypeGroup& b) { return a.type < b.type; });
  for (const TypeGroup& group : groups) {
    // Copies, so that each table holds no more room than its titles.
    if (!group.cargo.empty()) {
      g_cargoByType.try_emplace(std::string(group.type), group.cargo);
    }
    if (!group.pax.empty()) {
      g_paxByType.try_emplace(std::string(group.type), group.pax);
    }
  }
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
  // With all three flags off the types are only logged, and the category model lists stay as they
  // are.
  lf_logTypeList(false, false, false, *types);
}

// Needs both tables by type to be built. It appends to the category's model list without emptying
// it, so a second call for the same category would enter its types again.
void gf_categorySummary(AircraftCategory category) {
  const CategoryLiveries pax = lf_categoryLiveries(g_paxByType, category);
  const CategoryLiveries cargo = lf_categoryLiveries(g_cargoByType, category);
  const char* why = "";
  CheckboxParameter* setting = lf_categorySetting(category, why);
  const std::string& name = gf_categoryName(category);
  if (pax.count == 0 && cargo.count == 0) {
    gf_log(fmt::format("Category {}: No livery found", name));
    if (setting != nullptr) {
      // A setting that is already off is neither saved nor logged again; its box is still disabled
      // below.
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
      cargo.count == 0 ? std::string()
                       : fmt::format(" and {} cargo liverie{}", cargo.count, cargo.count > 1 ? "s" : "");
  gf_log(fmt::format("Category {}: {} pax liverie{}{}", name, pax.count,
                     gf_pluralS(static_cast<long long>(pax.count)), cargoPart));
  lf_logCategoryTypes(category == kLight, category == kBuzjet, category == kRotorcraft, pax, cargo);
  if (setting != nullptr) {
    // Only the box is enabled; the setting's value is left as it was.
    gf_enableControl(*setting, true);
  }
}
