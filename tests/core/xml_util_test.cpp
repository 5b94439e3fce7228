#include "core/xml_util.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "core/log.h"
#include "support/temp_folder.h"

namespace {

using hcy::test::readFile;
using hcy::test::readTextFile;

class XmlUtil : public hcy::test::InTempFolder {
 protected:
  void TearDown() override { gf_closeLog(); }
};

TEST(XmlAttributes, ReadersFollowTheirRulesAndGiveDefaultsWhenMissing) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      R"(<stand name="A12 " b1="1" bt="True" by="yes" bn="no" bf="false" be="" d="3.5kg" dn="x3" i="42" ineg="-7" ibad="x12"/>)"));
  const pugi::xml_node node = document.child("stand");

  EXPECT_EQ(gf_stringAttribute(node, "name"), "A12 ");
  EXPECT_EQ(gf_stringAttribute(node, "missing"), "");

  for (const char* yes : {"b1", "bt", "by"}) {
    EXPECT_TRUE(gf_boolAttribute(node, yes)) << yes;
  }
  for (const char* no : {"bn", "bf", "be", "missing"}) {
    EXPECT_FALSE(gf_boolAttribute(node, no)) << no;
  }

  EXPECT_DOUBLE_EQ(gf_doubleAttribute(node, "d"), 3.5);  // leading number, rest ignored
  EXPECT_DOUBLE_EQ(gf_doubleAttribute(node, "dn"), 0.0);
  EXPECT_DOUBLE_EQ(gf_doubleAttribute(node, "missing"), 0.0);

  EXPECT_EQ(gf_intAttribute(node, "i"), 42);
  EXPECT_EQ(gf_intAttribute(node, "ineg"), -7);
  EXPECT_EQ(gf_intAttribute(node, "ibad"), 0);
  EXPECT_EQ(gf_intAttribute(node, "missing"), 0);
}

// One walk finds what a look-up by each name finds: the first of a repeated
// attribute, an empty value, null for a missing one; case counts.
TEST(XmlAttributes, OneWalkGivesEachNamedAttributesFirstValue) {
  pugi::xml_document document;
  // The library does not refuse a repeated attribute.
  ASSERT_TRUE(document.load_string(R"(<liv type="B738" title="first" Airl="x" title="second" atcid="" />)"));
  const pugi::xml_node node = document.child("liv");
  const auto [airline, type, title, atcId] =
      gf_attributeValues(node, std::array<std::string_view, 4>{"airl", "type", "title", "atcid"});
  EXPECT_EQ(airline, nullptr);
  EXPECT_STREQ(type, "B738");
  EXPECT_STREQ(title, "first");
  EXPECT_STREQ(title, node.attribute("title").value());
  EXPECT_STREQ(atcId, "");
}

TEST_F(XmlUtil, SaveXmlLogsWhetherTheDocumentWasSaved) {
  gf_openLog();
  pugi::xml_document document;
  document.append_child("parameters").append_child("parameter").append_attribute("name") = "MAX_LIVE";

  EXPECT_TRUE(gf_saveXml(document, "parameters.xml"));
  EXPECT_EQ(readFile("parameters.xml"),
            "<?xml version=\"1.0\"?>\n<parameters>\n\t<parameter name=\"MAX_LIVE\" />\n</parameters>\n");
  EXPECT_FALSE(gf_saveXml(document, "missing/parameters.xml"));

  const std::string log = readTextFile("Log.txt");
  EXPECT_NE(log.find("\n\"parameters.xml\" saved\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\ncould not save to \"missing/parameters.xml\"\n"), std::string::npos) << log;
}

}  // namespace
