/*
 * Checks the search for the user's RealTraffic key, the template written for filling it in, and
 * the masking of the key in text. The fixture points the app's folder into a temporary one, opens
 * a log and empties g_rtLicenseKey, the global that the search fills and gf_hideServiceKey reads.
 * Tests then lay out key files, run the search and check the key or the user error, and what was
 * logged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/log.h"
#include "core/utf.h"
#include "feed/service_key.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

constexpr const char* kAppKey = "RTK-app-4412-0917";
constexpr const char* kWorkingKey = "RTK-own-7730-2281";
// Compared byte for byte with the file the program writes, so it has no line end, unlike the
// output of keyFile.
const std::string kTemplate = R"({"License":"fill in your license here","Name":"not relevant"})";

std::string keyFile(const std::string& key) { return R"({"License":")" + key + R"(","Name":"Jane Doe"})" "\n"; }

class ServiceKeyTest : public hcy::test::InTempFolder {
 protected:
  // The environment variable must be set before a search looks for the app's file. The roaming
  // folder is only named here, not created, so a test has no app file until it writes one.
  void SetUp() override {
    roaming_ = folder() / "roaming";
    setenv("HLCR_APPDATA", roaming_.string().c_str(), 1);
    gf_openLog();
    g_rtLicenseKey.clear();
  }
  void TearDown() override { gf_closeLog(); }

  fs::path appFile() const { return roaming_ / "InsideSystems" / "RealTraffic.lic"; }

  static std::string logText() { return hcy::test::readTextFile("Log.txt"); }

 private:
  fs::path roaming_;
};

// The nine combinations of the app's key file (A) and the user's own (W).
TEST_F(ServiceKeyTest, KeyComesFromTheAppsFileOrTheUsersAndTheyMustAgree) {
  struct Case {
    std::string name;
    std::optional<std::string> app;      // A's content; "<folder>": A cannot be opened
    std::optional<std::string> working;  // W's content
    std::string key;                     // the key found, or empty
    int error;                           // the user error, or 0
    bool noValidLine;                    // "No valid license in ..." logged first
  };
  // A template in W counts as no key: A's key is taken or, without A, 899 follows. In A it is
  // compared like any other text, so against a real key in W it differs and gives 900. An A that
  // exists but cannot be read gives 899 even with a good key in W.
  const std::vector<Case> cases = {
      {"only W", std::nullopt, keyFile(kWorkingKey), kWorkingKey, 0, false},
      {"A and W agree", keyFile(kAppKey), keyFile(kAppKey), kAppKey, 0, false},
      {"A and W still the template", keyFile(kAppKey), kTemplate, kAppKey, 0, false},
      {"A and W differ", keyFile(kAppKey), keyFile(kWorkingKey), "", 900, false},
      {"neither", std::nullopt, std::nullopt, "", 899, false},
      {"only W, the template", std::nullopt, kTemplate, "", 899, true},
      {"A the template, W a key", kTemplate, keyFile(kWorkingKey), "", 900, false},
      {"A unreadable, W a key", "<folder>", keyFile(kWorkingKey), "", 899, false},
      {"no License in W", std::nullopt, R"({"Name":"Jane Doe","license":"x"})", "?", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(appFile().parent_path());
    fs::remove("RealTraffic.lic");
    // An empty optional compares unequal to the text, so a row without A passes both branches. For
    // "<folder>" a directory takes the file's name: it exists but cannot be read as a file.
    if (c.app == "<folder>") {
      fs::create_directories(appFile());
    } else if (c.app) {
      hcy::test::writeFile(appFile(), *c.app);
    }
    if (c.working) {
      hcy::test::writeFile("RealTraffic.lic", *c.working);
    }
    // The rows after the template one expect no "No valid license" in the log, so each row needs a
    // log that starts afresh.
    gf_closeLog();
    gf_openLog();
    g_rtLicenseKey.clear();
    std::string found;
    std::string errorText;
    int error = 0;
    try {
      found = gf_findRtLicense();
    } catch (const hcy::UserErrorException& e) {
      error = e.code();
      errorText = e.text();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(found, c.key);
    EXPECT_EQ(g_rtLicenseKey, c.key);
    const std::string app = gf_pathToUtf8(appFile());
    switch (c.error) {
      case 899:
        EXPECT_EQ(errorText, "No RealTraffic license found, fill in your license in RealTraffic.lic");
        break;
      case 900:
        EXPECT_EQ(errorText, "Two different RealTraffic licenses found: in " + app +
                                 " and in RealTraffic.lic, remove one of them");
        break;
      default:
        break;
    }
    const std::string log = logText();
    if (c.noValidLine) {
      EXPECT_THAT(log, HasSubstr("No valid license in RealTraffic.lic"));
    } else {
      EXPECT_THAT(log, Not(HasSubstr("No valid license")));
    }
    // The keys stay out of the log and out of every message.
    for (const char* key : {kAppKey, kWorkingKey}) {
      EXPECT_THAT(log, Not(HasSubstr(key)));
      EXPECT_THAT(errorText, Not(HasSubstr(key)));
    }
  }
}

// Only the first line is parsed: in the last row that is a lone "{", which is no complete JSON,
// although the file as a whole would be valid.
TEST_F(ServiceKeyTest, FirstLineThatIsNoJsonIsReported) {
  struct Case {
    std::string name;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"empty file", ""},
      {"not JSON", std::string(kWorkingKey) + "\n"},
      {"JSON over several lines", "{\n  \"License\": \"" + std::string(kWorkingKey) + "\"\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hcy::test::writeFile("RealTraffic.lic", c.content);
    try {
      gf_findRtLicense();
      ADD_FAILURE() << "no exception";
    } catch (const hcy::UserErrorException& e) {
      EXPECT_EQ(e.code(), 901);
      EXPECT_EQ(e.text(), "The license file RealTraffic.lic is not readable JSON");
    }
  }
  // Two of the contents hold the key, and the parse error must not carry it into the log.
  EXPECT_THAT(logText(), Not(HasSubstr(kWorkingKey)));
}

// As an editor on Windows may save it: with a byte-order mark, CR LF line
// ends and more lines after the first.
TEST_F(ServiceKeyTest, KeyFileWithMarkLineEndsAndTrailingLinesIsRead) {
  std::string content = "\xEF\xBB\xBF" + keyFile(kWorkingKey);
  // Relies on keyFile ending in a newline: the CR goes just before it, turning "}\n" into "}\r\n".
  content.insert(content.size() - 1, "\r");
  hcy::test::writeFile("RealTraffic.lic", content + "second line\r\n");
  EXPECT_EQ(gf_findRtLicense(), kWorkingKey);
}

TEST_F(ServiceKeyTest, TemplateIsWrittenForTheUserToFillIn) {
  gf_writeServiceKeyTemplate();
  EXPECT_EQ(hcy::test::readFile("RealTraffic.lic"), kTemplate);
  EXPECT_THAT(logText(), HasSubstr("A RealTraffic license file \"RealTraffic.lic\" created to fill in your license"));
  // Until the user fills it in, there is no key.
  try {
    gf_findRtLicense();
    ADD_FAILURE() << "no exception";
  } catch (const hcy::UserErrorException& e) {
    EXPECT_EQ(e.code(), 899);
  }
  EXPECT_THAT(logText(), HasSubstr("No valid license in RealTraffic.lic"));
}

TEST_F(ServiceKeyTest, TemplateThatCannotBeWrittenIsNotReportedAsCreated) {
  fs::create_directory("RealTraffic.lic");
  gf_writeServiceKeyTemplate();
  const std::string log = logText();
  EXPECT_THAT(log, Not(HasSubstr("created to fill in")));
  EXPECT_THAT(log, HasSubstr("===> A RealTraffic license file \"RealTraffic.lic\" could not be created"));
}

TEST(HideServiceKey, EveryOccurrenceIsMasked) {
  g_rtLicenseKey = "K3y";
  // The mask has one star per character of the key: two adjacent keys of three give six stars, and
  // the incomplete "K3" stays.
  EXPECT_EQ(gf_hideServiceKey("aK3yK3y b K3"), "a****** b K3");
  g_rtLicenseKey.clear();
  // With no key set the text must come back unchanged, though an empty search text would match at
  // every position.
  EXPECT_EQ(gf_hideServiceKey("aK3y"), "aK3y");
}

TEST_F(ServiceKeyTest, OnlyARealKeyIsMasked) {
  // A key file without a "License" text gives the key "?", which goes to
  // the service to be refused; the replies logged meanwhile keep their '?'.
  hcy::test::writeFile(gf_workingLicensePath(), R"({"Name":"no key here"})");
  EXPECT_EQ(gf_findRtLicense(), "?");
  // The search above left "?" in the global, so this runs with it as the current key.
  EXPECT_EQ(gf_hideServiceKey("what? why?"), "what? why?");
  g_rtLicenseKey = kLicensePlaceholder;
  EXPECT_EQ(gf_hideServiceKey("please fill in your license here"), "please fill in your license here");
  g_rtLicenseKey.clear();
}

}  // namespace
