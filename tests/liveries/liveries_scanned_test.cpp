/*
 * Checks the round trip of the scanned liveries between the global list g_liveries and an XML
 * file. Writing turns each record into a <liv> element below <liveries>, after a meta block;
 * reading replaces the list with the file's records, sorted. The tests either fill the list and
 * write it, or place hand-written XML at the same path and read that. A file that cannot be used
 * is told by an exception with a code, which a helper turns into a value to compare. The output
 * folder has to exist before either way is tried.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "core/data_folders.h"
#include "core/exceptions.h"
#include "core/utf.h"
#include "liveries/liveries_scanned.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using testing::ElementsAre;

// The defaults for registration and cargo match the two attributes that are left out of the file
// when a record lacks them. The folder index is not set, as the file does not carry it.
LiveryData lf_livery(std::string airline, std::string type, std::string title, std::string atcId = "",
                     bool cargo = false) {
  LiveryData record;
  record.airline = std::move(airline);
  record.type = std::move(type);
  record.title = std::move(title);
  record.atc_id = std::move(atcId);
  record.cargo = cargo;
  return record;
}

class LiveriesScannedFile : public hcy::test::InTempFolder {
 protected:
  void SetUp() override { std::filesystem::create_directories(g_outputFolder); }

  static std::string path() { return gf_pathToUtf8(g_liveriesScannedPath); }

  // Adds the XML declaration only, so that a test decides itself whether meta block, section and
  // records are there or well formed.
  static void writeLiveries(const std::string& body) {
    hcy::test::writeFile(g_liveriesScannedPath, "<?xml version=\"1.0\"?>\n" + body);
  }

  // The names of the attributes of each <liv>, in file order.
  static std::vector<std::vector<std::string>> attributeNames() {
    pugi::xml_document document;
    // EXPECT and not ASSERT, since ASSERT needs a function that returns void. After a failed load
    // the loop finds nothing and the names come back empty.
    EXPECT_TRUE(document.load_file(g_liveriesScannedPath.c_str()));
    std::vector<std::vector<std::string>> names;
    // Walks all children, not only those called "liv", so that an element of another name is
    // noticed.
    for (const pugi::xml_node liv : document.child("liveries").children()) {
      EXPECT_STREQ(liv.name(), "liv");
      names.emplace_back();
      for (const pugi::xml_attribute attribute : liv.attributes()) {
        names.back().emplace_back(attribute.name());
      }
    }
    return names;
  }

  // The error code and text of the read's failure; 0 when it read.
  static std::pair<int, std::string> readFailure() {
    // Only the user error is caught. Another exception goes on to the test framework and fails the
    // test.
    try {
      gf_readLiveriesScanned();
    } catch (const hcy::UserErrorException& error) {
      return {error.code(), error.what()};
    }
    return {0, ""};
  }
};

TEST_F(LiveriesScannedFile, AnEmptyListWritesNoFileAndLogsNothing) {
  // The log is captured too, so that neither a "saved" line nor a count of 0 appears for an empty
  // list.
  const auto lines = hcy::test::loggedLines([] { gf_writeLiveriesScanned(); });
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(std::filesystem::exists(g_liveriesScannedPath));
}

TEST_F(LiveriesScannedFile, WritesMetaThenOneLivPerRecordWithOnlyTheAttributesItHas) {
  // The three records cover cargo without registration, registration without cargo, and neither.
  // The second title holds the characters that XML must escape. The airlines already stand in
  // sorted order, so the sort on reading does not disturb the comparison further down.
  g_liveries = {lf_livery("FDX", "B738", "AIG B738 FedEx", "", true),
                lf_livery("KLM", "B738", "AIG B738 KLM & \"Friends\" <PH>", "PH-BXA"),
                lf_livery("ZZZ", "C172", "Generic C172")};
  const auto lines = hcy::test::loggedLines([] { gf_writeLiveriesScanned(); });
  EXPECT_THAT(lines, ElementsAre("\"" + path() + "\" saved", "3 liveries in " + path()));

  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(g_liveriesScannedPath.c_str()));
  EXPECT_STREQ(document.first_child().name(), "meta");
  EXPECT_STREQ(document.first_child().next_sibling().name(), "liveries");
  using Names = std::vector<std::string>;
  EXPECT_THAT(attributeNames(), ElementsAre(Names{"airl", "type", "cargo", "title"},
                                            Names{"airl", "type", "title", "atcid"}, Names{"airl", "type", "title"}));
  const pugi::xml_node klm = document.child("liveries").child("liv").next_sibling();
  EXPECT_STREQ(klm.attribute("title").value(), "AIG B738 KLM & \"Friends\" <PH>");
  EXPECT_STREQ(document.child("liveries").child("liv").attribute("cargo").value(), "true");

  // Read back, the records are the same (the folder index becomes 0).
  const std::vector<LiveryData> written = g_liveries;
  g_liveries.front().folderIndex = 4;
  gf_readLiveriesScanned();
  EXPECT_EQ(g_liveries, written);
  EXPECT_EQ(g_liveries.front().folderIndex, 0);
}

TEST_F(LiveriesScannedFile, ReadingSortsByAirlineTypeAndTitleByteWise) {
  // Byte-wise, capitals come before small letters, so "klm" lands after "KLM", and a title comes
  // before a longer one that begins with it. The <comment> element is passed over, while the empty
  // <liv> counts, which makes seven.
  writeLiveries(R"(<meta/>
<liveries>
  <liv airl="klm" type="B738" title="lower-case airline" />
  <liv airl="KLM" type="B738" title="KLM B738 long" />
  <liv airl="KLM" type="B738" title="KLM B738" />
  <liv airl="KLM" type="A320" title="KLM A320" />
  <comment>skipped</comment>
  <liv airl="BAW" type="B738" title="BAW" atcid="G-ABCD" />
  <liv airl="BAW" type="B738" title="BAW" atcid="G-ABCE" />
  <liv />
</liveries>)");
  const auto lines = hcy::test::loggedLines([] { gf_readLiveriesScanned(); });
  std::vector<std::string> order;
  for (const LiveryData& record : g_liveries) {
    order.push_back(record.airline + "|" + record.type + "|" + record.title + "|" + record.atc_id);
  }
  // Records with one title all stay, in file order; an empty <liv> gives
  // empty texts and sorts first.
  EXPECT_THAT(order, ElementsAre("|||", "BAW|B738|BAW|G-ABCD", "BAW|B738|BAW|G-ABCE", "KLM|A320|KLM A320|",
                                 "KLM|B738|KLM B738|", "KLM|B738|KLM B738 long|", "klm|B738|lower-case airline|"));
  EXPECT_THAT(lines, testing::Contains("7 liveries read from " + path()));
  // The hand-written meta block is incomplete: noted, and read all the same.
  EXPECT_THAT(lines, testing::Contains("===> meta data incorrect?"));
}

TEST_F(LiveriesScannedFile, TheCargoAttributeIsTrueOnlyForValuesStartingWithOneTOrY) {
  // The airlines A01 to A07 keep the records in file order after the sort, so the flags below can
  // be compared by position. The missing meta block does not stop the reading.
  writeLiveries(R"(<liveries>
  <liv airl="A01" type="B738" title="yes" cargo="yes" />
  <liv airl="A02" type="B738" title="True" cargo="True" />
  <liv airl="A03" type="B738" title="1" cargo="1" />
  <liv airl="A04" type="B738" title="false" cargo="false" />
  <liv airl="A05" type="B738" title="0" cargo="0" />
  <liv airl="A06" type="B738" title="empty" cargo="" />
  <liv airl="A07" type="B738" title="absent" />
</liveries>)");
  gf_readLiveriesScanned();
  std::vector<bool> cargo;
  for (const LiveryData& record : g_liveries) {
    cargo.push_back(record.cargo);
  }
  EXPECT_THAT(cargo, ElementsAre(true, true, true, false, false, false, false));
}

TEST_F(LiveriesScannedFile, AnUnusableFileFailsWithItsOwnCode) {
  // A failed read does not leave the old records in place: the list is empty afterwards, as
  // checked below.
  g_liveries = {lf_livery("KLM", "B738", "left from before")};
  EXPECT_EQ(readFailure(), std::make_pair(51, "51: File " + path() + " not found"));
  EXPECT_TRUE(g_liveries.empty());

  // Broken XML gives the same code and text as a missing file. A sound file without <liveries>
  // gives 52, and a section holding no <liv> gives 533, as an element named <livery> does not
  // count.
  const std::pair<const char*, std::pair<int, std::string>> cases[] = {
      {"<liveries><liv airl=\"KLM\" type=\"B738\" title=\"x\"></liveries>", {51, "51: File " + path() + " not found"}},
      {"<meta><info name=\"author\" value=\"HLCR\"/></meta>",
       {52, "52: " + path() + " does not contain a <liveries> section"}},
      {"<meta/><liveries><livery airl=\"KLM\"/></liveries>", {533, "533: " + path() + " does not contain liveries"}},
  };
  for (const auto& [body, failure] : cases) {
    writeLiveries(body);
    EXPECT_EQ(readFailure(), failure) << body;
  }
}

}  // namespace
