// Questions the program asks of the aircraft data base about a type, an
// airline code or a scenery package. Read-only on tables filled at start-up:
// any thread, no locks.
#pragma once

#include <string>
#include <string_view>

#include "liveries/registration_lookup.h"

// A type the data base knows; false for an empty type.
bool gf_isKnownModel(std::string_view type);
// An airline code the data base knows; false for an empty code.
bool gf_isKnownAirline(std::string_view code);

// The publisher of a scenery package (the first name of the first group
// with a name found in `text`), or "unknown". A name matches as a plain
// substring, else in any letter case.
std::string gf_publisherOf(std::string_view text);

// True when the text contains the pattern, ASCII letters in any case. The
// names are plain publisher names of the data base, and the texts come from
// outside (file paths, a package's manifest.json): a ".*name.*" regular
// expression would recurse once per character of the text and overflow the
// stack on a long one, so the pattern is searched as text.
bool gf_containsRegexIcase(const std::string& text, const std::string& pattern);

// Reads the number after the four-character airport code of an airport item
// ("EHAM98" -> 98) of a publisher's package list. Called with an item: false
// when the item does not begin with the prefix; otherwise true, with the
// number in `result`, or `result` unchanged and an error line naming the
// owner when the item holds no number that fits an int.
struct lf_readPrefixedNumber {
  std::string owner;
  std::string prefix;
  int& result;

  bool operator()(const std::string& item) const;
};
