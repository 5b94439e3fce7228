// The data base that the demo's download folder holds (tools/demo/
// make_dbase.py) is read by the program, and every aircraft of the bundled
// Heathrow scenario passes the feed's type check with its real category, a
// wing span and, through its registration, its airline; its registration
// codes name the demo package's livery of that airline and type.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"
#include "liveries/registration_codes.h"
#include "core/downloads.h"
#include "standin/service_standin.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DemoDbaseTest : public hcy::test::InTempFolder {};

TEST_F(DemoDbaseTest, KnowsEveryAircraftOfTheScenario) {
  const fs::path source(HLCR_SOURCE_DIR);
  const pid_t script = hcy::test::spawnProgram(
      {"/usr/bin/env", "python3", (source / "tools/demo/make_dbase.py").string(), (folder() / "downloads").string()},
      {}, folder() / "make_dbase.out");
  ASSERT_EQ(hcy::test::waitForExit(script, 60s), 0) << hcy::test::readFile(folder() / "make_dbase.out");
  ASSERT_TRUE(fs::exists("downloads/dbase.zip"));

  hcy::standin::ServiceStandin server;
  server.setDownloadFolder(folder() / "downloads");
  server.start();
  setenv("HLCR_DOWNLOAD_HOST", server.baseUrl().c_str(), 1);
  fs::create_directories("input");
  ASSERT_TRUE(gf_readDbase());
  // The registration codes name the liveries of the demo's traffic package.
  ASSERT_TRUE(gf_downloadAigRegcodes("input/AIG-regcodes.xml"));
  std::vector<RegcodeEntry> regcodes;
  ASSERT_TRUE(gf_readAigRegcodes("input/AIG-regcodes.xml", regcodes));
  std::map<std::string, std::string> titleOf;
  for (const RegcodeEntry& entry : regcodes) {
    for (const std::string& code : entry.codes) {
      titleOf[code] = entry.title;
    }
  }

  const std::map<std::string, int> categories = {
      {"A20N", 2}, {"A319", 2}, {"A320", 2}, {"A321", 2}, {"A359", 3}, {"A388", 3}, {"B38M", 2},
      {"B738", 2}, {"B772", 3}, {"B77W", 3}, {"B788", 3}, {"BCS3", 2}, {"C56X", 1}};
  std::ifstream in(source / "tools/scenario/egll.json");
  const nlohmann::json scenario = nlohmann::json::parse(in);
  int seen = 0;
  for (const char* list : {"aircraft", "parked"}) {
    for (const nlohmann::json& aircraft : scenario.at(list)) {
      const std::string type = aircraft.at("type");
      const std::string registration = aircraft.at("registration");
      const std::string callsign = aircraft.at("callsign");
      SCOPED_TRACE(callsign);
      EXPECT_TRUE(gf_isKnownModel(type));
      ASSERT_TRUE(categories.contains(type));
      EXPECT_EQ(gf_aircraftCategory(type), categories.at(type));
      EXPECT_GT(gf_halfWingspanNm(type), 0.0);
      EXPECT_EQ(gf_typeOfRegistration(registration), type);
      EXPECT_EQ(gf_airlineOfRegistration(registration), callsign.substr(0, 3));
      EXPECT_TRUE(gf_isKnownAirline(callsign.substr(0, 3)));
      EXPECT_EQ(titleOf[registration], "Demo " + type + " " + callsign.substr(0, 3));
      ++seen;
    }
  }
  EXPECT_GT(seen, 20);
  // The A380 is the widest: 79.75 m.
  EXPECT_NEAR(g_dbMaxHalfWingspan, 79.75 / 2 / 1852, 1e-9);
  server.stop();
}

}  // namespace
