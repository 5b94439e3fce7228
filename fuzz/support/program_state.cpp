/*
 * Brings the program's global state into a known form for the fuzz targets, mostly through the
 * program's own readers and resets. The aircraft data base and the airports are loaded from fixed
 * contents, and a failed load aborts the process, so no target runs on missing data. The airports
 * must be loaded before the park airport is set, because that step looks EHAM up in them. Loading
 * the data base and resetting the feed both clear the served replies, so a target has to serve its
 * own bytes after them.
 */
#include "program_state.h"

#include <cstdlib>

#include "airports/addon_airport_files.h"
#include "airports/airport_data.h"
#include "airports/scan_log.h"
#include "app/final_exit.h"
#include "core/clock.h"
#include "core/data_folders.h"
#include "core/parameters.h"
#include "engine/engine_housekeeping.h"
#include "engine/feed_intake.h"
#include "world/user_position.h"
#include "fake_curl.h"
#include "feed/rt_client.h"
#include "liveries/aircraft_dbase.h"
#include "sandbox.h"
#include "support/dbase_builder.h"
#include "support/temp_folder.h"

namespace hcy::fuzz {

void runClockFast() { hcy::setTimeScale(1e6); }

// Builds the zip in the current folder and serves it to the program's own download, matched by the
// end of the URL.
void loadTestDbase() {
  hcy::test::DbaseFile().writeZip("dbase-seed.zip");
  serve("dbase.zip", hcy::test::readFile("dbase-seed.zip"));
  if (!gf_readDbase()) {
    std::abort();
  }
  // Also sets the transfer count back to 0, so this download is not counted for the target.
  clearServed();
}

void loadTestAirports() {
  writeFile(g_inputFolder / kAirportsMsfsFile,
            "<?xml version=\"1.0\"?>\n<airports>\n"
            "<airport code=\"EGLL\" iata=\"LHR\" lat=\"51.4775\" lon=\"-0.461389\" alt=\"83\" />\n"
            "<airport code=\"EHAM\" iata=\"AMS\" lat=\"52.308601\" lon=\"4.76389\" alt=\"-11\" />\n"
            "<airport code=\"EHKD\" iata=\"\" lat=\"52.923401\" lon=\"4.78062\" alt=\"3\" />\n"
            "<airport code=\"KJFK\" iata=\"JFK\" lat=\"40.639801\" lon=\"-73.7789\" alt=\"13\" />\n"
            "<airport code=\"LFPG\" iata=\"CDG\" lat=\"49.012798\" lon=\"2.55\" alt=\"392\" />\n"
            "<airport code=\"LOWI\" iata=\"INN\" lat=\"47.260201\" lon=\"11.344\" alt=\"1907\" />\n"
            "</airports>\n");
  // Comes after the file is written and before it is read, so the list holds just these six
  // airports.
  gf_resetAirportData();
  if (!gf_readAirports()) {
    std::abort();
  }
}

void resetAirportScan() {
  {
    const std::lock_guard lock(g_airportScanLogMutex);
    // Swapping with an empty vector also gives up the memory, which clear() would keep from run to
    // run.
    std::vector<std::string>().swap(g_airportScanLog);
  }
  g_tbloCount = 0;
  g_airportScanSucceeded = false;
}

// If EHAM is not found, a default Airport is stored without any error.
void setParkAirport() {
  std::lock_guard lock(g_parkAirportMutex);
  g_parkAirport = gf_findAirport("EHAM").value_or(Airport{});
}

void resetFeed() {
  // What a restart resets, through the program's own reset; then what a
  // process has on top of it when it has logged in around Schiphol.
  gf_resetRun();
  // The two clients have different types, and the braced list needs one common pointer type, hence
  // the casts.
  for (RtClient* client : {static_cast<RtClient*>(&g_trafficClient), static_cast<RtClient*>(&g_weatherClient)}) {
    client->rrl = kDefaultPauseMs;
    client->wrrl = kDefaultPauseMs;
    client->guid.store("5d1e7c3a-0b9f-4e62-a8d4-2f6c19b07e35");
  }
  TrafficClient& traffic = g_trafficClient;
  {
    std::lock_guard lock(traffic.idMutex);
    traffic.liveHexIds.clear();  // a restart keeps them
  }
  traffic.parkedRecords.clear();
  traffic.parkedElement = nullptr;
  traffic.parkedBox = kInitialQueryBox;
  // The same point as the user position set below; change both together.
  traffic.centre.store({52.3105, 4.7683});
  g_lateralRangeNm = 40.0;
  g_userPosition.latitude = 52.3105;
  g_userPosition.longitude = 4.7683;
  gf_setBufferAccept(true);
  clearServed();
}

void serveFeedReply(const std::string& urlEnd, const std::uint8_t* data, std::size_t size) {
  // Must come before serve(), because the reset ends by clearing what is served. The 4096 makes
  // longer replies arrive in pieces: 10000 bytes come as 4096, 4096 and 1808.
  resetFeed();
  serve(urlEnd, std::string(asText(data, size)), 4096);
}

std::filesystem::path writeAddonBgl(std::string_view bytes) {
  gf_createFolders();
  // Made absolute so that the returned path still holds if the current folder changes later. It is
  // the same for each call made from one folder.
  const std::filesystem::path path = std::filesystem::absolute("Community/fuzz-airport/scenery/fuzz/EHAM.bgl");
  writeFile(path, bytes);
  return path;
}

}  // namespace hcy::fuzz
