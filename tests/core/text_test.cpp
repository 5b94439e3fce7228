#include "core/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using Fields = std::vector<std::string>;

TEST(Text, TrimRemovesBlanksTabsAndLineEndsFromBothEnds) {
  EXPECT_EQ(gf_trim(" \t\r\n EGLL \r\n\t "), "EGLL");
  EXPECT_EQ(gf_trim("   "), "");
  EXPECT_EQ(gf_trim(""), "");
  EXPECT_EQ(gf_trim(" a b "), "a b");
  EXPECT_EQ(gf_trim("\vx\v"), "\vx\v");  // only the four characters count
}

TEST(Text, SplittersKeepInnerEmptyFieldsButAddNoneAtTheEnd) {
  const struct {
    std::string text;
    Fields fields;
  } cases[] = {
      {"a, b,,c,", {"a", "b", "", "c"}},
      {"", {}},
      {",", {""}},
      {",,", {"", ""}},
      {" British Airways , KLM ", {"British Airways", "KLM"}},
      {"a,b, ", {"a", "b", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(gf_splitBy(c.text), c.fields);
    std::string semicolons = c.text;
    std::replace(semicolons.begin(), semicolons.end(), ',', ';');
    EXPECT_EQ(gf_splitSemicolonTrim(semicolons), c.fields);
  }
  // Each splitter splits at its own separator only.
  EXPECT_EQ(gf_splitBy("a;b"), Fields{"a;b"});
  EXPECT_EQ(gf_splitSemicolonTrim("a,b; c"), (Fields{"a,b", "c"}));
}

TEST(Text, SortedUniqueSplitDropsADuplicateWrittenWithABlank) {
  EXPECT_EQ(gf_splitCommaSortedUnique("KLM,BAW, KLM"), (std::list<std::string>{"BAW", "KLM"}));
  EXPECT_EQ(gf_splitCommaSortedUnique("b,a,B"), (std::list<std::string>{"B", "a", "b"}));  // byte order
  EXPECT_TRUE(gf_splitCommaSortedUnique("").empty());
}

TEST(Text, SplitColonSetsTheRestOnlyForOneColon) {
  std::string rest = "old";
  EXPECT_EQ(gf_splitColon("EGLL", rest), "EGLL");
  EXPECT_EQ(rest, "");

  rest = "old";
  EXPECT_EQ(gf_splitColon("EGLL:", rest), "EGLL");
  EXPECT_EQ(rest, "");

  rest = "old";
  EXPECT_EQ(gf_splitColon("EGLL:509", rest), "EGLL");
  EXPECT_EQ(rest, "509");

  rest = "old";
  EXPECT_EQ(gf_splitColon("EGLL:509:A", rest), "EGLL");
  EXPECT_EQ(rest, "old");
}

// The keys order as the texts do, byte by byte and unsigned, a shorter text
// first; texts alike in their first eight bytes have one key.
TEST(Text, LeadingBytesKeysOrderAsTheirTexts) {
  const std::vector<std::string> ascending = {"",  "\x01\x7F", "\x01\x80", "\x01\xFF", "\x02", "\x02\x01",
                                              "A", "AB",       "B",        "b1",       "b\x80", "\xFF"};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_LT(gf_leadingBytesKey(ascending[i]), gf_leadingBytesKey(ascending[i + 1])) << i;
  }
  EXPECT_EQ(gf_leadingBytesKey("ABCDEFGH"), gf_leadingBytesKey("ABCDEFGHIJ"));
  EXPECT_LT(gf_leadingBytesKey("ABCDEFG"), gf_leadingBytesKey("ABCDEFGH"));
}

TEST(Text, NormaliseSeparatorsRemovesBlanksAroundCommasOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"KLM , British Airways,  BAW ", "KLM,British Airways,BAW"},
      {"a, ,b,", "a,,b"},
      {"a,b,", "a,b,"},  // nothing to trim: left exactly as it is
      {" ", ""},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    std::string normalised = text;
    gf_normaliseSeparators(normalised);
    EXPECT_EQ(normalised, expected);
  }
}

TEST(Text, BetweenQuotes) {
  EXPECT_EQ(gf_betweenQuotes("title=\"Airbus A320 KLM\" ; comment"), "Airbus A320 KLM");
  EXPECT_EQ(gf_betweenQuotes("no quotes"), "no quotes");
  EXPECT_EQ(gf_betweenQuotes("one \" quote"), "");
  EXPECT_EQ(gf_betweenQuotes("x\"\"y"), "");
  EXPECT_EQ(gf_betweenQuotes("\"a\" \"b\""), "a");
}

TEST(Text, UpperEqualsAndEqualsWithStar) {
  EXPECT_TRUE(gf_upperEquals("EGLL", "egLl"));
  EXPECT_FALSE(gf_upperEquals("egll", "EGLL"));  // a is not made upper case
  EXPECT_FALSE(gf_upperEquals("EGL", "egll"));
  EXPECT_FALSE(gf_upperEquals("\xC3\x84", "\xC3\xA4"));  // ASCII letters only

  EXPECT_TRUE(gf_equalsWithStar("A32", "A32*"));
  EXPECT_FALSE(gf_equalsWithStar("A32", "A32"));
  EXPECT_FALSE(gf_equalsWithStar("A32", "A320"));
  EXPECT_TRUE(gf_equalsWithStar("", "*"));
}

TEST(Text, PluralSuffix) {
  EXPECT_EQ(gf_pluralS(0), "s");
  EXPECT_EQ(gf_pluralS(1), "");
  EXPECT_EQ(gf_pluralS(-3), "");
  EXPECT_EQ(gf_pluralS(2), "s");
}

TEST(Text, NumberTexts) {
  EXPECT_EQ(gf_formatDecimal(24.0f), "24");
  EXPECT_EQ(gf_formatDecimal(0.5f), "0.5");
  EXPECT_EQ(gf_formatDecimal(-3.25f), "-3.2");
  EXPECT_EQ(gf_formatDecimal(std::numeric_limits<float>::quiet_NaN()), "NAN");
  EXPECT_EQ(gf_latLonText(51.4775, -0.461389), "51.477500,-0.461389");
}

TEST(Text, BannerLine) {
  EXPECT_EQ(gf_bannerLine(9, 0, false, false, "abc"), "**** abc ****");
  EXPECT_EQ(gf_bannerLine(8, 2, true, true, "abc"), "\n**** abc ****\n");
  EXPECT_EQ(gf_bannerLine(5, 0, true, true, ""), "\n******\n");
  // w = 10 leaves room for 7 characters; one more and the text stands alone.
  EXPECT_EQ(gf_bannerLine(10, 0, false, false, "1234567"), "**** 1234567 ****");
  EXPECT_EQ(gf_bannerLine(10, 0, true, true, "12345678"), "12345678");
}

}  // namespace
