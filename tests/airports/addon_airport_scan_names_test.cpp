// The airport names of the add-on airport scan, read before its walk: where
// their line stands in the log, and a names file that is missing or broken.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "airports/addon_airport_files.h"
#include "airports/addon_airport_scan.h"
#include "airports/airport_data.h"
#include "airports/bgl_decoder.h"
#include "airports/scan_log.h"
#include "core/data_folders.h"
#include "core/exceptions.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/scan_tasks.h"
#include "core/utf.h"
#include "liveries/aircraft_lookups.h"
#include "addon_scan_fixture.h"
#include "support/bgl_builder.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace hcy::test;
using testing::HasSubstr;

std::string lf_airportFile(const std::string& icao) {
  return bglFile({bglAirport(icao, 0, {bglParkingList({BglParking{}})})});
}

class AddonAirportScanNames : public AddonScanFolder {};

// The names' line stands where the read stood before the walk: after the
// scan's first line and before every line of the scan (a root that is
// missing, then a broken file's error), also when the scan stops at a
// folder it cannot empty, whatever the names file holds.
TEST_F(AddonAirportScanNames, TheNamesLineStandsBeforeTheScansLinesWithAnyNamesFile) {
  std::string broken = lf_airportFile("EHRD");
  bglPatch(broken, 56 + 12, 100000);  // its subsection lies past the end
  const std::string brokenPath = gf_pathToUtf8(fs::absolute("sim/Community/pkg-ehrd/scenery/airport.bgl"));
  const std::string namesPath = gf_pathToUtf8(g_inputFolder / kAirportNamesFile);
  struct Case {
    const char* names;  // the file's text; null for no file
    const char* count;
    const char* generatedName;
  };
  const Case cases[] = {
      {R"(<AirportNames><airport ICAO="EHAM" name="Schiphol" /></AirportNames>)", "1", "Schiphol"},
      {nullptr, "0", ""},
      {"<AirportNames><airport ICAO=", "0", ""},
  };
  for (const Case& c : cases) {
    for (const char* unremovable : {"", "airports/my_thirdparty/sub", "TBLO/sub"}) {
      SCOPED_TRACE(std::string(c.count) + c.generatedName + ", " + unremovable);
      const bool emptyable = *unremovable == '\0';
      fs::remove("input/airports_msfs_names.xml");
      if (c.names != nullptr) {
        writeFile("input/airports_msfs_names.xml", c.names);
      }
      fs::remove_all("airports/my_thirdparty");
      fs::create_directories("airports/my_thirdparty");
      fs::remove_all("TBLO");
      if (!emptyable) {
        writeFile(fs::path(unremovable) / "kept.txt", "not the scan's");  // the scan's user error
      }
      writeFile("sim/Community/pkg-eham/scenery/airport.bgl", lf_airportFile("EHAM"));
      writeFile(brokenPath, broken);
      g_airportScanLog.clear();
      g_airportNames = {};  // a scan stopped by an error leaves its names

      int code = 0;
      const std::vector<std::string> log = loggedLines([&code] {
        try {
          gf_scanAddonAirports();
        } catch (const hcy::UserErrorException& error) {
          code = error.code();
        }
      });

      std::vector<std::string> expected = {
          "",
          "++++++++++++++++++++++++ airports scan starts +++++++++++++++++++++++++++++",
          fmt::format("{} airport names read from \"{}\"", c.count, namesPath),
          gf_pathToUtf8(folder() / "sim" / "Official") + " does not exist, skipped!",
      };
      if (emptyable) {
        expected.push_back("===> Exception in lf_toParkingPositions: " + brokenPath);
        ASSERT_GE(log.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(expected.size())),
                  expected);
        EXPECT_EQ(std::count(log.begin(), log.end(), expected[2]), 1);
        if (*c.generatedName != '\0') {
          EXPECT_THAT(readFile("airports/my_thirdparty/EHAM.xml"), HasSubstr(c.generatedName));
        }
      } else {
        // The TBLO folder's error stops the scan before its roots, the
        // generated-files folders' before its first result.
        if (std::string(unremovable) == "TBLO/sub") {
          expected.pop_back();
        }
        EXPECT_EQ(code, 5);
        EXPECT_EQ(log, expected);
      }
      EXPECT_EQ(g_runningTasks.load(), 0);
    }
  }
}

// A names file as large as the real one: the scan's first airport gets its
// name, whatever the walk found before the names were in.
TEST_F(AddonAirportScanNames, TheFirstAirportGetsItsNameFromALargeNamesFile) {
  std::string names = "<AirportNames>";
  for (int n = 0; n < 40000; ++n) {
    names += fmt::format(R"(<airport ICAO="X{:05}" name="Airport number {}" />)", n, n);
  }
  names += R"(<airport ICAO="EHAM" name="Schiphol" /></AirportNames>)";
  writeFile("input/airports_msfs_names.xml", names);
  writeFile("sim/Community/pkg-eham/scenery/airport.bgl", lf_airportFile("EHAM"));
  g_taskLimit = 16;

  loggedLines([] { gf_readNamesAndScanAirportRoots({fs::absolute("sim/Community")}); });

  EXPECT_THAT(readFile("airports/my_thirdparty/EHAM.xml"), HasSubstr("Schiphol"));
}

}  // namespace
