/*
 * Keeps what was learned about the park airport's stands in an XML file and lays it over the
 * stands already read from the airport file. gf_learnedApfPath maps an airport file to its learned
 * file, and gf_readLearned applies that file's settings and then replaces or merges g_stands.
 * Reading also sets g_apfHandmade, which later decides whether gf_saveLearnedApf writes whole
 * stands or just what differs from the airport file. The quality factors are computed from the
 * same g_stands, and the stored real one helps decide whether soft learning is allowed. The
 * airport file's stands must therefore be in g_stands before a learned file is read.
 */
#include "airports/learned_airport_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <system_error>
#include <vector>

#include "airports/airport_archives.h"
#include "airports/airport_data.h"
#include "airports/airport_files.h"
#include "airports/stand_options.h"
#include "airports/stands.h"
#include "core/control_services.h"
#include "core/window_state.h"
#include "core/clock.h"
#include "core/data_folders.h"
#include "core/file_ops.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/meta_block.h"
#include "core/parameters.h"
#include "core/text.h"
#include "core/thread_role.h"
#include "core/time_text.h"
#include "core/utf.h"
#include "core/week_slot.h"
#include "core/xml_util.h"
#include "liveries/registration_lookup.h"

namespace fs = std::filesystem;

bool g_learningAllowed = false;

namespace {

// Soft learning only where the real options know little of the stands.
constexpr std::int32_t kWellKnownQuality = 45;
constexpr std::size_t kSmallAirportStands = 20;

constexpr std::string_view kArchive = "archive";
constexpr std::string_view kAirports = "airports";

// The folders and the file name of a relative path text, whatever separator
// it was written with.
std::vector<std::string> lf_pathParts(std::string_view text) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : text) {
    if (c == '/' || c == '\\') {
      // Empty names are dropped, so leading and doubled separators add no level:
      // "/stock//EHAM.xml" gives "stock" and "EHAM.xml".
      if (!part.empty()) {
        parts.push_back(part);
      }
      part.clear();
    } else {
      part += c;
    }
  }
  // The last name has no separator after it and is still waiting in `part`.
  if (!part.empty()) {
    parts.push_back(part);
  }
  return parts;
}

// Every folder and file name below the learned folder is made one safe
// name, so no path text from a link, a server file or a publisher's name
// reaches outside it.
fs::path lf_belowLearned(const std::vector<std::string>& parts) {
  fs::path result = g_learnedFolder;
  for (const std::string& part : parts) {
    result /= gf_utf8ToPath(gf_safePathComponent(part));
  }
  return result;
}


void lf_logSetting(const std::string& key, const std::string& value) {
  gf_logIndented(fmt::format("{:24}: {}", key, value));
}

// A parameter the file lacks leaves the box as it was; a stored false is a value like true and is
// applied.
void lf_applyBool(const pugi::xml_document& document, CheckboxParameter& box) {
  if (const std::optional<bool> flag = gf_apfBoolParameter(document, box.key)) {
    box.value = *flag;
    gf_showMark(box);
    lf_logSetting(box.key, *flag ? "true" : "false");
  }
}

void lf_applyAutoRange(const pugi::xml_document& document, void (*autoRange)()) {
  const std::optional<bool> flag = gf_apfBoolParameter(document, AUTO_RANGE.key);
  if (!flag) {
    return;
  }
  AUTO_RANGE.value = *flag;
  gf_showMark(AUTO_RANGE);
  lf_logSetting(AUTO_RANGE.key, *flag ? "true" : "false");
  // Switching off unlocks the range control and brings back the range held in g_userLateralRange,
  // replacing the one now in the control.
  if (!*flag) {
    gf_enableControl(LATERAL_RANGE, true);
    LATERAL_RANGE.value = g_userLateralRange.load();
    gf_setLateralRange(LATERAL_RANGE.value);
    g_mainWindow.clearInfo();
  } else {
    // The control's value is stored as the user's range before autoRange can compute another, so
    // that switching off later has something to return to.
    gf_setUserLateralRange(LATERAL_RANGE.value);
    if (autoRange != nullptr) {
      autoRange();
    }
    gf_enableControl(LATERAL_RANGE, false);
  }
  LATERAL_RANGE.showValue();
  // Marked as being at the minimum just when the range is automatic and exactly 10 nautical miles.
  gf_setRangeAtMinimum(AUTO_RANGE.value && g_lateralRangeNm.load() == 10.0);
}

// The airport's own settings, in memory only: parameters.xml keeps the
// user's.
void lf_applySettings(const pugi::xml_document& document, void (*autoRange)()) {
  // What a missing parameter does differs below: the boxes, the lateral range and MAX_FIT keep
  // their present value, while MAX_LIVE falls back to -1 and the parking percentage to 30.
  lf_applyBool(document, LEARN_SOFT);

  if (const std::optional<std::int32_t> maxLive = gf_apfIntParameter(document, MAX_LIVE.key)) {
    MAX_LIVE.setClamped(*maxLive);
    // The log shows the number as the file has it, before clamping.
    lf_logSetting(MAX_LIVE.key, std::to_string(*maxLive));
  } else {
    MAX_LIVE.value = -1;
  }
  MAX_LIVE.showValue();

  if (const std::optional<std::int32_t> range = gf_apfIntParameter(document, LATERAL_RANGE.key)) {
    gf_setLateralRange(*range);
    lf_logSetting(LATERAL_RANGE.key, std::to_string(*range));
    LATERAL_RANGE.showValue();
    gf_enableControl(LATERAL_RANGE, true);
  }

  // Has to follow the lateral range above: it reads that control's value, and with AUTO_RANGE on
  // it locks the control that was just enabled.
  lf_applyAutoRange(document, autoRange);
  lf_applyBool(document, PARK_FAKE);
  lf_applyBool(document, WEEK);
  lf_applyBool(document, PARK_SOFT);

  if (const std::optional<std::int32_t> percentage = gf_apfIntParameter(document, parking_percentage.key)) {
    parking_percentage.value = *percentage;
    lf_logSetting(parking_percentage.key, std::to_string(*percentage));
  } else {
    parking_percentage.value = 30;
  }
  parking_percentage.showValue();

  lf_applyBool(document, INITIAL_LOAD_ONLY);

  if (const std::optional<std::int32_t> maxFit = gf_apfIntParameter(document, MAX_FIT.key)) {
    gf_setMaxFit(*maxFit);
  } else if (const std::optional<std::int32_t> maxFitWeek = gf_apfIntParameter(document, "MAX_FIT_WEEK")) {
    gf_setMaxFit(*maxFitWeek);  // the name older learned files used
  }

  lf_applyBool(document, RT_PARKTRAFFIC_ONLY);
}

// Adds a stand that exists in no airport file. An id already in g_stands, a missing position or a
// radius of 0 is logged as an error and the entry is skipped, so ids stay unique and the rest of
// the file is still read.
void lf_addManualStand(const pugi::xml_node& parkpos, const std::string& id, const fs::path& learnedPath) {
  const std::string where = gf_pathToUtf8(learnedPath);
  if (gf_findStand(id) != g_stands.end()) {
    gf_logError(fmt::format("manually created standid {} already exists in {}", id, where));
    return;
  }
  const double latitude = gf_doubleAttribute(parkpos, "latitude");
  const double longitude = gf_doubleAttribute(parkpos, "longitude");
  const double radiusMetres = gf_doubleAttribute(parkpos, "radius");
  if (!gf_hasPosition({latitude, longitude}) || radiusMetres == 0.0) {
    gf_logError(fmt::format("manually created standid {} misses correct attributes in {}", id, where));
    return;
  }
  std::vector<StandOption> options;
  // Options are numbered from 1 in file order; gf_QualityFactor ignores an option numbered 0.
  std::int32_t number = 1;
  for (const pugi::xml_node& opt : parkpos.children("opt")) {
    options.push_back(gf_readStandOption(opt, number, false));
    ++number;
  }
  // The file holds degrees and the stand takes radians: 90 becomes about 1.571.
  const double heading = gf_doubleAttribute(parkpos, "heading") * kDegToRad;
  Stand& stand = g_stands.emplace_back(id, std::move(options), StandPlace{latitude, longitude, heading}, radiusMetres,
                                       gf_boolAttribute(parkpos, "cargo"), gf_boolAttribute(parkpos, "ramp"),
                                       gf_boolAttribute(parkpos, "heli"));
  // This mark makes gf_saveLearnedApf write the stand again even when it has no options; without
  // it the stand would be lost at the next save.
  stand.manual = true;
}

// "EHAM.xml" -> "EHAM.0.xml"; empty for a name without '.'.
fs::path lf_keptCopyPath(const fs::path& learnedPath) {
  const std::string text = gf_pathToUtf8(learnedPath);
  // The last dot is taken, because folder names earlier in the path may hold dots too.
  const std::size_t dot = text.rfind('.');
  if (dot == std::string::npos) {
    return {};
  }
  return gf_utf8ToPath(text.substr(0, dot) + ".0" + text.substr(dot));
}

// Cuts out the eight characters that start 13 before the end of the UTC time text. A text shorter
// than 13 is returned whole, which keeps the subtraction from wrapping below zero.
std::string lf_clockOfNow() {
  const std::string text = gf_utcTimeText(std::chrono::system_clock::to_time_t(hcy::systemNow()));
  return text.size() >= 13 ? text.substr(text.size() - 13, 8) : text;
}

fs::path lf_learnedFolderOf(const std::string& publisher) {
  if (publisher == "stock") {
    return g_learnedStockFolder;
  }
  if (publisher == "simaddon") {
    return g_learnedSimaddonFolder;
  }
  // The publisher becomes one folder name, so a separator in it adds no level. The folder is made
  // on first use, and a failure to make it throws through gf_saveLearnedApf to its caller.
  fs::path folder = g_learnedThirdpartyFolder / gf_utf8ToPath(gf_safePathComponent(publisher));
  if (!fs::exists(folder)) {
    fs::create_directories(folder);
  }
  return folder;
}

}  // namespace

// Three kinds of path are told apart. The text after the first "archive" is kept as folders below
// the learned folder, so "archive/stock/EHAM.xml" becomes stock/EHAM.xml there. A path starting
// with "airports" has its generated folders renamed. Another path is returned as it is, outside
// the learned folder.
fs::path gf_learnedApfPath(const std::string& path, const std::string& publisher) {
  const std::size_t archive = path.find(kArchive);
  if (archive != std::string::npos) {
    std::vector<std::string> parts = lf_pathParts(path.substr(archive + kArchive.size()));
    for (std::string& part : parts) {
      // Decoded after splitting, so an encoded separator stays inside its own name instead of
      // starting a new folder.
      part = gf_percentDecode(part);
    }
    return lf_belowLearned(parts);
  }
  if (path.size() > 7 && path.starts_with(kAirports)) {
    std::vector<std::string> parts = lf_pathParts(path.substr(kAirports.size()));
    std::vector<std::string> mapped;
    for (std::string& part : parts) {
      // The publisher is put in as an extra level: "airports/my_thirdparty/EHAM.xml" with
      // publisher "acme" becomes thirdparty/acme/EHAM.xml. gf_saveLearnedApf builds its folder
      // from the publisher too, and the two must agree or a saved file is not found again.
      if (part == "my_thirdparty2024" || part == "my_thirdparty") {
        mapped.emplace_back("thirdparty");
        mapped.push_back(publisher);
      } else if (part == "my_simaddon") {
        mapped.emplace_back("simaddon");
      } else {
        mapped.push_back(part);
      }
    }
    return lf_belowLearned(mapped);
  }
  return gf_utf8ToPath(path);
}

bool gf_sameOption(const StandOption& a, const StandOption& b) {
  return a.day == b.day && a.real == b.real && a.registration == b.registration && a.airline == b.airline &&
         a.type == b.type && (a.hours & b.hours).any();
}

bool gf_mergeLearnedStand(const pugi::xml_node& parkpos, Stand& stand) {
  // False tells the caller to try the next stand; nothing has been changed yet.
  if (gf_stringAttribute(parkpos, "id") != stand.id) {
    return false;
  }
  if (gf_boolAttribute(parkpos, "radius_change")) {
    // Metres in the file, nautical miles in the stand: 30 m becomes about 0.016. The changed mark
    // makes the next save write the stand even if no option was learned.
    stand.radius = gf_doubleAttribute(parkpos, "radius") * kNmPerMetre;
    stand.radiusChanged = true;
  }
  if (gf_boolAttribute(parkpos, "cargo_change")) {
    stand.cargo = gf_boolAttribute(parkpos, "cargo");
    stand.cargoChanged = true;
  }
  // Numbering goes on from the last option: after number 4 the first new one gets 5. It moves up
  // just when an option is appended, so skipped duplicates leave no gap.
  std::int32_t next = stand.options.empty() ? 1 : stand.options.back().number + 1;
  for (const pugi::xml_node& opt : parkpos.children("opt")) {
    StandOption option = gf_readStandOption(opt, next, false);
    // One shared half hour is enough to drop the whole learned option. With all else equal, 09:30
    // to 12:00 is dropped beside an existing 08:00 to 10:00, and the existing hours are not
    // widened. Options appended earlier in this loop are compared too, so repeats within the
    // learned file also go.
    const bool known = std::any_of(stand.options.begin(), stand.options.end(),
                                   [&](const StandOption& existing) { return gf_sameOption(existing, option); });
    if (!known) {
      stand.options.push_back(std::move(option));
      ++next;
    }
  }
  return true;
}

// Exceptions end here in the log and don't reach the caller; settings and stands applied before
// one stay applied.
void gf_readLearned(const fs::path& learnedPath, const ApfHeader& header, void (*autoRange)()) {
  const std::string where = gf_pathToUtf8(learnedPath);
  try {
    pugi::xml_document document;
    const pugi::xml_parse_result loaded = document.load_file(learnedPath.c_str());
    if (!loaded) {
      const fs::path copy = lf_keptCopyPath(learnedPath);
      // A missing file also fails to load, and then there is nothing to copy. An unreadable one is
      // copied because a later save may write to the same path.
      if (!copy.empty() && fs::exists(learnedPath)) {
        gf_copyOver(learnedPath, copy);
      }
      gf_logString(
          fmt::format("{} found, but could not be loaded, saved as *.0.xml: {}", where, loaded.description()));
      return;
    }
    gf_logString(fmt::format("Read from learned airport file: \"{}\"", where));
    // Checked before anything is applied, so a refused file changes neither settings nor stands.
    if (!gf_checkMeta(document)) {
      return;
    }
    const std::string learnedName = gf_apfStringParameter(document, "airport_name").value_or("");
    // A different airport name just warns; the file is applied all the same.
    if (learnedName != header.airport_name) {
      g_mainWindow.setInfo(fmt::format("Warning: learned file airport name: \"{}\" differs from archived file "
                                       "airport name: \"{}\"",
                                       learnedName, header.airport_name),
                           true);
    }
    lf_applySettings(document, autoRange);

    if (const std::optional<std::string> handmade = gf_apfStringParameter(document, "handmade")) {
      // Present is enough, whatever it says: a file made by hand says so by
      // carrying the parameter at all.
      g_apfHandmade = true;
      gf_forgetStands();  // the archived stands give way, and the nearest one named with them
      gf_readParkPositions(document);
      lf_logSetting("handmade", *handmade);
      return;
    }
    // Cleared for a merged file, since a value left from an earlier handmade airport would make
    // the next save write every stand whole.
    g_apfHandmade = false;
    const pugi::xml_node parkpositions = document.child("parkpositions");
    if (!parkpositions) {
      return;
    }
    for (const pugi::xml_node& parkpos : parkpositions.children("parkpos")) {
      const std::string id = gf_stringAttribute(parkpos, "id");
      // Manual stands are taken out before merging, as the airport file has no stand with their id
      // to merge into.
      if (gf_boolAttribute(parkpos, "manual")) {
        lf_addManualStand(parkpos, id, learnedPath);
        continue;
      }
      // The test itself does the merge: gf_mergeLearnedStand changes the stand whose id matches,
      // and any_of stops there.
      const bool merged = std::any_of(g_stands.begin(), g_stands.end(),
                                      [&](Stand& stand) { return gf_mergeLearnedStand(parkpos, stand); });
      if (!merged) {
        gf_log(fmt::format("learned stand {} in {} not found?", id, where));
      }
    }
  } catch (const std::exception& e) {
    gf_log(fmt::format("exception in lf_readLearned: {}", e.what()));
  }
}

void gf_saveLearnedApf() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  Apf apf;
  {
    // The lock covers just the copy of the airport code and is released before the file is
    // written.
    std::lock_guard lock(g_parkAirportMutex);
    apf.name = g_parkAirport.code;
  }
  apf.airport_name = g_parkApfHeader.airport_name;
  apf.publisher = g_parkApfHeader.publisher;
  apf.altitude = g_parkApfHeader.altitude;
  apf.RT_traffic_week = 0;
  apf.Qf_real = 0;
  apf.Qf_soft = 0;
  for (const Stand& stand : g_stands) {
    // A handmade file replaces the airport file's stands when read, so it must hold each stand
    // with all its options.
    if (g_apfHandmade) {
      apf.stands.push_back(stand);
      continue;
    }
    // Works on a copy, because the options are emptied next and g_stands must keep its own.
    Stand learned = stand;
    learned.options.clear();
    for (const StandOption& option : stand.options) {
      if (option.fromFile != 1) {
        learned.options.push_back(option);
      }
    }
    // A stand with nothing learned, changed or made by hand is left out; the airport file supplies
    // it at the next load.
    if (learned.manual || !learned.options.empty() || learned.radiusChanged || learned.cargoChanged) {
      apf.stands.push_back(std::move(learned));
    }
  }
  // The factors are computed for a handmade file, which describes the airport completely;
  // otherwise they stay 0.
  if (g_apfHandmade) {
    const ApfQuality quality = gf_QualityFactor();
    apf.Qf_real = quality.real();
    apf.Qf_soft = quality.soft();
  }
  // The file is named after the airport code. This can throw, and then the change counts below are
  // not cleared.
  const fs::path file = lf_learnedFolderOf(apf.publisher) / gf_utf8ToPath(gf_safePathComponent(apf.name + ".xml"));
  const std::string t = lf_clockOfNow();
  if (apf.save(file, 0)) {
    g_mainWindow.setInfo(fmt::format("{}{} \"{}\" saved with {} update{} {}", t, g_apfHandmade ? " handmade" : "",
                                     gf_pathToUtf8(file), g_learnedChanges, gf_pluralS(g_learnedChanges),
                                     g_apfSettingsChanged ? "and one or more parameter changes" : ""),
                         true);
  } else {
    g_mainWindow.setInfo(fmt::format("{} saving \"{}\" did not succeed", t, gf_pathToUtf8(file)), true);
  }
  g_learnedChanges = 0;
  gf_clearApfSettingsChanged();
}

bool gf_decideLearningAllowed() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  // Either reason is enough: real quality 60 with 12 stands allows learning, 60 with 20 stands
  // does not. A quality of -1, for no options at all, also counts as below the limit.
  g_learningAllowed = g_parkApfQuality.real() < kWellKnownQuality || g_stands.size() < kSmallAirportStands;
  return g_learningAllowed;
}

// Each stand with options of a kind scores 10000 plus points for their number, weekdays and half
// hours; the weighted mean over the stands is scaled to 0 to 100. (-1, -1) means there was nothing
// to score, (0, 0) that an exception was caught.
ApfQuality gf_QualityFactor() {
  try {
    const bool anyOption =
        std::any_of(g_stands.begin(), g_stands.end(), [](const Stand& stand) { return !stand.options.empty(); });
    if (!anyOption) {
      return ApfQuality(-1, -1);
    }
    double weights = 0.0;
    double realScore = 0.0;
    double softScore = 0.0;
    for (const Stand& stand : g_stands) {
      // The thresholds meet the radius as the stand holds it, in nautical
      // miles, so every stand weighs 0.3; the factors stored in the server's
      // files were scored the same way.
      double weight = 1.0;
      if (stand.radius <= 7.0) {
        weight = static_cast<double>(0.3F);
      } else if (stand.radius <= 10.0) {
        weight = 1.5;
      }
      // Stands without options add their weight but no score, so they pull both factors down.
      weights += weight;
      int realCount = 0;
      int softCount = 0;
      std::set<std::int32_t> realDays;
      std::set<std::int32_t> softDays;
      std::size_t realHalfHours = 0;
      std::size_t softHalfHours = 0;
      for (const StandOption& option : stand.options) {
        if (option.number == 0) {
          continue;
        }
        const bool validDay = option.day >= 1 && option.day <= 7;
        if (option.real == 1) {
          ++realCount;
          // A day outside 1 to 7 adds no weekday, though the option and its half hours still
          // count.
          if (validDay) realDays.insert(option.day);
          realHalfHours += option.hours.count();
        } else if (option.real == 0) {
          ++softCount;
          if (validDay) softDays.insert(option.day);
          softHalfHours += option.hours.count();
        }
      }
      // One option on one day with 4 half hours scores 20 + 10000 + 100 + 8 = 10128. The option
      // part stops growing at 200 options and the time part at 600 half hours.
      auto score = [](int count, std::size_t days, std::size_t halfHours) {
        return std::min(20.0 * count, 4000.0) + 10000.0 + 100.0 * static_cast<double>(days) +
               2.0 * static_cast<double>(std::min<std::size_t>(halfHours, 600));
      };
      if (realCount > 0) {
        realScore += weight * score(realCount, realDays.size(), realHalfHours);
      }
      if (softCount > 0) {
        softScore += weight * score(softCount, softDays.size(), softHalfHours);
      }
    }
    // 10128 times 0.00625 is 63.3, so 63 when every stand scores that; with one of two equally
    // weighted stands empty the mean is 5064 and the factor 32. `weights` is above zero here, as
    // at least one stand has an option.
    auto factor = [weights](double score) {
      return static_cast<std::int32_t>(std::clamp(std::round(score / weights * 0.00625), 0.0, 100.0));
    };
    return ApfQuality(factor(realScore), factor(softScore));
  } catch (const std::exception& e) {
    gf_log(fmt::format("exception in lf_QualityFactor {}", e.what()));
    return ApfQuality(0, 0);
  }
}

std::string gf_qualityText(ApfQuality quality) {
  if (quality.real() < 0 && quality.soft() < 0) {
    return "  ";
  }
  // From 45, the same limit as kWellKnownQuality, the soft factor is left out: 45 and 70 give
  // "45", 44 and 70 give "44/70".
  if (quality.real() >= 45) {
    return fmt::format("{:2}", quality.real());
  }
  return fmt::format("{:2}/{:2}", quality.real(), quality.soft());
}

void gf_setMaxFit(int value) {
  MAX_FIT.setClamped(value);
  // Computed from the clamped value, not the argument. A MAX_FIT of 3 gives 2.0 hours and 0 gives
  // 0.5.
  const float hours = static_cast<float>(MAX_FIT.value) * 0.5F + 0.5F;
  MAX_FIT_FL.value = hours;
  MAX_FIT_FL.showValue();
  gf_logIndented(fmt::format("{:24}: {} (max number of half hours, is {} hrs decimal)", MAX_FIT.key, MAX_FIT.value,
                             gf_formatDecimal(hours)));
}
