#include "liveries/similar_types.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/log.h"
#include "core/random.h"
#include "core/text.h"
#include "core/thread_role.h"
#include "world/aircraft_records.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/registration_codes.h"
#include "liveries/registration_lookup.h"
#include "liveries/livery_index.h"

std::unordered_map<std::string, std::vector<std::string>> g_similarByType;
std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string>>> g_similarByAirlineType;
std::vector<std::string> g_emptyTypeList;
std::vector<std::string> g_pickedTypeList;

namespace {

void lf_shuffle(std::vector<std::string>& types) {
  if (types.size() >= 2) {
    std::shuffle(types.begin(), types.end(), g_threadRng);
  }
}

}  // namespace

void gf_buildSimilarTypes() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  // A rebuild after the index was emptied starts from the new liveries, not
  // from the lists of the old ones.
  g_similarByType.clear();
  g_similarByAirlineType.clear();
  g_pickedTypeList.reserve(1);

  std::vector<std::string> texts;
  for (const std::vector<std::string>& group : g_dbSimilarGroups) {
    for (std::size_t m = 0; m < group.size(); ++m) {
      std::string text = group[m];
      bool withOther = false;
      for (std::size_t o = 0; o < group.size(); ++o) {
        if (o != m && gf_typeHasLivery(group[o])) {
          text += ',';
          text += group[o];
          withOther = true;
        }
      }
      if (withOther) {
        texts.push_back(std::move(text));
      }
    }
  }
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  for (const std::string& text : texts) {
    std::vector<std::string> pieces = gf_splitBy(text);
    std::string key = std::move(pieces.front());
    pieces.erase(pieces.begin());
    g_similarByType.try_emplace(std::move(key), std::move(pieces));
  }

  for (const std::string& airline : gf_indexedAirlineCodes()) {
    // The airline's types, looked up once for all its checks; an airline
    // code that is not a key of the index has no type at all.
    const auto indexed = g_liveriesByAirline.find(airline);
    if (indexed == g_liveriesByAirline.end()) {
      continue;
    }
    const TypeCandidates& airlineTypes = indexed->second;
    std::unordered_map<std::string, std::vector<std::string>> table;
    for (const auto& [type, similar] : g_similarByType) {
      if (airlineTypes.contains(type)) {
        continue;
      }
      std::vector<std::string> installed;
      for (const std::string& member : similar) {
        if (airlineTypes.contains(member)) {
          installed.push_back(member);
        }
      }
      if (!installed.empty()) {
        table.emplace(type, std::move(installed));
      }
    }
    if (!table.empty()) {
      g_similarByAirlineType.try_emplace(airline, std::move(table));
    }
  }
  gf_log(fmt::format("{} similar model definitions", g_similarByType.size()));
}

const std::vector<std::string>& gf_similarTypesOf(const std::string& type) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (const auto found = g_similarByType.find(type); found != g_similarByType.end()) {
    lf_shuffle(found->second);
    return found->second;
  }
  const std::vector<std::string>* models = nullptr;
  switch (gf_aircraftCategory(type)) {
    case kLight:
      models = &g_genericLightModels;
      break;
    case kBuzjet:
      models = &g_genericBizjetModels;
      break;
    case kRotorcraft:
      models = &g_genericHelicopterModels;
      break;
    default:
      return g_emptyTypeList;
  }
  if (models->empty()) {
    return g_emptyTypeList;
  }
  const std::string& picked = models->size() == 1 ? models->front() : (*models)[g_threadRng() % models->size()];
  if (picked.empty()) {
    return g_emptyTypeList;
  }
  g_pickedTypeList.clear();
  g_pickedTypeList.push_back(picked);
  return g_pickedTypeList;
}

const std::vector<std::string>& gf_similarTypesForAirline(const AircraftInfo& aircraft) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const auto airline = g_similarByAirlineType.find(aircraft.airline);
  if (airline == g_similarByAirlineType.end()) {
    return g_emptyTypeList;
  }
  const auto type = airline->second.find(aircraft.icaoType);
  if (type == airline->second.end()) {
    return g_emptyTypeList;
  }
  lf_shuffle(type->second);
  return type->second;
}
