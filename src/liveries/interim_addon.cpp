// The least form until its own code lands.
#include "liveries/interim_addon.h"

#include <fmt/format.h>

#include <regex>
#include <stdexcept>

#include "core/log.h"

std::vector<std::vector<std::string>> g_dbPublisherGroups;
DbaseSet g_dbSimAddons20;
std::vector<ThirdPartyEntry> g_dbThirdParties20;
std::vector<ThirdPartyEntry> g_dbThirdParties24;

// Puts the pattern between two wildcards, so a whole-text match succeeds when the pattern occurs
// anywhere. A pattern that is not a valid expression throws in the constructor and counts as no
// match.
bool gf_containsRegexIcase(const std::string& text, const std::string& pattern) {
  try {
    const std::regex expression(".*" + pattern + ".*", std::regex::ECMAScript | std::regex::icase);
    return std::regex_match(text, expression);
  } catch (...) {
    return false;
  }
}

// Groups are tried in list order and the first hit wins, so an earlier group takes a text that
// also fits a later one.
std::string gf_publisherOf(std::string_view text) {
  const std::string whole(text);
  for (const std::vector<std::string>& group : g_dbPublisherGroups) {
    for (const std::string& name : group) {
      // The plain, case-sensitive search comes first and spares building an expression when it
      // hits; an empty name fits every text.
      const bool plain = text.size() >= name.size() && (name.empty() || text.find(name) != std::string_view::npos);
      if (plain || gf_containsRegexIcase(whole, name)) {
        return group.front();
      }
    }
  }
  return "unknown";
}

bool lf_readPrefixedNumber::operator()(const std::string& item) const {
  if (item.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  try {
    result = std::stoi(item.substr(4));
  } catch (const std::exception& error) {
    // Still returns true after this: the prefix matched, and result keeps its earlier value.
    gf_logError(fmt::format("{} {} {} {}", owner, prefix, item, error.what()));
  }
  return true;
}
