#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace {

// wchar_t is 32 bits wide here; each element holds one UTF-16 code unit.
std::wstring wide(std::u16string_view units) { return std::wstring(units.begin(), units.end()); }

std::wstring toWide(std::string_view bytes, DWORD flags) {
  const int needed = MultiByteToWideChar(CP_UTF8, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  if (needed > 0) {
    MultiByteToWideChar(CP_UTF8, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), needed);
  }
  return out;
}

std::string toUtf8(const std::wstring& units, DWORD flags) {
  const int needed =
      WideCharToMultiByte(CP_UTF8, flags, units.data(), static_cast<int>(units.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(needed), '\0');
  if (needed > 0) {
    WideCharToMultiByte(CP_UTF8, flags, units.data(), static_cast<int>(units.size()), out.data(), needed, nullptr,
                        nullptr);
  }
  return out;
}

struct ValidCase {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

TEST(BaseEncoding, ValidTextsConvertBothWaysByUtf16Units) {
  const ValidCase cases[] = {
      {"ascii", "EGLL, gate 5", u"EGLL, gate 5"},
      {"two bytes", "Z\xC3\xBCrich", u"Z\u00FCrich"},
      {"three bytes", "\xE2\x82\xAC 12", u"\u20AC 12"},
      {"surrogate pair", "\xF0\x9F\x9B\xA9", u"\xD83D\xDEE9"},
      {"largest scalar", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"embedded null", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(toWide(c.utf8, MB_ERR_INVALID_CHARS), wide(c.utf16));
    EXPECT_EQ(toUtf8(wide(c.utf16), WC_ERR_INVALID_CHARS), c.utf8);
    EXPECT_EQ(GetLastError(), 0u);
  }
}

TEST(BaseEncoding, StrictConversionFromUtf8RejectsEveryInvalidForm) {
  const std::pair<const char*, std::string> cases[] = {
      {"overlong slash in two bytes", "\xC0\xAF"},
      {"overlong in three bytes", "\xE0\x80\xAF"},
      {"overlong in four bytes", "\xF0\x80\x80\xAF"},
      {"high surrogate encoded", "\xED\xA0\x80"},
      {"low surrogate encoded", "\xED\xBF\xBF"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"lead byte F5", "\xF5\x80\x80\x80"},
      {"stray continuation", "ab\x80"},
      {"missing continuation", "\xC3" "A"},
      {"truncated at the end", "abc\xE2\x82"},
      {"byte FF", "\xFF"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                  nullptr, 0),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    wchar_t buffer[16] = {};
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                  buffer, 16),
              0);
    EXPECT_EQ(GetLastError(), 1113u);
  }
}

TEST(BaseEncoding, StrictConversionFromUtf16RejectsUnpairedSurrogates) {
  const std::pair<const char*, std::wstring> cases[] = {
      {"lone high surrogate at the end", wide(u"ab\xD83D")},
      {"high surrogate before a letter", wide(u"\xD83D" u"a")},
      {"lone low surrogate", wide(u"\xDEE9")},
      {"pair in the wrong order", wide(u"\xDEE9\xD83D")},
      {"element above 0xFFFF", std::wstring(1, static_cast<wchar_t>(0x1F6E9))},
  };
  for (const auto& [name, units] : cases) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units.data(), static_cast<int>(units.size()),
                                  nullptr, 0, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  }
}

TEST(BaseEncoding, WithoutTheStrictFlagInvalidInputBecomesReplacementCharacters) {
  // One U+FFFD per maximal invalid subpart, as Windows does.
  EXPECT_EQ(toWide("a\xE2\x82", 0), wide(u"a\xFFFD"));
  EXPECT_EQ(toWide("\xED\xA0\x80", 0), wide(u"\xFFFD\xFFFD\xFFFD"));
  EXPECT_EQ(toUtf8(wide(u"x\xD83D"), 0), "x\xEF\xBF\xBD");
}

TEST(BaseEncoding, LengthQueryAndBufferSizesFollowWindows) {
  // -1: up to and including the terminating null, which is counted.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3\xA9t\xC3\xA9", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3\xA9t\xC3\xA9", 5, nullptr, 0), 3);

  wchar_t exact[4] = {1, 1, 1, 1};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3\xA9t\xC3\xA9", -1, exact, 4), 4);
  EXPECT_EQ(std::wstring(exact), wide(u"\u00E9t\u00E9"));

  wchar_t small[3] = {};
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3\xA9t\xC3\xA9", -1, small, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  const std::wstring text = wide(u"\u20AC\xD83D\xDEE9");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.c_str(), -1, nullptr, 0, nullptr, nullptr), 8);
  char bytes[8];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.c_str(), -1, bytes, 8, nullptr, nullptr), 8);
  EXPECT_STREQ(bytes, "\xE2\x82\xAC\xF0\x9F\x9B\xA9");
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.c_str(), -1, bytes, 7, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(BaseEncoding, BadArgumentsFailAsOnWindows) {
  wchar_t buffer[4];
  char bytes[4];
  BOOL usedDefault = FALSE;
  const struct {
    const char* name;
    std::function<int()> call;
    DWORD error;
  } cases[] = {
      {"empty input", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, buffer, 4); }, ERROR_INVALID_PARAMETER},
      {"unknown flag", [&] { return MultiByteToWideChar(CP_UTF8, 0x1, "a", 1, buffer, 4); }, ERROR_INVALID_FLAGS},
      {"null input", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 1, buffer, 4); },
       ERROR_INVALID_PARAMETER},
      {"unknown code page", [&] { return MultiByteToWideChar(1252, 0, "a", 1, buffer, 4); },
       ERROR_INVALID_PARAMETER},
      {"default character for UTF-8",
       [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 1, bytes, 4, nullptr, &usedDefault); },
       ERROR_INVALID_PARAMETER},
      {"negative output size", [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 1, bytes, -2, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
  }
}

TEST(BaseEncoding, AnsiCodePageIsUtf8) {
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\xC3\xA9", 2, nullptr, 0), 1);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\xC0\xAF", 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), 1113u);
}

}  // namespace
