#include "core/parameters.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "core/data_folders.h"
#include "core/log.h"
#include "core/meta_block.h"
#include "core/parameters_file.h"
#include "core/window_state.h"
#include "support/temp_folder.h"

namespace {

using hcy::test::readFile;
using hcy::test::writeFile;

class ParametersTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    // The data folder comes from the environment the tests run in (relative,
    // so inside each test's own folder); never write the user's real one.
    ASSERT_TRUE(g_parametersPath.is_relative()) << "run the tests through ctest";
    std::filesystem::create_directories(g_dataFolder);
    gf_openLog();
  }

  std::string logText() {
    gf_closeLog();
    return readFile("Log.txt");
  }

  static void writeParameters(const std::string& elements) {
    writeFile(g_parametersPath, "<?xml version=\"1.0\"?>\n<parameters>\n" + elements + "</parameters>\n");
  }

  static pugi::xml_document storedDocument() {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_file(g_parametersPath.c_str())) << readFile(g_parametersPath);
    return document;
  }

  static std::string storedValue(const std::string& key) {
    const pugi::xml_document document = storedDocument();
    const pugi::xml_node node = document.select_node(gf_parameterXPath(key).c_str()).node();
    return node ? node.attribute("value").value() : "<missing>";
  }
};

std::vector<std::string> storedKeys(const pugi::xml_document& document) {
  std::vector<std::string> keys;
  for (const pugi::xml_node node : document.child("parameters").children("parameter")) {
    keys.emplace_back(node.attribute("name").value());
  }
  return keys;
}

TEST_F(ParametersTest, MissingOrBrokenFileIsReplacedByDefaults) {
  for (const bool broken : {false, true}) {
    if (broken) {
      writeFile(g_parametersPath, "<parameters><parameter name=\"LOG\" value=\"false\"");
      LOG.value = false;
      MAX_LIVE.value = 7;
    }
    lf_loadParameters();
    const std::vector<std::string> keys = storedKeys(storedDocument());
    ASSERT_EQ(keys.size(), 52U);
    EXPECT_EQ(keys.front(), "SIM_TIME");
    EXPECT_EQ(storedValue("SIM_TIME"), "false");
    EXPECT_EQ(keys[27], "CUSTOM_PARKING_PERCENTAGE");
    EXPECT_EQ(keys.back(), "BLOCK_CALLSIGN");
    for (const std::string& key : keys) {
      EXPECT_EQ(key.find("lfolder"), std::string::npos) << key;
    }
    EXPECT_TRUE(LOG.value);
    EXPECT_EQ(MAX_LIVE.value, -1);
    EXPECT_EQ(storedValue("LOG"), "true");
    EXPECT_EQ(storedValue("MAX_LIVE"), "-1");
  }
  const std::string log = logText();
  EXPECT_NE(log.find(g_parametersPath.string() + " not found, default values taken:"), std::string::npos);
}

TEST_F(ParametersTest, IntegerValuesAreReadByTheXmlRuleAndClamped) {
  struct Case {
    const char* text;
    int value;
  };
  for (const Case c : {Case{"500", 100}, Case{"1", 2}, Case{"abc", 2}, Case{"0x10", 16}, Case{" 25", 25}}) {
    writeParameters(std::string("<parameter name=\"LATERAL_RANGE\" value=\"") + c.text + "\"/>\n");
    lf_loadParameters();
    EXPECT_EQ(LATERAL_RANGE.value, c.value) << c.text;
    EXPECT_EQ(g_lateralRangeNm, static_cast<double>(c.value));
    EXPECT_EQ(g_rangeMetres, c.value * 1852 + 10000);
    // The file keeps the stored text until the setting is saved again.
    EXPECT_EQ(storedValue("LATERAL_RANGE"), c.text);
  }
}

TEST_F(ParametersTest, BoolTextsFollowTheirFirstCharacter) {
  struct Case {
    const char* element;
    bool value;
  };
  for (const Case c : {Case{"value=\"Yes\"", true}, Case{"value=\"on\"", false}, Case{"value=\"\"", false},
                       Case{"value=\"1\"", true}, Case{"value=\"true\"", true}, Case{"", false}}) {
    writeParameters(std::string("<parameter name=\"LOG\" ") + c.element + "/>\n");
    lf_loadParameters();
    EXPECT_EQ(LOG.value, c.value) << c.element;
  }
}

TEST_F(ParametersTest, MissingSettingIsAddedWithItsDefault) {
  writeParameters("<parameter name=\"PARK_SOFT\" value=\"false\"/>\n");
  lf_loadParameters();
  EXPECT_EQ(storedValue("WEEK"), "false");
  EXPECT_EQ(storedValue("PARK_SOFT"), "false");
  EXPECT_FALSE(PARK_SOFT.value);
  EXPECT_EQ(storedKeys(storedDocument()).size(), 52U);
}

TEST_F(ParametersTest, EmptyLiveryFolderEntriesAreRemovedAndMissingOnesNotAdded) {
  writeParameters(
      "<parameter name=\"lfolder2\" value=\"D:\\AI\\Models\"/>\n"
      "<parameter name=\"lfolder3\" value=\"\"/>\n");
  lf_loadParameters();
  EXPECT_EQ(lfolder2.value(), "D:\\AI\\Models");
  EXPECT_EQ(storedValue("lfolder2"), "D:\\AI\\Models");
  EXPECT_EQ(storedValue("lfolder3"), "<missing>");
  EXPECT_EQ(storedValue("lfolder4"), "<missing>");
  const std::string log = logText();
  EXPECT_NE(log.find("Parameter lfolder3 removed"), std::string::npos);
  EXPECT_NE(log.find("lfolder2=D:\\AI\\Models"), std::string::npos);
  EXPECT_EQ(log.find("lfolder4="), std::string::npos);
}

TEST_F(ParametersTest, SavingAfterTheFileWasDeletedCreatesItWithThatSettingOnly) {
  lf_loadParameters();
  std::filesystem::remove(g_parametersPath);
  DESTINATION.set("EDDF");
  EXPECT_EQ(storedKeys(storedDocument()), std::vector<std::string>{"DESTINATION"});
  EXPECT_EQ(storedValue("DESTINATION"), "EDDF");
  EXPECT_NE(logText().find("DESTINATION=EDDF"), std::string::npos);
}

TEST_F(ParametersTest, SavingAnElementWithoutValueLeavesItUnchanged) {
  writeParameters("<parameter name=\"MAX_LIVE\"/>\n<parameter name=\"WEEK\" value=\"false\"/>\n");
  MAX_LIVE.value = 12;
  MAX_LIVE.save();
  WEEK.value = true;
  WEEK.save();
  const pugi::xml_document document = storedDocument();
  EXPECT_FALSE(document.select_node(gf_parameterXPath("MAX_LIVE").c_str()).node().attribute("value"));
  EXPECT_EQ(storedValue("WEEK"), "true");
}

TEST_F(ParametersTest, ConcurrentSavesLoseNothing) {
  lf_loadParameters();
  {
    std::jthread first([] {
      for (int i = 1; i <= 200; ++i) {
        MAX_LIVE.value = i;
        MAX_LIVE.save();
      }
    });
    std::jthread second([] {
      for (int i = 1; i <= 200; ++i) {
        BLOCK_CALLSIGN.set("BAW" + std::to_string(i));
      }
    });
  }
  EXPECT_EQ(storedValue("MAX_LIVE"), "200");
  EXPECT_EQ(storedValue("BLOCK_CALLSIGN"), "BAW200");
  EXPECT_EQ(storedKeys(storedDocument()).size(), 52U);
  EXPECT_FALSE(std::filesystem::exists(g_parametersPath.string() + ".tmp"));
}

// A float that is no number (a "nan" typed or read) takes the default, not
// a limit: MAX_FIT_FL is 24 hours by default, within 0.5..24.
TEST_F(ParametersTest, FloatThatIsNoNumberTakesTheDefault) {
  EXPECT_EQ(MAX_FIT_FL.clamp(std::numeric_limits<float>::quiet_NaN()), 24.0F);
  EXPECT_EQ(MAX_FIT_FL.clamp(0.1F), 0.5F);
  EXPECT_EQ(MAX_FIT_FL.clamp(12.5F), 12.5F);
}

TEST_F(ParametersTest, LateralRangeIsClampedBeforeTheRangeValuesAreDerived) {
  gf_setLateralRange(1'500'000);
  EXPECT_EQ(LATERAL_RANGE.value, 100);
  EXPECT_EQ(g_lateralRangeNm, 100.0);
  EXPECT_EQ(g_rangeMetres, 100 * 1852 + 10000);
  gf_setLateralRange(10);
  EXPECT_EQ(g_rangeMetres, 10 * 1852 + 10000);
}

TEST_F(ParametersTest, MetaBlockIsWrittenInOrderAndChecked) {
  MSFS_2020.value = false;
  pugi::xml_document written;
  ASSERT_TRUE(gf_writeMetaBlock(written));
  std::vector<std::pair<std::string, std::string>> entries;
  for (const pugi::xml_node info : written.child("meta").children("info")) {
    entries.emplace_back(info.attribute("name").value(), info.attribute("value").value());
  }
  ASSERT_EQ(entries.size(), 5U);
  EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"author", "HLCR"}));
  EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"version", "10.9.4"}));
  EXPECT_EQ(entries[2].first, "date");
  EXPECT_EQ(entries[3].first, "copyright");
  EXPECT_FALSE(entries[3].second.empty());
  EXPECT_EQ(entries[4], (std::pair<std::string, std::string>{"MSFS", "2024"}));
  EXPECT_TRUE(gf_checkMeta(written));
  EXPECT_EQ(g_metaDate.value(), entries[2].second);

  pugi::xml_document withoutDate;
  ASSERT_TRUE(withoutDate.load_string(
      "<meta><info name=\"author\" value=\"someone\"/><info name=\"version\" value=\"1.0.0\"/></meta>"));
  EXPECT_FALSE(gf_checkMeta(withoutDate));
  EXPECT_EQ(g_metaAuthor.value(), "someone");
  EXPECT_EQ(g_metaDate.value(), "");
  EXPECT_NE(logText().find("===> meta data incorrect?"), std::string::npos);
}

}  // namespace
