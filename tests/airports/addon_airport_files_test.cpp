// What a decoded add-on airport becomes: a link to the archived file, a
// generated airport file, or a TBLO entry for offline learning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "airports/addon_airport_files.h"
#include "airports/airport_data.h"
#include "airports/scan_log.h"
#include "core/data_folders.h"
#include "core/parameters.h"
#include "core/utf.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::entryNames;
using hcy::test::readFile;
using hcy::test::readTextFile;
using hcy::test::writeFile;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// Gives each test the same small add-on data base and scan state in a temporary folder. The tests'
// relative paths, such as airports/my_thirdparty, lie inside that folder.
class AddonAirportFiles : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    // These globals outlive a test, so log, success flag and counter are reset here; later checks
    // compare whole logs and exact counts.
    g_airportScanLog.clear();
    g_airportScanSucceeded = false;
    g_tbloCount = 0;
    // Selects g_dbThirdParties20; a test that sets it to false gets its results from
    // g_dbThirdParties24.
    MSFS_2020.value = true;
    // With this flag set, held writes go to temporary files in the target folder; cleared, their
    // content stays in memory.
    g_addonFoldersReady = true;
    // Publisher name and the text that marks its packages. The folder "somepub-lowi" matches
    // "SomePub", so case does not count.
    g_dbPublisherGroups = {{"Some Publisher", "SomePub"}};
    g_dbSimAddons20 = {"KSEA"};
    // Each entry is an ICAO code followed directly by a number, which linkArchived hands back as
    // count: "LOWI100" gives 100. "LOWI7" belongs to another publisher and must not be picked.
    g_dbThirdParties20 = {{"Other", {"LOWI7"}}, {"Some Publisher", {"EHAM5", "LOWI100"}}};
    // A different number for the same airport shows which of the two tables was read.
    g_dbThirdParties24 = {{"Some Publisher", {"LOWI40"}}};
    g_airports = {Airport{"EGLL", "LHR", 51.47, -0.45, 83.0F}, Airport{"EHAM", "AMS", 52.3, 4.76, -11.0F}};
    fs::create_directories(g_mySimaddonFolder);
    fs::create_directories(g_myThirdpartyFolder);
  }

  std::string lf_pathText(const std::string& relative) const { return gf_pathToUtf8(folder() / relative); }

  // Returns a copy made under the log's mutex, since scan tasks on other threads append to the
  // same vector.
  static std::vector<std::string> lf_log() {
    const std::lock_guard<std::mutex> lock(g_airportScanLogMutex);
    return g_airportScanLog;
  }

  // All stands share one place and a radius of 30 metres, so tests tell them apart by id. A stand
  // that is no helipad becomes a ramp stand.
  static Stand lf_stand(const std::string& id, bool helipad = false) {
    return Stand(id, {}, StandPlace{52.3, 4.76, 1.0}, 30.0, false, !helipad, helipad);
  }
};

TEST_F(AddonAirportFiles, SimulatorAddOnsAreLinkedOnlyWhenTheDataBaseListsThem) {
  Apf listed;
  listed.name = "KSEA";
  // Starts at -1, so the 0 expected below proves that the call itself set it.
  int count = -1;
  EXPECT_TRUE(listed.linkArchived(lf_pathText("Official/microsoft-airport-ksea/scenery/a.bgl"), count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(listed.publisher, "simaddon");
  // The link file holds the relative path of the archived XML and a line end, not the airport's
  // data.
  EXPECT_EQ(readTextFile("airports/my_simaddon/KSEA.txt"), "archive/simaddon/KSEA.xml\n");
  EXPECT_THAT(lf_log(), Contains("simaddon airport KSEA linked to archive/simaddon/KSEA.xml"));
  EXPECT_TRUE(g_airportScanSucceeded);

  // The successful link above set the flag; cleared here, it shows that a refused link leaves it
  // alone.
  g_airportScanSucceeded = false;
  Apf unlisted;
  unlisted.name = "KBFI";
  EXPECT_FALSE(unlisted.linkArchived(lf_pathText("Official/microsoft-airport-kbfi/scenery/a.bgl"), count));
  EXPECT_FALSE(fs::exists("airports/my_simaddon/KBFI.txt"));
  EXPECT_THAT(lf_log(), Contains("KBFI does not exist as simaddon"));
  EXPECT_FALSE(g_airportScanSucceeded);
}

TEST_F(AddonAirportFiles, ThirdPartyLinkOfThePublisherOfTheServedSimulator) {
  Apf airport;
  airport.name = "LOWI";
  const std::string bgl = lf_pathText("Community/somepub-lowi/scenery/a.bgl");
  int count = 0;
  EXPECT_TRUE(airport.linkArchived(bgl, count));
  EXPECT_EQ(airport.BGLpath, bgl);
  EXPECT_EQ(airport.publisher, "Some Publisher");
  EXPECT_EQ(count, 100);
  // The space in the publisher's name is written as %20, both in the link and in the log line.
  EXPECT_EQ(readTextFile("airports/my_thirdparty/LOWI.txt"), "archive/thirdparty/Some%20Publisher/LOWI.xml\n");
  EXPECT_THAT(lf_log(), Contains("thirdparty airport LOWI linked to archive/thirdparty/Some%20Publisher/LOWI.xml"));

  // Same airport and path, other simulator: the count now comes from "LOWI40" instead of
  // "LOWI100".
  MSFS_2020.value = false;
  EXPECT_TRUE(airport.linkArchived(bgl, count));
  EXPECT_EQ(count, 40);

  // The path still names a known publisher, but that publisher has no EGLL entry. The count goes
  // from 40 back to 0, so no old value survives a failed link.
  Apf notListed;
  notListed.name = "EGLL";
  EXPECT_FALSE(notListed.linkArchived(bgl, count));
  EXPECT_EQ(count, 0);
  EXPECT_THAT(lf_log(), Contains("thirdparty Some Publisher EGLL does not exist"));

  // EHAM is listed for Some Publisher, but the folder "nobody" matches no publisher. The code
  // alone is therefore not enough for a link.
  Apf unknown;
  unknown.name = "EHAM";
  EXPECT_FALSE(unknown.linkArchived(lf_pathText("Community/nobody/scenery/a.bgl"), count));
  EXPECT_EQ(unknown.publisher, "unknown");
  EXPECT_FALSE(fs::exists("airports/my_thirdparty/EHAM.txt"));
}

TEST_F(AddonAirportFiles, GeneratedFileNamesItsStandsAndHelipads) {
  struct Case {
    std::vector<std::string> ids;
    int helipads;
    std::string line;
  };
  // Covers singular and plural for both counts, and the helipad part that is left out when there
  // are none.
  const std::vector<Case> cases = {
      {{"g1"}, 0, "Generated ABCD.xml: 1 position"},
      {{"g1", "helipad1"}, 1, "Generated ABCD.xml: 2 positions, of which 1 helipad"},
      {{"helipad1", "helipad2", "helipad3"}, 3, "Generated ABCD.xml: 3 positions, of which 3 helipads"},
  };
  for (const Case& c : cases) {
    g_airportScanLog.clear();
    Apf apf;
    apf.name = "ABCD";
    apf.publisher = "unknown";
    for (const std::string& id : c.ids) {
      apf.stands.push_back(lf_stand(id, id.starts_with("helipad")));
    }
    // The helipad count is the caller's argument, so each case passes a number that agrees with
    // the stands it built.
    gf_generateAirportFile(apf, c.helipads);
    EXPECT_EQ(lf_log(), std::vector<std::string>{c.line});
  }
  EXPECT_TRUE(g_airportScanSucceeded);
}

TEST_F(AddonAirportFiles, GeneratedFileGoesToThePublishersFolderWithItsStandsSortedById) {
  Apf simaddon;
  simaddon.name = "KBFI";
  simaddon.publisher = "simaddon";
  simaddon.altitude = 21;
  // Given out of order. As texts "B10" comes before "B9", because '1' is less than '9', and
  // capitals come before small letters.
  simaddon.stands = {lf_stand("g2"), lf_stand("B10"), lf_stand("B9"), lf_stand("helipad1", true)};
  fs::remove_all(g_mySimaddonFolder);  // made when missing
  gf_generateAirportFile(simaddon, 1);
  const std::string text = readFile("airports/my_simaddon/KBFI.xml");
  const std::size_t b10 = text.find("id=\"B10\"");
  const std::size_t b9 = text.find("id=\"B9\"");
  const std::size_t g2 = text.find("id=\"g2\"");
  const std::size_t heli = text.find("id=\"helipad1\"");
  // This one check covers all four ids: npos is the largest value, so a missing B10, B9 or g2
  // fails the comparison in which it stands on the left.
  ASSERT_NE(heli, std::string::npos);
  EXPECT_LT(b10, b9);
  EXPECT_LT(b9, g2);
  EXPECT_LT(g2, heli);
  EXPECT_THAT(text, HasSubstr(R"(<parameter name="altitude" value="21" />)"));

  Apf none;
  none.name = "EHAM";
  none.publisher = "Some Publisher";
  // An airport without stands gets no file; the same airport with one stand does.
  gf_generateAirportFile(none, 0);
  EXPECT_FALSE(fs::exists("airports/my_thirdparty/EHAM.xml"));
  none.stands = {lf_stand("g1")};
  gf_generateAirportFile(none, 0);
  EXPECT_TRUE(fs::exists("airports/my_thirdparty/EHAM.xml"));
}

// The stands go into the file ordered by their ids as texts, byte by byte
// (UTF-8 after ASCII, a prefix first), ids alike in their first eight bytes
// by the rest, and stands of one id in the decoder's order.
TEST_F(AddonAirportFiles, GeneratedFilesStandsAreOrderedByIdAsTexts) {
  Apf apf;
  apf.name = "EHAM";
  apf.publisher = "Some Publisher";
  // The literal before "1" is split because a hex escape takes every hex digit that follows, so
  // "\xA91" would be read as one escape. "helipad1" and "Gate 12 " are eight bytes long, so the
  // ids beginning with them differ only after the eighth byte.
  const std::vector<std::string> decoded = {"helipad11", "B9",  "helipad1", "A10", "A\xC3\xA9", "helipad10",
                                            "",          "A",   "z1",       "B9",  "\xC3\xA9" "1",
                                            "Gate 12 long name", "A1",      "Gate 12 long", "B9"};
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    apf.stands.push_back(lf_stand(decoded[i]));
    // Makes equal ids distinguishable: the three B9 stands carry 1, 9 and 14 and must come out in
    // that order.
    apf.stands.back().latitude = static_cast<double>(i);  // its place in the decoder's order
  }
  // Sorts apf.stands in place, which is why the order can be read from the object afterwards
  // instead of from the file.
  gf_generateAirportFile(apf, 0);
  std::vector<std::pair<std::string, double>> order;
  for (const Stand& stand : apf.stands) {
    order.emplace_back(stand.id, stand.latitude);
  }
  // The byte 0xC3 must compare as unsigned to land after 'z'; as a signed char it would be
  // negative and come before 'A'.
  const std::vector<std::pair<std::string, double>> expected = {
      {"", 6},           {"A", 7},           {"A1", 12},         {"A10", 3},          {"A\xC3\xA9", 4},
      {"B9", 1},         {"B9", 9},          {"B9", 14},         {"Gate 12 long", 13}, {"Gate 12 long name", 11},
      {"helipad1", 2},   {"helipad10", 5},   {"helipad11", 0},   {"z1", 8},           {"\xC3\xA9" "1", 10}};
  EXPECT_EQ(order, expected);
}

// Two BGL files can hold one airport, and their tasks can generate its file
// at the same time, while tasks of other airports write theirs: each file is
// still written whole, and none of the writes fails.
TEST_F(AddonAirportFiles, TasksGeneratingOneFileAtOnceEachWriteItWhole) {
  Apf apf;
  apf.name = "EHAM";
  apf.publisher = "Some Publisher";
  for (int n = 0; n < 300; ++n) {
    apf.stands.push_back(lf_stand("A" + std::to_string(n)));
  }
  Apf other = apf;
  other.name = "EGLL";
  // Generating sorts the stands of the object it is given, so the reference file is made from a
  // copy and the tasks still start from unsorted stands.
  Apf first = apf;
  gf_generateAirportFile(first, 0);
  const std::string whole = readFile("airports/my_thirdparty/EHAM.xml");
  for (int round = 0; round < 10; ++round) {
    g_airportScanLog.clear();
    {
      // The jthreads join when this block ends, so the log and the file are read after the last
      // task has finished.
      std::vector<std::jthread> tasks;
      for (int n = 0; n < 8; ++n) {
        // Tasks 3 and 7 write EGLL, the other six EHAM. Each owns its copy, and the lambda is
        // mutable because generating changes the stands.
        tasks.emplace_back([copy = n % 4 == 3 ? other : apf]() mutable { gf_generateAirportFile(copy, 0); });
      }
    }
    EXPECT_THAT(lf_log(), Not(Contains(HasSubstr("did not succeed")))) << "round " << round;
    EXPECT_EQ(readFile("airports/my_thirdparty/EHAM.xml"), whole) << "round " << round;
  }
}

// The writes of a task that holds them.
template <typename Work>
std::vector<AddonFileWrite> lf_heldWrites(Work work) {
  // Must exist before the work runs: while it lives, writes are collected here instead of reaching
  // their targets.
  HeldAddonWrites held;
  work();
  return held.take();
}

// A task's held write puts its content into a temporary file of its own
// beside the target (two writes of one file two of them), and applying it
// renames that into place, the same bytes as a write on the spot. A write
// dropped unapplied (beyond a walk error or an exit) takes its temporary
// file with it. While the folders are being emptied, the content stays in
// memory and the folder gets nothing before the write is applied.
TEST_F(AddonAirportFiles, HeldWritesOfATaskGoToTemporaryFilesOfTheirOwn) {
  Apf apf;
  apf.name = "EHAM";
  apf.publisher = "Some Publisher";
  apf.stands = {lf_stand("g1")};
  Apf onTheSpot = apf;
  gf_generateAirportFile(onTheSpot, 0);
  const std::string whole = readFile("airports/my_thirdparty/EHAM.xml");
  // Removed so that the target's later presence can come only from an applied write.
  fs::remove("airports/my_thirdparty/EHAM.xml");

  std::vector<AddonFileWrite> writes = lf_heldWrites([&apf] {
    for (int n = 0; n < 2; ++n) {
      Apf copy = apf;
      gf_generateAirportFile(copy, 0);
    }
  });
  ASSERT_EQ(writes.size(), 2U);
  // Two entries and no EHAM.xml: both are temporary files, one for each write of the same target.
  EXPECT_EQ(entryNames(g_myThirdpartyFolder).size(), 2U);
  EXPECT_FALSE(fs::exists("airports/my_thirdparty/EHAM.xml"));
  gf_applyAddonWrite(std::move(writes[0]));
  EXPECT_EQ(readFile("airports/my_thirdparty/EHAM.xml"), whole);
  // Destroys the second write unapplied, which deletes its temporary file. The first was moved
  // from and its file renamed, so EHAM.xml stays.
  writes.clear();
  EXPECT_EQ(entryNames(g_myThirdpartyFolder), (std::vector<std::string>{"EHAM.xml"}));

  // Cleared only while the write is made; it is set again before the write is applied.
  g_addonFoldersReady = false;
  writes = lf_heldWrites([&apf] {
    Apf copy = apf;
    copy.name = "EGLL";
    gf_generateAirportFile(copy, 0);
  });
  g_addonFoldersReady = true;
  EXPECT_EQ(entryNames(g_myThirdpartyFolder), (std::vector<std::string>{"EHAM.xml"}));
  ASSERT_EQ(writes.size(), 1U);
  gf_applyAddonWrite(std::move(writes[0]));
  EXPECT_EQ(entryNames(g_myThirdpartyFolder), (std::vector<std::string>{"EGLL.xml", "EHAM.xml"}));

  // A text file (a TBLO entry) gets its line end, as one written on the spot.
  const fs::path bgl = folder() / "Community/unknown-pkg/scenery/eham.bgl";
  writeFile("Community/unknown-pkg/manifest.json", R"({"manufacturer": "ab", "creator": "cd", "title": "Amsterdam"})");
  gf_notRecognisedAirport(bgl);
  const std::string entry = readFile("TBLO/EHAM.xml");
  // The entry written on the spot serves as the reference and is removed, so the held write has to
  // create it anew.
  fs::remove("TBLO/EHAM.xml");
  writes = lf_heldWrites([&bgl] { gf_notRecognisedAirport(bgl); });
  ASSERT_EQ(writes.size(), 1U);
  gf_applyAddonWrite(std::move(writes[0]));
  EXPECT_EQ(readFile("TBLO/EHAM.xml"), entry);
  EXPECT_EQ(entryNames(g_tbloFolder), (std::vector<std::string>{"EHAM.xml"}));
}

TEST_F(AddonAirportFiles, NotRecognisedAirportFindsItsCode) {
  writeFile("Community/pkg-title/manifest.json", R"({"title": "EGLL London Heathrow"})");
  writeFile("Community/pkg-none/manifest.json", R"({"title": "London"})");
  struct Case {
    std::string path;
    std::string line;
    bool entry;
  };
  // The code is found in the BGL's stem, then the manifest's title, then the path. In the path
  // "my-egll-scenery" counts but "my_egll_scenery" does not, so hyphens separate words and
  // underscores do not. The last case has no manifest and gets no entry.
  const std::vector<Case> cases = {
      {"Community/a/scenery/egll.bgl", "Not recognised airport has ICAO code \"EGLL\" as BGL stem", true},
      {"Community/pkg-title/scenery/egll_apron.bgl",
       "Not recognised airport has ICAO \"EGLL\" in title \"EGLL London Heathrow\" of manifest", true},
      {"Community/pkg-none/my-egll-scenery/apron.bgl", "Not recognised airport has ICAO \"EGLL\" in BGL path \"", true},
      {"Community/pkg-none/my_egll_scenery/apron.bgl", "==================> Not recognised airport lost ... \"", false},
      {"Community/no-manifest/x.bgl", "\n==> Not recognised airport ", false},
  };
  for (const Case& c : cases) {
    g_airportScanLog.clear();
    // Without this, the entry of an earlier case would still be there for the cases that expect
    // none.
    fs::remove_all(g_tbloFolder);
    gf_notRecognisedAirport(folder() / c.path);
    const std::vector<std::string> log = lf_log();
    EXPECT_EQ(log.front(), "\n==> Not recognised airport " + lf_pathText(c.path));
    bool found = false;
    // Compares beginnings only, since some of these lines go on with a path.
    for (const std::string& line : log) {
      found = found || line.starts_with(c.line);
    }
    EXPECT_TRUE(found) << c.path;
    EXPECT_EQ(fs::exists("TBLO/EGLL.xml"), c.entry) << c.path;
  }
  // The counter is not reset between the cases, so it adds up the three that expect an entry.
  EXPECT_EQ(g_tbloCount.load(), 3);
}

TEST_F(AddonAirportFiles, TbloEntryOnlyForAnAirportNoArchiveHolds) {
  const std::string unknown = lf_pathText("Community/unknown-pkg/scenery/eham.bgl");
  // Neither "ab" nor "cd" belongs to a known publisher, hence "by unknown" in the entry. The title
  // holds no code, so EHAM comes from the stem "eham" in capitals.
  writeFile("Community/unknown-pkg/manifest.json", R"({"manufacturer": "ab", "creator": "cd", "title": "Amsterdam"})");
  gf_notRecognisedAirport(folder() / "Community/unknown-pkg/scenery/eham.bgl");
  EXPECT_EQ(readTextFile("TBLO/EHAM.xml"),
            unknown + "\nEHAM by unknown, title: Amsterdam crea: cd manu: ab\n");
  EXPECT_THAT(lf_log(), Contains("==> TBLO entry EHAM.xml created "));
  EXPECT_EQ(g_tbloCount.load(), 1);

  // Linked to the archive, or a simulator add-on: no entry.
  gf_notRecognisedAirport(folder() / "Community/somepub-eham/scenery/eham.bgl");
  // EGLL is not in g_dbSimAddons20, so no link is possible either; being a simulator add-on is
  // enough to keep it out of TBLO.
  gf_notRecognisedAirport(folder() / "Official/microsoft-airport-egll/scenery/egll.bgl");
  EXPECT_TRUE(fs::exists("airports/my_thirdparty/EHAM.txt"));
  EXPECT_FALSE(fs::exists("TBLO/EGLL.xml"));
  EXPECT_EQ(g_tbloCount.load(), 1);
}

}  // namespace
