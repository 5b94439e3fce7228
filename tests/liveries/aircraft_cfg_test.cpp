// Reading aircraft.cfg files: the key lines, the [fltsim.N] headers and their
// numbering, the model of a file and its cut into sections.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/scan_tasks.h"
#include "liveries/aircraft_cfg.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/livery_path_text.h"
#include "liveries/scan_reports.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::loggedLines;
using hcy::test::writeFile;
using testing::ElementsAre;

// The pattern the key matcher stands for, compiled as the files' rules name it.
std::string regexValue(const std::string& line, const std::string& key) {
  // The value group ends in \S, so trailing blanks and a "\r" stay outside it and a line with
  // nothing after "=" does not match. The dot does not match "\r", so "title = a\rb" fails as a
  // whole. The key goes into the pattern unescaped and must hold no regex signs.
  const std::regex pattern("\\s*(" + key + ")\\s*=\\s*(.*\\S)\\s*",
                           std::regex::ECMAScript | std::regex::icase);
  std::smatch match;
  // An empty result covers both cases, a line without the key and a key without a value; a matched
  // value has at least one character.
  return std::regex_match(line, match, pattern) ? match[2].str() : std::string{};
}

TEST(CfgKeyLineTest, MatchesWhatThePatternMatches) {
  // The near misses matter as much as the hits: "titles", "xtitle" and "title.1" are other keys,
  // while "title == b" is a match with the value "= b".
  const std::vector<std::string> lines = {
      "title=abc",        "  TITLE = \"A B\"  \r", "Title\t=\tx y z\t", "title.1 = x",     "title =",
      "title =   \r",     "xtitle = a",            "title = a\rb",      "title == b",       "//title = a",
      "title = a \"b\" ", " title\v=\fq\v",         "titles = a",        "title = \xc3\xa9t\xc3\xa9",
  };
  for (const std::string& line : lines) {
    EXPECT_EQ(gf_keyValue(line, "title"), regexValue(line, "title")) << line;
  }
}

TEST(CfgKeyLineTest, AVeryLongLineIsReadWithoutHarm) {
  // Not compared with regexValue: common std::regex implementations recurse along the text and can
  // exhaust the stack on a line of this length.
  const std::string line = "title = \"" + std::string(200000, 'x') + "\"";
  std::string title;
  ASSERT_TRUE(gf_parseTitle(line, title));
  EXPECT_EQ(title.size(), 200000U);
}

TEST(CfgKeyLineTest, ParsersApplyTheirValueRules) {
  std::string out = "kept";
  // True means that the line is a title line with a value, not that out was set. Callers must
  // therefore give out a sensible content beforehand.
  EXPECT_TRUE(gf_parseTitle("title = \"\"", out));
  EXPECT_EQ(out, "kept");  // adjacent quotes: no title
  EXPECT_TRUE(gf_parseTitle("title = \"open", out));
  EXPECT_EQ(out, "kept");
  // Between quotes the blanks are kept, and whatever follows the closing quote is dropped.
  EXPECT_TRUE(gf_parseTitle("title = \" Quoted \" rest", out));
  EXPECT_EQ(out, " Quoted ");

  // Here adjacent quotes do set the output, to ZZZ, where the title parser leaves it alone.
  EXPECT_TRUE(gf_parseAirline("icao_airline = \"\"", out));
  EXPECT_EQ(out, "ZZZ");
  EXPECT_TRUE(gf_parseAirline("icao_airline = ZZZZ", out));
  EXPECT_EQ(out, "ZZZ");
  EXPECT_TRUE(gf_parseAirline("ICAO_Airline = \"klm\"", out));
  EXPECT_EQ(out, "KLM");

  out.clear();
  EXPECT_FALSE(gf_parseAtcId("atc_id = ABCD", out));  // 4 characters are not enough
  EXPECT_TRUE(gf_parseAtcId("atc_id = \"PH-BXA\"", out));
  EXPECT_EQ(out, "PH-BXA");

  EXPECT_EQ(gf_parseTypeDesignator("icao_type_designator = \"b738\""), "B738");
  // Designators are put in upper case and cut to four characters, so b7378 becomes B737.
  EXPECT_EQ(gf_parseTypeDesignator("icao_type_designator = b7378"), "B737");
  EXPECT_EQ(gf_parseTypeDesignator("icao_type = b738"), "");

  EXPECT_EQ(gf_parseBaseContainer("base_container = \"..\\Asobo_A320_NEO\""), "A20N");
  // The folder name has to match to its end; a known name with "_X" added gives no type.
  EXPECT_EQ(gf_parseBaseContainer("base_container = \"..\\Asobo_A320_NEO_X\""), "");
  // The same line serves further down to make the reading of a whole file fail.
  EXPECT_THROW(gf_parseBaseContainer("base_container = \"\""), std::out_of_range);

  // This test looks for "atc_id=" as plain text anywhere in the line, so a "//" in front does not
  // hide it, but a blank before the sign does.
  EXPECT_TRUE(gf_hasAtcIdKey("//atc_id=X"));
  EXPECT_FALSE(gf_hasAtcIdKey("atc_id = X"));
}

// Package authors comment after values and comment keys out with ";".
TEST(CfgKeyLineTest, AnUnquotedSemicolonEndsTheValue) {
  struct Case {
    std::string line;
    std::string key;
    std::string value;
  };
  // Quotes are followed along the line, and the first ";" outside them cuts the value. In a "b;c"
  // d;e the first semicolon is inside quotes, so the cut comes at the second and leaves a "b;c" d.
  const std::vector<Case> cases = {
      {"title = Cessna 185 FSEconomy Tanks  ; must match an existing FSE alias\r", "title",
       "Cessna 185 FSEconomy Tanks"},
      {"title=\"KLM; Royal Dutch\" ; the livery", "title", "\"KLM; Royal Dutch\""},
      {"title = a \"b;c\" d;e", "title", "a \"b;c\" d"},
      {"title = ; nothing yet", "title", ""},
      {"title = \t;", "title", ""},
      {"title = a;b", "title", "a"},
      {";title = a", "title", ""},
      {"icao_airline = klm ; Royal Dutch", "icao_airline", "klm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gf_keyValue(c.line, c.key), c.value) << c.line;
  }

  // Every parser reads the value without its comment.
  std::string out;
  EXPECT_TRUE(gf_parseTitle("title = Cessna 185 FSEconomy Tanks  ; must match an existing FSE alias", out));
  EXPECT_EQ(out, "Cessna 185 FSEconomy Tanks");
  EXPECT_TRUE(gf_parseTitle("title = \"FSLTL B738 KLM; SkyTeam\" ; special", out));
  EXPECT_EQ(out, "FSLTL B738 KLM; SkyTeam");
  // With the comment gone no value is left, so the result is false, unlike title = "" above, which
  // returns true.
  EXPECT_FALSE(gf_parseTitle("title = ; set later", out));
  EXPECT_TRUE(gf_parseAirline("icao_airline = klm ; Royal Dutch", out));
  EXPECT_EQ(out, "KLM");
  EXPECT_TRUE(gf_parseAtcId("atc_id = PH-BXA ; delivered 1999", out));
  EXPECT_EQ(out, "PH-BXA");
  // The length is measured after the comment is cut: N1 has two characters, however long the rest
  // of the line is.
  EXPECT_FALSE(gf_parseAtcId("atc_id = N1 ; too short without the comment", out));
  EXPECT_TRUE(gf_parseParkingTypes("atc_parking_types = GATE,RAMP ; no cargo", out));
  EXPECT_EQ(out, "GATE,RAMP");
  EXPECT_FALSE(gf_parseParkingTypes("atc_parking_types = ; none", out));
  EXPECT_TRUE(gf_parseTexture("texture = KLM ; folder texture.KLM", out));
  EXPECT_EQ(out, "KLM");
  EXPECT_EQ(gf_parseTypeDesignator("icao_type_designator = C185 ; Skywagon"), "C185");
  EXPECT_EQ(gf_parseTypeDesignator("icao_type_designator = B7;8"), "B7");
  EXPECT_EQ(gf_parseBaseContainer("base_container = ..\\Asobo_A320_NEO ; stock airframe"), "A20N");

  // A ";" comment line is never a key, also for the duplicate tests.
  for (const char* line : {";atc_id=PH-BXB", "  ;atc_id=PH-BXB", "\t; icao_airline = KLC atc_parking_types"}) {
    EXPECT_TRUE(gf_isCommentLine(line)) << line;
    EXPECT_FALSE(gf_hasAtcIdKey(line)) << line;
    EXPECT_FALSE(gf_hasParkingTypesKey(line)) << line;
    EXPECT_FALSE(gf_hasAirlineKey(line)) << line;
  }
  // The counterpart: a ";" behind the key hides nothing, because only a line that begins with it,
  // after blanks, is a comment.
  EXPECT_TRUE(gf_hasAtcIdKey("x atc_id=PH-BXB ;"));
  EXPECT_TRUE(gf_hasParkingTypesKey("atc_parking_types = GATE ;"));
  EXPECT_TRUE(gf_hasAirlineKey("//icao_airline = KLC"));
  EXPECT_FALSE(gf_isCommentLine("title = a ; b"));
  EXPECT_FALSE(gf_isCommentLine(""));
}

TEST(CfgHeaderTest, NumberTextsOfHeaderLines) {
  // There are three outcomes: the digits as written (007 keeps its zeros), an empty text for lines
  // that are no section header, and 10000 for a header whose number cannot be read. The last value
  // lets such a header fail the numbering check instead of passing unnoticed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[fltsim.0]", "0"},
      {"  [FLTSIM.12]  \r", "12"},
      {"[FltSim.007]", "007"},
      {"//[fltsim.2]", ""},
      {";[FLTSIM.3]", ""},
      {"  ; [fltsim.4]", ""},
      {"[fltsim.3] // comment", "10000"},
      {"[fltsim.]", "10000"},
      {"[FLTSIM.x]", "10000"},
      {"[FltSim.]", ""},  // neither form of the substring test
      {"[General]", ""},
      {"", ""},
  };
  for (const auto& [line, text] : cases) {
    EXPECT_EQ(gf_fltsimNumberText(line), text) << line;
  }
}

class CfgFileTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    // Replaces the sets the parsers check against, so a test with another type has to add it
    // first.
    g_dbModels = {"B738", "A20N", "C172"};
    g_dbAirlines = {"KLM", "FDX", "ZZZ"};
    g_taskLimit = 4;
  }

  // Reads the file as a scan task would, counted in as the walk counts it.
  static std::vector<LiveryData> read(const fs::path& path, int folderIndex = 1) {
    // The reader gives back one task slot when it ends, also on an exception. Without this count
    // the counter would drop below zero, and the checks for 0 after reading would fail.
    g_runningTasks.fetch_add(1);
    return gf_searchLiveriesinFile(folderIndex, fs::absolute(path));
  }
};

TEST_F(CfgFileTest, NumberingMustRunFromZeroWithoutGaps) {
  struct Case {
    std::vector<std::string> headers;
    bool ok;
    const char* message;
  };
  // The order in the file is free, but the numbers taken in rising order must be 0, 1, 2 and so
  // on; the first that differs is reported. With 0, 5 and an unnumbered header the 5 is out of
  // place before the 10000 is reached, so the message names 5.
  const std::vector<Case> cases = {
      {{"[fltsim.1]", "[fltsim.0]", "[fltsim.2]"}, true, nullptr},
      {{"[fltsim.1]", "[fltsim.2]"}, false, "non-consecutive [fltsim.x] numbers at .x=1"},
      {{"[fltsim.0]", "[fltsim.0]"}, false, "non-consecutive [fltsim.x] numbers at .x=0"},
      {{"[fltsim.0]", "[fltsim.1] // old"}, false, "a [fltsim.] section without a number"},
      {{"[fltsim.0]", "[fltsim.5]", "[fltsim.]"}, false, "non-consecutive [fltsim.x] numbers at .x=5"},
  };
  for (const Case& c : cases) {
    // The list collects over calls, and each case expects to find its own message alone.
    g_invalidCfgFiles.clear();
    EXPECT_EQ(gf_checkFltsimNumbers(c.headers, "C:\\p\\aircraft.cfg"), c.ok);
    if (c.message == nullptr) {
      EXPECT_TRUE(g_invalidCfgFiles.empty());
    } else {
      EXPECT_THAT(g_invalidCfgFiles, ElementsAre(std::string("C:\\p\\aircraft.cfg contains ") + c.message));
    }
  }
  // The number is too large for an int; the check logs this and returns false rather than letting
  // the conversion error out.
  const std::vector<std::string> lines =
      loggedLines([] { EXPECT_FALSE(gf_checkFltsimNumbers({"[fltsim.99999999999]"}, "x")); });
  EXPECT_THAT(lines, ElementsAre("===> fltsim num [fltsim.99999999999] incorrect"));
}

TEST_F(CfgFileTest, ReadsSectionsOfAFileInFileOrder) {
  // The file begins with a UTF-8 byte order mark and has a type in its general part that applies
  // to all sections. The commented header is not counted in the numbering, or there would be two
  // sections with the number 2.
  writeFile("pkg/B738/aircraft.cfg",
            "\xef\xbb\xbf[VERSION]\r\nmajor = 1\r\n\r\n[GENERAL]\r\nicao_type_designator = \"b738\"\r\n\r\n"
            "  [FLTSIM.0]  \r\ntitle = \"AIG B738 KLM PH-BXA\"\r\nicao_airline = \"KLM\"\r\n"
            "atc_parking_types = \"GATE,RAMP\"\r\natc_id = \"PH-BXA\"\r\n\r\n"
            "[fltsim.1]\r\ntitle = \"AIG B738 FedEx N123AB\"\r\nicao_airline = \"FDX\"\r\n"
            "//[fltsim.2]\r\natc_parking_types = \"CARGO\"\r\n"  // dropped: the comment header ended the section
            "[fltsim.2]\r\ntitle = Generic B738\r\nicao_airline = \"\"\r\n");
  const std::vector<LiveryData> liveries = read("pkg/B738/aircraft.cfg", 3);
  ASSERT_EQ(liveries.size(), 3U);
  EXPECT_EQ(liveries[0].title, "AIG B738 KLM PH-BXA");
  EXPECT_EQ(liveries[0].atc_id, "PH-BXA");
  EXPECT_EQ(liveries[0].type, "B738");
  // 3 is the index passed to read, not its default of 1, so the value has travelled through to the
  // livery.
  EXPECT_EQ(liveries[0].folderIndex, 3);
  EXPECT_EQ(liveries[1].airline, "FDX");
  EXPECT_FALSE(liveries[1].cargo);
  EXPECT_EQ(liveries[2].airline, "ZZZ");
  EXPECT_EQ(g_runningTasks.load(), 0);
}

// As packages write them: upper-case headers, CRLF line ends, comments after
// values, keys commented out with ";".
TEST_F(CfgFileTest, CommentsAfterValuesAndCommentedOutKeysAndSectionsAreNoPartOfTheLiveries) {
  // Without this entry C185 would be an unknown type, and the file would give an entry in the list
  // of invalid models.
  g_dbModels.insert("C185");
  writeFile("fse-c185/SimObjects/Airplanes/C185/aircraft.cfg",
            "[VERSION]\r\nmajor = 1\r\nminor = 0\r\n\r\n"
            "[GENERAL]\r\natc_type = \"TT:ATCCOM.ATC_NAME CESSNA.0.text\" ; spoken type\r\n"
            "icao_type_designator = C185 ; Skywagon\r\nCategory = \"airplane\"\r\n\r\n"
            "[FLTSIM.0]\r\n"
            "title = Cessna 185 FSEconomy Tanks  ; must match an existing FSE alias\r\n"
            "model = \"\"\r\ntexture = \"\" ; stock texture\r\n"
            "ui_variation = \"FSEconomy; Tanks\"\r\n"
            "icao_airline = ; none, a private aircraft\r\n"
            "atc_id = N185FE ; FSE tail\r\natc_id_enable = 1\r\n"
            "atc_parking_types = RAMP ; GA ramp only\r\n"
            ";atc_parking_types = CARGO\r\n"
            "isUserSelectable = 1\r\n\r\n"
            "[FLTSIM.1]\r\n"
            "title = \"Cessna 185 FSE; Bush\" ; a quoted semicolon stays\r\n"
            "icao_airline = klm ; Royal Dutch\r\n"
            ";icao_airline = KLC\r\n"
            "  ; atc_id=PH-CES\r\n"
            "atc_parking_types = \"CARGO\" ; freight\r\n"
            "atc_id = PH-BXA\r\n"
            "; atc_id=PH-BXB old tail\r\n\r\n"
            ";[FLTSIM.2]\r\n;title = Cessna 185 FSE old paint\r\n;atc_id = N185OL\r\n");
  std::vector<LiveryData> liveries;
  const std::vector<std::string> lines =
      loggedLines([&liveries] { liveries = read("fse-c185/SimObjects/Airplanes/C185/aircraft.cfg"); });
  // Nothing may be logged or listed: a commented-out key that still counted as a second atc_id,
  // airline or parking line would show up here or in the values below.
  EXPECT_THAT(lines, testing::IsEmpty());
  EXPECT_THAT(g_incompleteSections, testing::IsEmpty());
  EXPECT_THAT(g_invalidAirlineLines, testing::IsEmpty());
  ASSERT_EQ(liveries.size(), 2U);
  EXPECT_EQ(liveries[0].type, "C185");
  EXPECT_EQ(liveries[0].title, "Cessna 185 FSEconomy Tanks");
  // An airline value that is only a comment counts as no airline line, which gives PVT. An
  // explicit "" would have given ZZZ.
  EXPECT_EQ(liveries[0].airline, "PVT");
  EXPECT_EQ(liveries[0].atc_id, "N185FE");
  // The only CARGO line of this section is commented out; the live one says RAMP.
  EXPECT_FALSE(liveries[0].cargo);
  EXPECT_EQ(liveries[1].title, "Cessna 185 FSE; Bush");
  EXPECT_EQ(liveries[1].airline, "KLM");
  EXPECT_EQ(liveries[1].atc_id, "PH-BXA");
  EXPECT_TRUE(liveries[1].cargo);
}

TEST_F(CfgFileTest, ReadsUtf16FilesWithWindowsLineEnds) {
  // The mark FF FE announces UTF-16 with the low byte first. The loop writes each unit in that
  // order by hand, so the bytes do not depend on the machine's own byte order.
  std::string bytes = "\xff\xfe";
  const std::u16string utf16 = u"[General]\r\nicao_type_designator=C172\r\n[fltsim.0]\r\ntitle=Caf\u00e9 C172\r\n";
  for (const char16_t unit : utf16) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  writeFile("pkg/C172/aircraft.cfg", bytes);
  const std::vector<LiveryData> liveries = read("pkg/C172/aircraft.cfg");
  ASSERT_EQ(liveries.size(), 1U);
  // The unit 00E9 from the file comes out as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(liveries[0].title, "Caf\xc3\xa9 C172");
  EXPECT_EQ(liveries[0].airline, "PVT");
}

TEST_F(CfgFileTest, ModelOfTheFile) {
  g_dbModelFixes = {{"B38M", "B738"}};
  const fs::path path = "C:\\Community\\pkg\\aircraft.cfg";
  // The first designator anywhere in the file wins, also inside a section.
  EXPECT_EQ(gf_fileModel(path, {"[fltsim.0]", "icao_type_designator = C172", "icao_type_designator = B738"}),
            "C172");
  // An unknown container does not end the search: the first line gives nothing, and the second is
  // still tried.
  EXPECT_EQ(gf_fileModel(path, {"base_container = \"..\\Nothing_Here\"", "base_container = ..\\Asobo_A320_NEO"}),
            "A20N");
  // B38M is not among the known models. The fix turns it into B738, which is known, and leaves a
  // note instead of an entry in the invalid list.
  EXPECT_EQ(gf_fileModel(path, {"icao_type_designator = B38M"}), "B738");
  EXPECT_THAT(g_modelFixLines, ElementsAre("Model fix: B38M found in C:\\Community\\pkg\\aircraft.cfg changed into B738"));
  EXPECT_EQ(gf_fileModel(path, {"icao_type_designator = XXXX"}), "");
  EXPECT_THAT(g_invalidModelLines, ElementsAre("XXXX             in C:\\Community\\pkg\\aircraft.cfg"));
  EXPECT_EQ(gf_fileModel(path, {"[General]"}), "");
  EXPECT_EQ(gf_fileModel("C:\\Community\\pmdg-aircraft-738\\aircraft.cfg", {"[General]"}), "");
  // Both of the last two calls find no type, but only the first path is listed; for the second the
  // missing line is not reported.
  EXPECT_THAT(g_invalidCfgFiles, ElementsAre("Line icao_type_designator= is missing in [General] section of "
                                             "C:\\Community\\pkg\\aircraft.cfg"));
}

TEST_F(CfgFileTest, AFileWithoutSectionsIsListedAndItsTypeStillChecked) {
  writeFile("pkg/X/aircraft.cfg", "[General]\nicao_type_designator = QQQQ\n");
  EXPECT_TRUE(read("pkg/X/aircraft.cfg").empty());
  const std::string pathText = gf_backslashPathText(fs::absolute("pkg/X/aircraft.cfg"));
  // The reports name files with backslashes, so the expected path goes through the same
  // conversion.
  EXPECT_THAT(g_noFltsimFiles, ElementsAre(pathText));
  EXPECT_THAT(g_invalidModelLines, ElementsAre("QQQQ             in " + pathText));
}

TEST_F(CfgFileTest, SectionsEndAtOtherHeadersAndCommentedHeaders) {
  std::vector<std::string> sections;
  std::vector<LiveryData> result;
  bool inSection = false;
  const int index = 1;
  std::vector<std::string> section;
  const std::string model = "C172";
  const fs::path path = "p";
  const std::string folder;
  // A stub takes the place of the section reader. It joins the lines of a section with "|" and
  // returns no liveries, so the test sees only where the cuts fall.
  SectionState state{inSection, index, section, result, model, path, folder,
                     [&sections](int, std::vector<std::string>& lines, const std::string&, const fs::path&,
                                 const std::string&) {
                       std::string joined;
                       for (const std::string& line : lines) {
                         joined += line + "|";
                       }
                       sections.push_back(joined);
                       return std::vector<LiveryData>{};
                     }};
  // "[FltSim.]" and "//[fltsim.2]" end a section without opening one, so b and d are lost. A
  // header may be indented by five blanks, as "[y]" shows; with six, "[x]" is ordinary text and
  // stays in its section.
  for (const char* line : {"[fltsim.0]", "a", "", "[FltSim.]", "b", "[fltsim.1]", "c", "//[fltsim.2]", "d",
                           "[fltsim.3]", "e", "      [x]", "f", "     [y]", "g"}) {
    gf_collectSectionLine(state, line);
  }
  gf_finishSections(state);
  // The empty line is kept as a line of its own, hence the double "|" after a.
  EXPECT_THAT(sections, ElementsAre("[fltsim.0]|a||", "[fltsim.1]|c|", "[fltsim.3]|e|      [x]|f|"));
}

TEST_F(CfgFileTest, AnErrorInTheFileIsLoggedAndPassedOnAndTheSlotReleased) {
  // The empty container name makes the search for the model throw, before any section can give a
  // livery.
  writeFile("pkg/Y/aircraft.cfg", "[General]\nbase_container = \"\"\n[fltsim.0]\ntitle = t\n");
  const std::vector<std::string> lines =
      loggedLines([] { EXPECT_THROW(read("pkg/Y/aircraft.cfg"), std::out_of_range); });
  ASSERT_EQ(lines.size(), 1U);
  // Only the beginning is compared, because the rest is the exception's own text, which differs
  // between standard libraries.
  EXPECT_THAT(lines[0], testing::StartsWith("exception in lf_searchLiveriesinFile " +
                                            gf_backslashPathText(fs::absolute("pkg/Y/aircraft.cfg")) + ": "));
  EXPECT_EQ(g_runningTasks.load(), 0);
}

TEST_F(CfgFileTest, AMissingFileGivesNothing) {
  EXPECT_TRUE(read("nowhere/aircraft.cfg").empty());
  // The slot is given back on this path too, although there was no file to read.
  EXPECT_EQ(g_runningTasks.load(), 0);
}

}  // namespace
