// The start-up worker and its initialisation, on a temporary installation
// folder, with the stand-in download server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/park_airports.h"
#include "app/tick_loop.h"
#include "app_fixture.h"
#include "core/exceptions.h"
#include "core/parameters.h"
#include "core/scan_tasks.h"
#include "core/version.h"
#include "core/version_update.h"
#include "feed/service_key.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/livery_index.h"
#include "liveries/livery_scan.h"

namespace {

using hcy::test::AppTest;
using hcy::test::readFile;
using hcy::test::waitUntil;
using hcy::test::writeFile;
using testing::HasSubstr;

constexpr const char* kAirportScanStarts =
    "++++++++++++++++++++++++ airports scan starts +++++++++++++++++++++++++++++";
constexpr const char* kAirportScanEnds =
    "-------------------------- airports scan ends    ----------------------------";

class StartUpTest : public AppTest {
 protected:
  // A start-up whose LiveriesScanned.xml is gone, with one livery to find;
  // the log line of that livery, which the rescan writes.
  std::string startWithoutTheLiveriesFile(const char* scanLiveries) {
    makeInstallation({{"SCAN_LIVERIES", scanLiveries}});
    std::filesystem::remove(g_liveriesScannedPath);
    makeLiveryPackage();
    g_dbModels.insert("C172");
    startUpToTrafficRun();
    return "1 liverie found in " + (folder() / "sim/Community/user-aitraffic-test").string();
  }

  // Runs the start-up worker until the traffic run waits for a flight, then
  // closes as the window would. Whether the flight plan folder was there
  // while the run waited goes to planFolderInRun (the exit removes it).
  void startUpToTrafficRun() {
    // The traffic engine's first start in the process deletes the live list
    // of an earlier run: that marks the traffic run.
    writeFile("Callsign2ObjectId.txt", "Air KLM1234   KLM B738: 101 \n");
    std::atomic<bool> ended{false};
    std::thread worker([&ended] {
      gf_startUpHLCR();
      ended = true;
    });
    const bool waiting =
        waitUntil([&ended] { return !std::filesystem::exists("Callsign2ObjectId.txt") || ended.load(); }) &&
        !ended.load();
    planFolderInRun = std::filesystem::is_directory(g_dataFolder / "orig_dest");
    requestExit(USER_CLOSED_SIM, 0);
    worker.join();
    waitForExits();
    ASSERT_TRUE(waiting) << "the start-up did not reach the traffic run: " << errorText();
  }

  bool planFolderInRun = false;
};

TEST_F(StartUpTest, WithoutDocsFolderShowsError41AndDoesNothingElse) {
  gf_startUpHLCR();
  EXPECT_EQ(errorText(), "41: HLCR must be run from the HLCR folder!");
  EXPECT_TRUE(logHas("Error 41: HLCR must be run from the HLCR folder!"));
  // Nothing else was done: no settings, no key file, no download.
  EXPECT_FALSE(std::filesystem::exists(g_parametersPath));
  EXPECT_FALSE(std::filesystem::exists("RealTraffic.lic"));
  EXPECT_TRUE(downloadServer.requests().empty());
  EXPECT_FALSE(std::filesystem::exists("output"));
  EXPECT_FALSE(g_workerActive.load());
  EXPECT_FALSE(g_exitInProgress.load());  // the window stays open
}

TEST_F(StartUpTest, ReachesTheTrafficRunWithTheServicesInOrder) {
  makeInstallation({{"MAX_LIVE", "120"}, {"LATERAL_RANGE", "25"}, {"parking_percentage", "50"}});
  writeFile("airports/my_park_airports.txt", "EHAM,B12\n");
  // The aircraft data base is read, and the livery index built, after the
  // update check.
  std::atomic<std::size_t> modelsBefore{1};
  std::atomic<bool> processedBefore{true};
  downloadServer.setRequestObserver([&](const hcy::standin::CapturedRequest& request, int, std::string_view) {
    if (request.path.find("version.json") != std::string::npos) {
      modelsBefore = g_dbModels.size();
      processedBefore = g_liveriesProcessed.load();
    }
  });
  startUpToTrafficRun();
  EXPECT_EQ(modelsBefore.load(), 0u);
  EXPECT_GT(g_dbModels.size(), 0u);
  EXPECT_FALSE(processedBefore.load());
  EXPECT_TRUE(g_liveriesProcessed.load());
  EXPECT_FALSE(std::filesystem::exists("input/temp2.xml"));
  EXPECT_TRUE(planFolderInRun);
  ASSERT_EQ(g_parkAirports.size(), 1U);
  EXPECT_EQ(g_parkAirports.front().stand, "B12");
  EXPECT_EQ(storedValue("SCAN_AIRPORTS"), "false");
  // The airport data base, the livery index, the add-on airport scan, then
  // the park airports.
  const std::vector<std::string> lines = logLines();
  const auto at = [&lines](const std::string& text) {
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    EXPECT_NE(found, lines.end()) << text;
    return found - lines.begin();
  };
  EXPECT_LT(at("airports read from \"input/airports_msfs.xml\""), at("liveries read from output/LiveriesScanned.xml"));
  EXPECT_LT(at("liveries read from output/LiveriesScanned.xml"), at("1 park airport read from \"my_park_airports.txt\""));
  EXPECT_LT(at("liveries read from output/LiveriesScanned.xml"), at(kAirportScanStarts));
  EXPECT_LT(at(kAirportScanEnds), at("1 park airport read from \"my_park_airports.txt\""));
  EXPECT_TRUE(g_dbaseLoaded);
  // The run gave the livery tables their room before it began.
  EXPECT_GE(g_genericBizjetModels.capacity(), 128U);
  EXPECT_GE(g_genericHelicopterModels.capacity(), 32U);
  // The controls were enabled after the load: the wanted percentage starts
  // at 30 for the run, and the stored one is kept.
  EXPECT_EQ(parking_percentage.value.load(), 30);
  EXPECT_EQ(storedValue("parking_percentage"), "50");
  EXPECT_EQ(g_userMaxLive.load(), 120);
  EXPECT_EQ(g_userLateralRange.load(), 25);
  // AUTO_RANGE (on by default) took the range: airborne, no park airport.
  EXPECT_EQ(LATERAL_RANGE.value, 40);
  EXPECT_EQ(g_rangeMetres.load(), 84080);
  // The first traffic run of the process deletes the old live list.
  EXPECT_FALSE(std::filesystem::exists("Callsign2ObjectId.txt"));
  EXPECT_EQ(storedValue("PROGRAM_INSTALL_PATH"), folder().string());
  EXPECT_GE(g_taskLimit.load(), 1);
  EXPECT_EQ(g_rtLicenseKey, hcy::test::kTestKey);
  EXPECT_EQ(readFile("Log.txt").find(hcy::test::kTestKey), std::string::npos);
}

TEST_F(StartUpTest, WithoutAnyKeyFileWritesTheTemplateAndAsksForTheKey) {
  makeInstallation({}, false);
  gf_startUpHLCR();
  EXPECT_EQ(errorText(), "899: No RealTraffic license found, fill in your license in RealTraffic.lic");
  EXPECT_THAT(readFile("RealTraffic.lic"), HasSubstr("fill in your license here"));
  EXPECT_TRUE(logHas("A RealTraffic license file \"RealTraffic.lic\" created to fill in your license"));
  EXPECT_EQ(downloadsOf("dbase.zip"), 0u);
  EXPECT_TRUE(g_dbModels.empty());
  EXPECT_FALSE(g_exitInProgress.load());
}

TEST_F(StartUpTest, KeepsAKeyFileAndTheDataBaseOfTheFirstStart) {
  makeInstallation();
  writeFile("RealTraffic.lic", R"({"License":"abc"})");
  g_dbaseLoaded = true;
  g_liveriesProcessed = true;  // the first start built the livery index
  g_isRestart = true;
  startUpToTrafficRun();
  EXPECT_EQ(readFile("RealTraffic.lic"), R"({"License":"abc"})");
  EXPECT_EQ(g_rtLicenseKey, "abc");
  EXPECT_EQ(downloadsOf("dbase.zip"), 0u);
  EXPECT_TRUE(g_dbModels.empty());
  // A restart asks the download server nothing.
  EXPECT_EQ(readFile("Log.txt").find("downloading"), std::string::npos);
}

TEST_F(StartUpTest, NoInstallPathStopsWith150) {
  std::filesystem::create_directories("docs");
  std::filesystem::create_directories("input");
  writeFile("RealTraffic.lic", R"({"License":"abc"})");
  serveDataBase();
  gf_startUpHLCR();
  EXPECT_EQ(errorText(),
            "150: No install path detected, type full path to your Community folder above, and press Enter");
  EXPECT_FALSE(g_liveriesProcessed.load());
  const std::vector<std::string> lines = logLines();
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.find("liveries scan") != std::string::npos; }));
}

TEST_F(StartUpTest, ExitDuringTheLiveryScanEndsBeforeTheTrafficRun) {
  makeInstallation({{"SCAN_LIVERIES", "true"}});
  makeLiveryPackage();
  g_dbModels.insert("C172");
  // Asked for while the scan fetches its don't-use titles, before its first
  // folder: the scan walks no folder, writes nothing and builds no index.
  downloadServer.setRequestObserver([](const hcy::standin::CapturedRequest& request, int, std::string_view) {
    if (request.path.find("AIG-regcodes.zip") != std::string::npos) {
      requestExit(USER_CLOSED_SIM, 0);
    }
  });
  gf_startUpHLCR();
  waitForExits();
  EXPECT_TRUE(logHas("++++++++++++++++++++++++ liveries scan automatic starts ++++++++++++++++++++++++++++++++"));
  EXPECT_FALSE(logHas("1 liverie found in " + (folder() / "sim/Community/user-aitraffic-test").string()));
  EXPECT_FALSE(g_liveriesProcessed.load());
  EXPECT_FALSE(logHas(kAirportScanStarts));
  EXPECT_FALSE(std::filesystem::exists(g_dataFolder / "orig_dest"));
  EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM"));
}

TEST_F(StartUpTest, ExitDuringTheAirportScanEndsBeforeTheParkAirports) {
  makeInstallation();
  writeFile("airports/my_park_airports.txt", "EHAM\n");
  // The scan waits in its reading of the airport names until the test has
  // asked for the exit.
  ASSERT_EQ(mkfifo("input/airports_msfs_names.xml", 0600), 0);
  std::thread worker([] { gf_startUpHLCR(); });
  const bool scanning = waitUntil([] { return logHas(kAirportScanStarts); });
  requestExit(USER_CLOSED_SIM, 0);
  // Opening the other end lets the reading go on; it finds no names.
  { std::ofstream release("input/airports_msfs_names.xml"); }
  worker.join();
  waitForExits();
  ASSERT_TRUE(scanning);
  EXPECT_TRUE(logHas(kAirportScanEnds));
  EXPECT_FALSE(std::filesystem::exists(g_dataFolder / "orig_dest"));
  EXPECT_TRUE(g_parkAirports.empty());
  EXPECT_EQ(logCount("Exiting: USER CLOSED SIM"), 1);
}

TEST_F(StartUpTest, UserErrorOfAServiceEndsTheStartUpAndKeepsTheWindow) {
  // A manual livery scan without any folder set.
  makeInstallation({{"SCAN_LIVERIES", "true"}, {"LIG_AUTOMATIC", "false"}});
  gf_startUpHLCR();
  EXPECT_EQ(errorText(),
            "48: Set lfolder parameter(-s) to your liveries first, see Manual 5.1 (or check Liveries automatic)");
  EXPECT_FALSE(g_exitInProgress.load());
  // The traffic run, which gives the livery tables their room, never began.
  EXPECT_EQ(g_genericBizjetModels.capacity(), 0U);
}

TEST_F(StartUpTest, SystemErrorOfAServiceEndsTheRun) {
  makeInstallation();
  writeFile("airports/my_park_airports.txt", "EHAM\n");
  // A dangling link where the flight plan folder belongs: the folder can
  // neither be found nor made.
  std::filesystem::create_symlink(folder() / "gone", g_dataFolder / "orig_dest");
  gf_startUpHLCR();
  waitForExits();
  EXPECT_THAT(errorText(), testing::StartsWith("lf_startUpHLCR: "));
  EXPECT_THAT(errorText(), HasSubstr("orig_dest"));
  EXPECT_TRUE(logHas("Exiting: SYSTEM ERROR"));
  // The start-up went no further.
  EXPECT_TRUE(g_parkAirports.empty());
}

TEST_F(StartUpTest, WithoutTheDataBaseTheStartUpEndsTheRun) {
  makeInstallation();
  std::filesystem::remove(folder() / "downloads/dbase.zip");
  gf_startUpHLCR();
  waitForExits();
  EXPECT_THAT(errorText(), HasSubstr("data base could not be read from on-line?"));
  EXPECT_TRUE(logHas("===> downloading dbase failed?"));
  EXPECT_FALSE(logHas("airports read from"));
  EXPECT_FALSE(g_dbaseLoaded);
  EXPECT_TRUE(logHas("Exiting: SYSTEM ERROR"));
}

TEST_F(StartUpTest, ReadsTheAirportDataBase) {
  makeInstallation();
  startUpToTrafficRun();
  EXPECT_TRUE(logHas("1 airports read from \"input/airports_msfs.xml\""));
  ASSERT_TRUE(gf_findAirport("EHAM").has_value());
}

TEST_F(StartUpTest, MissingAirportDataBaseStopsTheStartUpWithItsText) {
  makeInstallation();
  std::filesystem::remove("input/airports_msfs.xml");
  gf_startUpHLCR();
  EXPECT_THAT(errorText(), testing::StartsWith("88: input/airports_msfs.xml not loaded "));
  EXPECT_FALSE(g_liveriesProcessed.load());
  EXPECT_FALSE(g_exitInProgress.load());
}

TEST_F(StartUpTest, GoneLiveriesFileAsksForARescan) {
  const std::string found = startWithoutTheLiveriesFile("false");
  EXPECT_TRUE(logHas("File output/LiveriesScanned.xml is gone, rescan liveries"));
  // The rescan ran at once and, completed, cleared the request.
  EXPECT_TRUE(logHas(found));
  EXPECT_FALSE(SCAN_LIVERIES.value);
  EXPECT_EQ(storedValue("SCAN_LIVERIES"), "false");
}

// With the scan already asked for, the gone file needs no word of its own.
TEST_F(StartUpTest, GoneLiveriesFileWithARescanAlreadyAskedForSaysNothing) {
  const std::string found = startWithoutTheLiveriesFile("true");
  EXPECT_FALSE(logHas("File output/LiveriesScanned.xml is gone, rescan liveries"));
  EXPECT_TRUE(logHas(found));
}

TEST_F(StartUpTest, StoredDestinationKnownToTheDataBaseIsApplied) {
  makeInstallation({{"DESTINATION", "EHAM"}});
  startUpToTrafficRun();
  EXPECT_TRUE(logHas("New destination: EHAM"));
  // Before the main loop runs, the park airport is listed first directly,
  // and written to the user's list.
  ASSERT_FALSE(g_parkAirports.empty());
  EXPECT_EQ(g_parkAirports.front().icao, "EHAM");
  EXPECT_EQ(g_parkAirports.front().latitude, 52.5);
  EXPECT_EQ(g_parkAirports.front().longitude, 4.75);
  EXPECT_EQ(readFile("airports/my_park_airports.txt"), "EHAM\n");
}

TEST_F(StartUpTest, StoredDestinationUnknownToTheDataBaseChangesNothing) {
  makeInstallation({{"DESTINATION", "ZZZZ"}});
  startUpToTrafficRun();
  EXPECT_FALSE(logHas("New destination: ZZZZ"));
  EXPECT_TRUE(g_parkAirports.empty());
  EXPECT_FALSE(std::filesystem::exists("airports/my_park_airports.txt"));
}

// The 2-second hold before the service is asked again.
struct HoldCase {
  const char* name;
  std::int64_t lastFromNow;  // LAST_EPOCH_TIME - now, seconds; 0 means LAST_EPOCH_TIME = 0
  bool zero;
  const char* line;  // nullptr: no hold
};

class HoldTest : public StartUpTest, public testing::WithParamInterface<HoldCase> {};

TEST_P(HoldTest, HoldsAtMostTwoSeconds) {
  const HoldCase& c = GetParam();
  // In real time from the start of a second: the start-up, which takes a
  // few milliseconds to its start time, takes it within this second.
  hcy::setTimeScale(1.0);
  const std::int64_t before = hcy::systemEpochSeconds();
  while (hcy::systemEpochSeconds() == before) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::int64_t now = hcy::systemEpochSeconds();
  makeInstallation({{"LAST_EPOCH_TIME", c.zero ? "0" : std::to_string(now + c.lastFromNow)}});
  startUpToTrafficRun();
  const std::vector<std::string> lines = logLines();
  const auto hold = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& line) { return line.rfind("Holding for", 0) == 0; });
  if (c.line == nullptr) {
    EXPECT_EQ(hold, lines.end()) << *hold;
  } else {
    ASSERT_NE(hold, lines.end());
    EXPECT_EQ(*hold, c.line);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldTest,
    testing::Values(HoldCase{"Default", 0, true, nullptr}, HoldCase{"LongAgo", -3, false, nullptr},
                    HoldCase{"OneSecondAgo", -1, false,
                             "Holding for 1 seconds... (RT API cannnot be revisited within 2 seconds)"},
                    // A clock set back, or an edited file: still only 2 s.
                    HoldCase{"InTheFuture", 100000, false,
                             "Holding for 2 seconds... (RT API cannnot be revisited within 2 seconds)"}),
    [](const testing::TestParamInfo<HoldCase>& param) { return param.param.name; });

// The hold waits on the program clock: on a clock that moves only by the
// program's own sleeps, a hold that polled the time without sleeping would
// never end.
TEST_F(StartUpTest, TheHoldSleepsItsSecondsOut) {
  hcy::setSteppedClock(true);
  makeInstallation({{"LAST_EPOCH_TIME", std::to_string(hcy::systemEpochSeconds() + 100000)}});
  startUpToTrafficRun();
  EXPECT_TRUE(logHas("Holding for 2 seconds... (RT API cannnot be revisited within 2 seconds)"));
}

// ---- the version update of the user's files --------------------------------------

struct VersionCase {
  const char* name;
  const char* stored;
  bool rescans;
};

class VersionUpdateTest : public AppTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(VersionUpdateTest, StoresTheProgramVersionAndRescansAfterAnUpdate) {
  const VersionCase& c = GetParam();
  const std::string program = g_programVersion.toString();
  const std::string stored = std::string(c.stored) == "=" ? program : c.stored;
  writeParameters({{"PROGRAM_VERSION", stored}, {"SCAN_LIVERIES", "false"}, {"SCAN_AIRPORTS", "false"}});
  writeFile("install_new_version.exe", "MZ");
  gf_loadParameters();
  EXPECT_EQ(PROGRAM_VERSION.value(), program);
  EXPECT_EQ(storedValue("PROGRAM_VERSION"), program);
  EXPECT_EQ(SCAN_LIVERIES.value, c.rescans);
  EXPECT_EQ(SCAN_AIRPORTS.value, c.rescans);
  EXPECT_EQ(storedValue("SCAN_LIVERIES"), c.rescans ? "true" : "false");
  EXPECT_EQ(storedValue("SCAN_AIRPORTS"), c.rescans ? "true" : "false");
  EXPECT_EQ(std::filesystem::exists("install_new_version.exe"), !c.rescans);
  EXPECT_EQ(logHas(fmt::format("This is a version update from {} -> {}", stored, program)), c.rescans);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionUpdateTest,
                         testing::Values(VersionCase{"FirstStart", "", false}, VersionCase{"Same", "=", false},
                                         VersionCase{"Lower", "10.9.3", true}, VersionCase{"LowerMajor", "1.99.99", true},
                                         VersionCase{"Higher", "99.0.0", false}),
                         [](const testing::TestParamInfo<VersionCase>& param) { return param.param.name; });

}  // namespace
