/*
 * Loads airport files for two purposes. gf_readApf fills g_stands and the window for the park
 * airport: it gets the file, by download unless the path starts with "airports", reads the
 * parameters and stands, lays the learned file over them, then numbers and links the stands.
 * gf_readDestApfForClosestStand only measures how near a position is to another airport's stands
 * and leaves g_stands alone. Failures come back as text or as the distance 100, except user errors
 * from gf_readApf, which are thrown.
 */
#include "engine/park_airport_load.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <filesystem>

#include "airports/airport_archives.h"
#include "airports/airport_files.h"
#include "airports/learned_airport_files.h"
#include "airports/stands.h"
#include "core/control_services.h"
#include "core/data_folders.h"
#include "core/exceptions.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/meta_block.h"
#include "core/parameters.h"
#include "core/thread_role.h"
#include "core/utf.h"
#include "core/window_state.h"
#include "core/xml_util.h"
#include "engine/engine_housekeeping.h"
#include "feed/feed_handover.h"
#include "feed/rt_client.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLocalPrefix = "airports";
constexpr double kNoStandNm = 100.0;
constexpr int kDefaultParkingPercentage = 30;

void lf_logValue(const std::string& key, const std::string& value) {
  gf_logIndented(fmt::format("{:24}: {}", key, value));
}

std::string lf_readApfBody(const std::string& path, ApfHeader& header, ApfQuality& quality) {
  fs::path file = gf_utf8ToPath(path);
  if (!path.starts_with(kLocalPrefix)) {
    file = g_airportsFolder / "park_airport.xml";
    const std::string message = gf_downloadApf(path, file);
    if (!message.empty()) {
      return message;
    }
  }
  // Cleared before the learned file is looked at, so the tests of g_apfHandmade further down can't
  // see the flag of an airport loaded earlier.
  gf_forgetApfHandmade();

  pugi::xml_document document;
  const pugi::xml_parse_result loaded = document.load_file(file.c_str());
  if (!loaded) {
    return fmt::format("{} could not be loaded: {}", path, loaded.description());
  }
  if (!gf_checkMeta(document)) {
    return fmt::format("{} but refused to load, copyright problem", path);
  }
  gf_setRtTrafficWeek(gf_apfIntParameter(document, "RT_traffic_week").value_or(0));
  header.publisher = gf_apfStringParameter(document, "publisher").value_or("");
  const std::optional<std::int32_t> altitude = gf_apfIntParameter(document, "altitude");
  // Without an altitude the load can't go on, because the feed judges parked traffic against it.
  // The user error leaves through gf_readApf as an exception, not as a returned text.
  if (!altitude) {
    throw hcy::UserErrorException(65, std::string("Parameter ") + "altitude" + " not found");
  }
  header.altitude = *altitude;
  gf_storeParkAirportElevation(static_cast<float>(*altitude));
  // The feed tells parked from airborne traffic by its height above the
  // park airport.
  gf_setParkAirportElevation(static_cast<double>(*altitude));
  header.airport_name = gf_apfStringParameter(document, "airport_name").value_or("");

  gf_readParkPositions(document);
  // -1 marks a quality figure the file does not give.
  quality = ApfQuality(gf_apfIntParameter(document, "Qf_real").value_or(-1),
                       gf_apfIntParameter(document, "Qf_soft").value_or(-1));

  const fs::path learned = gf_learnedApfPath(path, header.publisher);
  // Without a learned file the parking percentage is set to 30 and its control locked. With one,
  // the quality read from the airport file is replaced by gf_QualityFactor, worked out after the
  // overlay.
  if (!fs::exists(learned)) {
    parking_percentage.value = kDefaultParkingPercentage;
    gf_enableControl(parking_percentage, false);
    parking_percentage.showValue();
    gf_logIndented(fmt::format("{:24}: {}%", parking_percentage.key, kDefaultParkingPercentage));
  } else {
    gf_readLearned(learned, header, gf_autoRange);
    quality = gf_QualityFactor();
    if (g_apfHandmade) {
      gf_log("A handmade airport file overruled the archived file!");
    }
  }

  // Counting, numbering and linking wait until both the airport file and its learned file have
  // been read.
  g_mainWindow.standCount = static_cast<int>(g_stands.size());
  gf_numberStands();
  gf_linkAdjacentStands();

  gf_logString(fmt::format("Airport file read from \"{}\" for {}", g_apfHandmade ? gf_pathToUtf8(learned) : path,
                           header.airport_name));
  g_mainWindow.setAirportFolderText(header.publisher);
  g_mainWindow.handmade = g_apfHandmade;
  const std::string qualityText = gf_qualityText(quality);
  lf_logValue("publisher", header.publisher);
  gf_logIndented(fmt::format("{:24}: {} ft", "altitude", header.altitude));
  lf_logValue("num_parkpos", std::to_string(g_stands.size()));
  lf_logValue("quality factor", qualityText);
  lf_logValue("RT traffic week", std::to_string(g_rtTrafficWeek));
  g_mainWindow.setQualityText(qualityText);

  gf_noteApfLoaded();
  gf_enableControl(g_flushStaticButton, true);
  gf_clearApfSettingsChanged();
  g_mainWindow.invalidate(MainWindow::wholeWindow);
  return g_stands.empty() ? "no stands found" : "";
}

}  // namespace

std::string gf_readApf(const std::string& path, ApfHeader& header, ApfQuality& quality) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  {
    // The lock covers only this check, so it is not held through a download and the parsing.
    std::lock_guard lock(g_parkAirportMutex);
    if (g_parkAirport.code.empty()) {
      return "gf_readApf, no park airport set";
    }
  }
  try {
    return lf_readApfBody(path, header, quality);
  } catch (const hcy::UserErrorException&) {
    throw;
  } catch (const std::exception& e) {
    return std::string("exception in readApf: ") + e.what();
  }
}

double gf_readDestApfForClosestStand(const Airport& airport, double latitude, double longitude, std::string& standId) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  // A separate file from park_airport.xml, so measuring a neighbour does not overwrite the park
  // airport's download.
  const fs::path copy = "airport.xml";
  try {
    const std::string path = gf_findApfPath(airport.code);
    if (path.empty()) {
      return kNoStandNm;
    }
    fs::path file = gf_utf8ToPath(path);
    if (!path.starts_with(kLocalPrefix)) {
      if (!gf_downloadApf(path, copy).empty()) {
        return kNoStandNm;
      }
      file = copy;
    }
    pugi::xml_document document;
    // A file that fails to load gives a null node, which tests false just like a missing root
    // element.
    const pugi::xml_node parkpositions =
        document.load_file(file.c_str()) ? document.child("parkpositions") : pugi::xml_node();
    if (parkpositions) {
      // Starts at the "no stand" value, so a stand 100 nm away or farther neither counts nor sets
      // standId. With stands at 0.3, 0.1 and 0.1 nm the second one wins, since an equal distance
      // does not replace it.
      double best = kNoStandNm;
      for (const pugi::xml_node& parkpos : parkpositions.children("parkpos")) {
        const double d = gf_distanceNm(
            {latitude, longitude},
            {gf_doubleAttribute(parkpos, "latitude"), gf_doubleAttribute(parkpos, "longitude")});
        if (d < best) {
          best = d;
          standId = gf_stringAttribute(parkpos, "id");
        }
      }
      return best;
    }
    if (fs::exists(copy)) {
      fs::remove(copy);
    }
    return kNoStandNm;
  } catch (const std::exception& e) {
    gf_logString(fmt::format("exception in gf_readDestApfForClosestStand: {}", e.what()));
    return kNoStandNm;
  }
}
