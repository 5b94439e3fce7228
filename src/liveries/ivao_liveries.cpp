/*
 * Turns one aircraft.cfg of the IVAO packages into livery records. The path is matched first and
 * gives the type; without a valid type the file is not read at all. The lines are then gathered
 * into sections, and each section passes through a converter that yields one record or none. The
 * airline comes from the title, or from the registration when the title has no airline code. An
 * empty airline is the sign for "no livery" throughout, so a section that fails a check returns an
 * empty record, which the converter drops.
 */
#include "liveries/ivao_liveries.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "core/log.h"
#include "core/scan_tasks.h"
#include "core/text.h"
#include "core/text_files.h"
#include "liveries/aircraft_cfg.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/livery_path_text.h"
#include "liveries/registration_lookup.h"
#include "liveries/scan_reports.h"

namespace fs = std::filesystem;

namespace {

// Folders whose titles write a "W" (winglets) right after the type.
constexpr std::array<std::string_view, 5> kSpecialFolders = {"IVAO_B738WLfa", "IVAO_B739WLfa", "IVAO_A320wCFM",
                                                             "IVAO_A320wIAE", "IVAO_A319fIAEw"};

// ASCII only, whatever the locale: bytes of a multi-byte UTF-8 character are not word characters.
bool lf_isWord(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
// The characters a "." in the path and title patterns must not match.
bool lf_isTerminator(char c) { return c == '\n' || c == '\r'; }

bool lf_equalsIcase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return gf_lowerAscii(x) == gf_lowerAscii(y); });
}

// The name after IVAO_ when the text is, as a whole,
// ".+\<package>\SimObjects\Airplanes\IVAO_(\w+)\aircraft.cfg" (any case).
bool lf_matchIvaoPath(std::string_view text, std::string_view package, std::string& name) {
  constexpr std::string_view kFile = "aircraft.cfg";  // the "." stands for any character
  // The extra character is the backslash before the file name; a shorter text would make the
  // subtractions below wrap around.
  if (text.size() < kFile.size() + 1) {
    return false;
  }
  const std::string_view file = text.substr(text.size() - kFile.size());
  // Eight is the length of "aircraft". The character after it may be anything but a line end, so
  // "aircraft_cfg" passes as well.
  if (!lf_equalsIcase(file.substr(0, 8), "aircraft") || lf_isTerminator(file[8]) ||
      !lf_equalsIcase(file.substr(9), "cfg")) {
    return false;
  }
  std::size_t end = text.size() - kFile.size() - 1;  // the backslash before the file
  if (text[end] != '\\') {
    return false;
  }
  // Searches from before the backslash at end. When end is 0 the search can only find that same
  // backslash, which the test on start then rejects.
  const std::size_t start = text.rfind('\\', end == 0 ? 0 : end - 1);
  if (start == std::string_view::npos || start >= end) {
    return false;
  }
  const std::string_view folder = text.substr(start + 1, end - start - 1);
  // Five characters for "IVAO_" and at least one more for the name.
  if (folder.size() < 6 || !lf_equalsIcase(folder.substr(0, 5), "IVAO_") ||
      !std::all_of(folder.begin() + 5, folder.end(), lf_isWord)) {
    return false;
  }
  const std::string tail = "\\" + std::string(package) + "\\SimObjects\\Airplanes";
  // The added 1 demands at least one character before the package folder, the ".+" of the pattern.
  if (start < tail.size() + 1 || !lf_equalsIcase(text.substr(start - tail.size(), tail.size()), tail)) {
    return false;
  }
  const std::string_view before = text.substr(0, start - tail.size());
  if (std::any_of(before.begin(), before.end(), lf_isTerminator)) {
    return false;
  }
  name = std::string(folder.substr(5));
  return true;
}

// Yields a registration only when the value holds exactly one. Every part is checked first, and
// one bad part discards the whole value; several good parts give an empty text too. Twelve
// characters still pass, thirteen do not.
std::string lf_ivaoRegistration(const std::string& value, const std::string& title) {
  const std::vector<std::string> parts = gf_splitBy(value);
  for (const std::string& part : parts) {
    if (part.empty()) {
      gf_log(fmt::format(" empty regcode in: {}", value));
      return {};
    }
    if (part.size() > 12) {
      gf_log(fmt::format("regcode: {}, has more than 12 chars in title: {}", part, title));
      return {};
    }
    if (part.find('*') != std::string::npos) {
      gf_logError(fmt::format("{} {} wild cards no longer supported, atc_id skipped ", title, part));
      return {};
    }
    if (part == "G-BAFM") {
      return {};  // a placeholder registration of the packages
    }
  }
  return parts.size() == 1 ? parts.front() : std::string{};
}

}  // namespace

std::string gf_ivaoModelFromPath(const fs::path& path) {
  const std::string text = gf_backslashPathText(path);
  std::string name;
  if (!lf_matchIvaoPath(text, "IVAO_MTL", name) && !lf_matchIvaoPath(text, "ivao_x-csl", name)) {
    gf_addInvalidModelLine("  ", path);
    return {};
  }
  // The min matters: resizing a shorter name to 4 would pad it with null characters and spoil the
  // look-ups. Example: the folder IVAO_B738WLfa gives "B738WLfa", cut to "B738".
  name.resize(std::min<std::size_t>(name.size(), 4));
  if (!name.empty() && g_dbModels.contains(name)) {
    return name;
  }
  // Reached only for a name that is not a known model, so a fix never overrides a valid type.
  if (const auto fix = g_dbModelFixes.find(name); fix != g_dbModelFixes.end()) {
    gf_addModelFixLine(fmt::format("Model fix: {} found in {} changed into {}", name, text, fix->second));
    return fix->second;
  }
  gf_addInvalidModelLine(name, path);
  return {};
}

// With model B738 and special set, "B738W ABC blue" skips "B738W" and the blank and gives "ABC".
// Without special the same title fails, because "W", blank, "A" are not three word characters. The
// airline keeps the case it has in the title, and is left untouched when the result is false.
bool gf_ivaoTitleAirline(const std::string& title, const std::string& model, bool special, std::string& airline) {
  const std::string prefix = model + (special ? "W" : "");
  if (title.size() < prefix.size() || !lf_equalsIcase(std::string_view(title).substr(0, prefix.size()), prefix)) {
    return false;
  }
  std::size_t at = prefix.size();
  while (at < title.size() && gf_isRegexSpace(title[at])) {
    ++at;
  }
  // at never exceeds the title's size, so the subtraction cannot wrap. A fourth word character is
  // allowed: "ABCD" gives "ABC".
  if (title.size() - at < 3 || !lf_isWord(title[at]) || !lf_isWord(title[at + 1]) || !lf_isWord(title[at + 2])) {
    return false;
  }
  if (std::any_of(title.begin() + static_cast<std::ptrdiff_t>(at + 3), title.end(), lf_isTerminator)) {
    return false;
  }
  airline = title.substr(at, 3);
  return true;
}

// Collects the keys in one pass over the lines, then checks texture folder, title and airline in
// that order. The first failed check ends the section, so a section is reported for one reason at
// most.
LiveryData gf_procesIvaoFltSimSection(int folderIndex, std::vector<std::string>& lines, const std::string& model,
                                      const fs::path& path, const std::string& folder) {
  const bool special = std::any_of(kSpecialFolders.begin(), kSpecialFolders.end(),
                                   [&folder](std::string_view name) { return folder.find(name) != std::string::npos; });
  // Must come before the test for empty, since front() below needs at least one line.
  gf_dropTrailingLines(lines);
  if (lines.empty()) {
    return {};
  }
  const std::string header = lines.front();
  std::string title;
  std::string registration;
  std::string parkingTypes;
  std::string texture;
  for (const std::string& line : lines) {
    // A title that is blank after trimming leaves this empty, so a later title key is still
    // accepted; once a title is set, another title key rejects the section.
    if (title.empty()) {
      if (std::string raw; gf_parseTitle(line, raw)) {
        std::string trimmed = gf_trim(raw);
        if (trimmed != raw) {
          gf_log(fmt::format("removed spaces around title \"{}\" --> \"{}\"", raw, trimmed));
        }
        title = std::move(trimmed);
        continue;
      }
    } else if (std::string second; gf_parseTitle(line, second)) {
      gf_addIncompleteSectionLine(folder + " " + header + " has more than one title key");
      return {};
    }

    if (bool repeated = false; gf_takeParkingTypes(line, parkingTypes, folder, header, repeated)) {
      continue;
    } else if (repeated) {
      return {};
    }

    // A value that lf_ivaoRegistration turns down also leaves this empty, and a later atc_id key
    // then gets its chance instead of counting as a repeat.
    if (registration.empty()) {
      if (std::string value; gf_parseAtcId(line, value)) {
        registration = lf_ivaoRegistration(value, title);
        continue;
      }
    } else if (gf_hasAtcIdKey(line)) {
      gf_addIncompleteSectionLine(fmt::format("{}, {}, has more than one atc_id key", folder, header));
      return {};
    }

    // The first texture value that is not empty stays.
    if (texture.empty()) {
      gf_parseTexture(line, texture);
    }
  }

  // A texture value "ABC" requires the folder "texture.ABC" beside the file; an empty value leaves
  // "texture." as the name looked for.
  const std::string textureName = "texture." + texture;
  const std::string textureFolder = folder.empty() ? textureName : folder + "\\" + textureName;
  if (!fs::is_directory(gf_pathFromBackslashText(textureFolder))) {
    gf_addIncompleteSectionLine(textureFolder + " " + header + " does not exist");
    return {};
  }
  if (title.empty()) {
    gf_addIncompleteSectionLine(folder + " " + header + " misses title");
    return {};
  }
  if (gf_isDontUseTitle(title)) {
    return {};
  }
  std::string airline;
  if (gf_ivaoTitleAirline(title, model, special, airline)) {
    if (!gf_isKnownAirline(airline)) {
      gf_addInvalidAirlineLine(airline, path, header);
      return {};
    }
    // The livery keeps its airline ZZZ but is stored without a registration.
    if (airline == "ZZZ") {
      registration.clear();
    }
  } else if (registration.empty()) {
    gf_addIncompleteSectionLine(folder + " " + header + " misses airlinecode in title: " + title + ", and no regcode");
    return {};
  } else {
    // An entry without an airline would give a record that reads as "no
    // livery": it counts as unknown.
    const auto entry = gf_registrationInfo(registration);
    if (!entry || entry->airline.empty()) {
      gf_addIncompleteSectionLine(folder + " " + header + " misses airlinecode in title: " + title +
                                  ", and regcode unknown" + registration);
      return {};
    }
    airline = entry->airline;
  }
  return LiveryData(folderIndex, airline, model, true, title, registration,
                    folder + " " + header + " title already exists: " + title);
}

std::vector<LiveryData> gf_searchIvaoLiveriesInFile(int folderIndex, fs::path path) {
  // Declared first, so it is destroyed last and on every way out, including the early returns and
  // an exception.
  const TaskDoneGuard done;
  std::vector<LiveryData> result;
  const std::string model = gf_ivaoModelFromPath(path);
  if (model.empty()) {
    return result;
  }
  const std::string pathText = gf_backslashPathText(path);
  const std::string folder = gf_folderText(pathText);
  const FileEncoding encoding = gf_detectEncoding(path);
  if (encoding == FileEncoding::none_found) {
    gf_logError(fmt::format("no character set found for {}", pathText));
    return result;
  }
  std::vector<std::string> lines;
  lines.reserve(gf_lineReserve(path));
  // The numbers are checked only once the lines have been read; if either step fails the result
  // stays empty.
  if (gf_readTextFileAnyEncoding(encoding, path, lines) && gf_checkFltsimNumbers(lines, path)) {
    bool inSection = false;
    std::vector<std::string> section;
    section.reserve(48);
    // Wraps the single record in a list; an empty airline gives an empty list.
    const SectionConverter convert = [](int index, std::vector<std::string>& sectionLines, const std::string& type,
                                        const fs::path& file, const std::string& folderText) {
      std::vector<LiveryData> records;
      LiveryData livery = gf_procesIvaoFltSimSection(index, sectionLines, type, file, folderText);
      if (!livery.airline.empty()) {
        records.push_back(std::move(livery));
      }
      return records;
    };
    SectionState state{inSection, folderIndex, section, result, model, path, folder, convert, true};
    for (const std::string& line : lines) {
      gf_collectSectionLine(state, line);
    }
    // Runs after the last line, when no further line can end the section being collected.
    gf_finishSections(state);
  }
  return result;
}
