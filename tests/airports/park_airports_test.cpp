// The park airports: the user's list, the choice of the park airport on the
// ground and in the air, leaving it, its load and the reserved stand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "airports/airport_data.h"
#include "airports/addon_airport_files.h"
#include "airports/airport_files.h"
#include "airports/scan_log.h"
#include "airports/apf_state.h"
#include "airports/learned_airport_files.h"
#include "engine/park_airports.h"
#include "airports/parking_state.h"
#include "airports/stand_options.h"
#include "airports/stands.h"
#include "app/startup.h"
#include "core/data_folders.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "engine/engine_tick.h"
#include "engine/sim_client.h"
#include "world/user_position.h"
#include "engine/user_stand.h"
#include "feed/rt_client.h"
#include "parkapt_fixture.h"
#include "support/full_disk.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::apfText;
using hcy::test::parkposText;
using hcy::test::readFile;
using hcy::test::readTextFile;
using hcy::test::writeFile;
using testing::Contains;
using testing::ElementsAre;

constexpr double kDegreesPerNm = 1.0 / 60.0;

class ParkAirports : public hcy::test::ParkAptFolder {
 protected:
  void SetUp() override {
    ParkAptFolder::SetUp();
    writeFile("input/airports_msfs.xml",
              "<airports>"
              "<airport code=\"EDDF\" iata=\"FRA\" lat=\"50.0333\" lon=\"8.5706\" alt=\"364\" />"
              "<airport code=\"EHAM\" iata=\"AMS\" lat=\"52.3086\" lon=\"4.7639\" alt=\"-11\" />"
              "<airport code=\"KSEA\" iata=\"SEA\" lat=\"47.449\" lon=\"-122.309\" alt=\"433\" />"
              "<airport code=\"LOWI\" iata=\"INN\" lat=\"47.2602\" lon=\"11.3439\" alt=\"1906\" />"
              "</airports>");
    gf_resetAirportData();
    ASSERT_TRUE(gf_readAirports());
    MSFS_2020.value = false;
    lf_reset();
  }
  void TearDown() override {
    lf_reset();
    ParkAptFolder::TearDown();
  }
  static void lf_reset() {
    g_parkAirports.clear();
    gf_resetParkAirportCheck();
    g_stands.clear();
    g_parkCandidates.clear();
    g_liveAircraft.clear();
    g_apfLoaded = false;
    g_apfHandmade = false;
    g_learnedChanges = 0;
    g_apfSettingsChanged = false;
    g_parkingBusy = false;
    g_reservedStand.clear();
    g_userOnGround = false;
    g_userStateKnown = false;
    g_userPosition = UserSimData{};
    g_trafficClient.collectIds = false;
    DESTINATION.setValue("");
    g_staticAircraft.clear();
    g_userMaxLive = -1;
    MAX_LIVE.value = -1;
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{};
  }
  static std::string parkCode() {
    std::lock_guard lock(g_parkAirportMutex);
    return g_parkAirport.code;
  }
  static std::string shownInfo() {
    std::lock_guard lock(g_mainWindow.statusMutex);
    return g_mainWindow.infoText;
  }
  static void userAt(double latitude, double longitude, bool onGround, double feetAboveGround = 0.0) {
    g_userPosition.latitude = latitude;
    g_userPosition.longitude = longitude;
    g_userPosition.altitudeAboveGround = feetAboveGround;
    g_userOnGround = onGround;
  }
  static std::vector<std::string> listed() {
    std::vector<std::string> codes;
    for (const ParkAirportEntry& entry : g_parkAirports) {
      codes.push_back(entry.stand.empty() ? entry.icao : entry.icao + "," + entry.stand);
    }
    return codes;
  }
  // Schiphol's file in my_simaddon, its stands around the airport's point.
  static void lf_schipholFile(const std::string& parameters = "altitude") {
    std::vector<std::pair<std::string, std::string>> values{{"airport_name", "Schiphol"}, {"publisher", "simaddon"}};
    if (parameters == "altitude") {
      values.emplace_back("altitude", "-11");
    }
    writeFile("airports/my_simaddon/EHAM.xml",
              apfText(values, parkposText("B12", 52.3086, 4.7639) + parkposText("C4", 52.3100, 4.7700)));
  }
};

TEST_F(ParkAirports, ListFromTheFileAndTheThirdpartyFolder) {
  writeFile("airports/my_park_airports.txt",
            "\xEF\xBB\xBF"
            "EHAM,B12\n"
            "\n"
            "LOWI, B12, X\n"
            "EHAM\n"
            "EDDF,\n"
            "XXXX\n");
  writeFile("airports/my_thirdparty/LOWI.xml", "x");
  writeFile("airports/my_thirdparty/LOWI.txt", "archive/thirdparty/P/LOWI.xml");
  writeFile("airports/my_thirdparty/EDDF.xml", "x");
  writeFile("airports/my_thirdparty/ZZZZ.xml", "x");
  fs::create_directories("airports/my_thirdparty/KSEA");

  EXPECT_FALSE(gf_readMyParkAirports());
  EXPECT_THAT(listed(), ElementsAre("EHAM,B12", "EDDF", "LOWI"));
  EXPECT_EQ(g_parkAirports.front().latitude, 52.3086);
  EXPECT_EQ(shownInfo(), "airport XXXX is unknown");
  const std::vector<std::string> lines = logged();
  EXPECT_THAT(lines, Contains("===> my_park_airports.txt:LOWI, B12, X wrong syntax, skipped"));
  EXPECT_THAT(lines, Contains("===> my_park_airports.txt:EHAM double, skipped"));
  EXPECT_THAT(lines, Contains("2 park airports read from \"my_park_airports.txt\""));
  EXPECT_THAT(lines, Contains("1 park airport added from my_thirdparty folder(-s) "));
  EXPECT_THAT(lines, Contains("airport XXXX is unknown"));

  // Without the list file only the folder counts, and the read is good.
  fs::remove("airports/my_park_airports.txt");
  EXPECT_TRUE(gf_readMyParkAirports());
  // In the folder's order, which is the file system's (NTFS sorts by name).
  EXPECT_THAT(listed(), testing::UnorderedElementsAre("LOWI", "EDDF"));
  EXPECT_THAT(logged(), Contains(fs::path("airports/my_park_airports.txt").make_preferred().string() + " not found"));

  // A missing folder fails the read.
  fs::remove_all("airports/my_thirdparty");
  EXPECT_FALSE(gf_readMyParkAirports());
}

TEST_F(ParkAirports, WritingTheFirstEntry) {
  writeFile("airports/my_park_airports.txt", "EHAM\nEDDF\n");
  g_parkAirports = {{"EHAM", "C4", 52.3086, 4.7639, 0.0}};
  gf_addParkAirport();
  EXPECT_EQ(readTextFile("airports/my_park_airports.txt"), "EDDF\nEHAM,C4\n");

  // From the window: a listed airport only moves up; a new one is written.
  g_parkAirports = {{"EHAM", "C4", 52.3086, 4.7639, 0.0}, {"EDDF", "", 50.0333, 8.5706, 0.0}};
  gf_addParkAirportFromWindow("EDDF", 50.0333, 8.5706);
  EXPECT_THAT(listed(), ElementsAre("EDDF", "EHAM,C4"));
  EXPECT_EQ(readTextFile("airports/my_park_airports.txt"), "EDDF\nEHAM,C4\n");
  gf_addParkAirportFromWindow("LOWI", 47.2602, 11.3439);
  EXPECT_THAT(listed(), ElementsAre("LOWI", "EDDF", "EHAM,C4"));
  EXPECT_EQ(readTextFile("airports/my_park_airports.txt"), "EDDF\nEHAM,C4\nLOWI\n");
  EXPECT_THAT(logged(), Contains("my_park_airports.txt:LOWI new entry"));
}

// A disk that is full when the user's stand is to be recorded: the user's
// list stays whole and the log tells the failure, not an update.
TEST_F(ParkAirports, AListThatCannotBeWrittenStaysAsItWas) {
  if (!hcy::test::FullDisk::available()) {
    GTEST_SKIP() << "no file-size limit to fill the disk with";
  }
  // Longer than the disk takes, unlike the log.
  std::string list;
  for (int i = 0; i < 300; ++i) {
    list += fmt::format("K{:03}\n", i);
  }
  list += "EHAM\n";
  writeFile("airports/my_park_airports.txt", list);
  g_parkAirports = {{"EHAM", "C4", 52.3086, 4.7639, 0.0}};
  {
    const hcy::test::FullDisk full(1024);
    gf_addParkAirport();
  }
  EXPECT_EQ(readFile("airports/my_park_airports.txt"), list);
  EXPECT_FALSE(fs::exists("airports/my_park_airports.txt.tmp"));
  const std::vector<std::string> lines = logged();
  EXPECT_THAT(lines, Contains("===> could not save to \"airports/my_park_airports.txt\": File too large"));
  EXPECT_THAT(lines, testing::Not(Contains(testing::HasSubstr("updated stand"))));
}

// Notepad's byte order mark before the first line: the writer reads it away
// as the reader does and never writes one, so an update replaces the line
// instead of adding a second one that every later read refuses.
TEST_F(ParkAirports, AByteOrderMarkIsNeitherKeptNorWritten) {
  fs::create_directories("airports/my_thirdparty");
  writeFile("airports/my_park_airports.txt",
            "\xEF\xBB\xBF"
            "EHAM\nLOWI\n");
  g_parkAirports = {{"EHAM", "C4", 52.3086, 4.7639, 0.0}};
  gf_addParkAirport();
  EXPECT_EQ(readTextFile("airports/my_park_airports.txt"), "EHAM,C4\nLOWI\n");
  EXPECT_TRUE(gf_readMyParkAirports());
  EXPECT_THAT(listed(), ElementsAre("EHAM,C4", "LOWI"));

  // A file an older writer left with the mark sorted down is read and
  // written clean again.
  writeFile("airports/my_park_airports.txt",
            "EDDF\nLOWI\n"
            "\xEF\xBB\xBF"
            "EHAM\n");
  EXPECT_TRUE(gf_readMyParkAirports());
  EXPECT_THAT(listed(), ElementsAre("EDDF", "LOWI", "EHAM"));
  g_parkAirports = {{"EHAM", "B12", 52.3086, 4.7639, 0.0}};
  gf_addParkAirport();
  EXPECT_EQ(readTextFile("airports/my_park_airports.txt"), "EDDF\nEHAM,B12\nLOWI\n");
}

TEST_F(ParkAirports, ClosestAirportAndItsNeighbour) {
  // g_airports is in code order; positions north of (50, 10).
  auto airportsAt = [](double nmA, double nmB) {
    writeFile("input/airports_msfs.xml",
              fmt::format("<airports><airport code=\"AAAA\" lat=\"{}\" lon=\"10\" alt=\"0\" />"
                          "<airport code=\"BBBB\" lat=\"{}\" lon=\"10\" alt=\"0\" /></airports>",
                          50.0 + nmA * kDegreesPerNm, 50.0 + nmB * kDegreesPerNm));
    gf_resetAirportData();
    ASSERT_TRUE(gf_readAirports());
  };
  const LatLon here{50.0, 10.0};
  // A stand of AAAA right here; BBBB's nearest stand half a mile off.
  writeFile("airports/my_simaddon/AAAA.xml", apfText({{"altitude", "0"}}, parkposText("A7", 50.0001, 10.0)));
  writeFile("airports/my_simaddon/BBBB.xml",
            apfText({{"altitude", "0"}}, parkposText("B1", 50.0 + 0.5 * kDegreesPerNm, 10.0)));

  airportsAt(3.0, 2.0);  // AAAA first at 3 nm, then the nearer BBBB: AAAA is its neighbour
  std::optional<Airport> found = gf_closestAirport(here);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->code, "AAAA");
  std::vector<std::string> lines = logged();
  EXPECT_THAT(lines, Contains("Airport BBBB is closest, neighbour is AAAA"));
  EXPECT_THAT(lines, Contains("Airport BBBB is closest, but stand A7 at neighbouring airport AAAA is closest at 11 "
                              "meters ..."));

  airportsAt(2.0, 3.0);  // the later one is farther: no neighbour, no stand test
  found = gf_closestAirport(here);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->code, "AAAA");
  EXPECT_THAT(logged(), testing::Not(Contains(testing::HasSubstr("neighbour is"))));

  airportsAt(4.999, 5.01);
  found = gf_closestAirport(here);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->code, "AAAA");
  airportsAt(5.01, 6.0);
  EXPECT_FALSE(gf_closestAirport(here));
}

TEST_F(ParkAirports, OnTheGroundTheAirportUnderTheUserIsLoaded) {
  lf_schipholFile();
  fs::create_directories("airports/my_thirdparty");
  g_userStateKnown = true;
  userAt(52.3086, 4.7639, true);  // on stand B12
  gf_checkParkAirport(true);
  EXPECT_EQ(parkCode(), "EHAM");
  EXPECT_TRUE(g_apfLoaded);
  ASSERT_EQ(g_stands.size(), 2U);
  EXPECT_TRUE(g_mainWindow.airportOk);
  EXPECT_EQ(g_mainWindow.airportNameText, "Schiphol");
  // The user's stand becomes the reserved stand of the new first entry.
  EXPECT_THAT(listed(), ElementsAre("EHAM,B12"));
  EXPECT_EQ(readTextFile("airports/my_park_airports.txt"), "EHAM,B12\n");
  EXPECT_EQ(g_reservedStand, "B12");
  EXPECT_TRUE(g_stands[0].reserved);
  EXPECT_TRUE(g_learningAllowed);
  const std::vector<std::string> lines = logged();
  EXPECT_THAT(lines, Contains("User aircraft on the ground at EHAM"));
  EXPECT_THAT(lines, Contains("The park airport is EHAM (AMS)"));
}

// Learning stays open for a file of little quality or a small airport; a
// well-known file of a large airport closes it and takes the tick away.
TEST_F(ParkAirports, LearningIsAllowedForFilesOfLittleQualityOrFewStands) {
  struct Case {
    int quality;
    int stands;
    bool allowed;
  };
  for (const Case& c : {Case{44, 20, true}, Case{45, 19, true}, Case{45, 20, false}, Case{90, 30, false}}) {
    SCOPED_TRACE(fmt::format("Qf_real {}, {} stands", c.quality, c.stands));
    std::string stands;
    for (int i = 0; i < c.stands; ++i) {
      stands += parkposText(fmt::format("S{}", i), 52.30 + 0.001 * i, 4.76);
    }
    writeFile("airports/my_simaddon/EHAM.xml",
              apfText({{"airport_name", "Schiphol"}, {"altitude", "-11"}, {"Qf_real", std::to_string(c.quality)}},
                      stands));
    g_parkAirports = {{"EHAM", "", 52.3086, 4.7639, 0.0}};
    LEARN_SOFT.value = true;
    ASSERT_TRUE(gf_setParkAirport("EHAM"));
    ASSERT_EQ(gf_loadParkAirport(), "");
    ASSERT_EQ(g_stands.size(), static_cast<std::size_t>(c.stands));
    EXPECT_EQ(g_stands.capacity(), g_stands.size());  // the load gives back the room it did not fill
    EXPECT_EQ(g_learningAllowed, c.allowed);
    EXPECT_EQ(LEARN_SOFT.value, c.allowed);
    gf_unloadParkAirport();
  }
}

TEST_F(ParkAirports, ALoadedAirportListedFurtherDownMovesUpOnce) {
  lf_schipholFile();
  writeFile("airports/my_park_airports.txt", "EDDF\nEHAM,C4\n");
  g_parkAirports = {{"EDDF", "", 50.0333, 8.5706, 0.0}, {"EHAM", "C4", 52.3086, 4.7639, 0.0}};
  g_userStateKnown = true;
  userAt(52.3086, 4.7639, true);  // on stand B12
  ASSERT_TRUE(gf_setParkAirport("EHAM"));
  ASSERT_EQ(gf_loadParkAirport(), "");
  EXPECT_THAT(listed(), ElementsAre("EHAM,B12", "EDDF"));
  EXPECT_EQ(readTextFile("airports/my_park_airports.txt"), "EDDF\nEHAM,B12\n");
  EXPECT_EQ(g_trafficClient.groundElevation.load(), std::optional<double>(-11.0));
  gf_unloadParkAirport();
  EXPECT_EQ(g_trafficClient.groundElevation.load(), std::nullopt);
  EXPECT_EQ(parkCode(), "");
}

TEST_F(ParkAirports, OnTheGroundWithoutFileOrAirport) {
  userAt(52.3086, 4.7639, true);
  gf_checkParkAirport(false);
  EXPECT_EQ(shownInfo(), "User aircraft on the ground at EHAM, no airport file found");
  EXPECT_EQ(parkCode(), "");
  userAt(51.0, 4.0, true);
  gf_checkParkAirport(false);
  EXPECT_EQ(shownInfo(), "User aircraft on the ground, no airport in sight");
  // The simulator's "no position" place is no place at all.
  g_mainWindow.clearInfo();
  userAt(0.0005, 0.01, true);
  gf_checkParkAirport(false);
  EXPECT_EQ(shownInfo(), "");
}

TEST_F(ParkAirports, InTheAirTheFirstListedAirportInRangeIsLoadedAtTheNextCheck) {
  lf_schipholFile();
  g_parkAirports = {{"EHAM", "", 52.3086, 4.7639, 0.0}};
  struct Case {
    double nm;
    double feet;
    bool chosen;
  };
  for (const Case& c : {Case{21.0, 17000.0, false}, Case{19.0, 19000.0, false}, Case{19.0, 17000.0, true}}) {
    userAt(52.3086 - c.nm * kDegreesPerNm, 4.7639, false, c.feet);
    gf_checkParkAirport(false);
    EXPECT_EQ(parkCode(), c.chosen ? "EHAM" : "") << c.nm << " nm " << c.feet << " ft";
  }
  EXPECT_EQ(shownInfo(), "EHAM in sight at 19.0 nm");
  EXPECT_TRUE(g_trafficClient.collectIds);
  EXPECT_TRUE(g_parkingBusy.load());  // the parking controls are closed until the placement ends
  EXPECT_FALSE(g_apfLoaded);  // not yet

  gf_checkParkAirport(false);
  EXPECT_TRUE(g_apfLoaded);
  EXPECT_EQ(g_stands.size(), 2U);

  // Left (the exit) while a load waits: the next check loads nothing.
  gf_clearParkAirport();
  userAt(52.3086 - 19.0 * kDegreesPerNm, 4.7639, false, 17000.0);
  gf_checkParkAirport(false);
  gf_clearParkAirport();
  g_mainWindow.clearInfo();
  gf_checkParkAirport(false);
  EXPECT_EQ(shownInfo(), "EHAM in sight at 19.0 nm");
  EXPECT_FALSE(g_apfLoaded);
}

TEST_F(ParkAirports, NearestListedAirportComesFirstUnlessADestinationIsSet) {
  g_parkAirports = {{"LOWI", "", 47.2602, 11.3439, 0.0}, {"EDDF", "", 50.0333, 8.5706, 0.0},
                    {"EHAM", "", 52.3086, 4.7639, 0.0}};
  userAt(51.0, 5.0, false, 30000.0);
  gf_checkParkAirport(false);
  EXPECT_THAT(listed(), ElementsAre("EHAM", "EDDF", "LOWI"));
  DESTINATION.setValue("LOWI");
  gf_addParkAirportFromWindow("LOWI", 47.2602, 11.3439);
  userAt(51.1, 5.0, false, 30000.0);
  gf_checkParkAirport(false);
  EXPECT_THAT(listed(), ElementsAre("LOWI", "EHAM", "EDDF"));
}

TEST_F(ParkAirports, LeavingTheParkAirportSavesWhatWasLearnedAndTakesTheAircraftOut) {
  lf_schipholFile();
  g_parkAirports = {{"EHAM", "", 52.3086, 4.7639, 0.0}};
  ASSERT_TRUE(gf_setParkAirport("EHAM"));
  ASSERT_EQ(gf_loadParkAirport(), "");
  g_learnedChanges = 1;
  g_stands[1].radiusChanged = true;
  LiveAircraft parked(PositionSample{}, AircraftInfo{}, 0.0);
  parked.callsign = "KLM1";
  parked.motionState = kParkedAtStand;
  parked.simState = kInSimulator;
  parked.objectId = 40;
  parked.standId = 2;
  parked.cargoStand = true;
  parked.hexId = 1;
  LiveAircraft asked = parked;
  asked.callsign = "KLM2";
  asked.simState = kCreationRequested;
  asked.hexId = 2;
  LiveAircraft flying = parked;
  flying.callsign = "KLM3";
  flying.motionState = kAirborne;
  flying.hexId = 3;
  flying.lat = 52.3086;
  flying.lon = 4.7639;
  // Farther from the user: the one the trim to the user's maximum takes out.
  LiveAircraft farther = flying;
  farther.callsign = "KLM4";
  farther.hexId = 4;
  farther.lat = 50.0;
  g_liveAircraft = {parked, asked, flying, farther};
  // A static aircraft of the park airport, in the simulator.
  g_staticAircraft.assign(1, AircraftRecord{});
  g_staticAircraft[0].standId = 1;
  g_staticAircraft[0].simState = kInSimulator;
  g_staticAircraft[0].objectId = 50;
  // Raised for the park airport; the user's own maximum is back on leaving.
  g_userMaxLive = 1;
  MAX_LIVE.value = 120;

  // Climbing out above AIRPORT_HEIGHT.
  userAt(52.3086, 4.7639, false, 19000.0);
  gf_checkParkAirport(false);
  EXPECT_EQ(parkCode(), "");
  EXPECT_TRUE(g_stands.empty());
  EXPECT_FALSE(g_apfLoaded);
  EXPECT_FALSE(g_mainWindow.airportOk);
  EXPECT_TRUE(fs::exists("airports/learned/simaddon/EHAM.xml"));
  EXPECT_EQ(g_learnedChanges, 0);
  EXPECT_EQ(g_liveAircraft[0].simState, kRemoved);
  EXPECT_EQ(g_liveAircraft[0].standId, 0);
  EXPECT_FALSE(g_liveAircraft[0].cargoStand);
  EXPECT_TRUE(g_liveAircraft[1].settleRemoveFlag);  // nothing queued to cancel
  EXPECT_EQ(g_liveAircraft[2].standId, 2);
  EXPECT_EQ(g_liveAircraft[2].simState, kInSimulator);
  EXPECT_EQ(g_staticAircraft[0].simState, kRemoved);
  // Back to the user's maximum, and trimmed to it.
  EXPECT_EQ(MAX_LIVE.value, 1);
  EXPECT_EQ(g_liveAircraft[3].simState, kRemoved);
  EXPECT_THAT(logged(), Contains(testing::EndsWith(" EHAM (AMS) is out of sight (0.0 nm), parked aircraft will be removed")));
}

// Leaving a handmade park airport leaves no mark on what is written after
// it: a restart's add-on scan, which runs once the exit has left the
// airport, generates plain airport files.
TEST_F(ParkAirports, AfterLeavingAHandmadeAirportGeneratedFilesAreNotHandmade) {
  lf_schipholFile();
  writeFile("airports/learned/simaddon/EHAM.xml", apfText({{"handmade", "true"}}, parkposText("H1", 52.3086, 4.7639)));
  ASSERT_TRUE(gf_setParkAirport("EHAM"));
  ASSERT_EQ(gf_loadParkAirport(), "");
  ASSERT_TRUE(g_mainWindow.handmade);
  gf_clearParkAirport();

  Apf generated;
  generated.name = "KSEA";
  generated.publisher = "simaddon";
  generated.altitude = 433;
  generated.stands.emplace_back().id = "1";
  gf_generateAirportFile(generated, 0);
  g_airportScanLog.clear();
  const std::string text = readFile(g_mySimaddonFolder / "KSEA.xml");
  EXPECT_THAT(text, testing::HasSubstr("\"num_parkpos\" value=\"1\""));
  EXPECT_THAT(text, testing::Not(testing::HasSubstr("handmade")));
  EXPECT_THAT(text, testing::Not(testing::HasSubstr("Qf_real")));
}

TEST_F(ParkAirports, LeavingCancelsEveryQueuedCreationOfItsStandingAircraft) {
  lf_schipholFile();
  ASSERT_TRUE(gf_setParkAirport("EHAM"));
  ASSERT_EQ(gf_loadParkAirport(), "");
  // Two standing aircraft whose creations still wait in the queue, and one
  // parked in the simulator: each cancel erases a record and moves the last
  // one into its place.
  LiveAircraft queued(PositionSample{}, AircraftInfo{}, 0.0);
  queued.motionState = kParkedAtStand;
  queued.simState = kCreationRequested;
  LiveAircraft first = queued;
  first.callsign = "KLM1";
  first.hexId = 1;
  LiveAircraft second = queued;
  second.callsign = "KLM2";
  second.hexId = 2;
  LiveAircraft parked = queued;
  parked.callsign = "KLM3";
  parked.hexId = 3;
  parked.simState = kInSimulator;
  parked.objectId = 40;
  g_liveAircraft = {first, second, parked};
  for (const LiveAircraft& aircraft : {first, second}) {
    CreateRequest request;
    request.callsign = aircraft.callsign;
    request.hexid = aircraft.hexId;
    g_liveCreateQueue.push_back(request);
  }
  gf_clearParkAirport();
  EXPECT_TRUE(g_liveCreateQueue.empty());
  ASSERT_EQ(g_liveAircraft.size(), 1U);
  EXPECT_EQ(g_liveAircraft[0].callsign, "KLM3");
  EXPECT_EQ(g_liveAircraft[0].simState, kRemoved);
}

TEST_F(ParkAirports, ANearerListedAirportInSightReplacesTheParkAirport) {
  lf_schipholFile();
  g_parkAirports = {{"EDDF", "", 52.3086 + 6 * kDegreesPerNm, 4.7639, 0.0}};
  ASSERT_TRUE(gf_setParkAirport("EHAM"));
  ASSERT_EQ(gf_loadParkAirport(), "");
  // 10 nm from Schiphol, and the listed airport (moved here for the test)
  // 4 nm away.
  userAt(52.3086 + 10 * kDegreesPerNm, 4.7639, false, 3000.0);
  gf_checkParkAirport(false);
  EXPECT_EQ(parkCode(), "");
  EXPECT_THAT(logged(), Contains(testing::EndsWith(
                            " EDDF is in sight (4.0 nm), parked aircraft at EHAM (AMS) will be removed first")));
}

TEST_F(ParkAirports, ABrokenAirportFileIsAMessageNotTheEndOfTheLoop) {
  lf_schipholFile("no altitude");
  userAt(52.3086, 4.7639, true);
  gf_checkParkAirport(true);
  EXPECT_EQ(shownInfo(), "65: Parameter altitude not found");
  EXPECT_EQ(parkCode(), "");
  EXPECT_TRUE(g_stands.empty());
  EXPECT_FALSE(g_apfLoaded);

  ASSERT_TRUE(gf_setParkAirport("EDDF"));
  EXPECT_EQ(gf_loadParkAirport(), "EDDF not found");
}

// The load's last step runs in all cases, also when no file was found: the
// window shows no file loaded and no name of an airport loaded before.
TEST_F(ParkAirports, ALoadWithoutAnAirportFileStillEndsWithItsLastStep) {
  lf_schipholFile();
  ASSERT_TRUE(gf_setParkAirport("EHAM"));
  ASSERT_EQ(gf_loadParkAirport(), "");
  ASSERT_TRUE(g_mainWindow.airportOk);
  ASSERT_EQ(g_mainWindow.airportNameText, "Schiphol");
  g_learnedChanges = 3;
  g_stands.clear();
  g_apfLoaded = false;

  ASSERT_TRUE(gf_setParkAirport("EDDF"));
  EXPECT_EQ(gf_loadParkAirport(), "EDDF not found");
  EXPECT_FALSE(g_mainWindow.airportOk);
  EXPECT_EQ(g_mainWindow.airportNameText, "");
  EXPECT_EQ(g_learnedChanges, 0);
  g_mainWindow.resetForRestart();
}

// The re-read rebuilds the list in file order; the park airport keeps first
// place although the file lists it second, so its new reserved stand is
// applied and the user's stand is written for it; a destination stays first.
TEST_F(ParkAirports, AReReadKeepsTheParkAirportAndTheDestinationFirst) {
  lf_schipholFile();
  fs::create_directories("airports/my_thirdparty");
  writeFile("airports/my_park_airports.txt", "EDDF\nEHAM\n");
  ASSERT_TRUE(gf_readMyParkAirports());
  userAt(52.32, 4.7639, true);  // on the airport, on no stand
  g_userStateKnown = true;
  gf_checkParkAirport(true);
  ASSERT_EQ(parkCode(), "EHAM");
  ASSERT_THAT(listed(), ElementsAre("EHAM", "EDDF"));

  // The user reserves B12 by hand; the file lists the airport second.
  writeFile("airports/my_park_airports.txt", "EDDF\nEHAM,B12\n");
  std::string message;
  EXPECT_TRUE(gf_checkReservedStand(true, message));
  EXPECT_EQ(message, "reserved stand changed from \"\" to \"B12\"");
  EXPECT_EQ(g_reservedStand, "B12");
  EXPECT_THAT(listed(), ElementsAre("EHAM,B12", "EDDF"));

  // Standing still at C4 the user's stand is recorded for the park airport
  // at once, without the aircraft moving first.
  userAt(52.3100, 4.7700, true);
  {
    std::lock_guard lock(g_userSimDataMutex);
    g_userSimData = g_userPosition;
  }
  gf_clearNearestStandCache();
  gf_userAtStand();
  EXPECT_EQ(readTextFile("airports/my_park_airports.txt"), "EDDF\nEHAM,C4\n");

  // A destination set first stays first.
  DESTINATION.setValue("LOWI");
  gf_addParkAirportFromWindow("LOWI", 47.2602, 11.3439);
  ASSERT_EQ(g_parkAirports.front().icao, "LOWI");
  message.clear();
  EXPECT_TRUE(gf_checkReservedStand(true, message));
  EXPECT_THAT(listed(), ElementsAre("LOWI", "EHAM,C4", "EDDF"));
  std::lock_guard lock(g_userSimDataMutex);
  g_userSimData = UserSimData{};
}

TEST_F(ParkAirports, ReservedStandAtLoadAndOnReRead) {
  lf_schipholFile();
  fs::create_directories("airports/my_thirdparty");
  writeFile("airports/my_park_airports.txt", "EHAM,Q99\n");
  ASSERT_TRUE(gf_readMyParkAirports());
  ASSERT_TRUE(gf_setParkAirport("EHAM"));
  ASSERT_EQ(gf_loadParkAirport(), "");
  EXPECT_EQ(g_reservedStand, "");  // no such stand
  EXPECT_FALSE(g_mainWindow.reservedStandFound);

  writeFile("airports/my_park_airports.txt", "EHAM,B12\n");
  g_staticAircraft.assign(1, AircraftRecord{});
  g_staticAircraft[0].standId = gf_findStand("B12")->index;
  g_staticAircraft[0].simState = kInSimulator;
  g_staticAircraft[0].objectId = 50;
  std::string message;
  EXPECT_TRUE(gf_checkReservedStand(true, message));
  EXPECT_EQ(message, "park airports and stands are okay");  // the user aircraft's state is not known yet
  EXPECT_EQ(g_staticAircraft[0].simState, kInSimulator);
  g_userStateKnown = true;
  message.clear();
  EXPECT_TRUE(gf_checkReservedStand(true, message));
  EXPECT_EQ(message, "reserved stand changed from \"\" to \"B12\"");
  EXPECT_EQ(g_reservedStand, "B12");
  EXPECT_TRUE(g_stands[0].reserved);
  // The static aircraft parked on the newly reserved stand goes.
  EXPECT_EQ(g_staticAircraft[0].simState, kRemoved);

  writeFile("airports/my_park_airports.txt", "EHAM,C4\n");
  message.clear();
  EXPECT_TRUE(gf_checkReservedStand(true, message));
  EXPECT_EQ(message, "reserved stand changed from \"B12\" to \"C4\"");
  EXPECT_FALSE(g_stands[0].reserved);
  EXPECT_TRUE(g_stands[1].reserved);

  writeFile("airports/my_park_airports.txt", "XXXX\n");
  message.clear();
  EXPECT_FALSE(gf_checkReservedStand(true, message));
}

}  // namespace

// What a loaded file leaves behind goes with it: a broken file read over a
// loaded one leaves nothing loaded, leaving the airport takes its traffic
// week from the window, and the reset forgets the airport itself.
TEST_F(ParkAirports, ABrokenFileLeavingAndTheResetEachForgetTheirPartOfTheLoad) {
  writeFile("airports/my_simaddon/EHAM.xml",
            apfText({{"airport_name", "Schiphol"}, {"altitude", "-11"}, {"RT_traffic_week", "23"}},
                    parkposText("B12", 52.3086, 4.7639)));
  ASSERT_TRUE(gf_setParkAirport("EHAM"));
  ASSERT_EQ(gf_loadParkAirport(), "");
  ASSERT_EQ(g_rtTrafficWeek, 23);
  gf_unloadParkAirport();
  EXPECT_EQ(g_rtTrafficWeek, 0);

  ASSERT_TRUE(gf_setParkAirport("EHAM"));
  ASSERT_EQ(gf_loadParkAirport(), "");
  ASSERT_TRUE(g_apfLoaded);
  lf_schipholFile("no altitude");
  EXPECT_EQ(gf_loadParkAirport(), "65: Parameter altitude not found");
  EXPECT_FALSE(g_apfLoaded);

  gf_resetParkAirports();
  EXPECT_FALSE(gf_hasParkAirport());
}
