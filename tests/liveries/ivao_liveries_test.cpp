// The aircraft.cfg files of the IVAO model packages: the type from the
// folder name, the airline from the title, the texture folder test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scan_tasks.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/ivao_liveries.h"
#include "liveries/livery_path_text.h"
#include "liveries/scan_reports.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::loggedLines;
using hcy::test::writeFile;
using testing::Contains;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

class IvaoTest : public hcy::test::InTempFolder {
 protected:
  // Only KLM and ZZZ are known airlines. TRA is left out, which does not hinder the title test
  // below, as taking a code from a title and looking it up are separate steps.
  void SetUp() override {
    g_dbModels = {"B738", "A320"};
    g_dbAirlines = {"KLM", "ZZZ"};
    g_dbRegistrations = {{"PH-BXA", {"KLM", "B738", "", false}}};
  }
};

TEST_F(IvaoTest, ModelFromTheFolderName) {
  // A20N is not among the known models, so the second path can give a type only by way of this
  // fix.
  g_dbModelFixes = {{"A20N", "A320"}};
  // The type is the four characters after "IVAO_" in the folder that holds the file: B738WLfa
  // gives B738, and A20Nneo gives A20N, then A320. The fixed parts of the path match in any letter
  // case, the type does not, so b738 is refused. A folder in between ("deeper") leaves no type to
  // read.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\Community\\IVAO_MTL\\SimObjects\\Airplanes\\IVAO_B738WLfa\\aircraft.cfg", "B738"},
      {"C:\\Community\\ivao_x-csl\\SimObjects\\airplanes\\ivao_A20Nneo\\Aircraft.CFG", "A320"},
      {"C:\\Community\\IVAO_MTL\\SimObjects\\Airplanes\\IVAO_B738\\deeper\\aircraft.cfg", ""},
      {"C:\\Community\\IVAO_MTL\\SimObjects\\Airplanes\\IVAO_b738\\aircraft.cfg", ""},
      {"IVAO_MTL\\SimObjects\\Airplanes\\IVAO_B738\\aircraft.cfg", ""},  // nothing before the package
  };
  for (const auto& [path, model] : cases) {
    EXPECT_EQ(gf_ivaoModelFromPath(gf_pathFromBackslashText(path)), model) << path;
  }
  EXPECT_THAT(g_modelFixLines,
              ElementsAre("Model fix: A20N found in C:\\Community\\ivao_x-csl\\SimObjects\\airplanes\\ivao_A20Nneo"
                          "\\Aircraft.CFG changed into A320"));
  // Where no type could be read, the line starts with a blank column in place of the name.
  // Contains is used because the loop adds more than one line.
  EXPECT_THAT(g_invalidModelLines,
              Contains("                 in C:\\Community\\IVAO_MTL\\SimObjects\\Airplanes\\IVAO_B738\\deeper\\"
                       "aircraft.cfg"));
  EXPECT_THAT(g_invalidModelLines,
              Contains("b738             in C:\\Community\\IVAO_MTL\\SimObjects\\Airplanes\\IVAO_b738\\aircraft.cfg"));
}

// The third argument tells whether a "W" must follow the type. The function only cuts the code
// out: "klm" is returned as written and TRA is returned although the table lacks it, so the caller
// has to look the code up.
TEST_F(IvaoTest, AirlineOfTheTitle) {
  std::string airline;
  EXPECT_TRUE(gf_ivaoTitleAirline("B738 KLM PH-BXA", "B738", false, airline));
  EXPECT_EQ(airline, "KLM");
  // The type matches in any letter case and needs no space before the airline.
  EXPECT_TRUE(gf_ivaoTitleAirline("b738klm", "B738", false, airline));
  EXPECT_EQ(airline, "klm");
  EXPECT_TRUE(gf_ivaoTitleAirline("B738W  TRA", "B738", true, airline));
  EXPECT_EQ(airline, "TRA");
  // With the flag set, a title without the "W" fails. The next two fail because the title must
  // start with the type and because "K-L" is not three letters in a row.
  EXPECT_FALSE(gf_ivaoTitleAirline("B738 TRA", "B738", true, airline));
  EXPECT_FALSE(gf_ivaoTitleAirline("KLM B738", "B738", false, airline));
  EXPECT_FALSE(gf_ivaoTitleAirline("B738 K-L", "B738", false, airline));
}

TEST_F(IvaoTest, SectionsOfAFile) {
  // An absolute path, because the folder pattern needs something before the package name. The "W"
  // after B738 in the folder name makes the titles need it too, which is why section 1 is refused.
  const fs::path folder = fs::absolute("lib/IVAO_MTL/SimObjects/Airplanes/IVAO_B738WLfa");
  fs::create_directories(folder / "texture.KLM");
  // Sections 0, 4 and 5 become liveries. Section 1 lacks the "W" and has no registration to fall
  // back on; section 2 yields "klm", which is not the known KLM; section 3 names no texture.
  // Section 4 has no type in its title, but PH-BXA supplies the airline.
  writeFile(folder / "aircraft.cfg",
            "[fltsim.0]\ntitle = \" B738W KLM PH-BXA \"\ntexture = KLM\natc_id = PH-BXA\n"
            "[fltsim.1]\ntitle = B738 KLM no winglets\ntexture = KLM\n"
            "[fltsim.2]\ntitle = B738Wklm\ntexture = KLM\n"
            "[fltsim.3]\ntitle = B738W ZZZ\n"
            "[fltsim.4]\ntitle = Other\ntexture = KLM\natc_id = PH-BXA\n"
            "[fltsim.5]\ntitle = B738W ZZZ generic\ntexture = KLM\natc_id = G-BAFM\n"
            "[fltsim.6]\ntitle = B738W KLM second\nmodel = [x]\natc_id = PH-BXA, PH-BXB\ntexture = KLM\n");
  std::vector<LiveryData> liveries;
  // The caller counts a task before it starts, and the function counts it down when done. Without
  // this step the counter would not be back at 0 below.
  g_runningTasks.fetch_add(1);
  const std::vector<std::string> lines =
      loggedLines([&] { liveries = gf_searchIvaoLiveriesInFile(5, folder / "aircraft.cfg"); });
  EXPECT_EQ(g_runningTasks.load(), 0);
  ASSERT_EQ(liveries.size(), 3U);
  EXPECT_EQ(liveries[0].title, "B738W KLM PH-BXA");
  EXPECT_EQ(liveries[0].airline, "KLM");
  EXPECT_EQ(liveries[0].atc_id, "PH-BXA");
  EXPECT_EQ(liveries[0].type, "B738");
  EXPECT_EQ(liveries[0].folderIndex, 5);
  EXPECT_FALSE(liveries[0].cargo);
  EXPECT_EQ(liveries[1].title, "Other");  // its airline from the registration
  EXPECT_EQ(liveries[1].airline, "KLM");
  // Index 2 is section 5. Its registration G-BAFM is gone because the airline is ZZZ.
  EXPECT_EQ(liveries[2].title, "B738W ZZZ generic");
  EXPECT_EQ(liveries[2].atc_id, "");
  EXPECT_THAT(lines, Contains("removed spaces around title \" B738W KLM PH-BXA \" --> \"B738W KLM PH-BXA\""));

  const std::string folderText = gf_backslashPathText(folder);
  // With no texture value the folder looked for is "texture." with nothing after the dot, as the
  // two last entries show.
  EXPECT_THAT(g_incompleteSections,
              UnorderedElementsAre(
                  folderText + " [fltsim.1] misses airlinecode in title: B738 KLM no winglets, and no regcode",
                  folderText + "\\texture. [fltsim.3] does not exist",
                  // The "[" of a value line ended section 6 before its atc_id and texture.
                  folderText + "\\texture. [fltsim.6] does not exist"));
  // The airline look-up heeds letter case and the report keeps the spelling of the title.
  EXPECT_THAT(g_invalidAirlineLines,
              ElementsAre("klm          in " + folderText + "\\aircraft.cfg [fltsim.2]"));
}

TEST_F(IvaoTest, RegistrationRules) {
  const fs::path folder = fs::absolute("lib/IVAO_MTL/SimObjects/Airplanes/IVAO_A320");
  fs::create_directories(folder / "texture.T");
  // Thirteen characters, one too many. The registration is dropped with a log line, while the
  // airline from the title stays.
  std::vector<std::string> section = {"[fltsim.0]", "title = A320 KLM", "texture = T", "atc_id = ABCDEFGHIJKLM"};
  // Two registrations also give none, but without a log line: the single entry expected in the log
  // belongs to the first section.
  std::vector<std::string> second = {"[fltsim.1]", "title = A320 KLM 2", "texture = T", "atc_id = PH-BXA, PH-BXB"};
  LiveryData one;
  LiveryData two;
  const std::string folderText = gf_backslashPathText(folder);
  const std::vector<std::string> lines = loggedLines([&] {
    // The result is one record rather than a list; an empty airline marks a section that gave no
    // livery. The call also remembers the title "A320 KLM", on which the last check of this test
    // depends.
    one = gf_procesIvaoFltSimSection(0, section, "A320", folder / "aircraft.cfg", folderText);
    two = gf_procesIvaoFltSimSection(0, second, "A320", folder / "aircraft.cfg", folderText);
  });
  EXPECT_THAT(lines, ElementsAre("regcode: ABCDEFGHIJKLM, has more than 12 chars in title: A320 KLM"));
  EXPECT_EQ(one.airline, "KLM");
  EXPECT_EQ(one.atc_id, "");
  EXPECT_EQ(two.atc_id, "");
  // A generic livery (airline ZZZ) carries no registration.
  std::vector<std::string> generic = {"[fltsim.3]", "title = A320 ZZZ generic", "texture = T", "atc_id = PH-BXA"};
  const LiveryData zzz = gf_procesIvaoFltSimSection(0, generic, "A320", folder / "aircraft.cfg", folderText);
  EXPECT_EQ(zzz.airline, "ZZZ");
  EXPECT_EQ(zzz.atc_id, "");
  // The same title again: an empty record, reported.
  std::vector<std::string> again = {"[fltsim.2]", "title = A320 KLM", "texture = T"};
  // Refused only because the first call above took the same title, so the order of the calls
  // matters.
  EXPECT_TRUE(gf_procesIvaoFltSimSection(0, again, "A320", folder / "aircraft.cfg", folderText).airline.empty());
  EXPECT_THAT(g_incompleteSections, ElementsAre(folderText + " [fltsim.2] title already exists: A320 KLM"));
}

}  // namespace
