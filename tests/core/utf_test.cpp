#include "core/utf.h"

#include <gtest/gtest.h>

#include "core/exceptions.h"

namespace {

std::wstring wide(std::u16string_view units) { return std::wstring(units.begin(), units.end()); }

TEST(Utf, ConvertsBothWaysAndKeepsEmptyTextsEmpty) {
  const std::string utf8 = "Z\xC3\xBCrich \xE2\x9C\x88 \xF0\x9F\x9B\xA9";
  const std::wstring utf16 = wide(u"Z\u00FCrich \u2708 \xD83D\xDEE9");
  EXPECT_EQ(gf_utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(gf_utf16ToUtf8(utf16), utf8);
  EXPECT_EQ(gf_utf8ToUtf16(""), L"");
  EXPECT_EQ(gf_utf16ToUtf8(L""), "");
}

TEST(Utf, InvalidSequencesRaiseTheConversionErrorWithCode1113) {
  const std::string invalidUtf8[] = {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "ok\xE2\x82"};
  for (const auto& text : invalidUtf8) {
    try {
      gf_utf8ToUtf16(text);
      ADD_FAILURE() << "no exception for " << testing::PrintToString(text);
    } catch (const win32::Utf8ConversionException& e) {
      EXPECT_STREQ(e.what(), "Invalid UTF-8 sequence found in input string.");
      EXPECT_EQ(e.errorCode(), 1113);
      EXPECT_EQ(e.kind(), 0);
    }
  }
  const std::wstring invalidUtf16[] = {wide(u"a\xD83D"), wide(u"\xDEE9" u"b")};
  for (const auto& text : invalidUtf16) {
    try {
      gf_utf16ToUtf8(text);
      ADD_FAILURE() << "no exception";
    } catch (const win32::Utf8ConversionException& e) {
      EXPECT_STREQ(e.what(), "Invalid UTF-16 sequence found in input string.");
      EXPECT_EQ(e.errorCode(), 1113);
      EXPECT_EQ(e.kind(), 1);
    }
  }
}

TEST(Utf, TooLongInputErrorText) {
  EXPECT_STREQ(gf_inputTooLongError().what(), "Input string too long: size_t-length doesn't fit into int.");
}

TEST(Utf, PathsKeepEveryCharacterThroughUtf8) {
  const std::string text = "airports/\xC3\x85lesund \xF0\x9F\x9B\xA9.xml";
  EXPECT_EQ(gf_pathToUtf8(gf_utf8ToPath(text)), text);
  EXPECT_EQ(gf_pathToUtf8(gf_utf8ToPath(text).filename()), "\xC3\x85lesund \xF0\x9F\x9B\xA9.xml");
}

}  // namespace
