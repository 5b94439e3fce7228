/*
 * Turns the text of an aircraft.cfg file into livery records. gf_searchLiveriesinFile reads the
 * lines, refuses the file unless its [fltsim.x] numbers run from 0 without gaps, and settles one
 * model for the whole file before it looks at the sections. The lines then pass through
 * gf_collectSectionLine, which gathers a section in a SectionState and has it converted once the
 * next header or another bracket closes it; gf_finishSections must follow the last line. The key
 * parsers rest on gf_keyValue, and give false or an empty text for a line without their key.
 */
#include "liveries/aircraft_cfg.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <system_error>
#include <utility>

#include "core/log.h"
#include "core/scan_tasks.h"
#include "core/text.h"
#include "core/text_files.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/fltsim_sections.h"
#include "liveries/livery_path_text.h"
#include "liveries/scan_reports.h"

namespace fs = std::filesystem;

// Keyed by the container name without its leading "..\", in exact case. The designators found here
// still go through gf_validatedModel, so an entry helps only if the model database or its
// replacement table knows the value.
const std::unordered_map<std::string, std::string> g_stockModelTable = {
    {"Asobo_FlightDesignCT", "FDCT"},
    {"Asobo_Longitude", "C700"},
    {"Asobo_VL3", "VL3"},
    {"Asobo_Savage_Cub", "SAVG"},
    {"Asobo_Savage_ShockUltra", "SAVG"},
    {"Asobo_XCub", "CC19"},
    {"Asobo_Pitts", "PTS2"},
    {"Asobo_SR22", "SR22"},
    {"Asobo_Icon", "A5"},
    {"Asobo_TBM930", "TBM9"},
    {"Asobo_KingAir350", "B350"},
    {"Asobo_E330", "E300"},
    {"Asobo_DV20", "DV20"},
    {"Asobo_DR400", "DR40"},
    {"Asobo_DA62", "DA62"},
    {"Asobo_DA40_TDI", "DA40"},
    {"Asobo_DA40_NG", "DA40"},
    {"Asobo_Cap10C", "CP10"},
    {"Asobo_CJ4", "C25C"},
    {"Asobo_C152", "C152"},
    {"Asobo_C152_Aerobat", "C152"},
    {"Asobo_C172sp_AS1000", "C172"},
    {"Asobo_C172sp_classic", "C172"},
    {"Asobo_Bonanza_G36", "BE36"},
    {"Asobo_Baron_G58", "B58T"},
    {"Asobo_B747_8i", "B748"},
    {"Asobo_B787_10", "B78X"},
    {"Asobo_208B_GRAND_CARAVAN_EX", "C208"},
    {"Asobo_A320_NEO", "A20N"},
    {"FlyByWire_A320_NEO", "A20N"},
};

namespace {

// Gives text.size() when nothing but white space is left, so callers must test the index before
// they read a character there.
std::size_t lf_skipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && gf_isRegexSpace(text[at])) {
    ++at;
  }
  return at;
}

// The text at `at` starts with `word`, ASCII letters in any case.
bool lf_startsWithIcase(std::string_view text, std::size_t at, std::string_view word) {
  // The subtraction is unsigned, so `at` must not exceed text.size(); the results of lf_skipSpace
  // keep to that.
  if (text.size() - at < word.size()) {
    return false;
  }
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (gf_lowerAscii(text[at + k]) != gf_lowerAscii(word[k])) {
      return false;
    }
  }
  return true;
}

// Package authors write comments after values ("title = Cessna 185  ; must
// match an existing FSE alias"): an unquoted ";" starts the comment, and the
// value ends before it, trimmed. Inside double quotes a ";" is text.
std::string lf_withoutComment(std::string_view value) {
  // Each double quote flips the state, so after an unpaired quote a ";" counts as text and stays
  // in the value.
  bool quoted = false;
  std::size_t end = 0;
  for (; end < value.size(); ++end) {
    if (value[end] == '"') {
      quoted = !quoted;
    } else if (value[end] == ';' && !quoted) {
      break;
    }
  }
  while (end > 0 && gf_isRegexSpace(value[end - 1])) {
    --end;
  }
  return std::string(value.substr(0, end));
}

// Clearing the section is what lets the next one start empty; without it, the lines of one livery
// would be converted again with those of the next.
void lf_flushSection(SectionState& state) {
  std::vector<LiveryData> records = state.convert(state.folderIndex, state.section, state.model, state.path,
                                                  state.folder);
  std::move(records.begin(), records.end(), std::back_inserter(state.result));
  state.section.clear();
}

}  // namespace

// The result keeps its quotes: `Title = "Jet; red" ; note` with key "title" gives `"Jet; red"`.
// The key must be followed by "=", with only white space between, so "texture" does not match
// "texture_2=". An absent key, a missing value and a value that is only a comment all give the
// same empty text.
std::string gf_keyValue(std::string_view line, std::string_view key) {
  std::size_t at = lf_skipSpace(line, 0);
  if (!lf_startsWithIcase(line, at, key)) {
    return {};
  }
  at = lf_skipSpace(line, at + key.size());
  if (at >= line.size() || line[at] != '=') {
    return {};
  }
  at = lf_skipSpace(line, at + 1);
  std::size_t end = line.size();
  while (end > at && gf_isRegexSpace(line[end - 1])) {
    --end;
  }
  if (end == at) {
    return {};
  }
  // "." matches no line terminator.
  for (std::size_t k = at; k < end; ++k) {
    if (line[k] == '\n' || line[k] == '\r') {
      return {};
    }
  }
  return lf_withoutComment(line.substr(at, end - at));
}

bool gf_isCommentLine(std::string_view line) {
  const std::size_t at = lf_skipSpace(line, 0);
  return at < line.size() && line[at] == ';';
}

// A title line whose value yields nothing from gf_betweenQuotes still returns true, but leaves
// `title` as it was.
bool gf_parseTitle(const std::string& line, std::string& title) {
  const std::string value = gf_keyValue(line, "title");
  if (value.empty()) {
    return false;
  }
  if (std::string unquoted = gf_betweenQuotes(value); !unquoted.empty()) {
    title = std::move(unquoted);
  }
  return true;
}

bool gf_parseAirline(const std::string& line, std::string& airline) {
  const std::string value = gf_keyValue(line, "icao_airline");
  if (value.empty()) {
    return false;
  }
  const std::string unquoted = gf_betweenQuotes(value);
  // A key that is present but empty still counts as found and gets the "ZZZ" stand-by code, so
  // true does not mean that the package named an airline.
  airline = (unquoted.empty() || unquoted == "ZZZZ") ? std::string("ZZZ") : gf_upperAscii(unquoted);
  return true;
}

bool gf_parseAtcId(const std::string& line, std::string& atcId) {
  const std::string value = gf_keyValue(line, "atc_id");
  if (value.empty()) {
    return false;
  }
  std::string unquoted = gf_betweenQuotes(value);
  // Shorter ids are refused and atcId keeps its old value: "N123" is dropped, "N123A" is taken.
  if (unquoted.size() < 5) {
    return false;
  }
  atcId = std::move(unquoted);
  return true;
}

namespace {

// `out` is written only on success, so a caller may use its emptiness to tell whether a value has
// been found, as gf_takeParkingTypes does.
bool lf_parseNonEmpty(const std::string& line, std::string_view key, std::string& out) {
  const std::string value = gf_keyValue(line, key);
  if (value.empty()) {
    return false;
  }
  std::string unquoted = gf_betweenQuotes(value);
  if (unquoted.empty()) {
    return false;
  }
  out = std::move(unquoted);
  return true;
}

}  // namespace

bool gf_parseParkingTypes(const std::string& line, std::string& parkingTypes) {
  return lf_parseNonEmpty(line, "atc_parking_types", parkingTypes);
}

bool gf_parseTexture(const std::string& line, std::string& texture) {
  return lf_parseNonEmpty(line, "texture", texture);
}

// Only the first four characters count: "c172sp" becomes "C172".
std::string gf_parseTypeDesignator(const std::string& line) {
  const std::string value = gf_keyValue(line, "icao_type_designator");
  if (value.empty()) {
    return {};
  }
  return gf_upperAscii(gf_betweenQuotes(value).substr(0, 4));
}

std::string gf_parseBaseContainer(const std::string& line) {
  const std::string value = gf_keyValue(line, "base_container");
  if (value.empty()) {
    return {};
  }
  // "..\Name": the two dots and the backslash of the relative reference.
  const std::string name = gf_betweenQuotes(value).substr(3);
  // "..\Asobo_CJ4" is looked up as "Asobo_CJ4" and gives "C25C". An unknown container gives an
  // empty text, which lets gf_modelFromBaseContainer go on to later lines.
  const auto found = g_stockModelTable.find(name);
  return found == g_stockModelTable.end() ? std::string{} : gf_upperAscii(found->second);
}

bool gf_hasAtcIdKey(const std::string& line) {
  return !gf_isCommentLine(line) && line.find("atc_id=") != std::string::npos;
}

// Looks for the key anywhere in the line and ignores its value, so a repeated key is noticed even
// when nothing follows the "=".
bool gf_hasParkingTypesKey(const std::string& line) {
  return !gf_isCommentLine(line) && line.find("atc_parking_types") != std::string::npos;
}

bool gf_hasAirlineKey(const std::string& line) {
  return !gf_isCommentLine(line) && line.find("icao_airline") != std::string::npos;
}

bool gf_takeParkingTypes(const std::string& line, std::string& parkingTypes, const std::string& folder,
                         const std::string& header, bool& repeated) {
  // The first usable value wins. A key without a value leaves parkingTypes empty, so the next one
  // is taken without a report. Once it is filled, further keys are reported and set `repeated`,
  // which is not reset here: the caller must start it at false.
  if (parkingTypes.empty()) {
    if (gf_parseParkingTypes(line, parkingTypes)) {
      gf_normaliseSeparators(parkingTypes);
      parkingTypes = gf_upperAscii(parkingTypes);
      return true;
    }
  } else if (gf_hasParkingTypesKey(line)) {
    gf_addIncompleteSectionLine(folder + " " + header + " has more than one atc_parking_types key");
    repeated = true;
  }
  return false;
}

// Works from the end and stops at the first other line, so blank lines and "//" comments further
// up stay. A line of spaces is not empty and also stops it.
void gf_dropTrailingLines(std::vector<std::string>& lines) {
  while (!lines.empty() && (lines.back().empty() || (lines.back().size() >= 2 && lines.back().starts_with("//")))) {
    lines.pop_back();
  }
}

// "[FLTSIM.12]" gives "12", and a line that is no header gives an empty text. A header without a
// readable number, such as "[fltsim.]" or "[fltsim.x]", gives "10000", so that it still opens a
// section but is recognised by gf_checkFltsimNumbers.
std::string gf_fltsimNumberText(const std::string& line) {
  // A commented-out header is no header: "//" as the file's authors write
  // it, ";" as the simulator reads aircraft.cfg comments.
  if ((line.size() >= 2 && line.starts_with("//")) || gf_isCommentLine(line)) {
    return {};
  }
  std::size_t at = lf_skipSpace(line, 0);
  if (lf_startsWithIcase(line, at, "[fltsim.")) {
    // Eight is the length of "[fltsim.".
    at += 8;
    const std::size_t digits = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
      ++at;
    }
    if (at > digits && at < line.size() && line[at] == ']' && lf_skipSpace(line, at + 1) == line.size()) {
      return line.substr(digits, at - digits);
    }
  }
  if (line.find("[fltsim.") != std::string::npos || line.find("[FLTSIM.") != std::string::npos) {
    return "10000";
  }
  return {};
}

// The numbers are sorted first, so their order in the file does not matter. 0, 2 is reported at
// .x=2, because 1 was expected; 0, 1, 1 is reported at .x=1, because a duplicate falls behind the
// expected 2. A file without headers is reported too but passes, so its model is still checked.
bool gf_checkFltsimNumbers(const std::vector<std::string>& lines, const fs::path& path) {
  std::vector<std::int32_t> numbers;
  for (const std::string& line : lines) {
    const std::string text = gf_fltsimNumberText(line);
    if (text.empty()) {
      continue;
    }
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The text holds digits only, so this catches numbers too large for 32 bits.
    if (error != std::errc{} || end != text.data() + text.size()) {
      gf_logError(fmt::format("fltsim num {} incorrect", line));
      return false;
    }
    numbers.push_back(number);
  }
  if (numbers.empty()) {
    gf_addNoFltsimLine(gf_backslashPathText(path));
    return true;
  }
  std::sort(numbers.begin(), numbers.end());
  std::int32_t expected = 0;
  for (const std::int32_t number : numbers) {
    if (number == expected) {
      ++expected;
      continue;
    }
    const std::string message = number == 10000
                                    ? std::string("a [fltsim.] section without a number")
                                    : fmt::format("non-consecutive [fltsim.x] numbers at .x={}", number);
    gf_addInvalidCfgLine(gf_backslashPathText(path) + " contains " + message);
    return false;
  }
  return true;
}

// The replacement itself is not looked up in g_dbModels again. An empty result means the model is
// unknown, and the caller then skips the file.
std::string gf_validatedModel(const std::string& candidate, const fs::path& path) {
  if (g_dbModels.contains(candidate)) {
    return candidate;
  }
  if (const auto fix = g_dbModelFixes.find(candidate); fix != g_dbModelFixes.end()) {
    gf_addModelFixLine(fmt::format("Model fix: {} found in {} changed into {}", candidate,
                                   gf_backslashPathText(path), fix->second));
    return fix->second;
  }
  gf_addInvalidModelLine(candidate, path);
  return {};
}

std::string gf_fileModel(const fs::path& path, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (std::string candidate = gf_parseTypeDesignator(line); !candidate.empty()) {
      // The first type line with a value decides, even if its model proves invalid; base_container
      // is tried only when there is no such line.
      return gf_validatedModel(candidate, path);
    }
  }
  return gf_modelFromBaseContainer(path, lines);
}

std::string gf_modelFromBaseContainer(const fs::path& path, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (std::string candidate = gf_parseBaseContainer(line); !candidate.empty()) {
      return gf_validatedModel(candidate, path);
    }
  }
  const std::string pathText = gf_backslashPathText(path);
  // These packages are player aircraft that carry no type line by design.
  if (pathText.find("pmdg-aircraft-7") == std::string::npos && pathText.find("fnx-aircraft-3") == std::string::npos) {
    gf_addInvalidCfgLine("Line icao_type_designator= is missing in [General] section of " + pathText);
  }
  return {};
}

// Expects backslash separators, as gf_backslashPathText gives them; the separator itself is left
// out.
std::string gf_folderText(const std::string& pathText) {
  const std::size_t last = pathText.rfind('\\');
  return last == std::string::npos ? std::string{} : pathText.substr(0, last);
}

void gf_collectSectionLine(SectionState& state, const std::string& line) {
  if (!gf_fltsimNumberText(line).empty()) {
    state.inSection = true;
    if (!state.section.empty()) {
      lf_flushSection(state);
    }
    state.section.push_back(line);
    return;
  }
  if (!line.empty()) {
    const std::size_t bracket = line.find('[');
    // Unless anyBracketEnds is set, a "[" counts only within the first six characters, so `title =
    // "Jet [blue]"` stays in its section. A commented-out header such as ";[fltsim.1]" does close
    // the section, and the lines below it are dropped until the next real header.
    const bool endsSection = bracket != std::string::npos && (state.anyBracketEnds || bracket <= 5);
    if (endsSection) {
      if (state.inSection) {
        lf_flushSection(state);
        state.inSection = false;
      }
      return;
    }
  }
  if (state.inSection) {
    state.section.push_back(line);
  }
}

// The last section has no header after it to trigger its conversion, so without this call its
// livery would be lost. A second call does nothing.
void gf_finishSections(SectionState& state) {
  if (state.inSection) {
    lf_flushSection(state);
    state.inSection = false;
  }
}

std::size_t gf_lineReserve(const fs::path& path) {
  constexpr std::uintmax_t kMostLines = 262144;
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) {
    return 1024;
  }
  // A file can hardly have more lines than bytes, so its size bounds the count: 20000 bytes
  // reserve 21024 lines. The cap keeps a huge file from claiming memory by its size alone.
  return static_cast<std::size_t>(std::min<std::uintmax_t>(size, kMostLines) + 1024);
}

std::vector<LiveryData> gf_searchLiveriesinFile(int folderIndex, fs::path path) {
  // Declared before the other locals, so its destructor runs after theirs on every way out, the
  // rethrow included.
  const TaskDoneGuard done;
  std::vector<LiveryData> result;
  // Outside the try block so that the handler can name the file; it is still empty if the path
  // conversion itself throws.
  std::string pathText;
  try {
    pathText = gf_backslashPathText(path);
    if (!fs::exists(path)) {
      return result;
    }
    const std::string folder = gf_folderText(pathText);
    const FileEncoding encoding = gf_detectEncoding(path);
    if (encoding == FileEncoding::none_found) {
      return result;
    }
    std::vector<std::string> lines;
    lines.reserve(gf_lineReserve(path));
    if (!gf_readTextFileAnyEncoding(encoding, path, lines)) {
      return result;
    }
    // Comes before the model search, so a file refused for its numbers adds no model report.
    if (!gf_checkFltsimNumbers(lines, path)) {
      return result;
    }
    const std::string model = gf_fileModel(path, lines);
    if (model.empty()) {
      return result;
    }
    bool inSection = false;
    std::vector<std::string> section;
    section.reserve(48);
    SectionState state{inSection, folderIndex, section, result, model, path, folder, gf_procesFltSimSection};
    for (const std::string& line : lines) {
      gf_collectSectionLine(state, line);
    }
    gf_finishSections(state);
    return result;
  } catch (const std::exception& error) {
    gf_log(fmt::format("exception in lf_searchLiveriesinFile {}: {}", pathText, error.what()));
    // The caller gets the exception and none of the file's records, even those already converted.
    throw;
  }
}
