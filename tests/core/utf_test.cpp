#include "core/utf.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <climits>
#include <string_view>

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

// A text longer than the largest int, without the memory for it: address
// space reserved, never touched (the length check comes before any read).
template <typename Char>
class UntouchedText {
 public:
  UntouchedText() {
#ifdef _WIN32
    // Reserved only, never committed: no memory behind it.
    memory_ = ::VirtualAlloc(nullptr, bytes(), MEM_RESERVE, PAGE_NOACCESS);
#else
    memory_ = ::mmap(nullptr, bytes(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory_ == MAP_FAILED) {
      memory_ = nullptr;
    }
#endif
  }
  ~UntouchedText() {
    if (memory_ != nullptr) {
#ifdef _WIN32
      ::VirtualFree(memory_, 0, MEM_RELEASE);
#else
      ::munmap(memory_, bytes());
#endif
    }
  }
  UntouchedText(const UntouchedText&) = delete;
  UntouchedText& operator=(const UntouchedText&) = delete;

  bool mapped() const { return memory_ != nullptr; }
  std::basic_string_view<Char> view() const { return {static_cast<const Char*>(memory_), kLength}; }

 private:
  static constexpr std::size_t kLength = static_cast<std::size_t>(INT_MAX) + 1;
  static std::size_t bytes() { return kLength * sizeof(Char); }
  void* memory_ = nullptr;
};

TEST(Utf, TextsLongerThanTheLargestIntAreRefusedUnread) {
  const UntouchedText<char> utf8;
  const UntouchedText<wchar_t> utf16;
  ASSERT_TRUE(utf8.mapped() && utf16.mapped());
  const char* const expected = "Input string too long: size_t-length doesn't fit into int.";
  try {
    gf_utf8ToUtf16(utf8.view());
    ADD_FAILURE() << "no exception";
  } catch (const std::overflow_error& e) {
    EXPECT_STREQ(e.what(), expected);
  }
  try {
    gf_utf16ToUtf8(utf16.view());
    ADD_FAILURE() << "no exception";
  } catch (const std::overflow_error& e) {
    EXPECT_STREQ(e.what(), expected);
  }
}

// The callsign and airport boxes count what the user typed, not its bytes.
TEST(Utf, CharactersAreCountedNotBytes) {
  EXPECT_EQ(gf_utf8CharacterCount(""), 0U);
  EXPECT_EQ(gf_utf8CharacterCount("KLM1"), 4U);
  // One character each of two, three and four bytes.
  EXPECT_EQ(gf_utf8CharacterCount("\xC3\x85\xE2\x82\xAC\xF0\x9F\x9B\xA9"), 3U);
}

TEST(Utf, PathsKeepEveryCharacterThroughUtf8) {
  const std::string text = "airports/\xC3\x85lesund \xF0\x9F\x9B\xA9.xml";
  EXPECT_EQ(gf_pathToUtf8(gf_utf8ToPath(text)), text);
  EXPECT_EQ(gf_pathToUtf8(gf_utf8ToPath(text).filename()), "\xC3\x85lesund \xF0\x9F\x9B\xA9.xml");
}

}  // namespace
