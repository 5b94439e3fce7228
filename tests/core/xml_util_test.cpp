#include "core/xml_util.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>
#include <string>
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

// The fixed-notation texts are fmt's, digit for digit: at the rounding edges
// (halves that the nearest double puts just above or below), negative zero
// and what rounds to it, the extremes and the non-finite values, and over a
// spread of random values of every magnitude, at every number of decimals.
TEST(FixedText, IsWhatFmtWritesForThePrecision) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> values = {0.0,        -0.0,       0.05,      0.15,       0.25,      2.25,        -0.04,
                                359.95,     359.96,     52.3000005, 4.7600015, -0.0000005, -0.0000004, 0.0000005,
                                1e-300,     -1e-300,    1e22,      123456789.123456789,    9.9999995, 99.95,
                                std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                                std::numeric_limits<double>::denorm_min(), kInf,  -kInf,  kNan,  -kNan};
  std::mt19937_64 random(20261227);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 12);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
  }
  for (const double value : values) {
    for (int decimals = 0; decimals <= 17; ++decimals) {
      EXPECT_EQ(FixedText(value, decimals).view(), fmt::format("{:.{}f}", value, decimals)) << value;
    }
    EXPECT_EQ(FixedText(value, 1, true).view(), fmt::format("{:.1F}", value)) << value;
  }
}

// The quick conversion (one multiplication by the power of ten) hands each
// value whose product lies within its rounding error of a half to the exact
// one: exact ties, which go to the even digit; decimal halves that the
// nearest double puts just below or above, whose product is rounded onto the
// half; the doubles beside a tie; products at the end of the exact whole
// numbers (2^52). A negative value that rounds to zero keeps its sign.
TEST(FixedText, RoundsTheHardCasesAsTheExactDecimalValue) {
  struct Case {
    double value;
    int decimals;
    std::string_view text;
  };
  const std::vector<Case> cases = {
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {std::nextafter(0.125, 1.0), 2, "0.13"},
      {std::nextafter(0.125, 0.0), 2, "0.12"},
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {2.5, 0, "2"},
      {-2.5, 0, "-2"},
      {std::nextafter(2.5, 3.0), 0, "3"},
      {0.05, 1, "0.1"},  // 0.05000000000000000277
      {0.15, 1, "0.1"},  // 0.14999999999999999445, times ten rounded to 1.5
      {0.35, 1, "0.3"},  // 0.34999999999999997780
      {1.005, 2, "1.00"},  // 1.00499999999999989342
      {2.675, 2, "2.67"},  // 2.67499999999999982236
      {1.0000005, 6, "1.000001"},  // 1.00000050000000003997
      {-0.0, 1, "-0.0"},
      {-0.0, 0, "-0"},
      {-0.00001, 1, "-0.0"},
      {-0.04, 1, "-0.0"},
      {-0.05, 1, "-0.1"},
      {-0.4, 0, "-0"},
      {4503599627370495.5, 0, "4503599627370496"},  // 2^52 - 0.5, a tie
      {4503599627370494.5, 0, "4503599627370494"},
      {4503599627370497.0, 0, "4503599627370497"},
      {450359962737.04955, 4, "450359962737.0496"},
      {0.1, 17, "0.10000000000000001"},
      {0.045035996273704, 17, "0.04503599627370400"},
      {1e-17, 17, "0.00000000000000001"},
      {5e-18, 17, "0.00000000000000001"},  // 5.00000000000000003562e-18
      {-5e-18, 17, "-0.00000000000000001"},
      {1e15, 2, "1000000000000000.00"},
      {123.456, 0, "123"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FixedText(c.value, c.decimals).view(), c.text) << c.value << " at " << c.decimals;
    EXPECT_EQ(fmt::format("{:.{}f}", c.value, c.decimals), c.text) << c.value << " at " << c.decimals;
  }
}

// Every byte, in an attribute value between plain characters, is written
// as the XML library saves it; the value ends at a NUL as the library's
// C strings do.
TEST(XmlTextWriter, AttributeValuesAreEscapedAsTheLibrarySavesThem) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string value = std::string("a") + static_cast<char>(byte) + "b";
    pugi::xml_document document;
    document.append_child("e").append_attribute("v").set_value(value.data(), value.size());
    std::string text;
    XmlTextWriter writer(text);
    writer.start("e");
    writer.attribute("v", value);
    writer.end();
    EXPECT_EQ(text, gf_xmlFileText(document)) << "byte " << byte;
  }
  std::string escaped;
  gf_appendXmlAttributeValue(escaped, "&<>\"'\t\n\r\x1f\x7f\xc3\xa9");
  EXPECT_EQ(escaped, "&amp;&lt;>&quot;'&#09;&#10;&#13;&#31;\x7f\xc3\xa9");
}

// Nesting, elements with and without children or attributes, and several
// top-level elements, as a document of the same elements saves them.
TEST(XmlTextWriter, ElementsAreLaidOutAsTheLibrarySavesThem) {
  pugi::xml_document document;
  pugi::xml_node a = document.append_child("a");
  a.append_attribute("x").set_value("1");
  pugi::xml_node b = a.append_child("b");
  b.append_child("c").append_attribute("y").set_value("");
  b.append_child("d");
  a.append_child("e").append_attribute("z").set_value("2");
  document.append_child("f");
  document.append_child("g").append_child("h");

  std::string text;
  XmlTextWriter writer(text);
  writer.start("a");
  writer.attribute("x", "1");
  writer.start("b");
  writer.start("c");
  writer.attribute("y", "");
  writer.end();
  writer.start("d");
  writer.end();
  writer.end();
  writer.start("e");
  writer.attribute("z", "2");
  writer.end();
  writer.end();
  writer.start("f");
  writer.end();
  writer.start("g");
  writer.start("h");
  writer.end();
  writer.end();
  EXPECT_EQ(text, gf_xmlFileText(document));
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
