// Learned airport files: where they lie, how one is laid over the stands of
// the airport file, the handmade form, saving, and the quality factors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <regex>
#include <string>

#include "airports/airport_data.h"
#include "airports/airport_files.h"
#include "airports/learned_airport_files.h"
#include "airports/stand_options.h"
#include "core/parameters.h"
#include "core/window_state.h"
#include "parkapt_fixture.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::apfText;
using hcy::test::parkposText;
using hcy::test::readFile;
using hcy::test::writeFile;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// Shared by several tests. The half hours 20, 21 and 22 matter: a learned option that overlaps
// them is dropped in the merge test, and the save tests search the written text for exactly this
// hh list.
const std::string kOptionB12 = "<opt reg=\"\" airl=\"KLM\" type=\"B738\" day=\"2\" hh=\"20,21,22\" cs=\"KLM12\" />";

// The code under test keeps its state in globals, so the fixture resets them both before and after
// a test. SetUp lets the base prepare its folder first, and TearDown goes in the reverse order.
class LearnedFiles : public hcy::test::ParkAptFolder {
 protected:
  void SetUp() override {
    ParkAptFolder::SetUp();
    lf_reset();
  }
  void TearDown() override {
    lf_reset();
    ParkAptFolder::TearDown();
  }
  static void lf_reset() {
    g_stands.clear();
    g_apfHandmade = false;
    g_learnedChanges = 0;
    g_apfSettingsChanged = false;
    // -1 is also the value that gf_readLearned is expected to leave when the file read names no
    // MAX_LIVE, so a test starts as if no such limit were given.
    MAX_LIVE.value = -1;
    // The lock is taken last and lasts to the end of the function. A caller must not hold
    // g_parkAirportMutex while calling this.
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{};
  }

  // The stands of an archived file, as the park airport's load reads them.
  static void lf_readArchived(const std::string& parkpositions) {
    pugi::xml_document document;
    // A failed ASSERT here leaves just this helper, not the test that called it. The test would go
    // on with the stands left empty.
    ASSERT_TRUE(document.load_string(apfText({{"publisher", "stock"}}, parkpositions).c_str()));
    gf_readParkPositions(document);
    // A stand's index is its position counted from 1, so the stand at g_stands[0] gets 1.
    for (std::size_t i = 0; i < g_stands.size(); ++i) {
      g_stands[i].index = static_cast<std::int32_t>(i + 1);
    }
  }

  // Hands back a copy made while statusMutex is held, so the caller can compare the text after the
  // lock is gone.
  static std::string shownInfo() {
    std::lock_guard lock(g_mainWindow.statusMutex);
    return g_mainWindow.infoText;
  }
};

TEST_F(LearnedFiles, PathOfTheLearnedFile) {
  struct Case {
    std::string path;
    std::string publisher;
    std::string expected;
  };
  // Paths from "archive" keep the folder found in the path, with %20 decoded, and ignore the
  // publisher argument: "Some%20Publisher" wins over "x". Paths from "my_thirdparty", with or
  // without a suffix such as 2024, name no publisher, so the argument supplies the folder. In the
  // expected folder names slashes have become underscores and dots at the ends are gone:
  // "../../.." gives "_.._". A path that fits none of these patterns comes back unchanged.
  const Case cases[] = {
      {"archive/stock/EHAM.xml", "stock", "airports/learned/stock/EHAM.xml"},
      {"archive/thirdparty/A%20B/XXXX.xml", "A B", "airports/learned/thirdparty/A B/XXXX.xml"},
      {"archive/thirdparty/Some%20Publisher/LOWI.xml", "x", "airports/learned/thirdparty/Some Publisher/LOWI.xml"},
      {"archive/simaddon/KSEA.xml", "simaddon", "airports/learned/simaddon/KSEA.xml"},
      {"airports/my_simaddon/KSEA.xml", "simaddon", "airports/learned/simaddon/KSEA.xml"},
      {"airports\\my_simaddon\\KSEA.xml", "simaddon", "airports/learned/simaddon/KSEA.xml"},
      {"airports/my_thirdparty/LOWI.xml", "P", "airports/learned/thirdparty/P/LOWI.xml"},
      {"airports/my_thirdparty2024/LOWI.xml", "P", "airports/learned/thirdparty/P/LOWI.xml"},
      // A publisher's name is one folder, whatever it holds.
      {"airports/my_thirdparty/LOWI.xml", "../../..", "airports/learned/thirdparty/_.._/LOWI.xml"},
      {"airports/my_thirdparty/LOWI.xml", "/etc", "airports/learned/thirdparty/_etc/LOWI.xml"},
      {"archive/thirdparty/..%2F..%2Fx/LOWI.xml", "x", "airports/learned/thirdparty/_.._x/LOWI.xml"},
      {"elsewhere.xml", "x", "elsewhere.xml"},
  };
  for (const Case& c : cases) {
    // generic_string gives forward slashes on every platform, so one expected text serves for the
    // backslash input too.
    EXPECT_EQ(gf_learnedApfPath(c.path, c.publisher).generic_string(), c.expected) << c.path;
  }
}

TEST_F(LearnedFiles, LearnedStandsMergeByIdAndManualStandsAreAdded) {
  lf_readArchived(parkposText("B12", 52.3, 4.76, 20.0, kOptionB12) + parkposText("C4", 52.301, 4.761));
  // Entries without manual="true" may just change a stand that the archived file has. Entries with
  // it bring a new stand, and need an id not yet taken, a radius above zero and a real position.
  // The text holds one example of each outcome.
  const std::string learned = apfText(
      {{"airport_name", "Schiphol"}, {"publisher", "stock"}},
      // equal to the file's option (overlapping half hour 22): dropped whole
      "<parkpos id=\"B12\"><opt reg=\"\" airl=\"KLM\" type=\"B738\" day=\"2\" hh=\"22,23\" />"
      // no common half hour: added as option 2
      "<opt reg=\"\" airl=\"KLM\" type=\"B738\" day=\"2\" hh=\"30\" cs=\"KLM14:KLM15\" />"
      // another kind: added as option 3
      "<opt reg=\"\" airl=\"KLM\" type=\"B738\" soft=\"true\" day=\"2\" hh=\"20\" /></parkpos>\n"
      "<parkpos id=\"C4\" radius_change=\"true\" radius=\"37.04\" cargo_change=\"true\" cargo=\"true\" />\n"
      "<parkpos id=\"Z9\"><opt reg=\"\" airl=\"DLH\" type=\"A320\" day=\"1\" hh=\"1\" /></parkpos>\n" +
          parkposText("X1", 52.302, 4.762, 30.0, "<opt reg=\"\" airl=\"ABC\" type=\"A320\" day=\"7\" hh=\"0,1\" />",
                      " manual=\"true\"") +
          parkposText("C4", 52.2, 4.7, 20.0, "", " manual=\"true\"") +
          parkposText("X2", 52.2, 4.7, 0.0, "", " manual=\"true\"") +
          parkposText("X3", 0.0, 0.0, 20.0, "", " manual=\"true\""));
  const fs::path path = "airports/learned/stock/EHAM.xml";
  writeFile(path, learned);
  // Name and publisher match the learned file here, so the name warning that SettingsOfTheAirport
  // looks for plays no part.
  gf_readLearned(path, ApfHeader{"Schiphol", "stock", -11});

  // B12 and C4 from the archived file plus X1. Z9 is unknown and not manual, the manual C4 repeats
  // an id, X2 has radius 0 and X3 lies at 0/0, so these four add no stand.
  ASSERT_EQ(g_stands.size(), 3U);
  const Stand& b12 = g_stands[0];
  // One archived option and two learned ones. Half hour 23 of the first learned option is lost
  // with it, because sharing half hour 22 with the archived option drops the option as a whole.
  ASSERT_EQ(b12.options.size(), 3U);
  EXPECT_EQ(b12.options[1].number, 2);
  EXPECT_EQ(b12.options[1].callsign, "KLM14");
  EXPECT_EQ(b12.options[1].callsign2, "KLM15");
  // 0 marks an option as learned rather than read from the archived file. Saving relies on this
  // mark to pick the options it writes.
  EXPECT_EQ(b12.options[1].fromFile, 0);
  EXPECT_EQ(b12.options[2].number, 3);
  // soft="true" in the file becomes real == 0. This difference in kind keeps the option apart from
  // the archived one although both cover half hour 20 on day 2.
  EXPECT_EQ(b12.options[2].real, 0);
  const Stand& c4 = g_stands[1];
  EXPECT_TRUE(c4.radiusChanged);
  // The file gives metres and the stand holds nautical miles: 37.04 / 1852 = 0.02.
  EXPECT_NEAR(c4.radius, 0.02, 1e-9);
  EXPECT_TRUE(c4.cargo);
  EXPECT_TRUE(c4.cargoChanged);
  const Stand& x1 = g_stands[2];
  EXPECT_EQ(x1.id, "X1");
  EXPECT_TRUE(x1.manual);
  ASSERT_EQ(x1.options.size(), 1U);
  EXPECT_EQ(x1.options[0].number, 1);
  EXPECT_EQ(x1.options[0].fromFile, 0);

  const std::string where = path.string();
  const std::vector<std::string> lines = logged();
  EXPECT_THAT(lines, Contains("Read from learned airport file: \"" + where + "\""));
  EXPECT_THAT(lines, Contains("learned stand Z9 in " + where + " not found?"));
  EXPECT_THAT(lines, Contains("===> manually created standid C4 already exists in " + where));
  EXPECT_THAT(lines, Contains("===> manually created standid X2 misses correct attributes in " + where));
  EXPECT_THAT(lines, Contains("===> manually created standid X3 misses correct attributes in " + where));
  EXPECT_FALSE(g_apfHandmade);
}

TEST_F(LearnedFiles, SettingsOfTheAirport) {
  lf_readArchived(parkposText("B12", 52.3, 4.76));
  // MAX_LIVE lies above its limit, MAX_FIT_WEEK is another accepted name for MAX_FIT, and "yes"
  // counts as true just as "true" does.
  writeFile("l.xml", apfText({{"airport_name", "A"},
                              {"MAX_LIVE", "500"},
                              {"MAX_FIT_WEEK", "10"},
                              {"LEARN_SOFT", "true"},
                              {"WEEK", "false"},
                              {"PARK_SOFT", "yes"}},
                             ""));
  // Both values are set to something the read must change: the file does not name
  // parking_percentage, which therefore falls back to 30, and it turns WEEK off.
  parking_percentage.value = 55;
  WEEK.value = true;
  gf_readLearned("l.xml", ApfHeader{"B", "stock", 0});
  // 500 is cut to 300, yet the log checked below still shows the 500 that stood in the file.
  EXPECT_EQ(MAX_LIVE.value, 300);
  EXPECT_EQ(MAX_FIT.value, 10);
  // The hours count the half hour itself as well: (10 + 1) / 2 = 5.5. For the 47 of the second
  // file it is (47 + 1) / 2 = 24.
  EXPECT_FLOAT_EQ(MAX_FIT_FL.value, 5.5F);
  EXPECT_EQ(parking_percentage.value, 30);
  EXPECT_TRUE(LEARN_SOFT.value);
  EXPECT_FALSE(WEEK.value);
  EXPECT_TRUE(PARK_SOFT.value);
  EXPECT_EQ(shownInfo(), "Warning: learned file airport name: \"A\" differs from archived file airport name: \"B\"");
  const std::vector<std::string> lines = logged();
  EXPECT_THAT(lines, Contains(fmt::format("          {:24}: 500", "MAX_LIVE")));
  EXPECT_THAT(lines, Contains(fmt::format("          {:24}: 10 (max number of half hours, is 5.5 hrs decimal)",
                                          "MAX_FIT")));

  writeFile("m.xml", apfText({{"MAX_FIT", "47"}, {"parking_percentage", "250"}}, ""));
  gf_readLearned("m.xml", ApfHeader{});
  // The 300 from the first file does not linger: a file without MAX_LIVE puts it back to -1.
  EXPECT_EQ(MAX_LIVE.value, -1);
  // Unlike MAX_LIVE, the percentage is not cut, so a value above 100 is kept as given.
  EXPECT_EQ(parking_percentage.value, 250);
  EXPECT_THAT(logged(), Contains(fmt::format("          {:24}: 47 (max number of half hours, is 24 hrs decimal)",
                                             "MAX_FIT")));
}

// The airport files sit below the engine: the range step that AUTO_RANGE
// needs is the one the caller hands in, run once when the file switches it
// on and never when the file switches it off.
int g_rangeSteps = 0;

TEST_F(LearnedFiles, AutoRangeFromTheFileRunsTheRangeStepHandedIn) {
  // These parameters are global and outlive the test, so their values are put back at the end. The
  // checks in between are EXPECT rather than ASSERT, so a failed one does not skip that.
  const bool autoRange = AUTO_RANGE.value;
  const int lateralRange = LATERAL_RANGE.value;
  AUTO_RANGE.value = false;
  g_rangeSteps = 0;
  // The counter sits at namespace scope, so the lambda reaches it without a capture.
  const auto step = [] { ++g_rangeSteps; };
  writeFile("on.xml", apfText({{"AUTO_RANGE", "true"}}, ""));
  gf_readLearned("on.xml", ApfHeader{}, step);
  EXPECT_TRUE(AUTO_RANGE.value);
  EXPECT_EQ(g_rangeSteps, 1);
  writeFile("off.xml", apfText({{"AUTO_RANGE", "false"}}, ""));
  gf_readLearned("off.xml", ApfHeader{}, step);
  EXPECT_FALSE(AUTO_RANGE.value);
  EXPECT_EQ(g_rangeSteps, 1);
  AUTO_RANGE.value = autoRange;
  LATERAL_RANGE.value = lateralRange;
}

TEST_F(LearnedFiles, HandmadeFileReplacesTheStandsWhateverItsValue) {
  lf_readArchived(parkposText("B12", 52.3, 4.76) + parkposText("C4", 52.301, 4.761));
  // The presence of the handmade parameter decides, not its value: even with "false" the archived
  // B12 and C4 give way to H1. The log repeats the value as written.
  writeFile("h.xml", apfText({{"publisher", "stock"}, {"handmade", "false"}}, parkposText("H1", 52.31, 4.77)));
  gf_readLearned("h.xml", ApfHeader{});
  EXPECT_TRUE(g_apfHandmade);
  ASSERT_EQ(g_stands.size(), 1U);
  EXPECT_EQ(g_stands[0].id, "H1");
  EXPECT_THAT(logged(), Contains(fmt::format("          {:24}: false", "handmade")));
}

TEST_F(LearnedFiles, UnreadableOrUncheckedFilesChangeNothing) {
  lf_readArchived(parkposText("B12", 52.3, 4.76));
  // The text stops in the middle of a tag, so the XML parser must reject it.
  const std::string broken = "<parameters><parameter name=\"x\"";
  writeFile("airports/learned/stock/EHAM.xml", broken);
  // A copy from an earlier failure is already there, which shows that the new copy overwrites it.
  writeFile("airports/learned/stock/EHAM.0.xml", "older copy");
  gf_readLearned("airports/learned/stock/EHAM.xml", ApfHeader{});
  // The unreadable file is copied, not moved: afterwards both names hold the same broken text.
  EXPECT_EQ(readFile("airports/learned/stock/EHAM.0.xml"), broken);
  EXPECT_EQ(readFile("airports/learned/stock/EHAM.xml"), broken);
  const std::vector<std::string> lines = logged();
  EXPECT_THAT(lines, Contains(testing::StartsWith(fs::path("airports/learned/stock/EHAM.xml").string() +
                                                " found, but could not be loaded, saved as *.0.xml: ")));

  // The last argument leaves out the meta data, without which the file is refused although its XML
  // is well formed.
  writeFile("nometa.xml", apfText({{"MAX_LIVE", "12"}}, "<parkpos id=\"B12\" radius_change=\"true\" radius=\"50\" />",
                                  false));
  // 7 differs from the file's 12 and from the fallback -1, so finding it unchanged shows that the
  // file was refused before any reset of MAX_LIVE.
  MAX_LIVE.value = 7;
  gf_readLearned("nometa.xml", ApfHeader{});
  EXPECT_EQ(MAX_LIVE.value, 7);
  EXPECT_FALSE(g_stands[0].radiusChanged);
  EXPECT_THAT(logged(), Contains("===> meta data incorrect?"));
}

TEST_F(LearnedFiles, QualityFactorsAndTheirText) {
  // -1 means that there is nothing to score. Stands without options give the same result as no
  // stands, and the text for it is two blanks.
  EXPECT_EQ(gf_QualityFactor(), ApfQuality(-1, -1));
  lf_readArchived(parkposText("S1", 52.3, 4.76) + parkposText("S2", 52.31, 4.77));
  EXPECT_EQ(gf_QualityFactor(), ApfQuality(-1, -1));
  EXPECT_EQ(gf_qualityText(gf_QualityFactor()), "  ");

  // Three real options on two weekdays with ten half hours in all.
  auto option = [](std::int32_t day, std::initializer_list<int> hours) {
    StandOption o;
    o.day = day;
    // A number other than 0 is needed for the option to count, since 0 means switched off.
    o.number = 1;
    for (const int h : hours) o.hours.set(h);
    return o;
  };
  g_stands[0].options = {option(1, {1, 2, 3, 4}), option(1, {10, 11, 12}), option(3, {20, 21, 22})};
  // Keeps S1 with its options and the empty S2, so both can be put back after S1 has been scored
  // alone.
  const std::vector<Stand> both = g_stands;
  g_stands.pop_back();
  EXPECT_EQ(gf_QualityFactor(), ApfQuality(64, 0));
  g_stands = both;
  // The empty second stand halves the share of stands that have options, and the factor falls from
  // 64 to 32.
  EXPECT_EQ(gf_QualityFactor().real(), 32);
  // A switched-off option does not count: 10000 + 40 + 100 + 14 = 10154.
  g_stands.pop_back();
  // This removes the one option on weekday 3. Two options on one weekday remain, with 4 + 3 = 7
  // half hours: 40 for the options and 14 for the half hours.
  g_stands[0].options[2].number = 0;
  EXPECT_EQ(gf_QualityFactor().real(), 63);

  struct Text {
    ApfQuality quality;
    const char* text;
  };
  // The real factor is padded to two places. From 45 up these cases show it alone, while a low or
  // missing one is followed by the soft factor. Both at -1 give two blanks.
  for (const Text& t : {Text{{64, 0}, "64"}, Text{{32, 70}, "32/70"}, Text{{5, -1}, " 5/-1"}, Text{{-1, -1}, "  "},
                        Text{{45, 3}, "45"}, Text{{-1, 20}, "-1/20"}}) {
    EXPECT_EQ(gf_qualityText(t.quality), t.text);
  }
}

TEST_F(LearnedFiles, SaveKeepsOnlyWhatWasLearned) {
  lf_readArchived(parkposText("B12", 52.3, 4.76, 20.0, kOptionB12) + parkposText("C4", 52.301, 4.761, 20.0, kOptionB12) +
                  parkposText("D1", 52.302, 4.762, 20.0, kOptionB12));
  {
    // The airport's code becomes the name of the saved file. The braces release the mutex before
    // the save runs.
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport.code = "LOWI";
  }
  g_parkApfHeader = ApfHeader{"Innsbruck", "Some Publisher", 1900};
  // A learned soft option at B12, a grown radius at C4, D1 unchanged, and a
  // stand made by hand.
  StandOption soft = g_stands[0].options[0];
  soft.fromFile = 0;
  soft.real = 0;
  soft.number = 2;
  // The copied option still holds half hours 20 to 22. Without reset() the saved list would be
  // 20,21,22,40 and the search for hh="40" would fail.
  soft.hours.reset().set(40);
  g_stands[0].options.push_back(soft);
  // The flag alone makes the save write C4. The radius is still the archived 20 metres, and it
  // must come out in metres again.
  g_stands[1].radiusChanged = true;
  Stand manual("X1", {}, StandPlace{52.31, 4.77, 0.0}, 25.0, false, true, false);
  manual.manual = true;
  g_stands.push_back(manual);
  // The message reports this counter, not a count of changed stands: it says "1 update" although
  // three stands have something to save.
  g_learnedChanges = 1;
  g_apfSettingsChanged = false;

  gf_saveLearnedApf();
  const fs::path file = "airports/learned/thirdparty/Some Publisher/LOWI.xml";
  const std::string text = readFile(file);
  EXPECT_THAT(text, HasSubstr("<parkpos id=\"B12\">"));
  EXPECT_THAT(text, HasSubstr("soft=\"true\" day=\"2\" hh=\"40\""));
  EXPECT_THAT(text, Not(HasSubstr("hh=\"20,21,22\"")));
  EXPECT_THAT(text, HasSubstr("<parkpos id=\"C4\" radius_change=\"true\" radius=\"20.0\" />"));
  EXPECT_THAT(text, Not(HasSubstr("\"D1\"")));
  EXPECT_THAT(text, HasSubstr("id=\"X1\" latitude=\"52.310000\""));
  EXPECT_THAT(text, HasSubstr("manual=\"true\""));
  // std::regex: gtest's own regular expressions on Windows know no brackets.
  const std::string info = shownInfo();
  // The message starts with the time and a blank, nine characters in all. They are matched by
  // pattern since the time differs from run to run.
  EXPECT_TRUE(std::regex_match(info.substr(0, 9), std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2} "))) << info;
  // substr throws when its start lies beyond the end of the string. With the start capped, a
  // message that is too short fails the comparison instead of ending the test with an exception.
  EXPECT_EQ(info.substr(std::min<std::size_t>(9, info.size())),
            "\"" + hcy::test::nativePath(file.string()) + "\" saved with 1 update ");
  EXPECT_EQ(g_learnedChanges, 0);

  // Read back over the archived stands: the learned option comes back once.
  g_stands.clear();
  lf_readArchived(parkposText("B12", 52.3, 4.76, 20.0, kOptionB12) + parkposText("C4", 52.301, 4.761, 20.0, kOptionB12) +
                  parkposText("D1", 52.302, 4.762, 20.0, kOptionB12));
  // The archive path with %20 must lead to the very file that the save built from the plain
  // publisher name.
  gf_readLearned(gf_learnedApfPath("archive/thirdparty/Some%20Publisher/LOWI.xml", "Some Publisher"),
                 g_parkApfHeader);
  // Three archived stands and the manual X1. B12 then holds its archived option and the soft one.
  ASSERT_EQ(g_stands.size(), 4U);
  ASSERT_EQ(g_stands[0].options.size(), 2U);
  EXPECT_EQ(g_stands[0].options[1].real, 0);
  EXPECT_TRUE(g_stands[1].radiusChanged);
  EXPECT_TRUE(g_stands[3].manual);

  // A settings change alone.
  g_apfSettingsChanged = true;
  gf_saveLearnedApf();
  EXPECT_THAT(shownInfo(), HasSubstr("saved with 0 updates and one or more parameter changes"));
  EXPECT_FALSE(g_apfSettingsChanged);
}

TEST_F(LearnedFiles, SaveOfAHandmadeFileAndOfAnOddPublisher) {
  lf_readArchived(parkposText("B12", 52.3, 4.76, 20.0, kOptionB12));
  {
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport.code = "EHAM";
  }
  g_parkApfHeader = ApfHeader{"Schiphol", "stock", -11};
  // A handmade airport is saved whole. That is why the archived half hours 20,21,22 are expected
  // in this text, while SaveKeepsOnlyWhatWasLearned expects them to be absent.
  g_apfHandmade = true;
  gf_saveLearnedApf();
  const std::string text = readFile("airports/learned/stock/EHAM.xml");
  EXPECT_THAT(text, HasSubstr("<parameter name=\"handmade\" value=\"true\" />"));
  EXPECT_THAT(text, HasSubstr("<parameter name=\"altitude\" value=\"-11\" />"));
  // One stand, one real option: 10000 + 20 + 100 + 6 = 10126, so 63.
  EXPECT_THAT(text, HasSubstr("<parameter name=\"Qf_real\" value=\"63\" />"));
  EXPECT_THAT(text, HasSubstr("hh=\"20,21,22\""));
  EXPECT_THAT(shownInfo(), HasSubstr(" handmade \""));

  g_apfHandmade = false;
  // Taken literally, three steps up from airports/learned/thirdparty would end in the test's own
  // folder, where the save would create "outside". The checks below look for the flattened name
  // and for the absence of that folder.
  g_parkApfHeader.publisher = "../../../outside";
  g_learnedChanges = 2;
  // Gives the stand something learned to save now that the handmade mark is off.
  g_stands[0].cargoChanged = true;
  gf_saveLearnedApf();
  EXPECT_TRUE(fs::exists("airports/learned/thirdparty/_.._.._outside/EHAM.xml"));
  EXPECT_FALSE(fs::exists("outside"));
}

}  // namespace
