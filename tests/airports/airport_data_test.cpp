// The airport data base: reading it once, its errors, and the look-ups.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "airports/airport_data.h"
#include "core/exceptions.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using hcy::test::loggedLines;
using hcy::test::nativePath;
using hcy::test::writeFile;

// Checks the readers that load the airports and their names from XML files into the globals
// g_airports and g_airportNames, and the look-ups made on them. Tests write an input file into a
// temporary folder, call the reader and compare the globals, the log lines or the error raised. A
// successful read of the airports is remembered, so the data must be reset between tests. Labels
// and airport lists are tested on plain values without files.
class AirportDataTest : public hcy::test::InTempFolder {
 protected:
  // Without the reset, airports kept from an earlier test would make gf_readAirports skip this
  // test's file.
  void SetUp() override { gf_resetAirportData(); }
  void TearDown() override { gf_resetAirportData(); }

  static void writeAirports(const std::string& body) {
    writeFile("input/airports_msfs.xml", "<airports>" + body + "</airports>");
  }

  // The code and text of the user error that reading raises.
  static std::pair<int, std::string> readError() {
    // The pair {0, ""} stands for no error at all, so a read that wrongly succeeds shows up as a
    // plain mismatch with code 88.
    try {
      gf_readAirports();
    } catch (const hcy::UserErrorException& e) {
      return {e.code(), e.text()};
    }
    return {0, ""};
  }
};

// The file lists LFPG, a runway element, EHAM and EDDF: the runway is passed over, giving a count
// of 3, and the rest are sorted. EDDF has no iata attribute and gets an empty one.
TEST_F(AirportDataTest, ReadsSortedByCodeOnceAndLogsTheCount) {
  writeAirports(R"(<airport code="LFPG" iata="CDG" lat="49.0097" lon="2.5478" alt="392" />)"
                R"(<runway code="XXXX" />)"
                R"(<airport code="EHAM" iata="AMS" lat="52.3086" lon="4.76389" alt="-11" />)"
                R"(<airport code="EDDF" lat="50.0333" lon="8.5706" alt="364" />)");
  bool read = false;
  const auto lines = loggedLines([&read] { read = gf_readAirports(); });
  EXPECT_TRUE(read);
  EXPECT_THAT(lines, testing::Contains("3 airports read from \"" + nativePath("input/airports_msfs.xml") + "\""));
  // The indexed reads below need three entries, so the test stops here otherwise.
  ASSERT_EQ(g_airports.size(), 3U);
  EXPECT_EQ(g_airports[0].code, "EDDF");
  EXPECT_EQ(g_airports[0].iata, "");
  EXPECT_EQ(g_airports[1].code, "EHAM");
  EXPECT_EQ(g_airports[2].code, "LFPG");
  // The list holds no spare room once it has been read.
  EXPECT_EQ(g_airports.capacity(), 3U);

  const auto eham = gf_findAirport("EHAM");
  ASSERT_TRUE(eham.has_value());
  EXPECT_DOUBLE_EQ(eham->latitude, 52.3086);
  EXPECT_DOUBLE_EQ(eham->longitude, 4.76389);
  EXPECT_FLOAT_EQ(eham->elevation, -11.0F);
  EXPECT_FALSE(gf_findAirport("eham").has_value());

  // A second call reads nothing, even when the file has gone.
  std::filesystem::remove("input/airports_msfs.xml");
  EXPECT_TRUE(gf_readAirports());
  EXPECT_EQ(g_airports.size(), 3U);
}

// Three ways to fail share the code 88: no file, a wrong root element, and an airport without one
// of its numbers.
TEST_F(AirportDataTest, BadFilesGiveUserError88AndAreReadAgainNextTime) {
  EXPECT_THAT(readError(), testing::Pair(88, testing::StartsWith(nativePath("input/airports_msfs.xml") + " not loaded ")));

  writeFile("input/airports_msfs.xml", "<places />");
  EXPECT_THAT(readError(), testing::Pair(88, nativePath("input/airports_msfs.xml") + " not found"));

  writeAirports(R"(<airport code="EHAM" lat="52.3" lon="4.7" alt="-11" />)"
                R"(<airport code="EHRD" lat="51.9" lon="4.4" />)");
  // EHRD has no alt, and the text passed on names the std::stof conversion that failed on it.
  EXPECT_THAT(readError(), testing::Pair(88, testing::HasSubstr("stof")));
  // EHAM was complete and came first, yet it is not kept: a failed read leaves no half-filled
  // list.
  EXPECT_TRUE(g_airports.empty());

  // Nothing was kept as read: a mended file is read.
  writeAirports(R"(<airport code="EHRD" lat="51.9" lon="4.4" alt="-15" />)");
  EXPECT_TRUE(gf_readAirports());
  EXPECT_EQ(g_airports.size(), 1U);
}

// A well-formed file without airports is no error; the reader reports it by returning false.
TEST_F(AirportDataTest, AnEmptyDataBaseReadsAsFalse) {
  writeAirports("");
  EXPECT_FALSE(gf_readAirports());
  EXPECT_FALSE(gf_findAirport("").has_value());
}

// An element without ICAO is filed under the empty code and counts like the others: three
// elements, two codes, hence the logged 2.
TEST_F(AirportDataTest, NamesKeepTheFirstNameOfACode) {
  writeFile("input/airports_msfs_names.xml",
            R"(<AirportNames><airport ICAO="EHAM" name="Schiphol" /><airport ICAO="EHAM" name="Other" />)"
            R"(<airport name="No code" /></AirportNames>)");
  bool read = false;
  const auto lines = loggedLines([&read] { read = gf_readAirportNames(); });
  EXPECT_TRUE(read);
  // Dereferencing an empty optional is undefined, so presence is asserted before the name is read.
  ASSERT_TRUE(g_airportNames.find("EHAM").has_value());
  EXPECT_EQ(*g_airportNames.find("EHAM"), "Schiphol");
  ASSERT_TRUE(g_airportNames.find("").has_value());
  EXPECT_EQ(*g_airportNames.find(""), "No code");
  EXPECT_FALSE(g_airportNames.find("EHA").has_value());
  EXPECT_THAT(lines, testing::Contains("2 airport names read from \"" + nativePath("input/airports_msfs_names.xml") + "\""));
}

// The file in code order, in a few runs of it (merged) and in many (sorted),
// each with a code given twice: the first name of the code wins every way.
TEST(AirportNamesTest, FindTheFirstNameOfEachCodeInAnyOrder) {
  // The first list is a single ascending run; the second falls into three: LFPG, then EHAM, then
  // EGLL with EHAM. In all the lists Schiphol stands before Other, so an unstable sort or merge
  // could let the wrong name win.
  const std::vector<std::vector<AirportNames::Name>> files = {
      {{"EGLL", "Heathrow"}, {"EHAM", "Schiphol"}, {"EHAM", "Other"}, {"LFPG", "Roissy"}},
      {{"LFPG", "Roissy"}, {"EHAM", "Schiphol"}, {"EGLL", "Heathrow"}, {"EHAM", "Other"}},
      // Each code but the last before the one ahead of it: eleven runs.
      {{"X9", "9"}, {"X8", "8"}, {"X7", "7"}, {"X6", "6"}, {"X5", "5"}, {"X4", "4"}, {"X3", "3"}, {"X2", "2"},
       {"LFPG", "Roissy"}, {"EHAM", "Schiphol"}, {"EGLL", "Heathrow"}, {"EHAM", "Other"}},
  };
  for (const auto& file : files) {
    const AirportNames names(file);
    // EHAM is the one code given twice, so 4 entries leave 3 names and 12 leave 11.
    EXPECT_EQ(names.size(), file.size() - 1);
    for (const auto& [code, name] : {AirportNames::Name{"EGLL", "Heathrow"}, AirportNames::Name{"EHAM", "Schiphol"},
                                     AirportNames::Name{"LFPG", "Roissy"}}) {
      ASSERT_TRUE(names.find(code).has_value()) << code;
      EXPECT_EQ(*names.find(code), name);
    }
    // A shorter and a longer neighbour of EHAM must both miss: the whole code has to match.
    EXPECT_FALSE(names.find("EHA").has_value());
    EXPECT_FALSE(names.find("EHAMX").has_value());
  }
}

// Codes alike in their first eight bytes are told apart by the rest, the
// name is found whichever attribute comes first, and entities decode.
TEST_F(AirportDataTest, NamesOfLongCodesAndTheirEntities) {
  // LONGCODE is exactly eight bytes long, and the other codes differ from it and from one another
  // in the ninth byte.
  writeFile("input/airports_msfs_names.xml",
            R"(<AirportNames><airport name="Fields &amp; Sons" ICAO="LONGCODE2" />)"
            R"(<airport ICAO="LONGCODE1" name="First &#233;" /><airport ICAO="LONGCODE" name="Short" />)"
            R"(<airport ICAO="LONGCODE1" name="Second" /></AirportNames>)");
  EXPECT_TRUE(gf_readAirportNames());
  EXPECT_EQ(g_airportNames.size(), 3U);
  // The entity &#233; is U+00E9, which is the two bytes C3 A9 in UTF-8.
  for (const auto& [code, name] : {AirportNames::Name{"LONGCODE2", "Fields & Sons"},
                                   AirportNames::Name{"LONGCODE1", "First \xC3\xA9"},
                                   AirportNames::Name{"LONGCODE", "Short"}}) {
    ASSERT_TRUE(g_airportNames.find(code).has_value()) << code;
    EXPECT_EQ(*g_airportNames.find(code), name);
  }
  EXPECT_FALSE(g_airportNames.find("LONGCODE3").has_value());
}

// Unlike a missing airport file, a missing names file raises no error: the result is false and the
// log counts 0.
TEST_F(AirportDataTest, MissingNamesFileGivesAnEmptyMapAndItsLogLine) {
  // Starts as true so that the false checked below must come from the call.
  bool read = true;
  const auto lines = loggedLines([&read] { read = gf_readAirportNames(); });
  EXPECT_FALSE(read);
  EXPECT_THAT(lines, testing::Contains("0 airport names read from \"" + nativePath("input/airports_msfs_names.xml") + "\""));
}

// A missing first code is shown as a question mark, while a missing second one drops the brackets
// as well.
TEST(AirportLabel, ShowsTheCodesThatAreKnown) {
  EXPECT_EQ((Airport{"EHAM", "AMS"}.label()), "EHAM (AMS)");
  EXPECT_EQ((Airport{"EHAM", ""}.label()), "EHAM");
  EXPECT_EQ((Airport{"", "AMS"}.label()), "? (AMS)");
}

// The dashes on both sides are part of the match: in "-EHAMX-" an X follows the code, and the bare
// "EHAM" has no dashes. Text before the first dash does no harm.
TEST(AirportList, FindsTheCodeBetweenDashesInEitherCase) {
  const Airport eham{"EHAM", "AMS"};
  EXPECT_TRUE(gf_inAirportList("-EHAM-", eham));
  EXPECT_TRUE(gf_inAirportList("x\\-eham-ehrd-", eham));
  EXPECT_FALSE(gf_inAirportList("-EHAMX-", eham));
  EXPECT_FALSE(gf_inAirportList("EHAM", eham));
}

}  // namespace
