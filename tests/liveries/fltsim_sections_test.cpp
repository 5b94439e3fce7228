// One [fltsim.N] section to one livery, and the correction of scanned
// liveries from the data base's registration table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/parameters.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/fltsim_sections.h"
#include "liveries/scan_reports.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using hcy::test::loggedLines;
using testing::ElementsAre;
using testing::IsEmpty;

// The table entries set here are what the cases rest on: B738 stands in g_dbModels and g_dbLarge,
// C172 in g_dbModels alone, so one code path can be tried with a large type and with one that is
// not. A change to an entry changes the expected airline or report of several cases.
class SectionTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    g_dbModels = {"B738", "C172"};
    g_dbLarge = {"B738"};
    g_dbAirlines = {"KLM", "ZZZ", "TRA"};
    // PH-NOA has a type but an empty airline, so that a registration can be found and still name
    // no airline. The bare N is a prefix entry: the title "Cessna N12345" matches it and yields
    // airline PVT with atc_id "N", not the full registration.
    g_dbRegistrations = {{"PH-BXA", {"KLM", "B738", "", false}},
                         {"PH-HZA", {"TRA", "B738", "", false}},
                         {"N", {"PVT", "", "", false}},
                         {"PH-NOA", {"", "B738", "", false}}};
    SUPPRESS_STUB.value = true;
  }

  // The livery of a section of the given lines after the header.
  static std::vector<LiveryData> convert(std::vector<std::string> lines, const std::string& model = "B738") {
    // The header must be the first line, since the reports quote it as the section's name. The
    // lines are taken by value because this insertion, and the trimming done by
    // gf_procesFltSimSection, change them. The folder index 2 passed below is the one expected
    // back in the livery.
    lines.insert(lines.begin(), "[fltsim.4]");
    return gf_procesFltSimSection(2, lines, model, "C:\\pkg\\aircraft.cfg", "C:\\pkg");
  }
};

// One row of the table test. A null airline means that no livery may come out; atcId is then not
// looked at and may be null too. The report is checked apart from the livery, because a section
// can be dropped with or without one.
struct SectionCase {
  const char* name;
  std::vector<std::string> lines;
  const char* model;
  // The livery: airline, registration, cargo; airline nullptr: none.
  const char* airline;
  const char* atcId;
  bool cargo;
  // The whole entry as it stands in g_incompleteSections, padding and quotes included; the
  // comparison is exact and allows no second entry.
  const char* report;  // incomplete-section line, nullptr: none
};

TEST_F(SectionTest, SectionsToLiveries) {
  // The rows differ in small ways that matter. KLMX and KLMC lose their last letter and give KLM;
  // ZZZZ becomes ZZZ, and then even the known PH-BXA is dropped. An icao_airline line behind "//"
  // still counts as a second key and costs the livery, whereas one behind ";" is ignored, also
  // after blanks or a tab. A title behind "//" does not stand in for a missing one. Keys are
  // counted in any letter case, so title and TITLE are two.
  const std::vector<SectionCase> cases = {
      {"plain", {"title = \"A\"", "icao_airline = KLM", "atc_id = PH-BXA"}, "B738", "KLM", "PH-BXA", false, nullptr},
      {"cut X", {"title = A", "icao_airline = KLMX"}, "B738", "KLM", "", false, nullptr},
      {"cut C", {"title = A", "icao_airline = KLMC"}, "B738", "KLM", "", false, nullptr},
      {"generic drops the registration", {"title = A", "icao_airline = ZZZZ", "atc_id = PH-BXA"}, "B738", "ZZZ", "",
       false, nullptr},
      {"RFO is dropped quietly", {"title = A", "icao_airline = RFO"}, "B738", nullptr, nullptr, false, nullptr},
      {"airline from the registration", {"title = A", "atc_id = PH-HZA"}, "B738", "TRA", "PH-HZA", false, nullptr},
      {"unknown airline, then the registration", {"title = A", "icao_airline = XYZ", "atc_id = PH-HZA"}, "B738", "TRA",
       "PH-HZA", false, nullptr},
      {"comment after the registration", {"title = A", "icao_airline = KLM", "atc_id = PH-BXA ; old"}, "B738", "KLM",
       "PH-BXA", false, nullptr},
      {"two registrations give none", {"title = A", "icao_airline = KLM", "atc_id = PH-BXA, PH-BXB"}, "B738", "KLM",
       "", false, nullptr},
      {"cargo", {"title = A", "icao_airline = KLM", "atc_parking_types = \"ramp, cargo\""}, "B738", "KLM", "", true,
       nullptr},
      {"gate and cargo is passenger", {"title = A", "icao_airline = KLM", "atc_parking_types = GATE,CARGO"}, "B738",
       "KLM", "", false, nullptr},
      {"light private", {"title = Cessna N12345"}, "C172", "PVT", "N", false, nullptr},
      {"stub", {"title = A-STUB", "icao_airline = KLM"}, "B738", nullptr, nullptr, false, nullptr},
      {"pmdg", {"title = PMDG 737 KLM", "icao_airline = KLM"}, "B738", nullptr, nullptr, false, nullptr},
      {"heavy without airline", {"title = A"}, "B738", nullptr, nullptr, false,
       "\"C:\\pkg\" \"[fltsim.4]\" has no airline and no regcode info"},
      {"heavy with an unknown registration", {"title = A", "atc_id = PH-QQQ"}, "B738", nullptr, nullptr, false,
       "\"C:\\pkg\" \"[fltsim.4]\" has no airline and its regcode is not in my dbase (very old liv?)"},
      {"registration entry without airline", {"title = A", "atc_id = PH-NOA"}, "B738", nullptr, nullptr, false,
       "\"C:\\pkg\" \"[fltsim.4]\" has no airline and its regcode is not in my dbase (very old liv?)"},
      {"no title", {"icao_airline = KLM", "//title = B"}, "B738", nullptr, nullptr, false,
       "C:\\pkg [fltsim.4] misses title"},
      {"two titles", {"title = A", "TITLE = B"}, "B738", nullptr, nullptr, false,
       "C:\\pkg [fltsim.4] has more than one title key"},
      {"commented second airline", {"title = A", "icao_airline = KLM", "//icao_airline = TRA", "atc_id = PH-BXA"}, "B738", nullptr,
       nullptr, false, "C:\\pkg [fltsim.4] has more than one icao_airline key"},
      {"keys commented out with a semicolon", {"title = A", "icao_airline = KLM", ";icao_airline = TRA",
                                                "atc_parking_types = GATE", "  ;atc_parking_types = CARGO",
                                                "atc_id = PH-BXA", "\t; atc_id=PH-HZA"},
       "B738", "KLM", "PH-BXA", false, nullptr},
      {"second parking types", {"title = A", "icao_airline = KLM", "atc_parking_types = GATE",
                                "atc_parking_types = RAMP"},
       "B738", nullptr, nullptr, false, "C:\\pkg [fltsim.4] has more than one atc_parking_types key"},
      {"second atc_id", {"title = A", "icao_airline = KLM", "atc_id = PH-BXA", "atc_id=PH-BXB"}, "B738", nullptr,
       nullptr, false, "C:\\pkg, [fltsim.4], has more than one atc_id key"},
  };
  for (const SectionCase& c : cases) {
    // Both lists are global and grow with each section. Without the second clear, nearly every row
    // after the first would be refused, as they share the title "A" and a repeated title gives no
    // livery.
    g_incompleteSections.clear();
    g_liveryTitles.clear();
    const std::vector<LiveryData> result = convert(c.lines, c.model);
    // This branch comes first because a null airline must not be compared with a std::string, and
    // the result then has no element to read.
    if (c.airline == nullptr) {
      EXPECT_THAT(result, IsEmpty()) << c.name;
    } else {
      // An ASSERT, as the lines below index the vector. It leaves the test function, so the rows
      // after a failing one are not run.
      ASSERT_EQ(result.size(), 1U) << c.name;
      EXPECT_EQ(result[0].airline, c.airline) << c.name;
      EXPECT_EQ(result[0].atc_id, c.atcId) << c.name;
      EXPECT_EQ(result[0].cargo, c.cargo) << c.name;
      EXPECT_EQ(result[0].type, c.model) << c.name;
      EXPECT_EQ(result[0].folderIndex, 2) << c.name;
    }
    // The rows "stub", "pmdg" and "RFO is dropped quietly" have neither livery nor report, so an
    // empty result alone does not prove that a report was made.
    if (c.report == nullptr) {
      EXPECT_THAT(g_incompleteSections, IsEmpty()) << c.name;
    } else {
      EXPECT_THAT(g_incompleteSections, ElementsAre(c.report)) << c.name;
    }
  }
}

TEST_F(SectionTest, UnknownAirlinesAreReportedWithFileAndHeader) {
  // The quotes are stripped and the code is raised to upper case before the look-up, hence XY in
  // the report. Its padding puts "in" in the same column as for a three-letter code.
  convert({"title = A", "icao_airline = \"xy\""});
  EXPECT_THAT(g_invalidAirlineLines, ElementsAre("XY           in C:\\pkg\\aircraft.cfg [fltsim.4]"));
}

TEST_F(SectionTest, GenericAirlineUnknownToTheDataBaseIsReported) {
  // ZZZ is taken out of the airlines, because an empty quoted icao_airline is turned into ZZZ.
  // With ZZZ known, the generic rule would drop the registration; here ZZZ is refused and
  // reported, PH-BXA is kept, and its table entry supplies KLM.
  g_dbAirlines = {"KLM"};
  // Dropped like any unknown code: the registration then names the airline.
  const std::vector<LiveryData> result = convert({"title = A", "icao_airline = \"\"", "atc_id = PH-BXA"});
  ASSERT_EQ(result.size(), 1U);
  EXPECT_EQ(result[0].airline, "KLM");
  EXPECT_EQ(result[0].atc_id, "PH-BXA");
  EXPECT_THAT(g_invalidAirlineLines, ElementsAre("ZZZ          in C:\\pkg\\aircraft.cfg [fltsim.4]"));
}

TEST_F(SectionTest, StubTitlesAreOrdinaryWhenNotSuppressed) {
  // The same section as the "stub" row above, which gives nothing while the parameter is true.
  SUPPRESS_STUB.value = false;
  EXPECT_EQ(convert({"title = A-STUB", "icao_airline = KLM"}).size(), 1U);
}

TEST_F(SectionTest, DontUseTitlesAndRepeatedTitlesGiveNoLivery) {
  g_dontUseTitles = {"Old"};
  // A title on the don't-use list is dropped without a report. That has to be checked before the
  // repeated title below adds its entry.
  EXPECT_THAT(convert({"title = Old", "icao_airline = KLM"}), IsEmpty());
  EXPECT_THAT(g_incompleteSections, IsEmpty());
  // The spaces inside the quotes are trimmed before the title is stored, so "New" is the title
  // remembered. The next conversion relies on this one having run: it is refused only because
  // "New" is already taken.
  EXPECT_EQ(convert({"title = \"  New \"", "icao_airline = KLM"}).at(0).title, "New");
  EXPECT_THAT(convert({"title = New", "icao_airline = KLM"}), IsEmpty());
  EXPECT_THAT(g_incompleteSections, ElementsAre("C:\\pkg [fltsim.4] title \"New\" already exists"));
}

TEST_F(SectionTest, BadRegistrationsAreLoggedAndDropped) {
  std::vector<LiveryData> result;
  const std::vector<std::string> lines = loggedLines([&result] {
    // One empty part between commas spoils the whole value: PH-BXA is not rescued from it. The
    // second argument is the title and serves the log lines only.
    EXPECT_EQ(gf_sectionRegistration("PH-BXA,,X", "T1"), "");
    EXPECT_EQ(gf_sectionRegistration("ABCDEFGHIJKLM", "T2"), "");
    // Twelve characters is the longest registration accepted; the thirteen above are refused and
    // logged.
    EXPECT_EQ(gf_sectionRegistration("ABCDEFGHIJKL", "T2"), "ABCDEFGHIJKL");  // 12 characters
    EXPECT_EQ(gf_sectionRegistration("PH-*XA", "T3"), "");
    // The atc_id before the title: the lines name no title.
    result = convert({"atc_id = PH-B*A", "title = A", "icao_airline = KLM"});
  });
  EXPECT_THAT(lines, ElementsAre("empty regcode in T1 PH-BXA,,X",
                                 "regcode: ABCDEFGHIJKLM, has more than 12 chars or contains UTF16 chars in \"T2\"?",
                                 "===> T3 PH-*XA wild cards no longer supported, atc_id skipped ",
                                 "===>  PH-B*A wild cards no longer supported, atc_id skipped "));
  // A bad registration costs the livery its atc_id, not its place: the airline came from
  // icao_airline and needs no registration.
  ASSERT_EQ(result.size(), 1U);
  EXPECT_EQ(result[0].atc_id, "");
}

TEST_F(SectionTest, TrailingEmptyAndCommentLinesAreRemoved) {
  // The function trims the caller's vector itself, working from the end. The last empty line goes,
  // but a single "/" is no comment and stops the trimming, so the empty line and the "// x" before
  // it stay.
  std::vector<std::string> lines = {"[fltsim.0]", "title = A", "icao_airline = KLM", "", "// x", "/", ""};
  gf_procesFltSimSection(0, lines, "B738", "p", "f");
  EXPECT_THAT(lines, ElementsAre("[fltsim.0]", "title = A", "icao_airline = KLM", "", "// x", "/"));
}

TEST_F(SectionTest, CorrectionsFromTheDataBase) {
  // This table replaces the one from SetUp: PH-BXA is now a cargo aircraft, PH-EXA has an operator
  // besides its airline, and N names neither type nor operator.
  g_dbRegistrations = {{"PH-BXA", {"KLM", "B738", "", true}},
                       {"PH-EXA", {"KLM", "E190", "KLC", false}},
                       {"N", {"PVT", "", "", false}}};
  LiveryData cargo;
  cargo.title = "A";
  cargo.airline = "KLM";
  cargo.type = "B737";
  cargo.atc_id = "PH-BXA";
  // The record is corrected in place, and each changed value adds a line to g_liveryCorrections.
  // Here cargo and type differ from the table, so two lines follow; the airline agrees and adds
  // none.
  gf_correctLiveryFromDbase(cargo);
  EXPECT_TRUE(cargo.cargo);
  EXPECT_EQ(cargo.type, "B738");
  EXPECT_EQ(cargo.airline, "KLM");

  // Copied after the correction, so cargo is true by now and has to be set back. With type and
  // cargo equal to the table entry, the airline is the only value left to correct.
  LiveryData operated = cargo;
  operated.title = "B";
  operated.atc_id = "PH-EXA";
  operated.type = "E190";
  operated.cargo = false;
  gf_correctLiveryFromDbase(operated);
  EXPECT_EQ(operated.airline, "KLC");  // the operator holds over the airline

  // A private prefix entry names no type: the livery keeps its own.
  LiveryData priv = cargo;
  priv.title = "C";
  priv.airline = "PVT";
  priv.type = "C172";
  priv.atc_id = "N";
  priv.cargo = false;
  gf_correctLiveryFromDbase(priv);
  EXPECT_EQ(priv.type, "C172");
  EXPECT_EQ(priv.airline, "PVT");

  // The title column is 80 wide: the one-letter title and these 79 spaces, before the blank and
  // the registration.
  const std::string a(80 - 1, ' ');
  // The order counts: cargo is noted before the model, and records follow in the order of the
  // calls. The private livery adds no line, which shows that an empty type in the table is not
  // taken as a correction.
  EXPECT_THAT(g_liveryCorrections,
              ElementsAre("A" + a + " PH-BXA cargo false => true", "A" + a + " PH-BXA model B737 => B738",
                          "B" + a + " PH-EXA airl KLM => KLC"));
}

}  // namespace
