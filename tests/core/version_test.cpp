#include "core/version.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.h"
#include "support/small_stack.h"

namespace {

TEST(VersionTest, ParsesBothFormsOfTheFirstLine) {
  struct Case {
    const char* text;
    Version expected;
  };
  const Case cases[] = {
      {"10.9.5", {10, 9, 5}},
      {"10-9-5", {10, 9, 5}},
      {"v10.9.5", {0, 0, 0}},
      {"10.9.5 ", {0, 0, 0}},
      {"", {0, 0, 0}},
      {R"({"major":10,"minor":9,"patch":5})", {10, 9, 5}},
      {R"({"major":10,"minor":9})", {10, 9, 0}},
      {R"({"major":10,)", {0, 0, 0}},
      {R"({"major":"10","minor":9,"patch":5})", {0, 0, 0}},
      {"99999999999.1.1", {0, 0, 0}},
      {"1.99999999999.1", {1, 0, 0}},
      // The numbers take what they can from the left: any character, a
      // digit too, separates them.
      {"12345", {1, 3, 5}},
      {"10.9.5\r", {0, 0, 0}},
      {"10\n9.5", {0, 0, 0}},
      {"10\r9.5", {0, 0, 0}},
      {R"({"major":10,"minor":4294967296,"patch":5})", {10, 0, 0}},
      {R"({"major":-1e300,"minor":9,"patch":5})", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Version::parse(c.text), c.expected) << c.text;
  }
}

// A fuzz input: release/version.json whose major is a 40-digit number (a
// float beyond int for the JSON library).
TEST(VersionTest, NumberBeyondIntFailsTheJsonForm) {
  const std::string text = hcy::test::readFile(HLCR_TEST_FOLDER "/fuzz_inputs/version_file/major-beyond-int");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(Version::parse(text.substr(0, text.find('\n'))), (Version{0, 0, 0}));
}

TEST(VersionTest, JsonMembersMustBe32BitIntegers) {
  // The first member that is not a JSON integer of 32 bits ends the
  // reading: nothing is converted or wrapped.
  struct Case {
    const char* text;
    Version expected;
  };
  const Case cases[] = {
      {R"({"major":10,"minor":9.7,"patch":5})", {10, 0, 0}},
      {R"({"major":true,"minor":9,"patch":5})", {0, 0, 0}},
      {R"({"major":10,"minor":4294967305,"patch":5})", {10, 0, 0}},
      {R"({"major":10,"minor":9,"patch":-2147483649})", {10, 9, 0}},
      {R"({"major":10,"minor":9,"patch":-3})", {10, 9, -3}},
      {R"({"major":10,"minor":null,"patch":5})", {10, 0, 0}},
      {R"([10,9,5])", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Version::parse(c.text), c.expected) << c.text;
  }
}

TEST(VersionTest, LongLinesEndOnASmallStack) {
  // A downloaded version file may hold anything; a line of 50,000 digits
  // (or of any other shape) is no version and must not take the stack.
  const std::string digits(50000, '7');
  const std::string dotted = digits + ".1.1";
  const std::string tail = "1.1." + digits;
  const std::string nested(50000, '[');
  Version results[4];
  hcy::test::runOnSmallStack([&] {
    results[0] = Version::parse(digits);
    results[1] = Version::parse(dotted);
    results[2] = Version::parse(tail);
    results[3] = Version::parse(nested);
  });
  // 50,000 digits read as three numbers separated by digits: each beyond an int.
  EXPECT_EQ(results[0], Version{});
  EXPECT_EQ(results[1], Version{});
  EXPECT_EQ(results[2], (Version{1, 1, 0}));
  EXPECT_EQ(results[3], Version{});
}

TEST(VersionTest, ComparesNumbersNotTexts) {
  EXPECT_GT(Version::parse("10.10.0"), g_programVersion);
  EXPECT_FALSE(Version::parse("10.9.4") > g_programVersion);
  EXPECT_LT(Version::parse("9.99.99"), g_programVersion);
  EXPECT_EQ(g_programVersion.toString(), "10.9.4");
}

}  // namespace
