// Reading the aircraft data base as the download server serves it: dbase.zip
// unpacked into input/temp2.xml, its scrambled codes, the failures that end
// the start-up, and the tables the rest of the program looks things up in.
#include "liveries/aircraft_dbase.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/scan_tasks.h"
#include "liveries/aircraft_lookups.h"
#include "standin/service_standin.h"
#include "support/dbase_builder.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::DbaseFile;
using hcy::test::loggedLines;
using hcy::test::scrambleAirline;
using hcy::test::scrambleCode3;
using hcy::test::scrambledTypes;
using hcy::test::scrambleRegcode;
using testing::Contains;
using testing::ElementsAre;

constexpr double kMetresPerNm = 1852.0;

class DbaseReadTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    server.setDownloadFolder(fs::absolute("server"));
    server.start();
    // The download host is read once per process: each test is a process.
    setenv("HLCR_DOWNLOAD_HOST", server.baseUrl().c_str(), 1);
    fs::create_directories("input");
    gf_clearDbase();
  }

  void TearDown() override {
    server.stop();
    gf_clearDbase();
  }

  static void serve(const DbaseFile& file) { file.writeZip("server/dbase.zip"); }

  // Reads the served data base; the lines it logged.
  static std::vector<std::string> read() {
    return loggedLines([] { EXPECT_TRUE(gf_readDbase()); });
  }

  template <typename Exception>
  static Exception readFails() {
    try {
      gf_readDbase();
    } catch (const Exception& e) {
      return e;
    }
    ADD_FAILURE() << "gf_readDbase did not throw";
    return Exception(0, "");
  }

  hcy::standin::ServiceStandin server;
};

TEST_F(DbaseReadTest, FillsEveryTableAndDeletesTheUnpackedFile) {
  DbaseFile file;
  file.set("thirdparties24",
           R"(<thirdparties24><thirdpartie24 pub="Orbx" arpts="EGLL120, EGLL120,LFPG"/></thirdparties24>)");
  serve(file);
  const std::vector<std::string> lines = read();
  EXPECT_TRUE(lines.empty()) << lines.front();
  EXPECT_FALSE(fs::exists("input/temp2.xml"));
  EXPECT_FALSE(fs::exists("dbase.zip"));

  EXPECT_EQ(g_dbModels.size(), 10u);
  EXPECT_TRUE(gf_isKnownModel("B738"));
  EXPECT_EQ(g_dbCargoTypes, DbaseSet({"B77W"}));
  EXPECT_THAT(g_dbSimilarGroups, ElementsAre(ElementsAre("A20N", "A320")));
  EXPECT_EQ(g_dbAirlines, DbaseSet({"BAW", "FDX", "KLM", "PVT", "ZZZ"}));
  EXPECT_EQ(g_dbCargoOperators, DbaseSet({"FDX"}));
  // Publisher groups in the sorted order of their texts.
  EXPECT_THAT(g_dbPublisherGroups, ElementsAre(ElementsAre("FlyTampa", "FLYTAMPA"), ElementsAre("Orbx")));
  EXPECT_EQ(g_dbModelFixes.at("737-800"), "B738");
  EXPECT_EQ(g_dbSimAddons20, DbaseSet({"EHAM", "LFPG"}));
  ASSERT_EQ(g_dbThirdParties20.size(), 1u);
  EXPECT_EQ(g_dbThirdParties20[0].publisher, "FlyTampa");
  EXPECT_THAT(g_dbThirdParties20[0].airports, ElementsAre("EHAM98"));
  ASSERT_EQ(g_dbThirdParties24.size(), 1u);
  EXPECT_THAT(g_dbThirdParties24[0].airports, ElementsAre("EGLL120", "EGLL120", "LFPG"));

  const RegistrationInfo& klm = g_dbRegistrations.at("PH-BXA");
  EXPECT_EQ(klm.airline, "KLM");
  EXPECT_EQ(klm.icaoType, "B738");
  EXPECT_EQ(klm.operatorCode, "");
  EXPECT_FALSE(klm.cargo);
  EXPECT_TRUE(g_dbRegistrations.at("N123AB").cargo);
  EXPECT_EQ(g_dbRegistrations.at("D-E").icaoType, "");

  // 35.8 m wide: 17.9 m a side.
  EXPECT_NEAR(gf_halfWingspanNm("B738"), 17.9 / kMetresPerNm, 1e-12);
  EXPECT_NEAR(g_dbMaxHalfWingspan, 32.4 / kMetresPerNm, 1e-12);
  // Large: A20N A320 B738 CRJ7 E190.
  EXPECT_NEAR(g_categoryHalfSpans[2], (17.9 * 3 + 11.6 + 14.35) / 5 / kMetresPerNm, 1e-12);
}

TEST_F(DbaseReadTest, CategoriesFollowTheTestOrderOfTheSets) {
  DbaseFile file;
  // B77W both heavy and large, C25C both business jet and high performance.
  file.set("large", "<large><lar types=\"" + scrambledTypes({"B738", "B77W"}) + "\"/></large>");
  file.set("high_performance",
           "<high_performance><hpf types=\"" + scrambledTypes({"F16", "C25C"}) + "\"/></high_performance>");
  serve(file);
  read();
  const std::pair<const char*, int> cases[] = {{"B77W", 2}, {"B738", 2}, {"C25C", 1}, {"EC35", 5},
                                               {"F16", 4},  {"C172", 0}, {"ZZZZ", 0}, {"", 0}};
  for (const auto& [type, category] : cases) {
    EXPECT_EQ(gf_aircraftCategory(type), category) << type;
  }
  EXPECT_EQ(gf_categoryName(1), "Buzjets");
  EXPECT_THROW(gf_categoryName(6), std::out_of_range);
}

TEST_F(DbaseReadTest, ListsAreTrimmedAndOnlyTheFirstSectionOfANameIsRead) {
  DbaseFile file;
  // Blanks around the codes, a comma at the end, two commas in a row; a
  // second aircrafts element that must not count.
  file.set("aircrafts", "<aircrafts><aircraft types=\" " + scrambleCode3("B738") + " ,\t" + scrambleCode3("B77W") +
                            "\r\n,," + scrambleCode3("C172") + ",\"/><other types=\"" + scrambleCode3("A388") +
                            "\"/></aircrafts><aircrafts><aircraft types=\"" + scrambleCode3("A359") +
                            "\"/></aircrafts>");
  file.erase("wingspans");
  serve(file);
  read();
  EXPECT_EQ(g_dbModels, DbaseSet({"", "B738", "B77W", "C172"}));
  EXPECT_FALSE(gf_isKnownModel(""));
}

TEST_F(DbaseReadTest, OptionalSectionsMayBeMissing) {
  DbaseFile file;
  for (const char* section :
       {"similar_types", "publishers", "wingspans", "fixes", "thirdparties20", "thirdparties24", "dbase"}) {
    file.erase(section);
  }
  serve(file);
  read();
  EXPECT_TRUE(g_dbSimilarGroups.empty());
  EXPECT_TRUE(g_dbPublisherGroups.empty());
  EXPECT_TRUE(g_dbHalfWingspans.empty());
  EXPECT_TRUE(g_dbModelFixes.empty());
  EXPECT_TRUE(g_dbThirdParties20.empty());
  EXPECT_TRUE(g_dbRegistrations.empty());
  // No valid wingspan: every average stays 0, and so does the maximum.
  EXPECT_EQ(g_categoryHalfSpans, (std::array<double, 6>{}));
  EXPECT_EQ(g_dbMaxHalfWingspan, 0.0);
  EXPECT_EQ(gf_halfWingspanNm("B738"), 0.0);
}

TEST_F(DbaseReadTest, WingspansKeepTheFirstValueAndSkipUnknownTypes) {
  DbaseFile file;
  file.set("wingspans", "<wingspans><wingspan type=\"" + scrambleCode3("B738") + "\" meters=\"36\"/><wingspan type=\"" +
                            scrambleCode3("B738") + "\" meters=\"40 m\"/><wingspan type=\"" + scrambleCode3("A388") +
                            "\" meters=\"79.8\"/><wingspan type=\"\" meters=\"5\"/><wingspan type=\"" +
                            scrambleCode3("C172") + "\"/></wingspans>");
  serve(file);
  const std::vector<std::string> lines = read();
  EXPECT_THAT(lines, ElementsAre("===> wingspan model A388 is no valid model, skipped",
                                 "===> wingspan model  is no valid model, skipped",
                                 "===> wingspan  of model C172 is no positive number, skipped"));
  // 36 m: 18 / 1852 nm.
  EXPECT_NEAR(gf_halfWingspanNm("B738"), 0.0097192, 1e-7);
  // The repeated type still counts for the largest span.
  EXPECT_NEAR(g_dbMaxHalfWingspan, 20.0 / kMetresPerNm, 1e-12);
  EXPECT_EQ(gf_halfWingspanNm("C172"), 0.0);  // no metres: no entry, and no light type has one
  // A type without an entry takes its category's average; so does a type
  // the data base does not know (light).
  EXPECT_NEAR(gf_halfWingspanNm("A320"), 18.0 / kMetresPerNm, 1e-12);
  EXPECT_EQ(gf_halfWingspanNm("ZZZZ"), g_categoryHalfSpans[0]);
  EXPECT_EQ(g_categoryHalfSpans[3], 0.0);  // no heavy type with a span
}

TEST_F(DbaseReadTest, SpansThatAreNoPositiveNumberAreSkipped) {
  // One bad span of a large type would make the average of every large type
  // without an entry NaN, infinite or negative.
  DbaseFile file;
  std::string spans = "<wingspans>";
  for (const char* metres : {"nan", "inf", "1e400", "-30", "0", "36"}) {
    spans += "<wingspan type=\"" + scrambleCode3("B738") + "\" meters=\"" + metres + "\"/>";
  }
  file.set("wingspans", spans + "</wingspans>");
  serve(file);
  const std::vector<std::string> lines = read();
  EXPECT_THAT(lines, Contains("===> wingspan nan of model B738 is no positive number, skipped"));
  EXPECT_THAT(lines, Contains("===> wingspan -30 of model B738 is no positive number, skipped"));
  EXPECT_EQ(lines.size(), 5U);
  EXPECT_NEAR(gf_halfWingspanNm("B738"), 18.0 / kMetresPerNm, 1e-12);
  EXPECT_NEAR(gf_halfWingspanNm("A320"), 18.0 / kMetresPerNm, 1e-12);  // the large average
  EXPECT_NEAR(g_dbMaxHalfWingspan, 18.0 / kMetresPerNm, 1e-12);
}

TEST_F(DbaseReadTest, FixesAndRegistrationsReportWhatTheySkip) {
  DbaseFile file;
  file.set("fixes", R"(<fixes><fx wro="737-800" cor="B738"/><fx wro="737-800" cor="A320"/><fx wro="X1" cor="NOPE"/>)"
                    R"(<fx wro="X2"/></fixes>)");
  file.set("dbase", "<dbase><db reg=\"" + scrambleRegcode("PH-BXA") + "\" airl=\"" + scrambleAirline("KLM") +
                        "\" cargo=\"n\"/><db reg=\"" + scrambleRegcode("PH-BXA") + "\" airl=\"" +
                        scrambleAirline("BAW") + "\" cargo=\"yes\"/><db reg=\"" + scrambleRegcode("G-EUUA") +
                        "\" airl=\"BAW\" opr=\"" + scrambleAirline("FDX") + "\" cargo=\"1\"/></dbase>");
  serve(file);
  const std::vector<std::string> lines = read();
  EXPECT_THAT(lines, ElementsAre("===> wrong part of fix: \"737-800\", already exists, skipped",
                                 "===> wrong fix X1->NOPE, the latter is not a valid model",
                                 "===> wrong fix X2->, the latter is not a valid model",
                                 "===> regcode PH-BXA already exists", "===> Unencrypted airline BAW in decrypt airl?"));
  EXPECT_EQ(g_dbModelFixes.size(), 1u);
  EXPECT_EQ(g_dbModelFixes.at("737-800"), "B738");
  EXPECT_EQ(g_dbRegistrations.at("PH-BXA").airline, "KLM");
  EXPECT_FALSE(g_dbRegistrations.at("PH-BXA").cargo);
  const RegistrationInfo& speedbird = g_dbRegistrations.at("G-EUUA");
  EXPECT_EQ(speedbird.airline, "BAW");  // three characters: taken as plain
  EXPECT_EQ(speedbird.operatorCode, "FDX");
  EXPECT_TRUE(speedbird.cargo);
}

TEST_F(DbaseReadTest, FailuresEndTheReadWithTheirCodes) {
  // Nothing served.
  const auto offline = readFails<hcy::SysErrorException>();
  EXPECT_EQ(offline.code(), 23);
  EXPECT_EQ(offline.text(), "data base could not be read from on-line?");

  fs::create_directories("server");
  hcy::test::writeZip("server/dbase.zip", {{"temp2.xml", ""}});
  const auto empty = readFails<hcy::UserErrorException>();
  EXPECT_EQ(empty.code(), 60);
  EXPECT_EQ(empty.text(), "\"" + (fs::path("input") / "temp2.xml").string() +
                              "\" not read because of No document element found");
  // The file stays until the next download overwrites it.
  EXPECT_TRUE(fs::exists("input/temp2.xml"));
}

TEST_F(DbaseReadTest, WhenTheUnpackedFileCannotBeWrittenTheFileAsItIsIsRead) {
  // A folder in place of the temporary file: the write of temp2.xml fails,
  // with a line that says why, and the served data base is not read.
  fs::create_directories("input/temp2.xml.tmp");
  const std::string unpacked = (fs::path("input") / "temp2.xml").string();  // as the system writes it
  const std::string notSaved = "===> could not save to \"" + unpacked + "\": ";
  DbaseFile served;
  served.set("dbase", "<dbase><db reg=\"" + scrambleRegcode("PH-BXA") + "\" airl=\"" + scrambleAirline("KLM") +
                          "\"/></dbase>");
  serve(served);
  std::vector<std::string> lines = loggedLines([&unpacked] {
    const auto missing = readFails<hcy::UserErrorException>();
    EXPECT_EQ(missing.code(), 60);
    EXPECT_EQ(missing.text(), "\"" + unpacked + "\" not read because of File was not found");
  });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], testing::StartsWith(notSaved));
  EXPECT_TRUE(g_dbModels.empty());
  EXPECT_TRUE(g_dbRegistrations.empty());

  // A temp2.xml that an earlier run left is what is read then.
  DbaseFile left;
  left.set("dbase", "<dbase><db reg=\"" + scrambleRegcode("G-EUUA") + "\" airl=\"" + scrambleAirline("BAW") +
                        "\"/></dbase>");
  std::ofstream("input/temp2.xml") << left.text();
  lines = read();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], testing::StartsWith(notSaved));
  EXPECT_EQ(g_dbRegistrations.size(), 1u);
  EXPECT_EQ(g_dbRegistrations.at("G-EUUA").airline, "BAW");
  EXPECT_FALSE(fs::exists("input/temp2.xml"));
}

TEST_F(DbaseReadTest, ASectionThatMustHoldCodesAndHoldsNoneStopsTheRead) {
  const std::pair<const char*, const char*> required[] = {
      {"aircrafts", "In an xml file section aircrafts aircraft types is empty "},
      {"cargo_types", "In an xml file section cargo_types cargo_type types is empty "},
      {"cargo_operators", "In an xml file section cargo_operators ICAO codes is empty "},
      {"simaddons20", "In an xml file section simaddons20 simaddon20 arpts is empty "},
  };
  for (const auto& [section, text] : required) {
    gf_clearDbase();
    DbaseFile file;
    file.erase(section);
    serve(file);
    const auto error = readFails<hcy::UserErrorException>();
    EXPECT_EQ(error.code(), 61);
    EXPECT_EQ(error.text(), text);
  }
  // Items with empty attributes only; the later sections are not read.
  gf_clearDbase();
  DbaseFile file;
  file.set("aircrafts", R"(<aircrafts><aircraft types=""/><aircraft/></aircrafts>)");
  serve(file);
  EXPECT_EQ(readFails<hcy::UserErrorException>().text(), "In an xml file section aircrafts aircraft types is empty ");
  EXPECT_TRUE(g_dbAirlines.empty());
}

TEST_F(DbaseReadTest, AWrongAirlineCodeIsARuntimeError) {
  DbaseFile file;
  file.set("dbase", "<dbase><db reg=\"" + scrambleRegcode("PH-BXA") + "\" airl=\"61D5A\"/></dbase>");
  serve(file);
  try {
    gf_readDbase();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "decrypt airl \"61D5A\" error");
  }
}

// The db item of a registration with its airline and operator attributes
// as given (already scrambled, or plain on purpose).
std::string lf_dbItem(const std::string& registration, const std::string& airline, const std::string& operatorCode) {
  std::string item = "<db reg=\"" + scrambleRegcode(registration) + "\" airl=\"" + airline + "\"";
  if (!operatorCode.empty()) {
    item += " opr=\"" + operatorCode + "\"";
  }
  return item + "/>";
}

TEST_F(DbaseReadTest, RegistrationLinesComeInTheOrderOfTheFile) {
  // Repeats of a registration among items that log nothing, of one that
  // logged its plain airline, and plain codes in both attributes; "ACA" is
  // plain although each of its letters is a hex digit.
  DbaseFile file;
  file.set("dbase", "<dbase>" + lf_dbItem("PH-BXA", scrambleAirline("KLM"), "") +
                        lf_dbItem("PH-BXA", scrambleAirline("MPH"), "") + lf_dbItem("G-EUUA", "ACA", "") +
                        lf_dbItem("G-EUUA", scrambleAirline("EZY"), "") +
                        lf_dbItem("PH-BXA", scrambleAirline("TRA"), "") +
                        lf_dbItem("D-ABCD", scrambleAirline("DLH"), "CLH") + lf_dbItem("N123AB", "UAL", "FDX") +
                        lf_dbItem("D-ABCD", "DLH", "") + "</dbase>");
  serve(file);
  EXPECT_THAT(read(), ElementsAre("===> regcode PH-BXA already exists", "===> Unencrypted airline ACA in decrypt airl?",
                                  "===> regcode G-EUUA already exists", "===> regcode PH-BXA already exists",
                                  "===> Unencrypted airline CLH in decrypt airl?",
                                  "===> Unencrypted airline UAL in decrypt airl?",
                                  "===> Unencrypted airline FDX in decrypt airl?",
                                  "===> Unencrypted airline DLH in decrypt airl?",
                                  "===> regcode D-ABCD already exists"));
  EXPECT_EQ(g_dbRegistrations.size(), 4u);
  EXPECT_EQ(g_dbRegistrations.at("PH-BXA").airline, "KLM");
  EXPECT_EQ(g_dbRegistrations.at("G-EUUA").airline, "ACA");  // plain, of hex digits only
  EXPECT_EQ(g_dbRegistrations.at("D-ABCD").operatorCode, "CLH");
  EXPECT_EQ(g_dbRegistrations.at("N123AB").operatorCode, "FDX");
}

TEST_F(DbaseReadTest, AnItemWithARepeatedAttributeReadsTheFirst) {
  // Not well-formed XML, but the parser takes it.
  DbaseFile file;
  file.set("dbase", "<dbase><db reg=\"" + scrambleRegcode("PH-BXA") + "\" reg=\"" + scrambleRegcode("PH-BXB") +
                        "\" airl=\"" + scrambleAirline("KLM") + "\" airl=\"" + scrambleAirline("MPH") +
                        "\" cargo=\"0\" cargo=\"1\"/></dbase>");
  serve(file);
  read();
  ASSERT_EQ(g_dbRegistrations.size(), 1u);
  EXPECT_EQ(g_dbRegistrations.at("PH-BXA").airline, "KLM");
  EXPECT_FALSE(g_dbRegistrations.at("PH-BXA").cargo);
}

TEST_F(DbaseReadTest, AReadThatFailsKeepsTheRegistrationsBeforeTheFailure) {
  const std::pair<const char*, const char*> wrong[] = {{"61D5A", ""}, {"", "61D5AZ"}};  // airline, operator
  for (const auto& [airline, operatorCode] : wrong) {
    gf_clearDbase();
    DbaseFile file;
    file.set("dbase", "<dbase>" + lf_dbItem("PH-BXA", scrambleAirline("KLM"), "") + lf_dbItem("G-EUUA", "BAW", "") +
                          lf_dbItem("PH-BXB", scrambleAirline("KLM"), "") + lf_dbItem("PH-BXC", airline, operatorCode) +
                          lf_dbItem("PH-BXD", scrambleAirline("KLM"), "") + "</dbase>");
    serve(file);
    EXPECT_THROW(gf_readDbase(), std::runtime_error) << airline << operatorCode;
    EXPECT_EQ(g_dbRegistrations.size(), 3u);
    EXPECT_EQ(g_dbRegistrations.at("PH-BXA").airline, "KLM");
    EXPECT_EQ(g_dbRegistrations.at("G-EUUA").airline, "BAW");
    EXPECT_EQ(g_dbRegistrations.at("PH-BXB").airline, "KLM");
    EXPECT_FALSE(g_dbRegistrations.find("PH-BXD"));
  }
}

// The table and the lines of one read of the served data base with the
// given task bound, and what it threw ("" when it ended).
struct DbaseReadResult {
  std::vector<std::string> lines;
  std::vector<std::string> entries;  // "registration airline type operator cargo", in table order
  std::string thrown;
};

DbaseReadResult lf_readWithTaskLimit(int taskLimit) {
  const int before = g_taskLimit.exchange(taskLimit);
  gf_clearDbase();
  DbaseReadResult result;
  result.lines = loggedLines([&result] {
    try {
      gf_readDbase();
    } catch (const std::exception& e) {
      result.thrown = e.what();
    }
  });
  g_taskLimit = before;
  for (std::size_t position = 0; position < g_dbRegistrations.size(); ++position) {
    const RegistrationView entry = g_dbRegistrations.entry(position);
    result.entries.push_back(fmt::format("{} {} {} {} {}", entry.registration, entry.airline, entry.icaoType,
                                         entry.operatorCode, entry.cargo));
  }
  return result;
}

TEST_F(DbaseReadTest, ItemsReadInSharesSideBySideGiveTheTableAndLinesOfAReadOneByOne) {
  // 100003 items: four shares of about 25000 when four tasks may run, the
  // last one shorter. Items that log a line stand in the first share and
  // near the ends of two later ones, and repeats reach across shares; the second case ends with an item
  // that throws in the third share, before the last of those lines, and in
  // the third an item there is in a form that only the XML parser reads.
  enum class Odd { kNone, kThrows, kEntity };
  for (const Odd odd : {Odd::kNone, Odd::kThrows, Odd::kEntity}) {
    const bool throws = odd == Odd::kThrows;
    std::string items;
    for (int n = 0; n < 100003; ++n) {
      std::string registration = fmt::format("N{}", n % 99000);  // the last 1003 repeat the first
      if (n == 10 || n == 50000 || n == 74999) {
        items += lf_dbItem(registration, "BAW", "");  // plain: logs a line
      } else if (throws && n == 60000) {
        items += lf_dbItem(registration, "61D5A", "");
      } else if (odd == Odd::kEntity && n == 60000) {
        const std::string scrambled = scrambleRegcode("G-EUUA");
        items += "<db reg=\"&#" + std::to_string(static_cast<int>(scrambled[0])) + ";" + scrambled.substr(1) + "\"/>";
      } else {
        items += "<db reg=\"" + scrambleRegcode(registration) + "\" airl=\"" + scrambleAirline("KLM") +
                 "\" type=\"" + scrambleCode3(n % 2 == 0 ? "B738" : "A320") + "\" cargo=\"" + (n % 3 == 0 ? "1" : "0") +
                 "\"/>";
      }
    }
    DbaseFile file;
    file.set("dbase", "<dbase>" + items + "</dbase>");
    serve(file);
    const DbaseReadResult oneByOne = lf_readWithTaskLimit(1);
    serve(file);
    const DbaseReadResult inShares = lf_readWithTaskLimit(4);
    EXPECT_EQ(inShares.thrown, oneByOne.thrown);
    EXPECT_EQ(inShares.lines, oneByOne.lines);
    EXPECT_EQ(inShares.entries, oneByOne.entries);
    // The case is what it means to be: lines from the first and later
    // shares, repeats found, and the throw where it stands.
    EXPECT_THAT(oneByOne.lines, Contains("===> Unencrypted airline BAW in decrypt airl?"));
    if (!throws) {
      EXPECT_THAT(oneByOne.lines, Contains("===> regcode N999 already exists"));
    }
    EXPECT_EQ(oneByOne.lines.size(), throws ? 2u : 1006u);  // the throw comes before the third line and the repeats
    EXPECT_EQ(oneByOne.thrown, throws ? "decrypt airl \"61D5A\" error" : "");
    EXPECT_EQ(oneByOne.entries.size(), throws ? 60000u : 99000u);
    if (odd == Odd::kEntity) {
      EXPECT_THAT(oneByOne.entries, Contains("G-EUUA    false"));
    }
  }
}

// The download server writes every item as <db reg="..." airl="..."/> and
// so on; items in any other form are read as the XML parser reads them, and
// a form the parser refuses stops the read as it would.
TEST_F(DbaseReadTest, ItemsInAnyOtherFormAreReadAsTheXmlParserReadsThem) {
  const std::string a = scrambleRegcode("PH-BXA");
  const std::string b = scrambleRegcode("PH-BXB");
  const std::string klm = scrambleAirline("KLM");
  const auto item = [&klm](const std::string& registration) {
    return "<db reg=\"" + registration + "\" airl=\"" + klm + "\"/>";
  };
  const std::string spaced = scrambleRegcode("PH BXA");
  struct Case {
    std::string what;
    std::string before;  // a section ahead of <dbase>
    std::string items;
    std::vector<std::string> registrations;  // in table order; none when the read fails
    std::string error;                       // the parser's reason
  };
  const Case cases[] = {
      {"blanks, tabs and line breaks around items and attributes, values in single quotes", "",
       "\n <db\treg = '" + a + "'\r\n airl=\"" + klm + "\" />\n" + item(b) + " ", {"PH-BXA", "PH-BXB"}, ""},
      {"an entity in a value", "", "<db reg=\"&#" + std::to_string(static_cast<int>(a[0])) + ";" + a.substr(1) + "\"/>",
       {"PH-BXA"}, ""},
      {"a tab in a value, read as a blank", "", "<db reg=\"" + spaced.substr(0, 2) + "\t" + spaced.substr(3) + "\"/>",
       {"PH BXA"}, ""},
      {"a comment holding an item", "", item(a) + "<!-- " + item(b) + " -->", {"PH-BXA"}, ""},
      {"an item with content", "", "<db reg=\"" + a + "\"><x/></db>" + item(b), {"PH-BXA", "PH-BXB"}, ""},
      {"an element of another name", "", "<dbx reg=\"" + a + "\"/>" + item(b), {"PH-BXB"}, ""},
      {"a <dbase> inside another element ahead of the document's", "<wrap><dbase>" + item(a) + "</dbase></wrap>",
       item(b), {"PH-BXB"}, ""},
      {"two attributes run together", "", "<db reg=\"" + a + "\"airl=\"" + klm + "\"/>", {},
       "Error parsing element attribute"},
      {"an attribute name that begins with a digit", "", "<db reg=\"" + a + "\" 9=\"1\"/>", {},
       "Error parsing start element tag"},
  };
  for (const Case& c : cases) {
    gf_clearDbase();
    DbaseFile file;
    if (!c.before.empty()) {
      file.set("a", c.before);  // the sections stand in the order of their names
    }
    file.set("dbase", "<dbase>" + c.items + "</dbase>");
    serve(file);
    if (!c.error.empty()) {
      const auto error = readFails<hcy::UserErrorException>();
      EXPECT_EQ(error.code(), 60) << c.what;
      EXPECT_THAT(error.text(), testing::EndsWith(" not read because of " + c.error)) << c.what;
      continue;
    }
    read();
    std::vector<std::string> registrations;
    for (std::size_t position = 0; position < g_dbRegistrations.size(); ++position) {
      registrations.emplace_back(g_dbRegistrations.entry(position).registration);
    }
    EXPECT_EQ(registrations, c.registrations) << c.what;
  }
}

TEST_F(DbaseReadTest, ASecondReadReplacesTheTablesOfTheFirst) {
  serve(DbaseFile());
  read();
  serve(DbaseFile());
  read();
  EXPECT_EQ(g_dbSimilarGroups.size(), 1u);
  EXPECT_EQ(g_dbPublisherGroups.size(), 2u);
  EXPECT_EQ(g_dbThirdParties20.size(), 1u);
}

TEST(DbaseCodes, UnscrambleGivesTheLengthsOfTheirCodes) {
  EXPECT_EQ(gf_unscrambleCode3(scrambleCode3("B738")), "B738");
  EXPECT_EQ(gf_unscrambleCode3(scrambleCode3("F16")), "F16");
  EXPECT_EQ(gf_unscrambleCode3(scrambleCode3("A5")), "A5");
  EXPECT_EQ(gf_unscrambleCode3("X").size(), 2u);
  EXPECT_EQ(gf_unscrambleCode3("LILDQ").size(), 2u);
  EXPECT_EQ(gf_unscrambleCode3(""), "");
  EXPECT_EQ(gf_unscrambleAirline(scrambleAirline("KLM")), "KLM");
  EXPECT_EQ(gf_unscrambleAirline(hcy::test::scrambleAirline("PVT")), "PVT");
  EXPECT_EQ(gf_unscrambleAirline(""), "");
  EXPECT_THROW(gf_unscrambleAirline("61D5"), std::runtime_error);
  EXPECT_THROW(gf_unscrambleAirline("6G1D5A"), std::runtime_error);
  for (const char* registration : {"PH-BXA", "N123AB", "D-E", "G-EUUA", "ZS-SJA", "9H-abc"}) {
    EXPECT_EQ(gf_unscrambleRegcode(scrambleRegcode(registration)), registration);
  }
  EXPECT_EQ(gf_unscrambleRegcode(""), "");
}

}  // namespace
