// Registration codes from the three sources: the installed liveries' own
// atc_id, the downloaded AIG-regcodes.xml and the user's text files, bound
// to the titles of the livery index, with their reports.
#include "liveries/registration_codes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/window_state.h"
#include "liveries/liveries_scanned.h"
#include "liveries/livery_index.h"
#include "liveries/livery_record.h"
#include "standin/service_standin.h"
#include "support/dbase_builder.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::loggedLines;
using hcy::test::nativePath;
using hcy::test::readFile;
using hcy::test::scrambleRegcode;
using hcy::test::splitLines;
using hcy::test::writeFile;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// Each test sets up up to three sources: installed liveries through install, the download through
// serveAig and text files written to input/my_regcodes. A test that never calls serveAig has no
// archive on the server, so its download fails.
class RegcodesTest : public hcy::test::InTempFolder {
 protected:
  // The address is asked for once the server has started and must be in the environment before the
  // first download, because a later change would have no effect in this process.
  void SetUp() override {
    server.setDownloadFolder(fs::absolute("server"));
    server.start();
    // The download host is read once per process: each test is a process.
    setenv("HLCR_DOWNLOAD_HOST", server.baseUrl().c_str(), 1);
    fs::create_directories("server");
    fs::create_directories("input/my_regcodes");
    fs::create_directories("output/info");
  }

  void TearDown() override { server.stop(); }

  // An installed livery: in the livery list and in the index by airline.
  static void install(const std::string& airline, const std::string& type, const std::string& title,
                      const std::string& atcId = "") {
    // The constructor claims the title, so every install in a test needs a title of its own; a
    // repeated one would put an empty record in the list.
    g_liveries.push_back(LiveryData(0, airline, type, true, title, atcId));
    // Bindings made later are views into the titles stored here. Installs must therefore come
    // before the binding calls, as a growing vector moves its strings and can leave such views
    // dangling.
    g_liveriesByAirline[airline][type].push_back(LiveryCandidate{title, false});
  }

  // Wraps the given livery elements in a complete document and packs it under the names the
  // download expects. The reader thus goes through download, unpacking and parsing as in normal
  // use.
  static void serveAig(const std::string& liveries) {
    hcy::test::writeZip("server/AIG-regcodes.zip",
                        {{"AIG-regcodes.xml", "<?xml version=\"1.0\"?>\n<AIG-regcodes>\n" + liveries +
                                                  "</AIG-regcodes>\n"}});
  }

  // Scrambles each code on its own and joins them with commas, as the file stores them. An empty
  // list gives an empty reg attribute, which marks a title not to be used. A null special leaves
  // the attribute out, which is different from writing "no".
  static std::string aigLivery(const std::string& title, const std::vector<std::string>& registrations,
                               const char* special = nullptr) {
    std::string reg;
    for (const std::string& registration : registrations) {
      reg += (reg.empty() ? "" : ",") + scrambleRegcode(registration);
    }
    return "  <livery title=\"" + title + "\" reg=\"" + reg + "\"" +
           (special == nullptr ? std::string() : std::string(" special=\"") + special + "\"") + "/>\n";
  }

  // Uses find because operator[] would insert the missing code and spoil the checks on the map's
  // size.
  static std::string boundTitle(const std::string& code) {
    const auto found = g_regcodeLiveries.find(code);
    return found == g_regcodeLiveries.end() ? "<unbound>" : std::string(found->second);
  }

  // The text is copied while the lock is held, so the caller gets a string of its own.
  static std::string infoText() {
    std::lock_guard lock(g_mainWindow.statusMutex);
    return g_mainWindow.infoText;
  }

  hcy::standin::ServiceStandin server;
};

// A line is title, codes and an optional mark, separated by semicolons. Nine lines give five
// entries: the blank line and "T1;;#" are passed over silently, T2 loses its only code to the
// length check, and the line with five fields is rejected.
TEST_F(RegcodesTest, TextLinesGiveEntriesDontUseTitlesAndErrors) {
  writeFile("input/my_regcodes/mine.txt",
            "AIG B738 KLM ; PH-BXB, PH-BXA ; #\n"
            "AIG B738 KLM2;PH-BXC,PH-BXD\n"
            "AIG A320 BAW;G-EUUA\n"
            "Unwanted title\n"
            "\n"
            "T1;;#\n"
            "T2;ABCDEFGHIJKLM\n"
            "T3; AB,GAB,ABCDEFGHIJKL,ABCDEFGHIJKLM \r\n"  // 3 to 12 characters
            "a;b;c;d;e\n");
  std::vector<RegcodeEntry> list;
  // Starts as true so that the false expected below must come from the call. One bad line makes
  // the whole result false, yet the entries of the good lines are still delivered.
  bool result = true;
  const std::vector<std::string> lines =
      loggedLines([&] { result = gf_readRegcodeFolder("input/my_regcodes", list); });
  EXPECT_FALSE(result);
  const std::string file = (fs::path("input/my_regcodes") / "mine.txt").string();
  EXPECT_THAT(lines, ElementsAre("Processing regcodes file \"" + file + "\"",
                                 "===> wrong regcode length \"ABCDEFGHIJKLM\" in " + file,
                                 "===> wrong regcode length \"AB\" in " + file,
                                 "===> wrong regcode length \"ABCDEFGHIJKLM\" in " + file,
                                 "===> " + file + ": wrong format \"a;b;c;d;e\"", "5 liveries read"));
  // Stops the test on a wrong count, because the checks below index the list directly.
  ASSERT_EQ(list.size(), 5u);
  const auto expect = [&list](std::size_t i, const std::string& title, const std::vector<std::string>& codes,
                              bool special) {
    EXPECT_EQ(list[i].title, title);
    EXPECT_EQ(list[i].codes, codes) << title;
    EXPECT_EQ(list[i].special, special) << title;
  };
  // The file has PH-BXB before PH-BXA with spaces around them; the entry has them trimmed and
  // sorted.
  expect(0, "AIG B738 KLM", {"PH-BXA", "PH-BXB"}, true);
  expect(1, "AIG B738 KLM2", {"PH-BXC", "PH-BXD"}, false);
  expect(2, "AIG A320 BAW", {"G-EUUA"}, true);  // one code: special without the mark
  // A title without codes means "do not use". That is why T2 must not become an entry: with its
  // bad code dropped it would look exactly like this one.
  expect(3, "Unwanted title", {}, false);
  // Two of the four codes pass, with 3 and 12 characters, while those with 2 and 13 are dropped.
  // With two codes left and no mark the entry is not special, and the carriage return does not end
  // up in a code.
  expect(4, "T3", {"ABCDEFGHIJKL", "GAB"}, false);
}

TEST_F(RegcodesTest, OnlyTextFilesDirectlyInTheFolderAreRead) {
  // The literal is split in two because a hex escape takes in all hex digits that follow, and the
  // F of "First" would be read as part of the last byte.
  writeFile("input/my_regcodes/a.txt", "\xEF\xBB\xBF" "First;G-AAAA\n");  // with a byte-order mark
  // The extension is matched without regard to case, so this file counts, while ".text" and the
  // file in the subfolder do not.
  writeFile("input/my_regcodes/b.Txt", "Second\n");
  writeFile("input/my_regcodes/c.text", "Third\n");
  writeFile("input/my_regcodes/sub/d.txt", "Fourth\n");
  std::vector<RegcodeEntry> list;
  EXPECT_TRUE(gf_readRegcodeFolder("input/my_regcodes", list));
  std::vector<std::string> titles;
  for (const RegcodeEntry& entry : list) {
    titles.push_back(entry.title);
  }
  // Folder iteration has no fixed order, so the titles are compared as a set.
  EXPECT_THAT(titles, testing::UnorderedElementsAre("First", "Second"));

  std::vector<RegcodeEntry> none;
  // A missing folder is reported through the result and one log line, not by an exception. Only
  // the start of the line is compared, since the rest is the system's own error text.
  const std::vector<std::string> lines = loggedLines([&none] { EXPECT_FALSE(gf_readRegcodeFolder("missing", none)); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], testing::StartsWith("===> Error in reading regcode file missing, what: "));
}

TEST_F(RegcodesTest, AigFileKeepsTheScrambledOrderAndTwoBackups) {
  writeFile("input/AIG-regcodes.xml", "<?xml version=\"1.0\"?>\n<AIG-regcodes>\n" +
                                          aigLivery("AIG B738 SAA", {"ZS-SJA", "A6-EDA"}, "y") +
                                          aigLivery("Old title do not use", {}) + aigLivery("", {"PH-BXA"}) +
                                          "  <livery title=\"AIG B738 KLM\" reg=\"" + scrambleRegcode("PH-BXA") +
                                          "\" special=\"no\"/>\n</AIG-regcodes>\n");
  // An earlier backup, to show the rotation: this one must move on to AIG-regcodes00.xml before
  // the file just read is copied to AIG-regcodes0.xml, or its text would be lost.
  writeFile("input/AIG-regcodes0.xml", "older");
  std::vector<RegcodeEntry> list;
  const std::vector<std::string> lines =
      loggedLines([&list] { EXPECT_TRUE(gf_readAigRegcodes(fs::path("input") / "AIG-regcodes.xml", list)); });
  EXPECT_THAT(lines, ElementsAre("3 liveries read from " + (fs::path("input") / "AIG-regcodes.xml").string()));
  // Four elements give three entries, because the one with an empty title is dropped.
  ASSERT_EQ(list.size(), 3u);
  // Sorted as scrambled texts: A8-IEA (ZS-SJA) before LM-48A (A6-EDA).
  EXPECT_EQ(list[0].codes, (std::vector<std::string>{"ZS-SJA", "A6-EDA"}));
  // The value "y" counts as yes. This livery has two codes, so the mark alone makes it special.
  EXPECT_TRUE(list[0].special);
  EXPECT_TRUE(list[1].codes.empty());
  // This livery has a single code, which in a text file would make it special without a mark. Here
  // the explicit "no" keeps it ordinary.
  EXPECT_FALSE(list[2].special);
  EXPECT_EQ(readFile("input/AIG-regcodes00.xml"), "older");
  // Reading only copies the file: the original is still there to compare with. Removing it is left
  // to the callers, as the tests of those show.
  EXPECT_EQ(readFile("input/AIG-regcodes0.xml"), readFile("input/AIG-regcodes.xml"));

  // The root element is never closed, so parsing fails and the result is false.
  writeFile("input/broken.xml", "<AIG-regcodes>");
  const std::vector<std::string> broken =
      loggedLines([&list] { EXPECT_FALSE(gf_readAigRegcodes(fs::path("input") / "broken.xml", list)); });
  EXPECT_THAT(broken, ElementsAre("===> Failed to load " + (fs::path("input") / "broken.xml").string()));
}

// Only entries without codes become titles not to be used; the two entries with codes are ignored
// here. The list has the download's titles first and the user's after them.
TEST_F(RegcodesTest, DontUseTitlesComeFromBothSources) {
  serveAig(aigLivery("Old AIG title", {}) + aigLivery("AIG B738 KLM", {"PH-BXA"}));
  writeFile("input/my_regcodes/mine.txt", "My unwanted\nAIG A320 BAW;G-EUUA\n");
  const std::vector<std::string> lines = loggedLines(gf_readDontUseTitles);
  EXPECT_THAT(g_dontUseTitles, ElementsAre("Old AIG title", "My unwanted"));
  EXPECT_THAT(lines, Contains("1 don't use title read"));
  EXPECT_THAT(lines, Contains("1 don't use title read from files in " + nativePath("input/my_regcodes")));
  // The downloaded file is removed after reading and lives on only as the newer backup.
  EXPECT_FALSE(fs::exists("input/AIG-regcodes.xml"));
  EXPECT_THAT(readFile("input/AIG-regcodes0.xml"), testing::HasSubstr("title=\"Old AIG title\""));

  g_dontUseTitles.clear();
  // With the archive gone and the unpacked file already removed, the first source has nothing to
  // read. The failure is logged, and the user's files are still processed.
  fs::remove("server/AIG-regcodes.zip");
  const std::vector<std::string> offline = loggedLines(gf_readDontUseTitles);
  EXPECT_THAT(offline,
              Contains("===> reading " + (fs::path("input") / "AIG-regcodes.xml").string() + " failed?"));
  EXPECT_THAT(g_dontUseTitles, ElementsAre("My unwanted"));
}

// Binds the registration each installed livery carries. The first livery in the list keeps a
// contested code, and a livery without a registration takes no part.
TEST_F(RegcodesTest, InlineCodesKeepTheFirstLiveryAndReportClashes) {
  install("KLM", "B738", "AIG B738 KLM PH-BXA", "PH-BXA");
  install("KLM", "B738", "Other KLM", "PH-BXA");
  install("KLM", "B738", "Again the first", "PH-BXB");
  install("KLM", "B738", "No registration");
  // Goes into the list but not into the index, so there is no indexed title that a binding could
  // refer to. The code stays unbound and gets a report line of its own.
  g_liveries.push_back(LiveryData(0, "BAW", "A320", true, "Not indexed", "G-EUUA"));
  // Copying the record does not go through the constructor that claims titles, so the copy stays
  // complete and really repeats PH-BXA for the same title.
  g_liveries.push_back(g_liveries.front());  // the same livery twice binds once, without a clash
  const std::vector<std::string> lines = loggedLines(gf_addInlineRegcodes);
  EXPECT_EQ(boundTitle("PH-BXA"), "AIG B738 KLM PH-BXA");
  EXPECT_EQ(boundTitle("PH-BXB"), "Again the first");
  EXPECT_EQ(boundTitle("G-EUUA"), "<unbound>");
  // PH-BXA and PH-BXB; neither the clash nor the unindexed livery adds a code.
  EXPECT_EQ(g_regcodeLiveries.size(), 2u);
  // The binding refers to the index's own text.
  EXPECT_EQ(g_regcodeLiveries.at("PH-BXA").data(), g_liveriesByAirline["KLM"]["B738"][0].title.data());
  const fs::path report = fs::path("output/errors") / "InlineRegcodes.txt";
  EXPECT_THAT(splitLines(readFile(report)),
              ElementsAre("PH-BXA \"Other KLM\" => already in use by \"AIG B738 KLM PH-BXA\"",
                          "==> [BAW A320] G-EUUA \"Not indexed\" not available, system error, should not happen?"));
  // The number counts report lines, so it includes the livery that is not indexed beside the real
  // clash.
  EXPECT_THAT(lines, ElementsAre("2 in-line regcode clashes, see \"" + nativePath(report.string()) + "\""));
}

// The clash line points to the report only when it was written.
TEST_F(RegcodesTest, AClashReportThatCannotBeWrittenIsLoggedInstead) {
  install("KLM", "B738", "AIG B738 KLM PH-BXA", "PH-BXA");
  install("KLM", "B738", "Other KLM", "PH-BXA");
  // A plain file with the folder's name keeps the folder from being created, so the report cannot
  // be written. The only log line is then the save error, without a pointer to a file that does
  // not exist.
  writeFile("output/errors", "a file where the folder belongs");
  const std::vector<std::string> lines = loggedLines(gf_addInlineRegcodes);
  EXPECT_THAT(lines, ElementsAre(testing::StartsWith("===> could not save to \"" +
                                                     nativePath("output/errors/InlineRegcodes.txt") + "\": ")));
}

// Follows two contested codes. PH-BXA goes from the in-line title to the AIG title, and PH-BXB is
// first bound by the AIG file and then taken by the user's file. Later sources replace earlier
// ones, the reverse of the rule among in-line codes.
TEST_F(RegcodesTest, UserFilesOverrideTheAigFileWhichOverridesInlineCodes) {
  install("KLM", "B738", "Inline title", "PH-BXA");
  install("KLM", "B738", "AIG title");
  install("KLM", "B738", "User title");
  install("SAA", "B738", "AIG special");
  gf_addInlineRegcodes();
  serveAig(aigLivery("AIG title", {"PH-BXA", "PH-BXB"}) + aigLivery("AIG special", {"ZS-SJA", "ZS-SJB"}, "true") +
           aigLivery("Not installed", {"PH-BXC"}));
  writeFile("input/my_regcodes/mine.txt", "User title;PH-BXB\n");
  writeFile("input/AIG-regcodes0.xml", "older");
  const std::vector<std::string> lines = loggedLines(gf_processRegcodeFiles);
  EXPECT_EQ(boundTitle("PH-BXA"), "AIG title");
  EXPECT_EQ(boundTitle("PH-BXB"), "User title");
  EXPECT_EQ(boundTitle("ZS-SJA"), "AIG special");
  // The file gives this code to a title that is not installed, so it is neither bound nor counted
  // in the report.
  EXPECT_EQ(boundTitle("PH-BXC"), "<unbound>");
  // One title is special by its mark, the other because the user's line gives it a single code.
  EXPECT_THAT(g_specialLiveries, ElementsAre("AIG special", "User title"));
  // The file read is gone, kept as the newer of its two backups.
  EXPECT_FALSE(fs::exists("input/AIG-regcodes.xml"));
  EXPECT_THAT(readFile("input/AIG-regcodes0.xml"), testing::HasSubstr("title=\"AIG special\""));
  EXPECT_EQ(readFile("input/AIG-regcodes00.xml"), "older");

  const fs::path report = fs::path("output/info") / "OfflineRegcodes.txt";
  // The three new codes are PH-BXB, ZS-SJA and ZS-SJB, and PH-BXA is the replaced one. The user's
  // file only takes over PH-BXB, which by then is bound, so it counts 0 new and 1 replaced.
  EXPECT_THAT(splitLines(readFile(report)),
              ElementsAre("Processing file " + (fs::path("input") / "AIG-regcodes.xml").string(),
                          "   regcode PH-BXA for \"AIG title\", instead of the same for \"Inline title\"",
                          "3 new regcodes added, 1 regcode replaced, 1 regcode defined as special",
                          "Processing files in " + nativePath("input/my_regcodes"),
                          "   regcode PH-BXB for \"User title\", instead of the same for \"AIG title\"",
                          "0 new regcodes added, 1 regcode replaced, 1 regcode defined as special"));
  EXPECT_THAT(lines, Contains("Offline regcode files processed, results can be found in \"" + nativePath(report.string()) + "\""));
  EXPECT_THAT(lines, Contains("2 special liveries"));
}

// The start-up's binding: the in-line codes first, the files' after them.
TEST_F(RegcodesTest, TheStartUpBindsInlineCodesThenTheFilesOverThem) {
  install("KLM", "B738", "Inline title", "PH-BXA");
  install("KLM", "B738", "Other inline", "PH-BXA");
  // Carries PH-BXC in-line while the file gives this title two other codes. The in-line code stays
  // bound, because a file replaces bindings code by code and does not clear a title's earlier
  // ones.
  install("KLM", "B738", "AIG title", "PH-BXC");
  install("KLM", "B738", "User title");
  serveAig(aigLivery("AIG title", {"PH-BXA", "PH-BXB"}));
  writeFile("input/my_regcodes/mine.txt", "User title;PH-BXB\n");
  const std::vector<std::string> lines = loggedLines(gf_bindRegcodes);
  EXPECT_EQ(boundTitle("PH-BXA"), "AIG title");
  EXPECT_EQ(boundTitle("PH-BXB"), "User title");
  EXPECT_EQ(boundTitle("PH-BXC"), "AIG title");
  // Compares addresses, not text: the binding must refer to the title stored in the index, here
  // the fourth one installed. A copy with the same letters would fail.
  EXPECT_EQ(g_regcodeLiveries.at("PH-BXB").data(), g_liveriesByAirline["KLM"]["B738"][3].title.data());
  EXPECT_THAT(splitLines(readFile("output/errors/InlineRegcodes.txt")),
              ElementsAre("PH-BXA \"Other inline\" => already in use by \"Inline title\""));
  // The line names "Inline title" as the one replaced, which is possible only if the in-line codes
  // were bound before the files were read.
  EXPECT_THAT(splitLines(readFile("output/info/OfflineRegcodes.txt")),
              Contains("   regcode PH-BXA for \"AIG title\", instead of the same for \"Inline title\""));
  ASSERT_GE(lines.size(), 2u);
  // The clash line must be the first one logged, which fixes the order of the two steps.
  EXPECT_THAT(lines.front(), testing::StartsWith("1 in-line regcode clashes, see "));
  EXPECT_THAT(lines, Contains(testing::StartsWith("Offline regcode files processed")));
}

// Two sources fail here, but only the errors in the user's folder reach the status line. The
// download that could not be read is just logged.
TEST_F(RegcodesTest, ErrorsInUserFilesAreShownInTheStatusLine) {
  install("KLM", "B738", "User title");
  writeFile("input/my_regcodes/mine.txt", "User title;PH-BXA,PH-BXB\na;b;c;d;e\n");
  const std::vector<std::string> lines = loggedLines(gf_processRegcodeFiles);
  const std::string message = "There were errors in processing the regcode files in folder \"" +
                              nativePath("input/my_regcodes") + "\", see the Log.txt";
  EXPECT_EQ(infoText(), message);
  EXPECT_THAT(lines, Contains("===> reading AIG-regcodes failed?"));
  // The file's good line still counts.
  EXPECT_EQ(boundTitle("PH-BXB"), "User title");
  // The summary leaves out replaced and special codes when there are none, whereas the number of
  // new codes is given even when it is 0. Two codes without a mark do not make the title special.
  EXPECT_THAT(splitLines(readFile("output/info/OfflineRegcodes.txt")), Contains("2 new regcodes added"));
}

TEST_F(RegcodesTest, AFileThatCannotBeReadIsAnError) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a symbolic link to a Linux kernel setting";
#endif
  // A file the program may not read (root reads any file with permission
  // bits; a write-only kernel setting refuses even root).
  const fs::path unreadable = "/proc/sys/vm/compact_memory";
  // Skips where the path can be opened or is no regular file, since the test would then not meet
  // the read error it is about.
  if (std::ifstream(unreadable).is_open() || !fs::is_regular_file(unreadable)) {
    GTEST_SKIP() << "no unreadable file on this system";
  }
  install("KLM", "B738", "User title");
  // The link has a .txt name, so the folder reader picks it up like a user's file and fails only
  // when it opens it.
  fs::create_symlink(unreadable, "input/my_regcodes/codes.txt");
  const std::vector<std::string> lines = loggedLines(gf_processRegcodeFiles);
  const std::string folder = fs::path("input/my_regcodes").string();
  EXPECT_EQ(infoText(), "There were errors in processing the regcode files in folder \"" + folder +
                            "\", see the Log.txt");
  // Searches by prefix, because the rest of the line holds the system's error text; rfind with
  // position 0 matches only at the start of the line. The file's name must still appear in that
  // rest, so that the user can tell which file failed.
  const auto error = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.rfind("===> Error in reading regcode file " + folder + ", what: ", 0) == 0;
  });
  ASSERT_NE(error, lines.end());
  EXPECT_THAT(*error, testing::HasSubstr("codes.txt"));
}

// Neither a download nor a user's file exists, so there is nothing to report. The report of the
// last start must be deleted all the same, or its contents would pass for this start's result.
TEST_F(RegcodesTest, WithoutAnySourceNoReportIsLeft) {
  install("KLM", "B738", "A title", "PH-BXA");
  writeFile("output/info/OfflineRegcodes.txt", "from the last start\n");
  loggedLines(gf_processRegcodeFiles);
  EXPECT_FALSE(fs::exists("output/info/OfflineRegcodes.txt"));
  // No message may be left waiting either, since it would turn up in a later report.
  EXPECT_THAT(g_regcodeMessages, IsEmpty());
  EXPECT_THAT(g_specialLiveries, IsEmpty());
}

}  // namespace
