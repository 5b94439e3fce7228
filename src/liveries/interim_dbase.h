// The least form of the livery record, the livery list and the livery index
// that the registration codes need, until their own code lands.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

struct LiveryData {
  std::string airline;
  std::string type;
  std::string title;
  std::string atc_id;
  int folderIndex = 0;
  bool cargo = false;

  LiveryData() = default;
  LiveryData(int folderIndex, std::string airline, std::string type, bool passenger, std::string title,
             std::string atcId);
  bool operator==(const LiveryData& other) const;
};

extern std::vector<LiveryData> g_liveries;

struct LiveryCandidate {
  std::string title;
  bool cargo = false;
};

extern std::unordered_map<std::string, std::unordered_map<std::string, std::vector<LiveryCandidate>>>
    g_liveriesByAirline;
