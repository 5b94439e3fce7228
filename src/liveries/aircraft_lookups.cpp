#include "liveries/aircraft_lookups.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "core/log.h"
#include "core/text.h"
#include "liveries/aircraft_dbase.h"

bool gf_isKnownModel(std::string_view type) { return !type.empty() && g_dbModels.contains(type); }

bool gf_isKnownAirline(std::string_view code) { return !code.empty() && g_dbAirlines.contains(code); }

// Publisher names are plain names, and the only thing a regular expression
// ever added to the plain search is the letter case. An expression built
// from a name of the data base, matched against a package path, could also
// backtrack without end or recurse once per character of a long path (the
// standard library's matcher does); so the name is searched as the text it
// is, letter case aside, in one pass without allocation.
bool gf_containsRegexIcase(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) {
    return true;
  }
  const auto found = std::search(text.begin(), text.end(), pattern.begin(), pattern.end(),
                                 [](char a, char b) { return gf_lowerAscii(a) == gf_lowerAscii(b); });
  return found != text.end();
}

std::string gf_publisherOf(std::string_view text) {
  for (const std::vector<std::string>& group : g_dbPublisherGroups) {
    for (const std::string& name : group) {
      const bool plain = text.size() >= name.size() && (name.empty() || text.find(name) != std::string_view::npos);
      if (plain || gf_containsRegexIcase(text, name)) {
        return group.front();
      }
    }
  }
  return "unknown";
}

bool gf_readPrefixedNumber::operator()(const std::string& item) const {
  if (item.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  // The texts are those the file's maker knows from its own runtime library.
  if (item.size() < 4) {
    gf_logError(fmt::format("{} {} {} {}", owner, prefix, item, "invalid string position"));
    return true;
  }
  try {
    result = std::stoi(item.substr(4));
  } catch (const std::invalid_argument&) {
    gf_logError(fmt::format("{} {} {} {}", owner, prefix, item, "invalid stoi argument"));
  } catch (const std::out_of_range&) {
    gf_logError(fmt::format("{} {} {} {}", owner, prefix, item, "stoi argument out of range"));
  }
  return true;
}
