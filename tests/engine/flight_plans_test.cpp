// The AI flight plans: the file of one aircraft, its hand-over to the
// simulator and the folder's life.
#include <windows.h>

#include <SimConnect.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <simconnect_standin.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/data_folders.h"
#include "core/parameters.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "engine/flight_plans.h"
#include "engine/sim_client.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;

// Binary mode keeps the \r\n pairs that text mode on Windows would turn into \n, so a comparison
// with lf_plan checks the line ends too. A file that cannot be opened reads as an empty string,
// which shows up as a mismatch.
std::string lf_readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives the whole expected document, so the tests compare files byte for byte. The arguments go in
// as they are: a caller expecting escaped text must pass it already escaped.
std::string lf_plan(const std::string& rules, const std::string& from, const std::string& to) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<SimBase.Document Type=\"AceXML\" version=\"4,3\">\r\n"
         "<FlightPlan.FlightPlan>\r\n"
         "<FPType>" +
         rules + "</FPType>\r\n<DepartureID>" + from + "</DepartureID>\r\n<DestinationID>" + to +
         "</DestinationID>\r\n"
         "</FlightPlan.FlightPlan>\r\n"
         "</SimBase.Document>\r\n";
}

// Picks the flight plan calls out of the log, in the order they were made, so that other logged
// calls do not disturb the counts.
std::vector<simstandin::CallRecord> lf_planCalls() {
  std::vector<simstandin::CallRecord> found;
  for (const simstandin::CallRecord& call : simstandin::calls()) {
    if (call.call == simstandin::Call::AISetAircraftFlightPlan) {
      found.push_back(call);
    }
  }
  return found;
}

class FlightPlanTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    // The base goes first because the folders made below must land in the temporary folder when
    // g_dataFolder is relative.
    InTempFolder::SetUp();
    // The user's application-data folder, which Windows always has.
    std::filesystem::create_directories(g_dataFolder.parent_path());
    ASSERT_TRUE(gf_createFlightPlanFolder());
    simstandin::reset();
    HANDLE handle = nullptr;
    ASSERT_EQ(SimConnect_Open(&handle, "HLCR", nullptr, 0, nullptr, 0), S_OK);
    simstandin::setCallLog(true);
    // sendFlightPlan is given no handle, so the open connection is handed over through this
    // global.
    g_simConnectHandle = handle;
  }

  void TearDown() override {
    // The global holds the only copy of the handle, so it is closed before being cleared.
    SimConnect_Close(g_simConnectHandle.load());
    g_simConnectHandle = nullptr;
    InTempFolder::TearDown();
  }

  // Object id 7 is why the tests of sendFlightPlan look for 7.pln. Tests that call
  // gf_writeFlightPlan choose the path themselves.
  static LiveAircraft aircraft(std::uint32_t category, const char* origin, const char* destination) {
    AircraftInfo info;
    info.callsign = "KLM1";
    info.registration = "PHBXA";
    info.category = static_cast<AircraftCategory>(category);
    info.origin = origin;
    info.destination = destination;
    LiveAircraft live(PositionSample{}, std::move(info), 0.0);
    live.objectId = 7;
    live.simState = kInSimulator;
    return live;
  }
};

TEST_F(FlightPlanTest, FlightRulesFollowTheCategory) {
  for (const auto& [category, rules] :
       {std::pair{1U, "IFR"}, std::pair{2U, "IFR"}, std::pair{3U, "IFR"}, std::pair{0U, "VFR"},
        std::pair{4U, "VFR"}, std::pair{5U, "VFR"}}) {
    // The category doubles as the object id, so each round writes a file of its own: category 4
    // goes to 4.pln.
    const std::filesystem::path path = g_flightPlanFolder / gf_flightPlanFileName(category);
    ASSERT_TRUE(gf_writeFlightPlan(path, aircraft(category, "EHAM", "LFPG")));
    EXPECT_EQ(lf_readAll(path), lf_plan(rules, "EHAM", "LFPG")) << category;
  }
  EXPECT_EQ(gf_flightPlanFileName(4711), L"4711.pln");
}

TEST_F(FlightPlanTest, FeedTextCannotChangeTheDocument) {
  const std::filesystem::path path = g_flightPlanFolder / L"1.pln";
  // Unescaped, the origin would close its own element and open another. The exact match also
  // catches double escaping, where &lt; would become &amp;lt;.
  ASSERT_TRUE(gf_writeFlightPlan(path, aircraft(2, "</DepartureID><X>", "A&B")));
  EXPECT_EQ(lf_readAll(path), lf_plan("IFR", "&lt;/DepartureID&gt;&lt;X&gt;", "A&amp;B"));
}

TEST_F(FlightPlanTest, ServingMsfs2020ThePlanGoesToTheSimulator) {
  // The simulator choice is a global, so each test that sends a plan sets it first.
  MSFS_2020.value = true;
  LiveAircraft live = aircraft(2, "EHAM", "LFPG");
  live.sendFlightPlan();
  EXPECT_TRUE(live.flightPlanWritten);
  const std::filesystem::path path = g_flightPlanFolder / "7.pln";
  EXPECT_EQ(lf_readAll(path), lf_plan("IFR", "EHAM", "LFPG"));
  const auto calls = lf_planCalls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_THAT(calls[0].arguments, HasSubstr("7.pln"));
  EXPECT_THAT(calls[0].arguments, HasSubstr("110"));
}

TEST_F(FlightPlanTest, ServingMsfs2024ThePlanIsOnlyWritten) {
  MSFS_2020.value = false;
  LiveAircraft live = aircraft(5, "EHAM", "EHRD");
  live.sendFlightPlan();
  EXPECT_TRUE(live.flightPlanWritten);
  EXPECT_EQ(lf_readAll(g_flightPlanFolder / "7.pln"), lf_plan("VFR", "EHAM", "EHRD"));
  EXPECT_THAT(lf_planCalls(), IsEmpty());
}

TEST_F(FlightPlanTest, WithoutBothAirportsNothingHappens) {
  MSFS_2020.value = true;
  // One empty airport is enough to stop the plan; here the origin is known.
  LiveAircraft live = aircraft(2, "EHAM", "");
  live.flightPlanWritten = true;  // from an earlier object: left as it is
  live.sendFlightPlan();
  EXPECT_TRUE(live.flightPlanWritten);
  EXPECT_FALSE(std::filesystem::exists(g_flightPlanFolder / "7.pln"));
  EXPECT_THAT(lf_planCalls(), IsEmpty());
}

TEST_F(FlightPlanTest, FailuresAreShownAndClearTheFlag) {
  MSFS_2020.value = true;
  // The simulator refuses the call: the file stays for the folder's removal.
  LiveAircraft refused = aircraft(2, "EHAM", "LFPG");
  // Set beforehand so that false afterwards proves the failure cleared it.
  refused.flightPlanWritten = true;
  simstandin::failNext(simstandin::Call::AISetAircraftFlightPlan);
  auto lines = hcy::test::loggedLines([&] { refused.sendFlightPlan(); });
  EXPECT_FALSE(refused.flightPlanWritten);
  // The file is written before the simulator is called, so a refused call leaves it behind.
  EXPECT_TRUE(std::filesystem::exists(g_flightPlanFolder / "7.pln"));
  EXPECT_THAT(lines, Contains(HasSubstr(" creating a flight plan failed !")));
  g_mainWindow.clearInfo();

  // The folder is gone: no file, no call.
  ASSERT_TRUE(gf_removeFlightPlanFolder());
  LiveAircraft homeless = aircraft(2, "EHAM", "LFPG");
  lines = hcy::test::loggedLines([&] { homeless.sendFlightPlan(); });
  EXPECT_FALSE(homeless.flightPlanWritten);
  // The one call is the refused one from above, which is logged as well; the second aircraft added
  // none.
  EXPECT_EQ(lf_planCalls().size(), 1U);
  EXPECT_THAT(lines, Contains(homeless.shortText() + " creating a flight plan failed !"));
}

TEST_F(FlightPlanTest, FolderIsRemovedWithItsPlans) {
  // A plan inside means the removal has to cope with a folder that is not empty.
  ASSERT_TRUE(gf_writeFlightPlan(g_flightPlanFolder / "3.pln", aircraft(2, "EHAM", "LFPG")));
  EXPECT_TRUE(gf_removeFlightPlanFolder());
  EXPECT_FALSE(std::filesystem::exists(g_dataFolder / "orig_dest"));
  // Removing a folder that is not there is done at once.
  EXPECT_TRUE(gf_removeFlightPlanFolder());
  // A new start-up makes it again, also without the application-data folder.
  ASSERT_TRUE(g_dataFolder.is_relative()) << "only inside the test folder";
  // This takes away the parent as well, so the next call has to create both levels. The check
  // above stops the test before an absolute path could be deleted.
  std::filesystem::remove_all(g_dataFolder);
  EXPECT_TRUE(gf_createFlightPlanFolder());
  EXPECT_TRUE(std::filesystem::is_directory(g_dataFolder / "orig_dest"));
}

}  // namespace
