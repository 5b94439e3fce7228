// Small text routines shared by the whole program: trimming and splitting
// the comma- and semicolon-separated lists of the program's files and the
// window's boxes, and the few number and banner formats of messages.
// Texts are UTF-8; "characters" below are bytes.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

// The characters every trim removes from both ends: blank, tab, line feed,
// carriage return.
inline constexpr std::string_view kTrimSet = " \t\n\r";

std::string gf_trim(std::string_view text);
// The same part of the text, not copied.
std::string_view gf_trimView(std::string_view text);

// The splitters read fields up to each separator in turn: an empty text gives
// no field and a separator at the very end adds none, while an empty field
// between two separators stays. Each field is trimmed; blanks inside stay.
std::vector<std::string> gf_splitSemicolonTrim(std::string_view text);
std::vector<std::string> gf_splitBy(std::string_view text);  // at ','
// At ',', then sorted ascending by bytes with duplicates dropped.
std::list<std::string> gf_splitCommaSortedUnique(std::string_view text);
// The same fields in a vector, for lists read by the ten thousand.
std::vector<std::string> gf_splitSortedUnique(std::string_view text);
// The fields of gf_splitBy as parts of the text, in place of the vector's
// old contents (whose memory it reuses).
void gf_splitViewsBy(std::string_view text, std::vector<std::string_view>& fields);

// The part before the first ':' (the whole text when it has none). `rest`
// becomes the part after that ':' when the text has exactly one colon, empty
// when it has none, and keeps its value when it has two or more.
std::string gf_splitColon(std::string_view text, std::string& rest);

// Removes blanks (and the rest of the trim set) around the commas of a list,
// keeping blanks inside fields; a text without any such character is left
// as it is.
void gf_normaliseSeparators(std::string& text);

// The characters between the first and the second '"'; the whole text when it
// has no '"', an empty text when it has only one.
std::string gf_betweenQuotes(std::string_view text);

// ASCII letters only: every other byte, UTF-8 included, stays as it is.
inline char gf_upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char gf_lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string gf_upperAscii(std::string text);
std::string gf_lowerAscii(std::string text);

// The text's first eight bytes as one number that orders as the texts do
// (a shorter text padded with zero bytes): sorts of short texts (ICAO codes,
// stand ids) compare these and look at the texts only where they are equal.
std::uint64_t gf_leadingBytesKey(std::string_view text);

// \s of the ECMAScript regular expressions, for bytes.
inline bool gf_isRegexSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value of a hexadecimal digit (either case), or −1 for any other byte.
inline int gf_hexDigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Windows paths take both slashes.
inline bool gf_isPathSeparator(char c) { return c == '\\' || c == '/'; }

// True when b, with ASCII a-z made upper case, equals a exactly.
bool gf_upperEquals(std::string_view a, std::string_view b);

// True when a followed by "*" equals b.
bool gf_equalsWithStar(std::string_view a, std::string_view b);

// The plural suffix after a count: "" for 1 or a negative count, else "s".
std::string gf_pluralS(long long n);

// One decimal when the value has a fractional part (or is not a number),
// none when it is whole: 24.0 -> "24", 0.5 -> "0.5".
std::string gf_formatDecimal(float value);

// "lat,lon", each with six decimals.
std::string gf_latLonText(double latitude, double longitude);

// A line of stars around a text, (width + extra) wide, rounded up to even:
// "**** abc ****" for width 9. An empty text gives stars only; a text too
// long for the line is returned alone, without any line end.
std::string gf_bannerLine(int width, int extra, bool newlineBefore, bool newlineAfter, std::string_view text);
