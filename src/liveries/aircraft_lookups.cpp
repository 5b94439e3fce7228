#include "liveries/aircraft_lookups.h"

#include <fmt/format.h>

#include <algorithm>
#include <regex>
#include <string_view>
#include <stdexcept>

#include "core/log.h"
#include "liveries/aircraft_dbase.h"

bool gf_isKnownModel(std::string_view type) { return !type.empty() && g_dbModels.contains(type); }

bool gf_isKnownAirline(std::string_view code) { return !code.empty() && g_dbAirlines.contains(code); }

namespace {

// A character that the ECMAScript grammar gives a meaning of its own, or a
// line terminator (which '.' does not match).
bool lf_isRegexSpecial(char c) {
  constexpr std::string_view kSpecial("^$\\.*+?()[]{}|\n\r", 16);
  return c == '\0' || kSpecial.find(c) != std::string_view::npos;
}

// ASCII letters in any case, as std::regex::icase in the classic locale;
// other bytes as they are.
char lf_foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool lf_containsIgnoringCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) {
    return false;
  }
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    std::size_t k = 0;
    while (k < word.size() && lf_foldCase(text[at + k]) == lf_foldCase(word[k])) {
      ++k;
    }
    if (k == word.size()) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool gf_containsRegexIcase(const std::string& text, const std::string& pattern) {
  // A pattern without regex syntax (every publisher name of the data base)
  // is matched without building a regex: ".*" + a literal + ".*" in full
  // matches exactly the texts without a line terminator that contain the
  // literal in any case. The add-on airport scan asks this for some
  // thousand names per BGL file, one file at a time; the regex built for
  // each made that the slowest part of the scan.
  if (std::none_of(pattern.begin(), pattern.end(), lf_isRegexSpecial)) {
    return text.find_first_of("\n\r") == std::string::npos && lf_containsIgnoringCase(text, pattern);
  }
  try {
    const std::regex expression(".*" + pattern + ".*", std::regex::ECMAScript | std::regex::icase);
    return std::regex_match(text, expression);
  } catch (...) {
    return false;
  }
}

std::string gf_publisherOf(std::string_view text) {
  // The text's copy, its letter-case-folded form and its line terminators
  // once for all names (some thousand of them), not once per name; each
  // name then matches as gf_containsRegexIcase(text, name) would.
  const std::string whole(text);
  std::string folded = whole;
  std::transform(folded.begin(), folded.end(), folded.begin(), lf_foldCase);
  const bool oneLine = whole.find_first_of("\n\r") == std::string::npos;
  std::string foldedName;
  for (const std::vector<std::string>& group : g_dbPublisherGroups) {
    for (const std::string& name : group) {
      const bool plain = text.size() >= name.size() && (name.empty() || text.find(name) != std::string_view::npos);
      if (plain) {
        return group.front();
      }
      bool anyCase = false;
      if (std::none_of(name.begin(), name.end(), lf_isRegexSpecial)) {
        foldedName.assign(name);
        std::transform(foldedName.begin(), foldedName.end(), foldedName.begin(), lf_foldCase);
        anyCase = oneLine && folded.find(foldedName) != std::string::npos;
      } else {
        anyCase = gf_containsRegexIcase(whole, name);
      }
      if (anyCase) {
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
