#include "core/version.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.h"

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
      {R"({"major":10.0,"minor":9.7,"patch":5})", {10, 9, 5}},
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

TEST(VersionTest, ComparesNumbersNotTexts) {
  EXPECT_GT(Version::parse("10.10.0"), g_programVersion);
  EXPECT_FALSE(Version::parse("10.9.4") > g_programVersion);
  EXPECT_LT(Version::parse("9.99.99"), g_programVersion);
  EXPECT_EQ(g_programVersion.toString(), "10.9.4");
}

}  // namespace
