// The report files of a livery scan and their summary lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/data_folders.h"
#include "liveries/scan_reports.h"
#include "support/log_capture.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::loggedLines;
using hcy::test::readFile;
using hcy::test::readTextFile;
using hcy::test::writeFile;
using testing::ElementsAre;
using testing::HasSubstr;

class ScanReportsTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override { fs::create_directories(g_outputInfoFolder); }
};

class ReportPathsTest : public hcy::test::InTempFolder {};

TEST_F(ReportPathsTest, LieInTheOutputFolders) {
  EXPECT_EQ(gf_invalidAirlinePath(), g_outputErrorsFolder / "InvalidAirlineCodes.txt");
  EXPECT_EQ(gf_noFltsimPath(), g_outputInfoFolder / "AircraftCfgWithNoFltsimSection.txt");
  EXPECT_EQ(gf_skippedOnPriorityPath().parent_path(), g_outputInfoFolder);
}

// The report paths are built from the folders of another file. Built as
// globals of their own, they would be right only while the linker happens
// to put that file's initialisation first; AddressSanitizer's strict check
// of the initialisation order tells such a global at the start of the run.
TEST_F(ReportPathsTest, NoGlobalIsBuiltFromTheGlobalsOfAnotherFile) {
#if defined(__SANITIZE_ADDRESS__)
  const std::optional<int> code = hcy::test::waitForExit(
      hcy::test::spawnProgram({"/proc/self/exe", "--gtest_filter=ReportPathsTest.LieInTheOutputFolders"},
                              {"ASAN_OPTIONS=check_initialization_order=1:strict_init_order=1"}, "init_order.txt"),
      std::chrono::seconds(60));
  EXPECT_EQ(code, 0) << readFile("init_order.txt");
#else
  GTEST_SKIP() << "needs AddressSanitizer (the sanitize preset)";
#endif
}

TEST_F(ScanReportsTest, NothingWrongWritesNoErrorFile) {
  const std::vector<std::string> lines = loggedLines([] { gf_writeLiveryReports(); });
  EXPECT_THAT(lines, ElementsAre("", "No errors", "", "Information:"));
  EXPECT_FALSE(fs::exists(g_outputErrorsFolder));
}

TEST_F(ScanReportsTest, EachKindOfErrorAloneHeadsTheReportWithErrors) {
  const std::pair<const char*, void (*)()> kinds[] = {
      {"invalid airline", [] { gf_addInvalidAirlineLine("XYZ", "C:\\a\\aircraft.cfg", "[fltsim.0]"); }},
      {"invalid model", [] { gf_addInvalidModelLine("QQ", "C:\\a\\aircraft.cfg"); }},
      {"model fix", [] { gf_addModelFixLine("fix"); }},
      {"invalid aircraft.cfg", [] { gf_addInvalidCfgLine("cfg"); }},
      {"incomplete section", [] { gf_addIncompleteSectionLine("section"); }},
      {"only information", [] { g_noFltsimFiles = {"C:\\y"}; }},
  };
  for (const auto& [what, add] : kinds) {
    for (std::list<std::string>* list : {&g_invalidAirlineLines, &g_invalidModelLines, &g_invalidCfgFiles,
                                         &g_incompleteSections, &g_noFltsimFiles}) {
      list->clear();
    }
    g_modelFixLines.clear();
    add();
    const std::vector<std::string> lines = loggedLines([] { gf_writeLiveryReports(); });
    ASSERT_GE(lines.size(), 2U) << what;
    EXPECT_EQ(lines[1], std::string(what) == "only information" ? "No errors" : "Errors:") << what;
  }
}

TEST_F(ScanReportsTest, CollectionsGoToTheirFilesSortedOrInOrder) {
  gf_addInvalidAirlineLine("XYZ", "C:\\b\\aircraft.cfg", "[fltsim.1]");
  gf_addInvalidAirlineLine("XYZ", "C:\\a\\aircraft.cfg", "[fltsim.0]");
  gf_addInvalidAirlineLine("XYZ", "C:\\a\\aircraft.cfg", "[fltsim.0]");
  gf_addInvalidModelLine("QQ", "C:\\a\\aircraft.cfg");
  gf_addModelFixLine("second");
  gf_addModelFixLine("first");
  gf_addIncompleteSectionLine("b");
  gf_addIncompleteSectionLine("a");
  g_noFltsimFiles = {"C:\\z", "C:\\y"};
  g_liveryCorrections = {"2", "1"};
  const std::vector<std::string> lines = loggedLines([] { gf_writeLiveryReports(); });
  EXPECT_THAT(lines, ElementsAre("", "Errors:", "3 invalid airline codes, see output\\errors\\InvalidAirlineCodes.txt",
                                 "1 invalid model code, see output\\errors\\InvalidAircraftCodes.txt",
                                 "2 code fixes, see output\\errors\\Fixes.txt",
                                 "2 incomplete [fltsim.x] sections, see output\\errors\\IncompleFltsimSections.txt", "",
                                 "Information:",
                                 "2 empty aircraft.cfg files, see output\\info\\AircraftCfgWithNoFltsimSection.txt",
                                 "2 liveries updated with real live data from dbase, see "
                                 "output\\info\\AirlineModelConversions.txt"));
  EXPECT_EQ(readTextFile(gf_invalidAirlinePath()),
            "XYZ          in C:\\a\\aircraft.cfg [fltsim.0]\n"
            "XYZ          in C:\\a\\aircraft.cfg [fltsim.0]\n"
            "XYZ          in C:\\b\\aircraft.cfg [fltsim.1]\n");
  EXPECT_EQ(readTextFile(gf_invalidModelPath()), "QQ               in C:\\a\\aircraft.cfg\n");
  EXPECT_EQ(readTextFile(gf_modelFixPath()), "second\nfirst\n");
  EXPECT_EQ(readTextFile(gf_incompleteSectionsPath()), "a\nb\n");
  EXPECT_EQ(readTextFile(gf_noFltsimPath()), "C:\\y\nC:\\z\n");
  EXPECT_EQ(readTextFile(gf_liveryCorrectionsPath()), "2\n1\n");
  EXPECT_FALSE(fs::exists(gf_invalidCfgPath()));
}

TEST_F(ScanReportsTest, RemovingKeepsTheCorrectionsAndStopsAtAUserFile) {
  for (const fs::path* path : {&gf_noFltsimPath(), &g_liveriesScannedPath, &gf_invalidAirlinePath(), &gf_modelFixPath(),
                               &gf_liveryCorrectionsPath()}) {
    writeFile(*path, "old");
  }
  gf_removeLiveryReports();
  EXPECT_FALSE(fs::exists(gf_noFltsimPath()));
  EXPECT_FALSE(fs::exists(g_liveriesScannedPath));
  EXPECT_FALSE(fs::exists(g_outputErrorsFolder));
  EXPECT_TRUE(fs::exists(gf_liveryCorrectionsPath()));

  writeFile(g_outputErrorsFolder / "mine.txt", "keep");
  writeFile(gf_incompleteSectionsPath(), "old");
  const std::vector<std::string> lines = loggedLines([] { gf_removeLiveryReports(); });
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_THAT(lines[0], testing::StartsWith("problems with removing previous files: "));
  EXPECT_FALSE(fs::exists(gf_incompleteSectionsPath()));
  EXPECT_EQ(readFile(g_outputErrorsFolder / "mine.txt"), "keep");
}

TEST_F(ScanReportsTest, AReportThatCannotBeWrittenIsLoggedAndStillGetsItsSummary) {
  // A file where the errors folder belongs: no report file opens.
  writeFile(g_outputErrorsFolder, "x");
  gf_addInvalidCfgLine("x");
  g_noFltsimFiles = {"y"};
  const std::vector<std::string> lines = loggedLines([] { gf_writeLiveryReports(); });
  EXPECT_THAT(lines, ElementsAre("", "Errors:",
                                 testing::StartsWith("===> could not save to \"" +
                                                     hcy::test::nativePath("output/errors/InvalidAircraftCfgFiles.txt") +
                                                     "\": "),
                                 "1 invalid aircraft.cfg files, see output\\errors\\InvalidAircraftCfgFiles.txt",
                                 "", "Information:", "1 empty aircraft.cfg files, see output\\info\\AircraftCfgWithNoFltsimSection.txt"));
}

}  // namespace
