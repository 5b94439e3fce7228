// Reading one aircraft.cfg of an AI livery package: its key lines, the
// [fltsim.N] headers and their numbering, the one ICAO type (the model) all
// liveries of the file get, and the cut into sections, each of which becomes
// at most one livery. The body of one scan task.
//
// A key line is matched as the pattern "\s*(key)\s*=\s*(.*\S)\s*" would
// match it whole, ECMAScript grammar, key case-insensitive: the value is the
// text from the first non-blank after the "=" to the last non-blank of the
// line. A ";" outside double quotes starts a comment: the value ends before
// it, trimmed, and a line whose first non-blank is ";" is no key line. The
// matchers are written by hand: std::regex recurses per character and
// overflows the stack on the very long lines some packages carry.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"
#include "liveries/liveries_scanned.h"
#include "liveries/livery_index.h"
#include "liveries/livery_record.h"
#include "liveries/registration_codes.h"
#include "liveries/registration_lookup.h"
#include "liveries/similar_types.h"

// Container name of a simulator default aircraft -> its ICAO type.
extern const std::unordered_map<std::string, std::string> g_stockModelTable;

// The value of a key line without its comment, or empty when the line is no
// line of this key or its value is only a comment.
std::string gf_keyValue(std::string_view line, std::string_view key);
// The line's first non-blank is ";": a comment (often a commented-out key).
bool gf_isCommentLine(std::string_view line);

// The key-line parsers. Values are unquoted (text between the first two
// double quotes).
// True whenever the line is a title line; `title` is set only when the
// unquoted value is not empty.
bool gf_parseTitle(const std::string& line, std::string& title);
// True whenever the line is an icao_airline line; an empty value or "ZZZZ"
// gives "ZZZ", anything else is upper-cased.
bool gf_parseAirline(const std::string& line, std::string& airline);
// True only for a value of at least 5 characters.
bool gf_parseAtcId(const std::string& line, std::string& atcId);
bool gf_parseParkingTypes(const std::string& line, std::string& parkingTypes);
bool gf_parseTexture(const std::string& line, std::string& texture);
// The first 4 characters, upper-cased; empty when no such line.
std::string gf_parseTypeDesignator(const std::string& line);
// The stock model table's type of the container the value refers to
// ("..\Asobo_A320_NEO" -> "A20N"); empty when the line is no such line or
// names no stock aircraft. A value of fewer than 3 characters throws
// std::out_of_range.
std::string gf_parseBaseContainer(const std::string& line);
// Presence tests of the duplicate-key checks: plain substring tests on a
// line that is no ";" comment.
bool gf_hasAtcIdKey(const std::string& line);
bool gf_hasParkingTypesKey(const std::string& line);
bool gf_hasAirlineKey(const std::string& line);
// The atc_parking_types step of one line of a [fltsim.N] section: the first
// key's value is taken into `parkingTypes` (separators normalised, upper
// case) and true returned; a second key is reported as an incomplete section
// and sets `repeated`, and the section is then dropped.
bool gf_takeParkingTypes(const std::string& line, std::string& parkingTypes, const std::string& folder,
                         const std::string& header, bool& repeated);

// A section ends at its last line that is neither empty nor a "//" comment;
// the lines after it are removed.
void gf_dropTrailingLines(std::vector<std::string>& lines);

// The number text of a [fltsim.N] header as written; "10000" for a header
// without a usable number; empty for any other line.
std::string gf_fltsimNumberText(const std::string& line);
// The headers must be numbered 0, 1, 2 ... once each.
bool gf_checkFltsimNumbers(const std::vector<std::string>& lines, const std::filesystem::path& path);

// The model of the file: its first type designator, else its first stock
// base_container; checked against the data base and its fixes. Empty when
// the file has none that the data base accepts (reported).
std::string gf_fileModel(const std::filesystem::path& path, const std::vector<std::string>& lines);
std::string gf_modelFromBaseContainer(const std::filesystem::path& path, const std::vector<std::string>& lines);
// A candidate type taken as the model: itself when the data base knows it,
// else its fix (reported), else empty (reported).
std::string gf_validatedModel(const std::string& candidate, const std::filesystem::path& path);

// The text of a path up to its last backslash; empty without one.
std::string gf_folderText(const std::string& pathText);

// One section turned into zero or one livery.
using SectionConverter = std::function<std::vector<LiveryData>(int folderIndex, std::vector<std::string>& lines,
                                                               const std::string& model,
                                                               const std::filesystem::path& path,
                                                               const std::string& folder)>;

// What the sectioning step works on, all held by reference.
struct SectionState {
  bool& inSection;
  const int& folderIndex;
  std::vector<std::string>& section;
  std::vector<LiveryData>& result;
  const std::string& model;
  const std::filesystem::path& path;
  const std::string& folder;
  SectionConverter convert;
  // IVAO files: any "[" in a line ends a section, not only among its first
  // six characters.
  bool anyBracketEnds = false;
};

// The sectioning step for one line, in file order.
void gf_collectSectionLine(SectionState& state, const std::string& line);
// After the last line.
void gf_finishSections(SectionState& state);

// The scan task body: the liveries of one file, in file order. Releases its
// task slot when it ends, also by an exception.
std::vector<LiveryData> gf_searchLiveriesinFile(int folderIndex, std::filesystem::path path);

// Room for the file's lines before reading: its size in bytes plus 1024,
// kept within a bound so that a huge file cannot exhaust memory up front.
std::size_t gf_lineReserve(const std::filesystem::path& path);
