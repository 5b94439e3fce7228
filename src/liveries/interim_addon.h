// The least form of names whose own code has not landed yet.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

struct ThirdPartyEntry {
  std::string publisher;
  std::vector<std::string> airports;
};

using DbaseSet = std::set<std::string, std::less<>>;

// The first name of a group is the one gf_publisherOf returns for a hit on any name in it.
extern std::vector<std::vector<std::string>> g_dbPublisherGroups;
extern DbaseSet g_dbSimAddons20;
extern std::vector<ThirdPartyEntry> g_dbThirdParties20;
extern std::vector<ThirdPartyEntry> g_dbThirdParties24;

std::string gf_publisherOf(std::string_view text);
bool gf_containsRegexIcase(const std::string& text, const std::string& pattern);

struct lf_readPrefixedNumber {
  std::string owner;
  std::string prefix;
  // A reference, so the const call operator can still write the caller's variable, which must
  // outlive this object.
  int& result;

  bool operator()(const std::string& item) const;
};
