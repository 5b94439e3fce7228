// The least form of each name until its own code lands.
#include "liveries/interim_livscan.h"

#include <utility>

#include "liveries/aircraft_dbase.h"

// Claims the title before filling anything. The first record with a title gets all its fields; a
// later one with the same title stays at the defaults, so its empty airline marks it as rejected.
LiveryData::LiveryData(int folderIndex_, std::string airline_, std::string type_, bool passenger, std::string title_,
                       std::string atcId_) {
  bool fresh = false;
  {
    const std::lock_guard lock(g_liveryTitlesMutex);
    // insert copies the title, which leaves title_ intact for the move below. The lock covers only
    // this shared set, since the members belong to this object alone.
    fresh = g_liveryTitles.insert(title_).second;
  }
  if (fresh) {
    airline = std::move(airline_);
    type = std::move(type_);
    title = std::move(title_);
    atcId = std::move(atcId_);
    folderIndex = folderIndex_;
    cargo = !passenger;
  }
}

bool LiveryData::operator==(const LiveryData& other) const {
  return title == other.title && airline == other.airline && type == other.type && atcId == other.atcId &&
         cargo == other.cargo;
}

// A title stays claimed after its record is gone: clearing g_liveries does not release it.
std::set<std::string, std::less<>> g_liveryTitles;
std::mutex g_liveryTitlesMutex;

std::vector<LiveryData> g_liveries;
void gf_writeLiveriesScanned() {}
void gf_readLiveriesScanned() { g_liveries.clear(); }

std::unordered_map<std::string, std::unordered_map<std::string, std::vector<LiveryCandidate>>> g_liveriesByAirline;
std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string_view>>> g_paxByAirlineType;
std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string_view>>> g_cargoByAirlineType;
std::vector<std::string> g_genericLightModels;
std::vector<std::string> g_genericBizjetModels;
std::vector<std::string> g_genericHelicopterModels;
void lf_buildAirlineIndex() {}
void lf_buildAirlineTypeTables() {}
void lf_buildTypeTables() {}
void lf_logGenericLiveries() {}
void lf_categorySummary(int) {}
void gf_buildSimilarTypes() {}

std::unordered_map<std::string, std::string> g_dbModelFixes;
std::set<std::string, std::less<>> g_dbAirlines;
// An empty code is refused even if the set should hold an empty entry.
bool gf_isKnownAirline(const std::string& code) { return !code.empty() && g_dbAirlines.contains(code); }
// Returns the first key of at most four characters, listed under PVT, that occurs anywhere in the
// text, not just at its start. With several fitting keys the order of the table decides.
std::string gf_privateRegistrationPrefix(const std::string& text) {
  for (const auto& [key, info] : g_dbRegistrations) {
    if (info.airline == "PVT" && key.size() <= 4 && text.find(key) != std::string::npos) {
      return key;
    }
  }
  return {};
}

std::vector<std::string> g_dontUseTitles;
std::unordered_map<std::string, std::string_view> g_regcodeLiveries;
std::vector<std::string_view> g_specialLiveries;
void gf_readDontUseTitles() {}
void lf_addInlineRegcodes() {}
void gf_processRegcodeFiles() {}
