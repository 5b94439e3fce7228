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

// True when the pattern occurs in the text, letters a..z compared without
// their case. The pattern is taken as plain text, never as an expression:
// "A.B" matches only "a.b", and no pattern can make the search explode.
bool gf_containsRegexIcase(std::string_view text, std::string_view pattern);

// Reads the number after the four-character airport code of an airport item
// ("EHAM98" -> 98) of a publisher's package list. Called with an item: false
// when the item does not begin with the prefix; otherwise true, with the
// number in `result`, or `result` unchanged and an error line naming the
// owner when the item holds no number that fits an int.
struct gf_readPrefixedNumber {
  std::string owner;
  std::string prefix;
  int& result;

  bool operator()(const std::string& item) const;
};
