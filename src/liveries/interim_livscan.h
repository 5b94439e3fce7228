// The least form of the livery record, the livery list and its file, the
// index builders, the similar types, the data-base look-ups and the
// registration codes, as the livery scan calls them, until their own code
// lands.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct LiveryData {
  LiveryData() = default;
  // Takes the title in g_liveryTitles as a side effect. Test airline after the call: it is empty
  // when the title was already taken, and the other fields are then unset too.
  LiveryData(int folderIndex, std::string airline, std::string type, bool passenger, std::string title,
             std::string atcId);

  std::string airline;
  std::string type;
  std::string title;
  std::string atcId;
  int folderIndex = 0;
  bool cargo = false;

  // Compares all fields but folderIndex.
  bool operator==(const LiveryData& other) const;
};

extern std::set<std::string, std::less<>> g_liveryTitles;
// Guards g_liveryTitles; hold it for every access while records may be built on several threads.
extern std::mutex g_liveryTitlesMutex;

extern std::vector<LiveryData> g_liveries;
void gf_writeLiveriesScanned();
void gf_readLiveriesScanned();

struct LiveryCandidate {
  std::string title;
  bool cargo = false;
};
extern std::unordered_map<std::string, std::unordered_map<std::string, std::vector<LiveryCandidate>>>
    g_liveriesByAirline;
// Airline, then type, then titles. The titles are views that own nothing, so the strings they
// point into must neither move nor be destroyed while this table is in use.
extern std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string_view>>>
    g_paxByAirlineType;
extern std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string_view>>>
    g_cargoByAirlineType;
extern std::vector<std::string> g_genericLightModels;
extern std::vector<std::string> g_genericBizjetModels;
extern std::vector<std::string> g_genericHelicopterModels;
void lf_buildAirlineIndex();
void lf_buildAirlineTypeTables();
void lf_buildTypeTables();
void lf_logGenericLiveries();
void lf_categorySummary(int category);
void gf_buildSimilarTypes();

extern std::set<std::string, std::less<>> g_dbAirlines;
extern std::unordered_map<std::string, std::string> g_dbModelFixes;
// False for an empty code.
bool gf_isKnownAirline(const std::string& code);
// The matching key itself, or an empty text when no key fits.
std::string gf_privateRegistrationPrefix(const std::string& text);

extern std::vector<std::string> g_dontUseTitles;
// The keys are owned here, the titles are views and need their source strings kept alive.
extern std::unordered_map<std::string, std::string_view> g_regcodeLiveries;
extern std::vector<std::string_view> g_specialLiveries;
void gf_readDontUseTitles();
void lf_addInlineRegcodes();
void gf_processRegcodeFiles();
