// The decoder of add-on airport BGL files, on small files written by the
// test: stands and helipads of an airport, the skipped entries, duplicate
// ids, identifiers, altitudes, broken files and MSFS 2024's records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "airports/addon_airport_files.h"
#include "airports/airport_data.h"
#include "airports/bgl_decoder.h"
#include "airports/scan_log.h"
#include "core/data_folders.h"
#include "core/parameters.h"
#include "core/scan_tasks.h"
#include "core/utf.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"
#include "support/bgl_builder.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace hcy::test;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

// One parkpos of a generated file, its attributes as written.
using ParkPos = std::map<std::string, std::string>;

class BglDecoder : public InTempFolder {
 protected:
  void SetUp() override {
    g_airportScanLog.clear();
    g_airportScanSucceeded = false;
    g_tbloCount = 0;
    g_runningTasks = 0;
    MSFS_2020.value = true;
    g_dbPublisherGroups = {{"Some Publisher", "SomePub"}};
    g_dbSimAddons20.clear();
    g_dbThirdParties20 = {{"Some Publisher", {"EHAM2"}}};
    g_dbThirdParties24 = {{"Some Publisher", {"EHAM2"}}};
    g_airportNames = {{"EHAM", "Schiphol"}};
    g_airports = {Airport{"EHAM", "AMS", 52.3, 4.76, -11.0F}};
    fs::create_directories(g_mySimaddonFolder);
    fs::create_directories(g_myThirdpartyFolder);
  }

  // Writes the file into a package and runs its task, which must end it.
  fs::path lf_decode(const std::string& bytes, const std::string& package = "pkg") {
    const fs::path path = folder() / "Community" / package / "scenery" / "x.bgl";
    writeFile(path, bytes);
    g_runningTasks = 1;
    gf_toParkingPositions(path);
    EXPECT_EQ(g_runningTasks.load(), 0);
    return path;
  }

  static std::vector<ParkPos> lf_generated(const std::string& icao = "EHAM") {
    pugi::xml_document document;
    std::vector<ParkPos> stands;
    if (!document.load_file(("airports/my_thirdparty/" + icao + ".xml").c_str())) {
      return stands;
    }
    for (const pugi::xml_node& node : document.child("parkpositions").children("parkpos")) {
      ParkPos attributes;
      for (const pugi::xml_attribute& attribute : node.attributes()) {
        attributes[attribute.name()] = attribute.value();
      }
      stands.push_back(attributes);
    }
    return stands;
  }

  static std::vector<std::string> lf_ids(const std::vector<ParkPos>& stands) {
    std::vector<std::string> ids;
    for (const ParkPos& stand : stands) {
      ids.push_back(stand.at("id"));
    }
    return ids;
  }

  static std::string lf_parameter(const std::string& name) {
    pugi::xml_document document;
    document.load_file("airports/my_thirdparty/EHAM.xml");
    return document.select_node(("/parameters/parameter[@name='" + name + "']").c_str())
        .node()
        .attribute("value")
        .value();
  }

  static std::vector<std::string> lf_log() {
    const std::lock_guard<std::mutex> lock(g_airportScanLogMutex);
    return g_airportScanLog;
  }

  static bool lf_logHas(const std::string& start) {
    for (const std::string& line : lf_log()) {
      if (line.starts_with(start)) {
        return true;
      }
    }
    return false;
  }
};

BglParking lf_parking(unsigned nameCode, unsigned number, unsigned type, float radius = 20.0F) {
  BglParking parking;
  parking.nameCode = nameCode;
  parking.number = number;
  parking.type = type;
  parking.radius = radius;
  parking.latitude = 52.3 + number * 0.001;
  return parking;
}

TEST_F(BglDecoder, AirportBecomesAGeneratedFileOfItsStandsAndHelipads) {
  BglParking cargo = lf_parking(2, 3, 5, 30.0F);  // p3
  cargo.heading = 0.0F;
  cargo.extraItems = 2;
  const std::vector<BglParking> entries = {
      lf_parking(10, 12, 1),  // g12, ramp
      cargo,
      lf_parking(12, 7, 8),   // A7, neither ramp nor cargo
      lf_parking(0, 9, 14),   // 9, ramp
      lf_parking(10, 20, 0),  // no stand
      lf_parking(10, 21, 12),
      lf_parking(10, 22, 13),
  };
  lf_decode(bglFile({bglAirport("EHAM", 3048, {bglHelipad(52.31, 4.77, 20.0F), bglParkingList(entries)})}));
  const std::vector<ParkPos> stands = lf_generated();
  ASSERT_THAT(lf_ids(stands), ElementsAre("9", "A7", "g12", "helipad1", "p3"));
  EXPECT_EQ(stands[2].at("ramp"), "true");
  EXPECT_EQ(stands[2].at("cargo"), "false");
  EXPECT_EQ(stands[2].at("heading"), "90.0");
  EXPECT_EQ(stands[2].at("latitude"), "52.312000");
  EXPECT_EQ(stands[2].at("longitude"), "4.760000");
  EXPECT_EQ(stands[1].at("ramp"), "false");
  EXPECT_EQ(stands[1].at("cargo"), "false");
  EXPECT_EQ(stands[0].at("ramp"), "true");
  EXPECT_EQ(stands[4].at("cargo"), "true");
  EXPECT_EQ(stands[4].at("ramp"), "true");
  EXPECT_EQ(stands[4].at("heading"), "360.0");  // a stored 0 is north, kept as a full turn
  EXPECT_EQ(stands[4].at("radius"), "30.0");
  EXPECT_EQ(stands[3].at("heli"), "true");
  EXPECT_EQ(stands[3].at("heading"), "0.0");
  EXPECT_EQ(stands[3].at("radius"), "10.0");
  EXPECT_EQ(lf_parameter("airport_name"), "Schiphol");
  EXPECT_EQ(lf_parameter("altitude"), "10");
  EXPECT_EQ(lf_parameter("publisher"), "unknown");
  EXPECT_THAT(lf_log(), Contains("Generated EHAM.xml: 5 positions, of which 1 helipad"));
  EXPECT_TRUE(g_airportScanSucceeded);
}

// A file far larger than the decoder's read window (256 kB): a sub-record
// larger than the window before the parking list, stands of about 1 kB each
// over several windows, so that entries lie across the ends of windows, and
// a second airport section whose sub-section header lies back near the
// start of the file. Decoded after the scan's airport-section test, which
// gives the section table, and without it.
TEST_F(BglDecoder, AFileLargerThanTheReadWindowIsDecodedWhole) {
  std::vector<BglParking> many;
  for (unsigned number = 1; number <= 1000; ++number) {
    BglParking entry = lf_parking(10, number, 1, 10.0F + static_cast<float>(number % 50));
    entry.extraItems = 200 + number % 50;  // 856 to 1052 bytes an entry
    many.push_back(entry);
  }
  const std::string scenery = bglRecord(0xCE, std::string(600 * 1024, '\x11'));
  const std::string file =
      bglFile({bglAirport("EHAM", 0, {scenery, bglParkingList(many)}),
               bglAirport("LOWI", 0, {bglParkingList({lf_parking(10, 1, 1), lf_parking(10, 2, 1)})})},
              {BglSection{3, 0, 0}, BglSection{3, 0, 1}});
  ASSERT_GT(file.size(), 5U * 256 * 1024);
  const fs::path path = folder() / "Community" / "pkg" / "scenery" / "x.bgl";
  writeFile(path, file);
  for (const bool tested : {true, false}) {
    SCOPED_TRACE(tested ? "after the section test" : "without it");
    fs::remove_all(g_myThirdpartyFolder);
    fs::create_directories(g_myThirdpartyFolder);
    BglFile bgl(path);
    if (tested) {
      ASSERT_TRUE(bgl.hasAirportSection());
    }
    g_runningTasks = 1;
    gf_toParkingPositions(bgl);
    std::map<std::string, ParkPos> byId;
    for (const ParkPos& stand : lf_generated()) {
      byId[stand.at("id")] = stand;
    }
    ASSERT_EQ(byId.size(), 1000U);
    for (const unsigned number : {1U, 2U, 255U, 256U, 317U, 640U, 999U, 1000U}) {
      const ParkPos& stand = byId.at("g" + std::to_string(number));
      EXPECT_NEAR(std::stod(stand.at("latitude")), 52.3 + number * 0.001, 1e-6) << number;
      EXPECT_EQ(stand.at("radius"), fmt::format("{:.1f}", 10.0 + number % 50)) << number;
    }
    EXPECT_EQ(lf_generated("LOWI").size(), 2U);
  }
}

// The words as the decoder reads them, in the orders its walks read them:
// on in small steps with a look back at a record's first fields, jumps far
// ahead and far back, the words of the section test's read and those just
// after them, and a last word that the file ends inside, read after the
// buffer held other words. A file of 1.2 MB whose word i is i.
TEST_F(BglDecoder, WordsReadInAnyOrderAreTheFilesOwn) {
  constexpr std::uint32_t kWords = 300000;
  std::string bytes(4 * kWords + 2, '\0');
  for (std::uint32_t i = 0; i < kWords; ++i) {
    bglPatch(bytes, 4 * i, i);
  }
  bytes[4 * kWords] = '\x5A';
  bytes[4 * kWords + 1] = '\x01';
  bglPatch(bytes, 4 * 5, 3);  // three sections, none an airport: the test reads the table
  writeFile("x.bgl", bytes);
  const auto expected = [](std::size_t index) -> std::uint32_t {
    return index == 5 ? 3 : index == kWords ? 0x015A : static_cast<std::uint32_t>(index);
  };
  for (const bool tested : {true, false}) {
    SCOPED_TRACE(tested ? "after the section test" : "without it");
    BglFile file("x.bgl");
    if (tested) {
      EXPECT_FALSE(file.hasAirportSection());
      ASSERT_EQ(file.head().size(), 14U + 5U * 3U);
    }
    BglWords words(file);
    ASSERT_EQ(words.bytes(), bytes.size());
    ASSERT_EQ(words.size(), kWords + 1);
    std::mt19937 steps(29);
    // On through the whole file in steps of a record's size or less, each
    // word followed by one 40 words back (a record's first fields), then
    // jumps anywhere, each with a few steps on.
    for (std::size_t index = 0; index + 1 < words.size(); index = std::min(index + 1 + steps() % 40, words.size() - 1)) {
      ASSERT_EQ(words[index], expected(index)) << index;
      if (index >= 40) {
        ASSERT_EQ(words[index - 40], expected(index - 40)) << index - 40;
      }
    }
    for (int jump = 0; jump < 200; ++jump) {
      for (std::size_t index = steps() % words.size(), step = 0; step < 5 && index < words.size();
           ++step, index += steps() % 120) {
        ASSERT_EQ(words[index], expected(index)) << index;
      }
    }
    for (const std::size_t last : {std::size_t{28}, std::size_t{29}, std::size_t{30}, std::size_t{kWords}}) {
      EXPECT_EQ(words[kWords / 2], expected(kWords / 2));  // the window elsewhere first
      EXPECT_EQ(words[last], expected(last)) << last;
    }
  }
}

TEST_F(BglDecoder, RadiiAndPositionsOutsideTheirLimitsAreSkipped) {
  BglParking nullArea = lf_parking(10, 5, 1);
  nullArea.latitude = 0.0005;
  nullArea.longitude = 0.03;
  BglParking nearNull = lf_parking(10, 6, 1);
  nearNull.latitude = 0.001;
  nearNull.longitude = 0.03;
  const std::vector<BglParking> entries = {
      lf_parking(10, 1, 1, 1.0F), lf_parking(10, 2, 1, 200.0F), lf_parking(10, 3, 1, 1.5F),
      lf_parking(10, 4, 1, 199.9F), lf_parking(10, 7, 1, std::numeric_limits<float>::quiet_NaN()),
      nullArea, nearNull,
  };
  const fs::path path = lf_decode(bglFile({bglAirport("EHAM", 0, {bglParkingList(entries)})}));
  EXPECT_THAT(lf_ids(lf_generated()), ElementsAre("g3", "g4", "g6"));
  const std::string pathText = gf_pathToUtf8(path);
  EXPECT_THAT(lf_log(), Contains("skipped position with radius 1.0 meters, in " + pathText));
  EXPECT_THAT(lf_log(), Contains("skipped position with radius 200.0 meters, in " + pathText));
  EXPECT_TRUE(lf_logHas("skipped position with radius NAN meters"));
  EXPECT_TRUE(lf_logHas("lat/lon: 0.000500,0.030000, incorrect (skipped) "));
}

TEST_F(BglDecoder, EqualIdsAreLetteredByDecreasingRadius) {
  std::vector<BglParking> entries;
  const float radii[] = {10.0F, 40.0F, 20.0F, 40.0F, 30.0F, 15.0F, 25.0F, 50.0F};
  for (const float radius : radii) {
    entries.push_back(lf_parking(10, 5, 1, radius));
  }
  const fs::path path = lf_decode(bglFile({bglAirport("EHAM", 0, {bglParkingList(entries)})}));
  std::map<std::string, std::string> radiusOf;
  for (const ParkPos& stand : lf_generated()) {
    radiusOf[stand.at("id")] = stand.at("radius");
  }
  const std::map<std::string, std::string> expected = {{"g5", "40.0"},  {"g5a", "40.0"}, {"g5b", "30.0"},
                                                       {"g5c", "25.0"}, {"g5d", "20.0"}, {"g5e", "15.0"},
                                                       {"g5f", "10.0"}};
  EXPECT_EQ(radiusOf, expected);  // the eighth (50 m) finds no letter left
  EXPECT_THAT(lf_log(), Contains("===> Warning more then 6 the same ids g5, in " + gf_pathToUtf8(path)));
}

// Name codes of one prefix ("p" is 2 and 59, none is 0 and 11) give one id;
// other prefixes and numbers give ids of their own, even more than the
// letters for one id.
TEST_F(BglDecoder, IdsAreEqualByTheirTextWhateverTheNameCode) {
  const std::vector<BglParking> entries = {
      lf_parking(2, 5, 1, 20.0F), lf_parking(59, 5, 1, 30.0F), lf_parking(0, 7, 1), lf_parking(11, 7, 1),
      lf_parking(10, 5, 1),       lf_parking(3, 5, 1),         lf_parking(2, 6, 1), lf_parking(12, 5, 1),
      lf_parking(1, 5, 1),        lf_parking(4, 5, 1),         lf_parking(5, 5, 1),
  };
  lf_decode(bglFile({bglAirport("EHAM", 0, {bglParkingList(entries)})}));
  std::map<std::string, std::string> radiusOf;
  for (const ParkPos& stand : lf_generated()) {
    radiusOf[stand.at("id")] = stand.at("radius");
  }
  const std::map<std::string, std::string> expected = {
      {"7", "20.0"},   {"7a", "20.0"},  {"A5", "20.0"}, {"ep5", "20.0"}, {"g5", "20.0"}, {"np5", "20.0"},
      {"p5", "30.0"},  {"p5a", "20.0"}, {"p6", "20.0"}, {"r5", "20.0"},  {"sep5", "20.0"}};
  EXPECT_EQ(radiusOf, expected);
}

TEST_F(BglDecoder, HelipadsTwiceAtOnePlaceAndAfterTheParkingList) {
  const std::string airport = bglAirport("EHAM", 0,
                                         {bglHelipad(52.31, 4.77, 20.0F), bglHelipad(52.31, 4.77, 30.0F),
                                          bglHelipad(52.32, 4.78, 16.0F), bglParkingList({lf_parking(10, 1, 1)}),
                                          bglHelipad(52.33, 4.79, 20.0F)});
  lf_decode(bglFile({airport}));
  EXPECT_THAT(lf_ids(lf_generated()), ElementsAre("g1", "helipad1", "helipad2"));
  EXPECT_THAT(lf_log(), Contains("double helipad Schiphol (skipped) 52.310000,4.770000"));
}

TEST_F(BglDecoder, SubRecordOfSizeZeroEndsTheAirport) {
  std::string empty = bglRecord(0x99, "");
  bglPatch(empty, 0, 0x99);  // id 0x99, size 0
  lf_decode(bglFile({bglAirport("EHAM", 0, {empty, bglParkingList({lf_parking(10, 1, 1)})})}));
  EXPECT_FALSE(fs::exists("airports/my_thirdparty/EHAM.xml"));
}

TEST_F(BglDecoder, Identifiers) {
  struct Case {
    std::uint32_t value;
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {0x01BA5180, "EHAM", true},  {0x0262E680, "KSEA", true}, {bglIcao("LOWI"), "LOWI", true},
      {bglIcao("EH12"), "EH12", true},  {0x000BA3C0, "EHA", false}, {bglIcao("EHAMX"), "EHAMX", false},
      {37U << 5, "", false},       {(38U * 38 * 38 * 16 + 0) << 5, "E   ", false},
  };
  for (const Case& c : cases) {
    bool valid = !c.valid;
    EXPECT_EQ(gf_decodeIdentifierOrRegionCode(c.value, valid), c.text) << c.value;
    EXPECT_EQ(valid, c.valid) << c.value;
  }
  // Airports whose identifier is not valid are passed over.
  lf_decode(bglFile({bglAirportRaw(0x000BA3C0, 0, {bglParkingList({lf_parking(10, 1, 1)})})}));
  EXPECT_TRUE(fs::is_empty(g_myThirdpartyFolder));
}

TEST_F(BglDecoder, AltitudeLimits) {
  const std::vector<std::pair<std::uint32_t, std::string>> cases = {
      {0xFFFFF000U, "0"}, {3048000, "10000"}, {3048305, "0"}, {304800, "1000"}};
  for (const auto& [millimetres, feet] : cases) {
    lf_decode(bglFile({bglAirport("EHAM", millimetres, {bglParkingList({lf_parking(10, 1, 1)})})}));
    EXPECT_EQ(lf_parameter("altitude"), feet) << millimetres;
  }
}

TEST_F(BglDecoder, BrokenFilesYieldNothingOrEndTheTaskWithTheError) {
  const std::string good = bglFile({bglAirport("EHAM", 0, {bglParkingList({lf_parking(10, 1, 1)})})});
  std::string smallHeader = good;
  bglPatch(smallHeader, 4, 0x30);
  lf_decode(smallHeader);
  lf_decode(good.substr(0, 59));
  EXPECT_TRUE(fs::is_empty(g_myThirdpartyFolder));

  std::string pastTheEnd = good;
  bglPatch(pastTheEnd, 56 + 12, 100000);
  const fs::path path = folder() / "Community" / "pkg" / "scenery" / "x.bgl";
  writeFile(path, pastTheEnd);
  g_runningTasks = 1;
  bool thrown = false;
  const std::vector<std::string> lines = loggedLines([&] {
    try {
      gf_toParkingPositions(path);
    } catch (const std::out_of_range&) {
      thrown = true;
    }
  });
  EXPECT_TRUE(thrown);
  EXPECT_EQ(g_runningTasks.load(), 0);
  EXPECT_THAT(lines, Contains("===> Exception in lf_toParkingPositions: " + gf_pathToUtf8(path)));

  // A parking count beyond the data: the airports before it keep their file.
  std::string tooMany = bglParkingList({lf_parking(10, 1, 1)});
  bglPatch(tooMany, 4, 0x0009'0000);  // 9 entries, size field's high half 0
  const std::string twoAirports =
      bglFile({bglAirport("EHAM", 0, {bglParkingList({lf_parking(10, 1, 1)})}), bglAirport("LOWI", 0, {tooMany})});
  EXPECT_THROW(lf_decode(twoAirports), std::out_of_range);
  EXPECT_EQ(g_runningTasks.load(), 0);
  EXPECT_TRUE(fs::exists("airports/my_thirdparty/EHAM.xml"));
}

TEST_F(BglDecoder, AirportSectionTest) {
  const std::string airport = bglFile({bglAirport("EHAM", 0, {})});
  const std::string other = bglFile({bglAirport("EHAM", 0, {})}, {BglSection{4, 0, 0}});
  const std::string skippedFlag = bglFile({bglAirport("EHAM", 0, {})}, {BglSection{4, 0, 0}, BglSection{3, 0x10000, 0}});
  const std::vector<std::pair<std::string, bool>> cases = {
      {airport, true}, {other, false}, {skippedFlag, true}, {airport.substr(0, 14), false},
      {airport.substr(0, 76), false},  // the table, but nothing after it
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    writeFile("x.bgl", cases[i].first);
    EXPECT_EQ(gf_hasAirportSection("x.bgl"), cases[i].second) << i;
  }
  EXPECT_FALSE(gf_hasAirportSection("missing.bgl"));
}

TEST_F(BglDecoder, LinkedAirportIsGeneratedTooOnlyWithMoreStandsThanArchived) {
  const auto stands = [](unsigned count) {
    std::vector<BglParking> entries;
    for (unsigned i = 1; i <= count; ++i) {
      entries.push_back(lf_parking(10, i, 1));
    }
    return bglFile({bglAirport("EHAM", 0, {bglParkingList(entries)})});
  };
  lf_decode(stands(2), "somepub-eham");
  EXPECT_TRUE(fs::exists("airports/my_thirdparty/EHAM.txt"));
  EXPECT_FALSE(fs::exists("airports/my_thirdparty/EHAM.xml"));

  lf_decode(stands(3), "somepub-eham");
  EXPECT_EQ(lf_generated().size(), 3U);
  EXPECT_THAT(lf_log(), Contains("===> EHAM has 3 parkpos while archived one has 2"));

  // MSFS 2024 does not decode a linked airport at all.
  fs::remove("airports/my_thirdparty/EHAM.xml");
  MSFS_2020.value = false;
  lf_decode(stands(3), "somepub-eham");
  EXPECT_FALSE(fs::exists("airports/my_thirdparty/EHAM.xml"));
}

TEST_F(BglDecoder, Msfs2024RecordItCannotReadMakesTheFileNotRecognised) {
  MSFS_2020.value = false;
  const std::string records = bglFile({bglRecord(0x113, std::string(10, '\0')),
                                       bglAirport("EHAM", 0, {bglParkingList({lf_parking(10, 1, 1)})})});
  const fs::path path = lf_decode(records);
  EXPECT_THAT(lf_log(), Contains("\n==> Not recognised airport " + gf_pathToUtf8(path)));
  EXPECT_FALSE(fs::exists("airports/my_thirdparty/EHAM.xml"));

  // MSFS 2020 steps over it.
  MSFS_2020.value = true;
  lf_decode(records);
  EXPECT_TRUE(fs::exists("airports/my_thirdparty/EHAM.xml"));
}

}  // namespace
