#include "liveries/aircraft_lookups.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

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

namespace {

// gf_containsRegexIcase for a text already in lower case: each place of the
// pattern's first letter is found by the library's search, and only there
// the rest is compared. The add-on airport scan tries some 1200 publisher
// names against every BGL file's path.
bool lf_containsInLowered(std::string_view lowered, std::string_view pattern) {
  if (pattern.empty()) {
    return true;
  }
  const char first = gf_lowerAscii(pattern.front());
  const std::string_view rest = pattern.substr(1);
  for (std::size_t at = lowered.find(first); at != std::string_view::npos && lowered.size() - at >= pattern.size();
       at = lowered.find(first, at + 1)) {
    if (std::equal(rest.begin(), rest.end(), lowered.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                   [](char p, char t) { return gf_lowerAscii(p) == t; })) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string gf_publisherOf(std::string_view text) {
  // A name found as it is is also found in any letter case.
  const std::string lowered = gf_lowerAscii(std::string(text));
  for (const std::vector<std::string>& group : g_dbPublisherGroups) {
    for (const std::string& name : group) {
      if (lf_containsInLowered(lowered, name)) {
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
