// The JSON set-up that program runs read from HLCR_SIM_SCENARIO.
#include "sim_client.h"

#include "support/temp_folder.h"

using namespace simtest;

namespace {

// Runs in a temporary folder, so scenario.json, bad.json and trace.csv get written there by
// relative name.
class Scenario : public hcy::test::InTempFolder {
 protected:
  // The simulator's state is shared by the whole process, so a scenario loaded in one test would
  // leak into the next without a reset on both sides.
  void SetUp() override { simstandin::reset(); }
  void TearDown() override { simstandin::reset(); }
};

TEST_F(Scenario, FileSetsUpTheSimulator) {
  hcy::test::writeFile("scenario.json", R"({
    "simulator": "SunRise", "version": [1, 2, 3, 4], "frameRate": 30,
    "terrainElevation": 1416, "installedTitles": ["Airbus A320 Swiss"],
    "user": {"latitude": 47.4647, "longitude": 8.5492, "altitude": 1426, "heading": 180,
             "onGround": true, "title": "Cessna 172", "atcModel": "C172", "zuluTime": 3600},
    "staticValues": [{"title": "Airbus A320 Swiss", "cgToGround": 14, "pitch": 0.03}],
    "foreign": [{"title": "Other", "atcId": "HBJVA", "latitude": 47.47, "longitude": 8.55, "altitude": 2000}],
    "aiAtcIds": {"Airbus A320 Swiss": "HB-JLT"}, "delivery": "allPending",
    "trace": "trace.csv"})");
  // The rest of the test depends on the loaded values, so a failed load ends it here and prints
  // the reason.
  std::string error;
  ASSERT_TRUE(simstandin::loadScenario("scenario.json", &error)) << error;

  const auto user = simstandin::user();
  EXPECT_EQ(user.position.latitude, 47.4647);
  EXPECT_NEAR(user.position.heading, 3.14159265358979323846, 1e-12);
  EXPECT_EQ(user.title, "Cessna 172");
  EXPECT_EQ(user.zuluTime, 3600.0);
  ASSERT_TRUE(simstandin::objectByAtcId("HBJVA").has_value());

  Client client;
  // createAndWait looks for event id 202, so without this subscription it would return 0.
  client.subscribe(202, "ObjectAdded");
  EXPECT_STREQ(client.dispatch().at(0).as<SIMCONNECT_RECV_OPEN>().szApplicationName, "SunRise");
  const DWORD swiss =
      client.createAndWait("Airbus A320 Swiss", "SWR12", gf_initAt(47.4647, 8.5492, 0, true));
  ASSERT_NE(swiss, 0u);
  // An aircraft created on the ground has its requested altitude of 0 replaced by terrain plus
  // cgToGround: 1416 + 14 = 1430.
  EXPECT_DOUBLE_EQ(simstandin::object(swiss)->position.altitude, 1416.0 + 14.0);
  // The livery's registration, not the tail number asked for.
  EXPECT_EQ(simstandin::object(swiss)->atcId, "HB-JLT");
  // This title is not in installedTitles, so no ObjectAdded event comes and the id stays 0.
  EXPECT_EQ(client.createAndWait("Boeing 737", "X1", gf_initAt(47.4647, 8.5492, 0, true)), 0u);
  // The trace is ended before its file is read back.
  simstandin::stopTrace();
  EXPECT_NE(hcy::test::readFile("trace.csv").find(",HB-JLT,"), std::string::npos);
  // All waiting messages in one call.
  client.subscribe(204, "Frame");
  simstandin::step(3);
  EXPECT_GT(client.dispatch().size(), 1u);
}

TEST_F(Scenario, BadFileChangesNothingAndSaysWhy) {
  const auto before = simstandin::user();
  // The first case pairs a good title with a bad frameRate. A loader that applied members as it
  // read them would leave title "X" behind and fail the comparison at the end.
  const struct {
    const char* text;
    const char* inMessage;
  } cases[] = {
      {"{\"user\": {\"title\": \"X\"}, \"frameRate\": \"fast\"}", "\"frameRate\" must be a number"},
      {"{\"user\": {\"latitude\": 91}}", "out of range"},
      {"[1, 2]", "not a JSON object"},
      {"{\"simulator\": ", "not a JSON object"},
      {"{\"delivery\": \"some\"}", "\"delivery\" must be"},
      {"{\"aiAtcIds\": {\"A320\": 7}}", "\"aiAtcIds\" must map titles to texts"},
  };
  for (const auto& bad : cases) {
    hcy::test::writeFile("bad.json", bad.text);
    std::string error;
    EXPECT_FALSE(simstandin::loadScenario("bad.json", &error)) << bad.text;
    EXPECT_NE(error.find(bad.inMessage), std::string::npos) << error;
  }
  std::string error;
  // A file that does not exist is reported through the same error text, with no exception.
  EXPECT_FALSE(simstandin::loadScenario("none.json", &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  EXPECT_EQ(simstandin::user().title, before.title);
  EXPECT_EQ(simstandin::user().position.latitude, before.position.latitude);
}

}  // namespace
