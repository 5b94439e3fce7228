/*
 * Turns the lines of one fltsim section into zero or one LiveryData, and later lets the data
 * base's registration entry override what the section said. The section path gathers title,
 * airline, parking types and registration in one pass over the lines, then fills gaps from the
 * registration or falls back to PVT, and claims the title last. An empty result means the section
 * was skipped, while exceptions still reach the caller. The correction is a separate later step
 * that works on a finished livery and notes its changes in a shared list.
 */
#include "liveries/fltsim_sections.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/log.h"
#include "core/parameters.h"
#include "core/text.h"
#include "core/thread_role.h"
#include "world/aircraft_categories.h"
#include "liveries/aircraft_cfg.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/livery_path_text.h"
#include "liveries/registration_lookup.h"
#include "liveries/scan_reports.h"

namespace fs = std::filesystem;

namespace {

// A type found in no category set counts as light, so an unknown model gives false here and may
// become a PVT livery instead of being rejected.
bool lf_isLargeOrHeavy(const std::string& model) {
  const int category = gf_aircraftCategory(model);
  return category == kLarge || category == kHeavy;
}


std::vector<LiveryData> lf_sectionToLiveries(int folderIndex, std::vector<std::string>& lines, const std::string& model,
                                          const fs::path& path, const std::string& folder) {
  gf_dropTrailingLines(lines);
  if (lines.empty()) {
    return {};
  }
  const std::string header = lines.front();
  std::string title;
  std::string airline;
  std::string parkingTypes;
  std::string registration;
  for (const std::string& line : lines) {
    // Until a title is found, other lines fall through to the checks below, so keys may stand in
    // any order. A title that trims to nothing leaves this empty, and a later title line is then
    // taken as the first.
    if (title.empty()) {
      if (gf_parseTitle(line, title)) {
        title = gf_trim(title);
        if (title.find("FenixA320") != std::string::npos || title.find("PMDG 737") != std::string::npos) {
          return {};
        }
        if (SUPPRESS_STUB.value && title.ends_with("-STUB")) {
          return {};
        }
        continue;
      }
    } else if (std::string second; gf_parseTitle(line, second)) {
      gf_addIncompleteSectionLine(fmt::format("{} {} has more than one title key", folder, header));
      return {};
    }

    if (airline.empty()) {
      if (gf_parseAirline(line, airline)) {
        gf_normaliseSeparators(airline);
        // Four-letter codes ending in X or C name a cargo or charter arm of
        // the three-letter airline.
        if (airline.size() == 4 && (airline[3] == 'X' || airline[3] == 'C')) {
          airline.resize(3);
        }
        if (!airline.empty() && gf_isKnownAirline(airline)) {
          continue;
        }
        if (airline == "RFO") {
          return {};
        }
        gf_addInvalidAirlineLine(airline, path, header);
        // Clearing the rejected code lets a later airline line be tried, and otherwise sends the
        // section to the fallback by registration below.
        airline.clear();
        continue;
      }
    } else if (gf_hasAirlineKey(line)) {
      gf_addIncompleteSectionLine(fmt::format("{} {} has more than one ", folder, header) + "icao_airline" + " key");
      return {};
    }

    // `repeated` stays in scope for the else branch: a false return with it set drops the section,
    // a false return without it passes the line on.
    if (bool repeated = false; gf_takeParkingTypes(line, parkingTypes, folder, header, repeated)) {
      continue;
    } else if (repeated) {
      return {};
    }

    if (registration.empty()) {
      if (std::string value; gf_parseAtcId(line, value)) {
        registration = gf_sectionRegistration(value, title);
      }
      // This ends the pass for every line while no registration is held, so the atc_id test has to
      // stay last in the loop. A refused atc_id value leaves the registration empty, and a later
      // atc_id line may still supply one.
      continue;
    }
    if (gf_hasAtcIdKey(line)) {
      gf_addIncompleteSectionLine(fmt::format("{}, {}, has more than one atc_id key", folder, header));
      return {};
    }
  }

  if (title.empty()) {
    gf_addIncompleteSectionLine(fmt::format("{} {} misses title", folder, header));
    return {};
  }
  if (gf_isDontUseTitle(title)) {
    return {};
  }
  if (airline == "ZZZ") {
    registration.clear();  // generic liveries carry no registration
  }
  if (airline.empty() && registration.empty()) {
    if (lf_isLargeOrHeavy(model)) {
      gf_addIncompleteSectionLine(fmt::format("\"{}\" \"{}\" has no airline and no regcode info", folder, header));
      return {};
    }
    airline = "PVT";
    registration = gf_privateRegistrationPrefix(title);
  } else if (airline.empty()) {
    // An entry without an airline would leave the livery without one, which
    // everywhere else means "no livery": it counts as not found.
    const auto entry = gf_registrationInfo(registration);
    if (entry && !entry->airline.empty()) {
      airline = entry->airline;
    } else if (lf_isLargeOrHeavy(model)) {
      gf_addIncompleteSectionLine(fmt::format(
          "\"{}\" \"{}\" has no airline and its regcode is not in my dbase (very old liv?)", folder, header));
      return {};
    } else {
      airline = "PVT";
    }
  }
  // Both are substring tests on the whole text: "RAMP_CARGO" gives true, "RAMP_CARGO,GATE_SMALL"
  // gives false.
  const bool cargo =
      parkingTypes.find("CARGO") != std::string::npos && parkingTypes.find("GATE") == std::string::npos;

  // Claimed after all other checks, so that a section rejected above cannot make another one with
  // the same title count as a duplicate.
  if (!gf_claimLiveryTitle(title, fmt::format("{} {} title \"{}\" already exists", folder, header, title))) {
    return {};
  }
  LiveryData livery;
  livery.airline = std::move(airline);
  livery.type = model;
  livery.title = std::move(title);
  livery.atc_id = std::move(registration);
  livery.folderIndex = folderIndex;
  livery.cargo = cargo;
  std::vector<LiveryData> result;
  result.push_back(std::move(livery));
  return result;
}

}  // namespace

std::vector<LiveryData> gf_procesFltSimSection(int folderIndex, std::vector<std::string>& lines,
                                               const std::string& model, const fs::path& path,
                                               const std::string& folder) {
  try {
    return lf_sectionToLiveries(folderIndex, lines, model, path, folder);
  } catch (const std::exception& error) {
    gf_log(fmt::format("exception in lf_procesFltSimSection: {}, file: {}", error.what(), gf_backslashPathText(path)));
    throw;
  }
}

std::string gf_sectionRegistration(const std::string& value, const std::string& title) {
  const std::vector<std::string> parts = gf_splitBy(value);
  for (const std::string& part : parts) {
    if (part.empty()) {
      gf_log(fmt::format("empty regcode in {} {}", title, value));
      return {};
    }
    // The size is in bytes: seven letters of two UTF-8 bytes each make 14 and are refused.
    if (part.size() > 12) {
      gf_log(fmt::format("regcode: {}, has more than 12 chars or contains UTF16 chars in \"{}\"?", part, title));
      return {};
    }
    if (part.find('*') != std::string::npos) {
      gf_logError(fmt::format("{} {} wild cards no longer supported, atc_id skipped ", title, part));
      return {};
    }
  }
  return parts.size() == 1 ? parts.front() : std::string{};
}

void gf_correctLiveryFromDbase(LiveryData& livery) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (livery.atc_id.empty()) {
    return;
  }
  const auto entry = gf_registrationInfo(livery.atc_id);
  if (!entry) {
    return;
  }
  // The flag has no "unknown" state, unlike the texts below, so an entry with false also clears a
  // true derived from the parking types.
  if (livery.cargo != entry->cargo) {
    g_liveryCorrections.push_back(
        fmt::format("{:80} {} cargo {} => {}", livery.title, livery.atc_id, livery.cargo, entry->cargo));
    livery.cargo = entry->cargo;
  }
  // An empty text in the entry means the data base has no value: it never
  // overwrites what the livery says.
  const std::string& wanted = entry->operatorCode.empty() ? entry->airline : entry->operatorCode;
  // With airline "AAA" and operator "BBB" in the entry the livery gets "BBB"; with no operator it
  // gets "AAA". The note is written before the assignment because it shows the old value.
  if (!wanted.empty() && livery.airline != wanted) {
    g_liveryCorrections.push_back(
        fmt::format("{:80} {} airl {} => {}", livery.title, livery.atc_id, livery.airline, wanted));
    livery.airline = wanted;
  }
  if (!entry->icaoType.empty() && livery.type != entry->icaoType) {
    g_liveryCorrections.push_back(
        fmt::format("{:80} {} model {} => {}", livery.title, livery.atc_id, livery.type, entry->icaoType));
    livery.type = entry->icaoType;
  }
}
