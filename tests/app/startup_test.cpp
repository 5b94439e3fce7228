// The start-up worker and its initialisation, on a temporary installation
// folder, with the services of other subsystems recording their calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/tick_loop.h"
#include "app/version_update.h"
#include "app_fixture.h"
#include "core/exceptions.h"
#include "core/parameters.h"
#include "core/scan_tasks.h"
#include "core/version.h"
#include "feed/service_key.h"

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
  // Runs the start-up worker until the traffic run waits for a flight, then
  // closes as the window would.
  void startUpToTrafficRun() {
    std::atomic<bool> ended{false};
    std::thread worker([&ended] {
      lf_startUpHLCR();
      ended = true;
    });
    const bool waiting = waitUntil([&ended] { return called("gf_initTrafficEngine") || ended.load(); }) && !ended.load();
    requestExit(USER_CLOSED_SIM, 0);
    worker.join();
    waitForExits();
    ASSERT_TRUE(waiting) << "the start-up did not reach the traffic run: " << errorText();
  }
};

TEST_F(StartUpTest, WithoutDocsFolderShowsError41AndDoesNothingElse) {
  lf_startUpHLCR();
  EXPECT_EQ(errorText(), "41: HLCR must be run from the HLCR folder!");
  EXPECT_TRUE(logHas("Error 41: HLCR must be run from the HLCR folder!"));
  EXPECT_TRUE(pending::calls().empty());
  EXPECT_FALSE(std::filesystem::exists("output"));
  EXPECT_FALSE(g_workerActive.load());
  EXPECT_FALSE(g_exitInProgress.load());  // the window stays open
}

TEST_F(StartUpTest, ReachesTheTrafficRunWithTheServicesInOrder) {
  makeInstallation({{"MAX_LIVE", "120"}, {"LATERAL_RANGE", "25"}});
  // The add-on airport scan runs between the livery scan and the flight-plan
  // folder, and clears its setting.
  bool airportScanBeforeLiveries = true;
  bool airportScanEndedBeforeFlightPlans = false;
  pending::onCall("gf_scanLiveries", [&] { airportScanBeforeLiveries = logHas(kAirportScanStarts); });
  pending::onCall("gf_createFlightPlanFolder", [&] { airportScanEndedBeforeFlightPlans = logHas(kAirportScanEnds); });
  startUpToTrafficRun();
  EXPECT_FALSE(airportScanBeforeLiveries);
  EXPECT_TRUE(airportScanEndedBeforeFlightPlans);
  EXPECT_EQ(storedValue("SCAN_AIRPORTS"), "false");
  const std::vector<std::string> order = {"gf_enableControlsAfterStart", "gf_readDbase",
                                          "gf_scanLiveries",             "gf_createFlightPlanFolder",
                                          "lf_readMyParkAirports",       "gf_autoRange",
                                          "gf_initTrafficEngine",        "gf_reserveLiveryTables"};
  int previous = -1;
  for (const std::string& name : order) {
    const int at = callIndex(name);
    EXPECT_GT(at, previous) << name;
    previous = at;
  }
  EXPECT_TRUE(g_dbaseLoaded);
  EXPECT_EQ(g_userMaxLive.load(), 120);
  EXPECT_EQ(g_userLateralRange.load(), 25);
  EXPECT_EQ(storedValue("PROGRAM_INSTALL_PATH"), folder().string());
  EXPECT_GE(g_taskLimit.load(), 1);
  EXPECT_EQ(g_rtLicenseKey, hcy::test::kTestKey);
  EXPECT_EQ(readFile("Log.txt").find(hcy::test::kTestKey), std::string::npos);
}

TEST_F(StartUpTest, WithoutAnyKeyFileWritesTheTemplateAndAsksForTheKey) {
  makeInstallation({}, false);
  lf_startUpHLCR();
  EXPECT_EQ(errorText(), "899: No RealTraffic license found, fill in your license in RealTraffic.lic");
  EXPECT_THAT(readFile("RealTraffic.lic"), HasSubstr("fill in your license here"));
  EXPECT_TRUE(logHas("A RealTraffic license file \"RealTraffic.lic\" created to fill in your license"));
  EXPECT_FALSE(called("gf_readDbase"));
  EXPECT_FALSE(g_exitInProgress.load());
}

TEST_F(StartUpTest, KeepsAKeyFileAndTheDataBaseOfTheFirstStart) {
  makeInstallation();
  writeFile("RealTraffic.lic", R"({"License":"abc"})");
  g_dbaseLoaded = true;
  g_isRestart = true;
  startUpToTrafficRun();
  EXPECT_EQ(readFile("RealTraffic.lic"), R"({"License":"abc"})");
  EXPECT_EQ(g_rtLicenseKey, "abc");
  EXPECT_FALSE(called("gf_readDbase"));
  // A restart asks the download server nothing.
  EXPECT_EQ(readFile("Log.txt").find("downloading"), std::string::npos);
}

TEST_F(StartUpTest, NoInstallPathStopsWith150) {
  std::filesystem::create_directories("docs");
  std::filesystem::create_directories("input");
  writeFile("RealTraffic.lic", R"({"License":"abc"})");
  lf_startUpHLCR();
  EXPECT_EQ(errorText(),
            "150: No install path detected, type full path to your Community folder above, and press Enter");
  EXPECT_FALSE(called("gf_scanLiveries"));
}

TEST_F(StartUpTest, ExitDuringTheLiveryScanEndsBeforeTheTrafficRun) {
  makeInstallation();
  pending::onCall("gf_scanLiveries", [] { requestExit(USER_CLOSED_SIM, 0); });
  lf_startUpHLCR();
  waitForExits();
  EXPECT_FALSE(logHas(kAirportScanStarts));
  EXPECT_FALSE(called("gf_createFlightPlanFolder"));
  EXPECT_FALSE(called("gf_initTrafficEngine"));
  EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM"));
}

TEST_F(StartUpTest, ExitDuringTheAirportScanEndsBeforeTheParkAirports) {
  makeInstallation();
  // The scan waits in its reading of the airport names until the test has
  // asked for the exit.
  ASSERT_EQ(mkfifo("input/airports_msfs_names.xml", 0600), 0);
  std::thread worker([] { lf_startUpHLCR(); });
  const bool scanning = waitUntil([] { return logHas(kAirportScanStarts); });
  requestExit(USER_CLOSED_SIM, 0);
  // Opening the other end lets the reading go on; it finds no names.
  { std::ofstream release("input/airports_msfs_names.xml"); }
  worker.join();
  waitForExits();
  ASSERT_TRUE(scanning);
  EXPECT_TRUE(logHas(kAirportScanEnds));
  EXPECT_FALSE(called("gf_createFlightPlanFolder"));
  EXPECT_FALSE(called("lf_readMyParkAirports"));
  EXPECT_EQ(logCount("Exiting: USER CLOSED SIM"), 1);
}

TEST_F(StartUpTest, UserErrorOfAServiceEndsTheStartUpAndKeepsTheWindow) {
  makeInstallation();
  pending::onCall("gf_scanLiveries", [] { throw hcy::UserErrorException(53, "No liveries found"); });
  lf_startUpHLCR();
  EXPECT_EQ(errorText(), "53: No liveries found");
  EXPECT_FALSE(g_exitInProgress.load());
  EXPECT_FALSE(called("gf_initTrafficEngine"));
}

TEST_F(StartUpTest, SystemErrorOfAServiceEndsTheRun) {
  makeInstallation();
  pending::failNext("gf_scanLiveries");
  lf_startUpHLCR();
  waitForExits();
  EXPECT_EQ(errorText(), "lf_startUpHLCR: gf_scanLiveries failed");
  EXPECT_TRUE(logHas("Exiting: SYSTEM ERROR"));
}

TEST_F(StartUpTest, ReadsTheAirportDataBaseBeforeTheLiveryScan) {
  makeInstallation();
  pending::onCall("gf_scanLiveries", [] { requestExit(USER_CLOSED_SIM, 0); });
  lf_startUpHLCR();
  waitForExits();
  EXPECT_TRUE(logHas("1 airports read from \"input/airports_msfs.xml\""));
  ASSERT_TRUE(gf_findAirport("EHAM").has_value());
}

TEST_F(StartUpTest, MissingAirportDataBaseStopsTheStartUpWithItsText) {
  makeInstallation();
  std::filesystem::remove("input/airports_msfs.xml");
  lf_startUpHLCR();
  EXPECT_THAT(errorText(), testing::StartsWith("88: input/airports_msfs.xml not loaded "));
  EXPECT_FALSE(called("gf_scanLiveries"));
  EXPECT_FALSE(g_exitInProgress.load());
}

TEST_F(StartUpTest, GoneLiveriesFileAsksForARescan) {
  makeInstallation({{"SCAN_LIVERIES", "false"}});
  startUpToTrafficRun();
  EXPECT_TRUE(logHas("File output/LiveriesScanned.xml is gone, rescan liveries"));
  EXPECT_TRUE(SCAN_LIVERIES.value);
  EXPECT_EQ(storedValue("SCAN_LIVERIES"), "true");
}

TEST_F(StartUpTest, StoredDestinationKnownToTheDataBaseIsApplied) {
  makeInstallation({{"DESTINATION", "EHAM"}});
  startUpToTrafficRun();
  EXPECT_TRUE(called("gf_setDestination(EHAM, 52.5, 4.75)"));
}

TEST_F(StartUpTest, StoredDestinationUnknownToTheDataBaseChangesNothing) {
  makeInstallation({{"DESTINATION", "ZZZZ"}});
  startUpToTrafficRun();
  EXPECT_EQ(callIndex("gf_setDestination"), -1);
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
  makeInstallation();
  // Set by the first service after the start-up took its start time, so
  // that fast program time cannot move the two apart.
  pending::onCall("gf_scanLiveries", [&c] {
    LAST_EPOCH_TIME.value = c.zero ? 0 : static_cast<int>(hcy::systemEpochSeconds() + c.lastFromNow);
  });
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
  lf_loadParameters();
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
