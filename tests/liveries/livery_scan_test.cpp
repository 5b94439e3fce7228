// The livery scan driver on a temporary simulator folder: the folder list
// (automatic finders or the user's folders), the per-folder counts, the
// filters before the file is written, the errors and the processing once
// per process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/data_folders.h"
#include "core/exceptions.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/scan_tasks.h"
#include "core/window_state.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/fltsim_sections.h"
#include "liveries/livery_index.h"
#include "liveries/livery_scan.h"
#include "liveries/registration_codes.h"
#include "liveries/scan_reports.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::loggedLines;
using hcy::test::readFile;
using hcy::test::writeFile;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

// Gives each test a temporary folder with a parameters file, small model and airline lists and an
// empty Community folder. The scan works on global state, so a test sets the flags it depends on
// before it calls the driver.
class LiveryScanTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    fs::create_directories(g_dataFolder);
    writeFile(g_parametersPath, "<parameters>\n</parameters>\n");
    fs::create_directories(g_outputInfoFolder);
    g_taskLimit = 4;
    // Packages use the listed type C172. Airline XYZ is deliberately absent from the list below,
    // which is how some tests provoke an entry in the invalid airline report.
    g_dbModels = {"C172", "B738"};
    g_dbAirlines = {"KLM", "BAW"};
    MSFS_2020.value = true;
    // The automatic finders search below this path, so packages written to sim/Community are
    // candidates for them, while packages written elsewhere are reached only when a test names
    // their folder.
    MSFS_INSTALL_PATH.setValue(fs::absolute("sim").string());
    fs::create_directories("sim/Community");
  }

  // A package folder with one aircraft.cfg of `count` private C172 liveries.
  static std::string package(const std::string& folder, int count, const std::string& airline = "") {
    // The type stands once in the general section and serves every section below it. Titles are
    // built from folder and number, as in "good 0" and "good 1", so two packages never compete for
    // a title. A count of 0 gives a valid file without liveries.
    std::string text = "[General]\nicao_type_designator = C172\n";
    for (int n = 0; n < count; ++n) {
      text += "[fltsim." + std::to_string(n) + "]\ntitle = \"" + folder + " " + std::to_string(n) + "\"\n";
      if (!airline.empty()) {
        text += "icao_airline = " + airline + "\n";
      }
    }
    writeFile(fs::path(folder) / "SimObjects/Airplanes/C172/aircraft.cfg", text);
    return fs::absolute(folder).string();
  }

  // Sets the fields one by one because the six-argument constructor claims the title: a second
  // record with the same title would come out empty, and the duplicate tests need equal titles.
  static LiveryData livery(const char* airline, const char* type, const char* title, int folderIndex) {
    LiveryData data;
    data.airline = airline;
    data.type = type;
    data.title = title;
    data.folderIndex = folderIndex;
    return data;
  }
};

// Four calls give three log lines, since the empty name is passed over silently. The missing path
// and the plain file are logged but do not raise the folder counter, so the good folder still gets
// index 1.
TEST_F(LiveryScanTest, FoldersThatAreMissingTakeNoIndex) {
  const std::string good = package("good", 2);
  writeFile("plain.txt", "x");
  LiveryScanCounters counters;
  const std::vector<std::string> lines = loggedLines([&] {
    gf_scanOneLiveryFolder(counters, "");
    gf_scanOneLiveryFolder(counters, "gone");
    gf_scanOneLiveryFolder(counters, "plain.txt");
    gf_scanOneLiveryFolder(counters, good);
  });
  EXPECT_THAT(lines, ElementsAre("gone does not exist, skipped!", "plain.txt is not a folder name, skipped!",
                                 "2 liveries found in " + good));
  ASSERT_EQ(g_liveries.size(), 2U);
  EXPECT_EQ(g_liveries[0].folderIndex, 1);
  EXPECT_EQ(counters.folders, 1);
}

// A folder without liveries is still reported with its count and does not make the scan fail: 2
// and 0 give "2 in total".
TEST_F(LiveryScanTest, CountsPerFolderAndInTotal) {
  const std::vector<std::string> folders = {package("first", 2), package("third", 0)};
  const std::vector<std::string> lines = loggedLines([&] { EXPECT_TRUE(gf_scanLiveryFolders(folders)); });
  EXPECT_THAT(lines, Contains("2 liveries found in " + folders[0]));
  EXPECT_THAT(lines, Contains("0 liveries found in " + folders[1]));
  EXPECT_THAT(lines, Contains("2 in total"));
  // One folder has no total of its own.
  const std::vector<std::string> single =
      loggedLines([] { EXPECT_TRUE(gf_scanLiveryFolders({package("second", 1)})); });
  EXPECT_THAT(single, Contains(testing::StartsWith("1 liverie found in ")));
  EXPECT_THAT(single, Not(Contains("1 in total")));
  // The scan's own state is gone for the next scan.
  EXPECT_TRUE(g_liveries.empty());
  EXPECT_TRUE(g_liveryTitles.empty());
}

TEST_F(LiveryScanTest, PrioritySortAndDuplicates) {
  LIG_PRIORITIZE.value = true;
  // Records compete when airline and type are both equal, and the lowest folder index wins. The
  // survivors come out ordered by airline and then type, which puts b2 before k3 and k1.
  g_liveries = {livery("KLM", "B738", "k2", 2), livery("BAW", "B738", "b2", 2), livery("KLM", "B738", "k1", 1),
                livery("KLM", "A320", "k3", 2), livery("KLM", "B738", "k1", 3)};
  gf_prepareScannedLiveries();
  std::vector<std::string> titles;
  for (const LiveryData& data : g_liveries) {
    titles.push_back(data.title);
  }
  // KLM B738 of folder 2 and 3 lose to folder 1; KLM A320 and BAW B738 stay.
  EXPECT_THAT(titles, ElementsAre("b2", "k3", "k1"));

  LIG_PRIORITIZE.value = false;
  // Without the priority a folder no longer shuts out another one, so "a" of folder 2 stays beside
  // "k1" of folder 1. Only the repeated "k1" goes, because equality ignores the folder index. "a"
  // comes first as the titles are sorted within one airline and type.
  g_liveries = {livery("KLM", "B738", "k1", 1), livery("KLM", "B738", "k1", 2), livery("KLM", "B738", "a", 2)};
  gf_prepareScannedLiveries();
  ASSERT_EQ(g_liveries.size(), 2U);
  EXPECT_EQ(g_liveries[0].title, "a");
  EXPECT_EQ(g_liveries[1].folderIndex, 1);  // the first of two equal liveries stays
}

// The missing folder setting is detected before anything is deleted, so both earlier files
// survive. The scan request stays on as well, because the error leaves the scan undone.
TEST_F(LiveryScanTest, ManualScanWithoutFoldersStopsWith48AndKeepsThePreviousFiles) {
  SCAN_LIVERIES.value = true;
  LIG_AUTOMATIC.value = false;
  writeFile(g_liveriesScannedPath, "old");
  writeFile(gf_modelFixPath(), "old");
  try {
    gf_scanLiveries();
    FAIL() << "no error";
  } catch (const hcy::UserErrorException& error) {
    EXPECT_EQ(error.code(), 48);
  }
  EXPECT_TRUE(fs::exists(g_liveriesScannedPath));
  EXPECT_TRUE(fs::exists(gf_modelFixPath()));
  EXPECT_TRUE(SCAN_LIVERIES.value);
}

// Unlike the manual scan without folders, this one has already removed the old file when it finds
// that there is nothing to scan. The request stays on here too.
TEST_F(LiveryScanTest, AutomaticScanFindingNothingStopsWith43AfterRemovingTheOldFile) {
  SCAN_LIVERIES.value = true;
  LIG_AUTOMATIC.value = true;
  writeFile(g_liveriesScannedPath, "old");
  package("sim/Community/x_CVT_aig-aitraffic-oci", 1);  // converted packages are never taken
  // The exception is caught inside the lambda, because one that left loggedLines would keep the
  // captured lines from being returned, and they are checked below.
  const std::vector<std::string> lines = loggedLines([] {
    try {
      gf_scanLiveries();
      ADD_FAILURE() << "no error";
    } catch (const hcy::UserErrorException& error) {
      EXPECT_EQ(error.code(), 43);
    }
  });
  EXPECT_THAT(lines, Not(Contains(testing::HasSubstr("scan found folder"))));
  EXPECT_FALSE(fs::exists(g_liveriesScannedPath));
  EXPECT_TRUE(SCAN_LIVERIES.value);
  EXPECT_EQ(g_mainWindow.liveryCount.load(), 0);
}

// Runs the same four packages through the six order settings. Setting n must give the list at
// position n - 1, so setting 4 gives the fourth list.
TEST_F(LiveryScanTest, PackageOrderDecidesTheFolderIndices) {
  LIG_AUTOMATIC.value = true;
  const std::string aig = package("sim/Community/aig-aitraffic-oci-beta", 1);
  const std::string fsltl = package("sim/Community/fsltl-traffic-base", 1);
  const std::string jf = package("sim/Community/justflight-fstraffic-module", 1);
  const std::string user = package("sim/Community/user-aitraffic-mine", 1);
  // The user's own traffic always comes last.
  const std::vector<std::vector<std::string>> orders = {{aig, fsltl, jf, user}, {aig, jf, fsltl, user},
                                                        {fsltl, aig, jf, user}, {fsltl, jf, aig, user},
                                                        {jf, aig, fsltl, user}, {jf, fsltl, aig, user}};
  std::vector<std::string> lines;
  for (int order = 1; order <= 6; ++order) {
    SCOPED_TRACE(order);
    AI_PACKAGE_ORDER.value = order;
    // A completed scan switches the request off, so it has to be set again in each round.
    SCAN_LIVERIES.value = true;
    lines = loggedLines([] { gf_scanLiveries(); });
    std::vector<std::string> found;
    for (const std::string& line : lines) {
      if (line.starts_with("1 liverie found in ")) {
        // The prefix "1 liverie found in " is 19 characters long, spelling included, so the rest
        // of the line is the folder. The lines are in walking order, which makes this list the
        // order in which folders took their indices.
        found.push_back(line.substr(19));
      }
    }
    EXPECT_EQ(found, orders[static_cast<std::size_t>(order - 1)]);
  }
  // These lines come from the last round, setting 6. The finished scan has also stored the
  // switched-off request in the parameters file, so that the next start does not scan again.
  EXPECT_THAT(lines, Contains("Automatic JF scan found folder: \"" + jf + "\""));
  EXPECT_THAT(lines, Contains("++++++++++++++++++++++++ liveries scan automatic starts ++++++++++++++++++++++++++++++++"));
  EXPECT_THAT(lines, Contains("++++++++++++++++++++++++ liveries scan ends ++++++++++++++++++++++++++++++++"));
  EXPECT_FALSE(SCAN_LIVERIES.value);
  EXPECT_THAT(readFile(g_parametersPath), testing::HasSubstr("name=\"SCAN_LIVERIES\" value=\"false\""));
  EXPECT_TRUE(g_liveriesProcessed.load());
}

// The index is capped, not the scan: the eleventh folder is still walked and its livery kept, but
// it shares index 10 with the tenth and so ranks equal to it.
TEST_F(LiveryScanTest, FolderIndicesStopAtTen) {
  LiveryScanCounters counters;
  std::vector<int> indices;
  loggedLines([&] {
    for (int n = 1; n <= 11; ++n) {
      gf_scanOneLiveryFolder(counters, package("lib" + std::to_string(n), 1));
      indices.push_back(g_liveries.back().folderIndex);
    }
  });
  EXPECT_EQ(indices, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}));
}

// The first scan leaves a report about XYZ. The second has nothing to report, so it must delete
// that file and also the errors folder, which is empty by then.
TEST_F(LiveryScanTest, ASecondScanReportsOnlyItsOwnFindings) {
  const std::string bad = package("bad", 1, "XYZ");
  EXPECT_TRUE(gf_scanLiveryFolders({bad}));
  EXPECT_THAT(readFile(gf_invalidAirlinePath()), testing::StartsWith("XYZ "));
  const std::string good = package("good", 1, "KLM");
  const std::vector<std::string> lines = loggedLines([&] { EXPECT_TRUE(gf_scanLiveryFolders({good})); });
  EXPECT_FALSE(fs::exists(gf_invalidAirlinePath()));
  EXPECT_FALSE(fs::exists(g_outputErrorsFolder));
  EXPECT_THAT(lines, Contains("No errors"));
}

TEST_F(LiveryScanTest, AScanStartsFreeOfAnInterruptedScansState) {
  // What the walk of a scan that an exit cut short leaves behind: the titles
  // it claimed and its report lines.
  const std::string mine = package("mine", 1, "XYZ");
  // Walking one folder directly skips the start and end work of the scan driver, so the claimed
  // title and the report line stay in the global state, just as after an interruption.
  LiveryScanCounters interrupted;
  gf_scanOneLiveryFolder(interrupted, mine);
  ASSERT_FALSE(g_liveryTitles.empty());
  g_liveries.clear();
  // The next start-up's scan finds the same livery again.
  EXPECT_TRUE(gf_scanLiveryFolders({mine}));
  // If the claimed title had survived, "mine 0" would have become an empty record and the file
  // would lack it. The single report line further down shows that the earlier walk's line was
  // dropped too.
  ASSERT_TRUE(fs::exists(g_liveriesScannedPath));
  EXPECT_THAT(readFile(g_liveriesScannedPath), testing::HasSubstr("mine 0"));
  EXPECT_EQ(hcy::test::splitLines(readFile(gf_invalidAirlinePath())).size(), 1U);
}

TEST_F(LiveryScanTest, AProcessingThatFailedHalfWayIsRedoneFromAnEmptyIndex) {
  // The processing reads its liveries from the scan file. The list is therefore written out and
  // then emptied, so that what ends up in the index can only have come from the file.
  g_liveries = {LiveryData(1, "KLM", "B738", true, "KLM one", ""), LiveryData(1, "KLM", "B738", true, "KLM two", "")};
  gf_writeLiveriesScanned();
  g_liveries.clear();
  // A user's code makes "KLM one" special; the old report, which the
  // processing deletes after that, is a folder that cannot be deleted.
  writeFile("input/my_regcodes/mine.txt", "KLM one;PH-BXA\n");
  // This makes a folder with the report's name and a file inside it. Deleting a folder that is not
  // empty fails, which stops the processing after the index has been filled and the special livery
  // noted.
  writeFile(g_outputInfoFolder / "OfflineRegcodes.txt" / "in the way", "x");
  EXPECT_THROW(loggedLines([] { gf_processScannedLiveries(); }), std::exception);
  EXPECT_FALSE(g_liveriesProcessed.load());
  // With the obstacle gone the second run succeeds. It must start from an empty index: adding to
  // the half-built one would give four liveries instead of two and list the special one twice.
  fs::remove_all(g_outputInfoFolder / "OfflineRegcodes.txt");
  loggedLines([] { gf_processScannedLiveries(); });
  EXPECT_TRUE(g_liveriesProcessed.load());
  EXPECT_EQ(g_liveriesByAirline["KLM"]["B738"].size(), 2U);
  EXPECT_EQ(g_specialLiveries, std::vector<std::string_view>{"KLM one"});
  EXPECT_EQ(g_paxByType["B738"].size(), 2U);
}

// The flag alone decides: no scan file exists here, and the single log line shows that the
// processing returned before doing any other work.
TEST_F(LiveryScanTest, ProcessingRunsOncePerProcess) {
  g_liveriesProcessed = true;
  const std::vector<std::string> lines = loggedLines([] { gf_processScannedLiveries(); });
  EXPECT_THAT(lines, ElementsAre("Processing scanned liveries skipped; already done in previous start-up"));
}

TEST_F(LiveryScanTest, ClearingTheIndexWaitsForTheNextProcessing) {
  // The index holds views, not copies, so the text is static to outlive the test body while the
  // global index may still refer to it.
  static const std::string title = "Kept title";
  g_paxByType["C172"].push_back(title);
  g_liveriesProcessed = true;
  // This does not empty the index at once. It only makes the next processing run in spite of the
  // flag set above, and that run throws the old entries away before it adds new ones.
  gf_clearLiveryIndex();
  // Matching in the running flight still finds the whole index.
  EXPECT_EQ(g_paxByType.size(), 1U);
  g_liveries = {LiveryData(1, "KLM", "B738", true, "New title", "")};
  gf_writeLiveriesScanned();
  g_liveries.clear();
  const std::vector<std::string> lines = loggedLines([] { gf_processScannedLiveries(); });
  EXPECT_FALSE(g_paxByType.contains("C172"));
  EXPECT_EQ(g_paxByType["B738"], std::vector<std::string_view>{"New title"});
  EXPECT_TRUE(g_liveriesProcessed.load());
  EXPECT_THAT(lines, Not(Contains("Processing scanned liveries skipped; already done in previous start-up")));
}

// The same rule seen from the scan driver: the flag of the earlier start-up must not keep a fresh
// scan file from being processed. Both titles have type C172, so the list would hold two entries
// if the earlier one were kept.
TEST_F(LiveryScanTest, AScanAtARestartHasItsFileProcessed) {
  static const std::string title = "Earlier title";
  g_paxByType["C172"].push_back(title);
  g_liveriesProcessed = true;
  SCAN_LIVERIES.value = true;
  LIG_AUTOMATIC.value = false;
  lfolder0.setValue(package("mine", 1));
  const std::vector<std::string> lines = loggedLines([] { gf_scanLiveries(); });
  EXPECT_THAT(lines, Not(Contains("Processing scanned liveries skipped; already done in previous start-up")));
  EXPECT_EQ(g_paxByType["C172"], std::vector<std::string_view>{"mine 0"});
  EXPECT_TRUE(g_liveriesProcessed.load());
}

// A folder is configured and exists but holds no livery, which is a different error from having no
// folder at all: 53 here, 48 there. Nothing is processed and the request stays on.
TEST_F(LiveryScanTest, ManualScanOfFoldersWithoutLiveriesStopsWith53) {
  SCAN_LIVERIES.value = true;
  LIG_AUTOMATIC.value = false;
  lfolder0.setValue(package("empty", 0));
  try {
    loggedLines([] { gf_scanLiveries(); });
    FAIL() << "no error";
  } catch (const hcy::UserErrorException& error) {
    EXPECT_EQ(error.code(), 53);
    // The exception text consists of the code, a colon and the message.
    EXPECT_STREQ(error.what(), "53: no liveries found");
  }
  EXPECT_TRUE(SCAN_LIVERIES.value);
  EXPECT_FALSE(g_liveriesProcessed.load());
}

// The exit is not an error: the scan returns normally and, unlike the failing scans, switches its
// request off. The rescan at the next start-up therefore depends on the scan file being absent.
TEST_F(LiveryScanTest, AnExitDuringTheScanWritesNoFileAndBuildsNoIndex) {
  SCAN_LIVERIES.value = true;
  LIG_AUTOMATIC.value = false;
  const std::string mine = package("mine", 1);
  lfolder0.setValue(mine);
  writeFile(g_liveriesScannedPath, "old");
  g_exitInProgress = true;
  const std::vector<std::string> lines = loggedLines([] { gf_scanLiveries(); });
  g_exitInProgress = false;
  // No folder is walked after the exit was asked for, and the old file is
  // gone: the next start-up finds it missing and scans again.
  EXPECT_THAT(lines, Not(Contains("1 liverie found in " + mine)));
  EXPECT_TRUE(g_liveries.empty());
  EXPECT_FALSE(fs::exists(g_liveriesScannedPath));
  EXPECT_FALSE(SCAN_LIVERIES.value);
  EXPECT_FALSE(g_liveriesProcessed.load());
}

}  // namespace
