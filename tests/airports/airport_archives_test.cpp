// Finding an airport's file in the program's folders and on the download
// server, link files, the simulator folder of a download, and the offline
// learning test of a stock file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "airports/airport_archives.h"
#include "core/downloads.h"
#include "core/parameters.h"
#include "parkapt_fixture.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::apfText;
using hcy::test::writeFile;
using testing::ElementsAre;

// Checks how the look-up of an airport's file chooses between link files, local files and the
// server's stock archive, and how the path it returns is then downloaded. Tests put files in the
// working folder or hand them to the fixture's server with serve(), call the gf_ functions and
// compare the path, the log and the requested URLs. A result under archive/ belongs to the server,
// one under airports/ is a local file, and an empty string means no file. The folders and the
// simulator setting are shared state, so the table tests write their files anew for each case.
class AirportArchives : public hcy::test::ParkAptFolder {
 protected:
  void SetUp() override {
    ParkAptFolder::SetUp();
    // Set after the base set-up so that this value holds in the tests: with it false,
    // archive/thirdparty paths are fetched below MSFS2024/.
    MSFS_2020.value = false;
  }
};

// The order is my_thirdparty link, my_thirdparty file, my_simaddon link, my_simaddon file, then
// the server's stock file. Neighbours in that order are set against each other, so a swapped step
// fails a case by name.
TEST_F(AirportArchives, SearchOrderOfLinksAndFiles) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // path below airports/, content
    bool stockOnServer;
    std::string expected;
  };
  const std::string thirdpartyLine = "archive/thirdparty/Some%20Publisher/EHAM.xml";
  // An empty link lets the search go on, but a link with unusable text ends it: in the garbage
  // case both EHAM.xml and the stock file exist and the result is still empty.
  const Case cases[] = {
      {"thirdparty link beats its file",
       {{"my_thirdparty/EHAM.txt", thirdpartyLine + "\n"}, {"my_thirdparty/EHAM.xml", "x"}},
       true,
       thirdpartyLine},
      {"thirdparty link beats simaddon file",
       {{"my_thirdparty/EHAM.txt", thirdpartyLine + "\n"}, {"my_simaddon/EHAM.xml", "x"}},
       false,
       thirdpartyLine},
      {"thirdparty file beats simaddon link",
       {{"my_thirdparty/EHAM.xml", "x"}, {"my_simaddon/EHAM.txt", "archive/simaddon/EHAM.xml"}},
       false,
       "airports/my_thirdparty/EHAM.xml"},
      {"simaddon link beats its file",
       {{"my_simaddon/EHAM.txt", "archive/simaddon/EHAM.xml"}, {"my_simaddon/EHAM.xml", "x"}},
       false,
       "archive/simaddon/EHAM.xml"},
      {"simaddon file beats the server", {{"my_simaddon/EHAM.xml", "x"}}, true, "airports/my_simaddon/EHAM.xml"},
      {"an empty link is no link", {{"my_thirdparty/EHAM.txt", ""}, {"my_simaddon/EHAM.xml", "x"}}, false,
       "airports/my_simaddon/EHAM.xml"},
      {"a link line without any l names no file", {{"my_thirdparty/EHAM.txt", "garbage\n"}, {"my_thirdparty/EHAM.xml", "x"}},
       true, ""},
      {"stock file on the server", {}, true, "archive/stock/EHAM.xml"},
      {"nowhere", {}, false, ""},
  };
  for (const Case& c : cases) {
    // Whatever an earlier case left in these folders or on the server could win the search in the
    // next one.
    fs::remove_all(g_myThirdpartyFolder);
    fs::remove_all(g_mySimaddonFolder);
    fs::remove_all("server");
    fs::create_directories(g_myThirdpartyFolder);
    fs::create_directories(g_mySimaddonFolder);
    for (const auto& [path, content] : c.files) {
      writeFile(g_airportsFolder / path, content);
    }
    if (c.stockOnServer) {
      serve("MSFS/archive/stock/EHAM.xml", apfText({{"publisher", "stock"}}, ""));
    }
    // The path may come back with the platform's separators; generic_string() turns them into the
    // forward slashes of the table.
    EXPECT_EQ(fs::path(gf_findApfPath("EHAM")).generic_string(), c.expected) << c.name;
    // Being available is a weaker claim than having a path: the garbage link counts as available
    // here although its path is empty.
    EXPECT_EQ(gf_apfAvailable("EHAM"), !c.files.empty() || c.stockOnServer) << c.name;
    EXPECT_FALSE(fs::exists("EHAM.xml")) << c.name << ": the scratch file of the server test stays";
  }
}

// The simulator is set to 2024, yet EDDF, served below MSFS2024/ alone, is not found: stock files
// are looked for below MSFS/ under either setting.
TEST_F(AirportArchives, StockTestAsksTheMsfsFolderAlsoFor2024) {
  serve("MSFS/archive/stock/EHAM.xml", apfText({{"publisher", "stock"}}, ""));
  serve("MSFS2024/archive/stock/EDDF.xml", apfText({{"publisher", "stock"}}, ""));
  EXPECT_TRUE(gf_stockApfOnServer("EHAM"));
  EXPECT_FALSE(gf_stockApfOnServer("EDDF"));
  EXPECT_THAT(downloadPaths(),
              ElementsAre("/downloads/MSFS/archive/stock/EHAM.xml", "/downloads/MSFS/archive/stock/EDDF.xml"));
  // The tests download with a kept handle: the next one lent is the one the
  // last test gave back.
  const KeptDownloadHandle kept;
  // libcurl owns this string, so it must not be freed and is valid only while the handle lives.
  char* lastUrl = nullptr;
  ASSERT_EQ(curl_easy_getinfo(kept.get(), CURLINFO_EFFECTIVE_URL, &lastUrl), CURLE_OK);
  EXPECT_STREQ(lastUrl, (server.downloadsUrl() + "MSFS/archive/stock/EDDF.xml").c_str());
  EXPECT_FALSE(fs::exists("EHAM.xml"));
  EXPECT_FALSE(fs::exists("EDDF.xml"));
}

TEST_F(AirportArchives, LinkLineLosesItsLineEndAndBlanks) {
  // Reading up to the line feed leaves a carriage return, three blanks and another carriage return
  // behind the name; all of them must go, or the path would match no file.
  writeFile(g_myThirdpartyFolder / "LOWI.txt", "archive/thirdparty/Some%20Publisher/LOWI.xml\r   \r\nsecond line\n");
  std::string target;
  ASSERT_TRUE(gf_readLinkFile(g_myThirdpartyFolder / "LOWI.txt", target));
  EXPECT_EQ(target, "archive/thirdparty/Some%20Publisher/LOWI.xml");
  EXPECT_EQ(gf_findApfPath("LOWI"), "archive/thirdparty/Some%20Publisher/LOWI.xml");

  // An empty link file and a missing one give the same false, which is why the search can treat
  // both as no link.
  writeFile(g_mySimaddonFolder / "KSEA.txt", "");
  EXPECT_FALSE(gf_readLinkFile(g_mySimaddonFolder / "KSEA.txt", target));
  EXPECT_FALSE(gf_readLinkFile(g_mySimaddonFolder / "NONE.txt", target));
}

// Link lines come from a scan or from a downloaded archive: they must not
// lead the download or the learned file anywhere else.
TEST_F(AirportArchives, LinkLinesOutsideTheArchiveNameNoFile) {
  struct Case {
    std::string line;
    std::string expected;
  };
  // Blanks and ampersands come back percent-encoded (A&B as A%26B), while a part already encoded
  // is not encoded twice. Dots and slashes hidden as %2E and %2F are refused like plain ones. A
  // stock path is refused as a link target, though the search itself may return one.
  const Case cases[] = {
      {"archive/thirdparty/Some%20Publisher/LOWI.xml", "archive/thirdparty/Some%20Publisher/LOWI.xml"},
      {"archive/thirdparty/Some Publisher/LOWI.xml", "archive/thirdparty/Some%20Publisher/LOWI.xml"},
      {"archive/thirdparty/A&B/LOWI.xml", "archive/thirdparty/A%26B/LOWI.xml"},
      {"archive/simaddon/LOWI.xml", "archive/simaddon/LOWI.xml"},
      {"archive/thirdparty/../../secret/LOWI.xml", ""},
      {"archive/thirdparty/..%2F..%2Fsecret/LOWI.xml", ""},
      {"archive/thirdparty/%2E%2E/LOWI.xml", ""},
      {"archive/thirdparty/C:/LOWI.xml", ""},
      {"archive/thirdparty/CON/LOWI.xml", ""},
      {"archive/stock/EHAM.xml", ""},
      {"archive/other/LOWI.xml", ""},
      {"airports/../../secret/LOWI.xml", ""},
      {"https://elsewhere.example/LOWI.xml", ""},
  };
  for (const Case& c : cases) {
    // No other LOWI file exists in this test, so a refused line has nothing to fall back on and
    // gives an empty path.
    writeFile(g_myThirdpartyFolder / "LOWI.txt", c.line + "\n");
    EXPECT_EQ(gf_findApfPath("LOWI"), c.expected) << c.line;
  }
  EXPECT_TRUE(loggedLine("===> " + fs::path("airports/my_thirdparty/LOWI.txt").make_preferred().string() +
                         " does not name an archived airport file: \"archive/stock/EHAM.xml\""));
}

// KSEA shows that simaddon files come from MSFS/ even when the simulator is 2024. The thirdparty
// file exists in both folders with different text, so the content read back tells which one was
// asked.
TEST_F(AirportArchives, SimulatorFolderOfADownload) {
  serve("MSFS/archive/simaddon/KSEA.xml", "seattle");
  serve("MSFS2024/archive/thirdparty/P/LOWI.xml", "innsbruck 2024");
  serve("MSFS/archive/thirdparty/P/LOWI.xml", "innsbruck 2020");
  // The return value is the error text, so an empty string means success.
  EXPECT_EQ(gf_downloadApf("archive/simaddon/KSEA.xml", "a.xml"), "");
  EXPECT_EQ(hcy::test::readFile("a.xml"), "seattle");
  EXPECT_EQ(gf_downloadApf("archive/thirdparty/P/LOWI.xml", "b.xml"), "");
  EXPECT_EQ(hcy::test::readFile("b.xml"), "innsbruck 2024");
  MSFS_2020.value = true;
  EXPECT_EQ(gf_downloadApf("archive/thirdparty/P/LOWI.xml", "c.xml"), "");
  EXPECT_EQ(hcy::test::readFile("c.xml"), "innsbruck 2020");

  const std::string missing = server.downloadsUrl() + "MSFS/archive/stock/NONE.xml";
  EXPECT_EQ(gf_downloadApf("archive/stock/NONE.xml", "d.xml"), "failed to download: \"" + missing + "\"");
  EXPECT_TRUE(loggedLine("failed to download: \"" + missing + "\""));
}

// A file is suitable when at least one quality factor is 0 or more and WEEK is at least 16. The
// value -1 stands for a factor that is not available, so Qf_real 0 passes where -1 does not.
TEST_F(AirportArchives, OfflineLearningWantsQualityAndManyWeeks) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> parameters;
    bool expected;
  };
  const Case cases[] = {
      {"real factor, 16 weeks", {{"Qf_real", "0"}, {"WEEK", "16"}}, true},
      {"soft factor only", {{"Qf_real", "-1"}, {"Qf_soft", "12"}, {"WEEK", "20"}}, true},
      {"15 weeks", {{"Qf_real", "50"}, {"WEEK", "15"}}, false},
      {"WEEK true reads as 0", {{"Qf_real", "50"}, {"WEEK", "true"}}, false},
      {"no factors", {{"WEEK", "30"}}, false},
      {"factors not available", {{"Qf_real", "-1"}, {"Qf_soft", "-1"}, {"WEEK", "30"}}, false},
      {"no WEEK", {{"Qf_real", "50"}}, false},
  };
  for (const Case& c : cases) {
    serve("MSFS/archive/stock/EHAM.xml", apfText(c.parameters, ""));
    EXPECT_EQ(gf_offlineLearningSuitable("EHAM"), c.expected) << c.name;
    EXPECT_FALSE(fs::exists("EHAM.xml")) << c.name;
  }
  // A file that was read and judged too poor gives false without this log line; the line is for
  // files that could not be fetched or parsed, as the two below.
  EXPECT_FALSE(loggedLine("===> EHAM Not suitable for offline learning"));

  // The scratch file is named after the code in the working folder, so a file already there under
  // that name is removed too, even when the download fails.
  writeFile("EDDF.xml", "a file of that name, gone as the scratch file");
  EXPECT_FALSE(gf_offlineLearningSuitable("EDDF"));
  serve("MSFS/archive/stock/LOWI.xml", "<parameters><unclosed>");
  EXPECT_FALSE(gf_offlineLearningSuitable("LOWI"));
  const std::vector<std::string> lines = logged();
  EXPECT_THAT(lines, testing::Contains("===> EDDF Not suitable for offline learning"));
  EXPECT_THAT(lines, testing::Contains("===> LOWI Not suitable for offline learning"));
  EXPECT_FALSE(fs::exists("EDDF.xml"));
  EXPECT_FALSE(fs::exists("LOWI.xml"));
}

TEST(SafePathComponent, RealNamesPassOthersAreMadeSafe) {
  EXPECT_TRUE(gf_isSafePathComponent("Some Publisher"));
  EXPECT_TRUE(gf_isSafePathComponent("A&B-Design_2"));
  // Windows drops dots and blanks at the end of a name and reserves device names in either case,
  // so such names would not lead to the folder they spell.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:", "name.", "name ", " name", "NUL", "com1", "x\ty"}) {
    EXPECT_FALSE(gf_isSafePathComponent(bad)) << bad;
  }
  EXPECT_EQ(gf_safePathComponent("Some Publisher"), "Some Publisher");
  // The results fit one rule: separators become underscores, dots and blanks at the ends go, and
  // an empty rest becomes an underscore. So "../.." turns into ".._.." and then "_", while the
  // dots inside "a_.._b" may stay.
  EXPECT_EQ(gf_safePathComponent("../.."), "_");
  EXPECT_EQ(gf_safePathComponent("a/../b"), "a_.._b");
  EXPECT_EQ(gf_safePathComponent(".."), "_");
  EXPECT_EQ(gf_safePathComponent("/etc"), "_etc");
  EXPECT_EQ(gf_safePathComponent("AUX"), "_AUX");
  EXPECT_EQ(gf_safePathComponent(" Pub. "), "Pub");
}

}  // namespace
