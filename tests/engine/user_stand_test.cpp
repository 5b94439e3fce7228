// The stand under the user aircraft and the user's reserved stand, served on
// the main-loop thread from what the SimConnect thread stored and asked for.
#include "link_fixture.h"

#include "engine/park_airports.h"
#include "airports/stands.h"
#include "core/data_folders.h"
#include "engine/user_stand.h"

using namespace linktest;

namespace {

// Two stands at Schiphol, about 80 m apart.
constexpr double kD7Latitude = 52.3080;
constexpr double kD7Longitude = 4.7640;
constexpr double kD8Latitude = 52.3087;
constexpr double kD8Longitude = 4.7640;

// The user block and on-ground reply as the SimConnect thread stores them.
void userAt(double latitude, double longitude, double groundVelocity, bool onGround = true) {
  UserSimData block;
  block.latitude = latitude;
  block.longitude = longitude;
  block.groundVelocity = groundVelocity;
  gf_objectData(109, 1, block).dispatch();
  gf_objectData(108, 1, std::int64_t{onGround ? 1 : 0}).dispatch();
}

class UserStand : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    std::filesystem::create_directories(g_airportsFolder);
    g_stands = {{1, "D7", kD7Latitude, kD7Longitude, 0.0, 0.01}, {2, "D8", kD8Latitude, kD8Longitude, 0.0, 0.01}};
    gf_clearNearestStandCache();
    g_parkAirport = {"EHAM", "AMS", 52.3086, 4.7639, -11.0};
    g_parkAirports = {{"EHAM", "", 52.3086, 4.7639, 0.0}};
    hcy::test::writeFile(g_myParkAirportsPath, "EDDF\nEHAM\n");
  }

  static std::string parkAirportsFile() { return hcy::test::readTextFile(g_myParkAirportsPath); }
};

TEST_F(UserStand, StandUnderTheUserIsShownOnlyWhileOnTheGroundAtIt) {
  userAt(kD7Latitude + 0.0001, kD7Longitude, 0.0);  // 11 m from D7
  gf_serveUserStandRequests();
  EXPECT_EQ(gf_windowText(&MainWindow::userStandText), "D7");
  EXPECT_EQ(g_userStandName, "D7");

  userAt(kD8Latitude, kD8Longitude + 0.0006, 3.0);  // about 40 m from D8
  gf_serveUserStandRequests();
  EXPECT_EQ(gf_windowText(&MainWindow::userStandText), "D8");

  userAt(kD8Latitude + 0.002, kD8Longitude, 8.0);  // taxiing away
  gf_serveUserStandRequests();
  EXPECT_EQ(gf_windowText(&MainWindow::userStandText), "");
  EXPECT_EQ(g_userStandName, "");

  userAt(kD7Latitude, kD7Longitude, 0.0, false);  // above the stand
  gf_serveUserStandRequests();
  EXPECT_EQ(gf_windowText(&MainWindow::userStandText), "");
}

TEST_F(UserStand, LoadedFlightRecordsTheReservedStandOnTheMainLoop) {
  userAt(kD7Latitude, kD7Longitude, 1.5);
  gf_event(205, 0).dispatch();  // on the SimConnect thread: only asks
  EXPECT_EQ(parkAirportsFile(), "EDDF\nEHAM\n");

  gf_serveUserStandRequests();
  EXPECT_EQ(parkAirportsFile(), "EDDF\nEHAM,D7\n");
  EXPECT_EQ(g_parkAirports.front().stand, "D7");
  EXPECT_EQ(gf_countLines("my_park_airports.txt:EHAM,D7 updated stand"), 1);

  // Served once: the request is gone, and the same stand changes nothing.
  EXPECT_FALSE(g_userAtStandRequested);
  g_userAtStandRequested = true;
  gf_serveUserStandRequests();
  EXPECT_EQ(gf_countLines("my_park_airports.txt:EHAM,D7 updated stand"), 1);
}

struct NoRecord {
  const char* what;
  std::function<void()> arrange;
};

void PrintTo(const NoRecord& c, std::ostream* out) { *out << c.what; }

class UserStandNotRecorded : public UserStand, public ::testing::WithParamInterface<NoRecord> {};

TEST_P(UserStandNotRecorded, LeavesTheListAlone) {
  userAt(kD7Latitude, kD7Longitude, 1.0);
  GetParam().arrange();
  g_userAtStandRequested = true;
  gf_serveUserStandRequests();
  EXPECT_EQ(parkAirportsFile(), "EDDF\nEHAM\n");
  EXPECT_EQ(g_parkAirports.front().stand, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserStandNotRecorded,
    ::testing::Values(NoRecord{"moving", [] { userAt(kD7Latitude, kD7Longitude, 2.5); }},
                      NoRecord{"state unknown", [] { g_userStateKnown = false; }},
                      NoRecord{"first entry is another airport",
                               [] { g_parkAirports.push_front({"EDDF", "", 50.03, 8.57, 0.0}); }},
                      NoRecord{"no stand there", [] { userAt(kD7Latitude + 0.01, kD7Longitude, 0.0); }}),
    NameFromWhat());

}  // namespace
