// Loading the park airport's file: from the download server or the
// program's folders, with its learned file, the values handed to the window
// and the feed, the errors, and the nearest-stand test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "airports/airport_data.h"
#include "airports/apf_state.h"
#include "airports/learned_airport_files.h"
#include "engine/engine_housekeeping.h"
#include "engine/park_airport_load.h"
#include "airports/stand_options.h"
#include "airports/stands.h"
#include "core/data_folders.h"
#include "core/exceptions.h"
#include "core/parameters.h"
#include "core/window_state.h"
#include "feed/rt_client.h"
#include "parkapt_fixture.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::apfText;
using hcy::test::parkposText;
using hcy::test::writeFile;
using testing::Contains;

// Two 20-m stands 30 m apart (adjacent) and one far away.
std::string lf_threeStands() {
  // A1 and A2 differ by 0.00027 degrees of latitude: 0.00027 * 60 * 1852 is about 30 m, less than
  // two radii of 20 m together. B1 is the one stand with an option.
  return parkposText("A1", 52.300000, 4.760000) + parkposText("A2", 52.300270, 4.760000) +
         parkposText("B1", 52.310000, 4.770000, 20.0,
                     "<opt reg=\"\" airl=\"KLM\" type=\"B738\" day=\"2\" hh=\"20,21\" />");
}

// The load writes to globals of the stands, the window and the feed. The fixture clears those that
// would carry over from one test to the next and gives each test a park airport.
class ParkAirportLoad : public hcy::test::ParkAptFolder {
 protected:
  void SetUp() override {
    ParkAptFolder::SetUp();
    MSFS_2020.value = false;
    lf_reset();
    // Comes after lf_reset for two reasons: lf_reset takes this same mutex itself, and it empties
    // g_parkAirport, which is filled here.
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{"EHAM", "AMS", 52.3086, 4.7639, 0.0F};
  }
  void TearDown() override {
    lf_reset();
    ParkAptFolder::TearDown();
  }
  static void lf_reset() {
    g_stands.clear();
    g_parkApfHeader = ApfHeader{};
    g_parkApfQuality = ApfQuality{};
    g_apfHandmade = false;
    g_apfLoaded = false;
    g_rtTrafficWeek = 0;
    g_learnedChanges = 0;
    // No elevation is known until a load supplies one, so a value found later must come from the
    // file read.
    g_trafficClient.groundElevation.store(std::nullopt);
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{};
  }
  // The two Qf values are arbitrary, which lets a test tell factors taken from the file from
  // factors scored anew over the stands.
  static std::string lf_stockFile(const std::string& parkpositions) {
    return apfText({{"airport_name", "Schiphol"},
                    {"publisher", "stock"},
                    {"altitude", "-11"},
                    {"RT_traffic_week", "23"},
                    {"Qf_real", "50"},
                    {"Qf_soft", "7"}},
                   parkpositions);
  }
  // Receive the results of gf_readApf. Tests that also save pass g_parkApfHeader and
  // g_parkApfQuality instead, because the save takes its header from the global.
  ApfHeader header;
  ApfQuality quality;
};

TEST_F(ParkAirportLoad, StockFileFromTheServer) {
  // The server holds the file below "MSFS/", while the caller's path starts at "archive".
  serve("MSFS/archive/stock/EHAM.xml", lf_stockFile(lf_threeStands()));
  // The file names no percentage, so the 80 must give way to 30.
  parking_percentage.value = 80;
  // An empty text means success. Otherwise the returned text is the error message.
  EXPECT_EQ(gf_readApf("archive/stock/EHAM.xml", header, quality), "");

  ASSERT_EQ(g_stands.size(), 3U);
  EXPECT_EQ(g_stands[0].index, 1);
  EXPECT_EQ(g_stands[2].index, 3);
  // Neighbours are stored by their index counted from 1, so the first stand lists 2 for A2.
  EXPECT_EQ(g_stands[0].adjacent, std::vector<std::int32_t>{2});
  EXPECT_TRUE(g_stands[2].adjacent.empty());
  EXPECT_EQ(header.airport_name, "Schiphol");
  EXPECT_EQ(header.publisher, "stock");
  EXPECT_EQ(header.altitude, -11);
  // Without a learned file the factors are those written in the airport file.
  EXPECT_EQ(quality, ApfQuality(50, 7));
  EXPECT_EQ(g_rtTrafficWeek, 23);
  EXPECT_TRUE(g_apfLoaded);
  EXPECT_EQ(parking_percentage.value, 30);
  // The altitude has three receivers: the header, the feed client and the park airport. Each is
  // checked, as each keeps its own copy.
  EXPECT_EQ(g_trafficClient.groundElevation.load(), std::optional<double>(-11.0));
  {
    std::lock_guard lock(g_parkAirportMutex);
    EXPECT_FLOAT_EQ(g_parkAirport.elevation, -11.0F);
  }
  // The downloaded file is kept under this fixed name, whatever the airport.
  EXPECT_TRUE(fs::exists("airports/park_airport.xml"));
  EXPECT_EQ(g_mainWindow.standCount, 3);
  EXPECT_EQ(g_mainWindow.qualityText, "50");
  EXPECT_EQ(g_mainWindow.airportFolderText, "stock");
  const std::vector<std::string> lines = logged();
  EXPECT_THAT(lines, Contains("Airport file read from \"archive/stock/EHAM.xml\" for Schiphol"));
  EXPECT_THAT(lines, Contains(fmt::format("          {:24}: 30%", "parking_percentage")));
  EXPECT_THAT(lines, Contains(fmt::format("          {:24}: -11 ft", "altitude")));
  EXPECT_THAT(lines, Contains(fmt::format("          {:24}: 3", "num_parkpos")));
  EXPECT_THAT(lines, Contains(fmt::format("          {:24}: 50", "quality factor")));
  EXPECT_THAT(lines, Contains(fmt::format("          {:24}: 23", "RT traffic week")));
}

TEST_F(ParkAirportLoad, LocalFileWithItsLearnedFile) {
  // "my_simaddon" in the path leads to the learned file below learned/simaddon, although the file
  // itself names "stock" as its publisher.
  writeFile("airports/my_simaddon/EHAM.xml", lf_stockFile(lf_threeStands()));
  writeFile("airports/learned/simaddon/EHAM.xml",
            apfText({{"airport_name", "Schiphol"}, {"parking_percentage", "45"}},
                    "<parkpos id=\"A1\"><opt reg=\"\" airl=\"DLH\" type=\"A320\" day=\"1\" hh=\"5\" /></parkpos>"));
  EXPECT_EQ(gf_readApf("airports/my_simaddon/EHAM.xml", header, quality), "");
  // A1 has no option in the airport file, so this one can come from the learned file alone.
  ASSERT_EQ(g_stands[0].options.size(), 1U);
  // The learned file's value replaces the 30 that would hold without it.
  EXPECT_EQ(parking_percentage.value, 45);
  // The factors are scored anew over the learned stands: two of three stands
  // have one option each on one day.
  EXPECT_EQ(quality, ApfQuality(42, 0));
  EXPECT_EQ(g_mainWindow.qualityText, "42/ 0");
  EXPECT_FALSE(g_apfHandmade);

  // Emptied so that the stands counted after the second read belong to that read.
  g_stands.clear();
  writeFile("airports/learned/simaddon/EHAM.xml",
            apfText({{"handmade", "true"}}, parkposText("H1", 52.3, 4.76) + parkposText("H2", 52.4, 4.8)));
  EXPECT_EQ(gf_readApf("airports/my_simaddon/EHAM.xml", header, quality), "");
  EXPECT_EQ(g_stands.size(), 2U);
  // The indexes are given anew after the handmade stands have replaced the archived ones, so H2 is
  // 2.
  EXPECT_EQ(g_stands[1].index, 2);
  EXPECT_TRUE(g_apfHandmade);
  EXPECT_TRUE(g_mainWindow.handmade);
  const std::vector<std::string> lines = logged();
  EXPECT_THAT(lines, Contains("A handmade airport file overruled the archived file!"));
  // The log names the handmade file as the source, but "Schiphol" still comes from the archived
  // file, since the handmade one gives no airport name.
  EXPECT_THAT(lines, Contains("Airport file read from \"" +
                              fs::path("airports/learned/simaddon/EHAM.xml").make_preferred().string() +
                              "\" for Schiphol"));
}

// The handmade mark belongs to the file read: the learned file saved for a
// plain airport read after a handmade one holds what was learned there, not
// a handmade copy of the whole airport.
TEST_F(ParkAirportLoad, APlainAirportReadAfterAHandmadeOneIsSavedAsLearned) {
  writeFile("airports/my_simaddon/EHAM.xml", lf_stockFile(lf_threeStands()));
  writeFile("airports/learned/simaddon/EHAM.xml", apfText({{"handmade", "true"}}, parkposText("H1", 52.3, 4.76)));
  // The globals are passed here because gf_saveLearnedApf later reads the publisher from
  // g_parkApfHeader.
  ASSERT_EQ(gf_readApf("airports/my_simaddon/EHAM.xml", g_parkApfHeader, g_parkApfQuality), "");
  ASSERT_TRUE(g_mainWindow.handmade);

  g_stands.clear();
  {
    std::lock_guard lock(g_parkAirportMutex);
    // The airport must be changed before the save, which takes the file name EHRD.xml from this
    // code.
    g_parkAirport = Airport{"EHRD", "RTM", 51.9569, 4.4372, 0.0F};
  }
  writeFile("airports/my_simaddon/EHRD.xml", lf_stockFile(lf_threeStands()));
  ASSERT_EQ(gf_readApf("airports/my_simaddon/EHRD.xml", g_parkApfHeader, g_parkApfQuality), "");
  EXPECT_FALSE(g_mainWindow.handmade);
  EXPECT_TRUE(loggedLine("Airport file read from \"airports/my_simaddon/EHRD.xml\" for Schiphol"));
  gf_saveLearnedApf();
  // Read from my_simaddon but saved in the stock folder: the save goes by the header's publisher,
  // which lf_stockFile sets to "stock".
  const std::string saved = hcy::test::readFile(g_learnedStockFolder / "EHRD.xml");
  EXPECT_THAT(saved, testing::Not(testing::HasSubstr("handmade")));
  // A1 was read but nothing was learned there, so a plain save leaves it out. A handmade save
  // would have written it.
  EXPECT_THAT(saved, testing::Not(testing::HasSubstr("\"A1\"")));
}

// The load hands the engine's range step down to the learned file: a file
// that switches AUTO_RANGE on has the range computed at once.
int g_rangeDecisions = 0;

TEST_F(ParkAirportLoad, LearnedFileThatSwitchesTheAutomaticRangeOnComputesIt) {
  writeFile("airports/my_simaddon/EHAM.xml", lf_stockFile(lf_threeStands()));
  writeFile("airports/learned/simaddon/EHAM.xml", apfText({{"airport_name", "Schiphol"}, {"AUTO_RANGE", "true"}}, ""));
  const bool autoRange = AUTO_RANGE.value;
  const int lateralRange = LATERAL_RANGE.value;
  AUTO_RANGE.value = false;
  g_rangeDecisions = 0;
  // The hook counts the range decisions. It is removed right after the read, so later loads do not
  // call into this test.
  g_autoRangeDecidedHook = [] { ++g_rangeDecisions; };
  EXPECT_EQ(gf_readApf("airports/my_simaddon/EHAM.xml", header, quality), "");
  g_autoRangeDecidedHook = nullptr;
  EXPECT_TRUE(AUTO_RANGE.value);
  EXPECT_EQ(g_rangeDecisions, 1);
  AUTO_RANGE.value = autoRange;
  LATERAL_RANGE.value = lateralRange;
}

TEST_F(ParkAirportLoad, WhatGoesWrong) {
  // Three kinds of failure follow, from a missing download to XML that does not parse to a file
  // without meta data. None of them may mark the airport as loaded.
  writeFile("airports/my_simaddon/BAD1.xml", "<parameters><oops>");
  writeFile("airports/my_simaddon/BAD2.xml",
            apfText({{"altitude", "3"}}, lf_threeStands(), /*withMeta=*/false));
  // The "-" stands where the stands would be, which gives a valid file without a single one.
  writeFile("airports/my_simaddon/NONE.xml", apfText({{"altitude", "3"}}, "-"));
  EXPECT_EQ(gf_readApf("archive/stock/GONE.xml", header, quality),
            "failed to download: \"" + server.downloadsUrl() + "MSFS/archive/stock/GONE.xml\"");
  // Just the beginning is compared, because the XML parser's own message follows.
  EXPECT_THAT(gf_readApf("airports/my_simaddon/BAD1.xml", header, quality),
              testing::StartsWith("airports/my_simaddon/BAD1.xml could not be loaded: "));
  EXPECT_EQ(gf_readApf("airports/my_simaddon/BAD2.xml", header, quality),
            "airports/my_simaddon/BAD2.xml but refused to load, copyright problem");
  EXPECT_FALSE(g_apfLoaded);

  EXPECT_EQ(gf_readApf("airports/my_simaddon/NONE.xml", header, quality), "no stands found");
  // A file without stands returns an error text and yet counts as loaded, so a caller cannot take
  // g_apfLoaded alone as a sign of success.
  EXPECT_TRUE(g_apfLoaded);

  {
    std::lock_guard lock(g_parkAirportMutex);
    // The same file is read again, so the different message shows that the missing airport code is
    // reported before the missing stands.
    g_parkAirport.code.clear();
  }
  EXPECT_EQ(gf_readApf("airports/my_simaddon/NONE.xml", header, quality), "gf_readApf, no park airport set");
}

TEST_F(ParkAirportLoad, UserErrorsPassToTheCaller) {
  {
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport.code = "EHAM";
  }
  // The altitude is left out. Such faults in a file's contents are thrown as UserErrorException
  // and not returned as text, so callers of gf_readApf must expect both ways.
  writeFile("airports/my_simaddon/EHAM.xml", apfText({{"publisher", "x"}}, lf_threeStands()));
  try {
    gf_readApf("airports/my_simaddon/EHAM.xml", header, quality);
    // Reached when no exception came. It records the failure and lets the test go on to the second
    // file.
    ADD_FAILURE() << "no user error";
  } catch (const hcy::UserErrorException& e) {
    EXPECT_EQ(e.code(), 65);
    EXPECT_EQ(e.text(), "Parameter altitude not found");
  }
  // Two stands share the id A1, which is a user error with a code of its own.
  writeFile("airports/my_simaddon/EHAM.xml",
            apfText({{"altitude", "1"}}, parkposText("A1", 52.3, 4.76) + parkposText("A1", 52.4, 4.76)));
  try {
    gf_readApf("airports/my_simaddon/EHAM.xml", header, quality);
    ADD_FAILURE() << "no user error";
  } catch (const hcy::UserErrorException& e) {
    EXPECT_EQ(e.code(), 94);
  }
  EXPECT_FALSE(g_apfLoaded);
}

TEST_F(ParkAirportLoad, NearestStandOfANeighbour) {
  const Airport eddf{"EDDF", "FRA", 50.03, 8.57, 0.0F};
  const Airport eham{"EHAM", "AMS", 52.3, 4.76, 0.0F};
  const Airport none{"NONE", "", 10.0, 10.0, 0.0F};
  // The stands lie near Schiphol although the file is named for EDDF. The distance is measured
  // from the position handed in, not from the airport's own.
  writeFile("airports/my_thirdparty/EDDF.xml", apfText({{"altitude", "1"}}, lf_threeStands()));
  std::string id;
  // The point is 0.0001 degrees off B1 both ways: 0.006 nautical miles north and about 0.0037
  // east, together about 0.007.
  EXPECT_NEAR(gf_readDestApfForClosestStand(eddf, 52.3101, 4.7701, id), 0.0072, 0.001);
  EXPECT_EQ(id, "B1");

  // A downloaded file without stands: 100, and its copy goes.
  serve("MSFS/archive/stock/EHAM.xml", apfText({{"altitude", "1"}}, "-"));
  // Removes the "B1" of the first search, so the empty id checked below belongs to this call.
  id.clear();
  EXPECT_EQ(gf_readDestApfForClosestStand(eham, 52.3, 4.76, id), 100.0);
  EXPECT_EQ(id, "");
  EXPECT_FALSE(fs::exists("airport.xml"));

  serve("MSFS/archive/stock/EHAM.xml", apfText({{"altitude", "1"}}, lf_threeStands()));
  // The position is exactly that of A1, so the distance is almost zero, and A2 some 30 m away must
  // lose.
  EXPECT_LT(gf_readDestApfForClosestStand(eham, 52.3, 4.76, id), 0.001);
  EXPECT_EQ(id, "A1");
  // With stands in it the downloaded copy stays, under another name than the park airport's own
  // copy.
  EXPECT_TRUE(fs::exists("airport.xml"));

  // No file for NONE exists in the folders or on the server. The result is the same 100 as for a
  // file without stands, so a caller cannot tell the two apart by it.
  EXPECT_EQ(gf_readDestApfForClosestStand(none, 10.0, 10.0, id), 100.0);
}

}  // namespace
