// Airport files: writing the learned and generated forms, reading the stands
// back, the single parameters, adjacency and the scan's two readers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>

#include "airports/airport_files.h"
#include "core/exceptions.h"
#include "core/geometry.h"
#include "core/parameters.h"
#include "liveries/aircraft_dbase.h"
#include "support/temp_folder.h"

namespace {

using hcy::test::readFile;
using hcy::test::writeFile;
using testing::HasSubstr;
using testing::Not;

// Checks that airport files are written and read back as the program needs them: Apf::save turns
// stands and their options into XML, and gf_readParkPositions fills the global g_stands from such
// XML. The second argument of save picks the form, 0 for a learned file and 1 for a generated one.
// The output also depends on globals, namely the handmade flag, the registration data base and the
// MAX_LIVE setting, so the fixture resets them around each test. Further tests cover single
// parameters, the linking of adjacent stands and the check of a file's publisher and creator.
StandOption lf_option(std::int32_t number, const char* registration, const char* callsign, const char* callsign2,
                      std::int32_t real = 1) {
  StandOption option;
  option.airline = "KLM";
  option.type = "B738";
  option.registration = registration;
  option.callsign = callsign;
  option.callsign2 = callsign2;
  option.hours.set(20).set(21).set(22);
  // The number 0 marks an option as switched off, and save leaves it out.
  option.number = number;
  option.day = 2;
  // A value of 0 is written as soft="true"; with 1 the attribute is left out.
  option.real = real;
  return option;
}

class AirportFiles : public hcy::test::InTempFolder {
 protected:
  // These globals outlive a test: a leftover handmade flag or registration would change what the
  // next save writes, and the reader adds to the stands already there.
  void SetUp() override { lf_reset(); }
  void TearDown() override { lf_reset(); }

  static void lf_reset() {
    g_stands.clear();
    g_dbRegistrations.clear();
    g_apfHandmade = false;
    // At -1 the setting is left out of a saved file; the learned test relies on that before it
    // sets 40.
    MAX_LIVE.value = -1;
  }

  static pugi::xml_document lf_load(const std::string& text) {
    pugi::xml_document document;
    // ASSERT_TRUE cannot be used here, as it returns without a value and this function returns a
    // document.
    EXPECT_TRUE(document.load_string(text.c_str()));
    return document;
  }

  // The line of the file that holds `needle`.
  static std::string lf_line(const std::string& text, const std::string& needle) {
    const std::size_t at = text.find(needle);
    if (at == std::string::npos) {
      // A text that no real line equals, so a missing needle fails the comparison with a readable
      // message.
      return "<none>";
    }
    // On the first line rfind finds no line feed and returns npos; adding 1 wraps it to 0, the
    // start of the text.
    const std::size_t start = text.rfind('\n', at) + 1;
    // For a last line without a line feed, find gives npos and the count stays far too large,
    // which substr cuts off at the end of the text.
    return text.substr(start, text.find('\n', at) - start);
  }

  static Apf lf_apf() {
    Apf apf;
    apf.name = "EHAM";
    apf.airport_name = "Schiphol";
    apf.publisher = "stock";
    apf.altitude = -11;
    return apf;
  }
};

TEST_F(AirportFiles, LearnedFileHoldsOnlyWhatWasLearnedAndTheAirportsSettings) {
  // The data base says B739 while the option says B738; the line written for PH-BXA shows neither,
  // since the registration is enough to look them up.
  g_dbRegistrations["PH-BXA"] = RegistrationInfo{"KLM", "B739", "", false};
  Apf apf = lf_apf();
  // The three options cover a soft one with two callsigns, a switched-off one, and one that has a
  // second callsign only.
  Stand plain("B12", {lf_option(1, "PH-BXA", "KLM1234", "KLM1235", 0), lf_option(0, "PH-BXB", "X", ""),
                      lf_option(3, "", ":ABC9", "")},
              StandPlace{52.3, 4.7, 1.0}, 40.0, false, false, false);
  // In memory the two callsigns are separate fields and the colon exists only in the file, so the
  // ":ABC9" given to the helper is split by hand: an empty first and ABC9 as the second.
  plain.options[2].callsign = "";
  plain.options[2].callsign2 = "ABC9";
  Stand grown("C4", {}, StandPlace{52.3, 4.7, 0.0}, 31.0, false, false, false);
  // A changed radius adds just the radius to a learned stand; its place stays out of the file.
  grown.radiusChanged = true;
  // Headings are held in radians: half of 180 degrees is written as 90.0. The longitude 4.7012346
  // is rounded to six decimals, 4.701235.
  Stand byHand("X1", {lf_option(1, "", "", "")}, StandPlace{52.301, 4.7012346, 0.5 * kDegToRad * 180}, 20.0, false,
               true, false);
  // A stand entered by hand is written in full even in a learned file.
  byHand.manual = true;
  apf.stands = {plain, grown, byHand};
  MAX_LIVE.value = -1;
  ASSERT_TRUE(apf.save("EHAM.xml", 0));
  const std::string text = readFile("EHAM.xml");

  EXPECT_THAT(text, testing::StartsWith("<?xml version=\"1.0\"?>\n<meta>"));
  // The count covers all three stands, also those of which little is written.
  EXPECT_THAT(text, HasSubstr("<parameter name=\"publisher\" value=\"stock\" />\n\t<parameter name=\"num_parkpos\" value=\"3\" />"));
  EXPECT_THAT(text, Not(HasSubstr("\"altitude\"")));
  EXPECT_THAT(text, Not(HasSubstr("\"handmade\"")));
  EXPECT_THAT(text, Not(HasSubstr("\"MAX_LIVE\"")));
  EXPECT_THAT(text, Not(HasSubstr("\"BGLpath\"")));
  EXPECT_THAT(text, HasSubstr("<parameter name=\"LATERAL_RANGE\""));
  EXPECT_THAT(text, HasSubstr("<parameter name=\"LEARN_SOFT\""));
  EXPECT_EQ(lf_line(text, "id=\"B12\""), "\t<parkpos id=\"B12\">");
  // A known registration needs no airline and type; switched-off options are left out.
  EXPECT_EQ(lf_line(text, "PH-BXA"), "\t\t<opt reg=\"PH-BXA\" soft=\"true\" day=\"2\" hh=\"20,21,22\" cs=\"KLM1234:KLM1235\" />");
  EXPECT_THAT(text, Not(HasSubstr("PH-BXB")));
  // Without a registration the empty reg attribute stays, and airline and type are written out.
  EXPECT_EQ(lf_line(text, "ABC9"), "\t\t<opt reg=\"\" airl=\"KLM\" type=\"B738\" day=\"2\" hh=\"20,21,22\" cs=\":ABC9\" />");
  EXPECT_EQ(lf_line(text, "id=\"C4\""), "\t<parkpos id=\"C4\" radius_change=\"true\" radius=\"31.0\" />");
  EXPECT_EQ(lf_line(text, "id=\"X1\""),
            "\t<parkpos id=\"X1\" latitude=\"52.301000\" longitude=\"4.701235\" heading=\"90.0\" radius=\"20.0\" "
            "cargo=\"false\" ramp=\"true\" manual=\"true\">");

  MAX_LIVE.value = 40;
  // The same data is saved over the first file, so the new MAX_LIVE line can come only from the
  // setting.
  ASSERT_TRUE(apf.save("EHAM.xml", 0));
  EXPECT_THAT(readFile("EHAM.xml"), HasSubstr("<parameter name=\"MAX_LIVE\" value=\"40\" />"));
}

TEST_F(AirportFiles, HandmadeFileCarriesEveryStandInFullAndItsQuality) {
  // The flag is a global and not part of Apf, so it must be set before save is called.
  g_apfHandmade = true;
  Apf apf = lf_apf();
  apf.Qf_real = 64;
  apf.Qf_soft = 32;
  // The three flags are cargo, ramp and helipad. Cargo is true here on purpose, to show that a
  // helipad's line still leaves it out.
  apf.stands = {Stand("H1", {}, StandPlace{52.3, 4.7, 0.0}, 10.0, true, false, true)};
  ASSERT_TRUE(apf.save("EHAM.xml", 0));
  const std::string text = readFile("EHAM.xml");
  EXPECT_THAT(text, HasSubstr("<parameter name=\"handmade\" value=\"true\" />\n\t<parameter name=\"altitude\" value=\"-11\" />"));
  EXPECT_THAT(text, HasSubstr("<parameter name=\"Qf_real\" value=\"64\" />\n\t<parameter name=\"Qf_soft\" value=\"32\" />"));
  // A helipad carries no cargo attribute.
  EXPECT_EQ(lf_line(text, "id=\"H1\""),
            "\t<parkpos id=\"H1\" latitude=\"52.300000\" longitude=\"4.700000\" heading=\"0.0\" radius=\"10.0\" "
            "heli=\"true\" ramp=\"false\" />");
}

// The stand carries an option and the Apf a path, so the test can tell what this form drops from
// what it keeps. The heading of 1 radian comes out as 57.3 degrees.
TEST_F(AirportFiles, GeneratedFileHasNoOptionsNorSettingsButTheAltitude) {
  Apf apf = lf_apf();
  apf.publisher = "unknown";
  apf.BGLpath = "scenery\\x.bgl";
  apf.stands = {Stand("g12", {lf_option(1, "PH-BXA", "KLM1", "")}, StandPlace{52.301, 4.761, 1.0}, 40.0, true, true,
                      false)};
  ASSERT_TRUE(apf.save("EHAM.xml", 1));
  const std::string text = readFile("EHAM.xml");
  EXPECT_THAT(text, HasSubstr("<parameter name=\"altitude\" value=\"-11\" />\n\t<parameter name=\"num_parkpos\""));
  EXPECT_THAT(text, HasSubstr("<parameter name=\"BGLpath\" value=\"scenery\\x.bgl\" />\n\t<parameter "
                              "name=\"manufacturer\" value=\"\" />\n\t<parameter name=\"creator\" value=\"\" />"));
  EXPECT_THAT(text, Not(HasSubstr("<opt")));
  EXPECT_THAT(text, Not(HasSubstr("LATERAL_RANGE")));
  EXPECT_EQ(lf_line(text, "id=\"g12\""),
            "\t<parkpos id=\"g12\" latitude=\"52.301000\" longitude=\"4.761000\" heading=\"57.3\" radius=\"40.0\" "
            "cargo=\"true\" ramp=\"true\" />");
}

TEST_F(AirportFiles, ASaveThatCannotBeWrittenReportsFalse) {
  // The folder does not exist and save does not create it; the failure is reported by the return
  // value, not by an exception.
  EXPECT_FALSE(lf_apf().save("no such folder/EHAM.xml", 1));
}

TEST_F(AirportFiles, StandsAndOptionsAreReadAsTheFileSaysThem) {
  // The file gives XXX and A320 for this aircraft. The data base wins, and its operator MPH goes
  // before its airline KLM.
  g_dbRegistrations["PH-BXA"] = RegistrationInfo{"KLM", "B739", "MPH", false};
  // The first stand has seven options, of which six are kept. They are numbered in file order
  // without a gap: the dropped "TOW 12" uses up no number, so the option after it gets 2.
  const pugi::xml_document document = lf_load(R"(
    <parkpositions>
      <parkpos id="A1" latitude="52.5" longitude="4.25" heading="90" radius="40.0" cargo="yes" ramp="0">
        <opt reg="" airl="KLM" type="B738" day="3" hh="1,2,47" cs="ABC123" />
        <opt reg="" day="3" hh="5" cs="TOW 12" />
        <opt reg="" day="3" hh="5" cs="ABC123:ABC124" soft="true" />
        <opt reg="" day="3" hh="5" cs="A:B:C" />
        <opt reg="" day="3" hh="5" cs=":ABC9" />
        <opt reg="PH-BXA" airl="XXX" type="A320" day="4" hh="" />
        <opt reg="" day="3" hh="6" cs="TOW101" />
      </parkpos>
      <parkpos id="H1" heli="true" />
    </parkpositions>)");
  gf_readParkPositions(document);
  ASSERT_EQ(g_stands.size(), 2U);
  const Stand& a1 = g_stands[0];
  EXPECT_EQ(a1.id, "A1");
  EXPECT_DOUBLE_EQ(a1.latitude, 52.5);
  // The file gives the radius in metres and the stand holds it in nautical miles, 1852 m each.
  EXPECT_DOUBLE_EQ(a1.radius, 40.0 / 1852);
  EXPECT_DOUBLE_EQ(a1.heading, 90 * kDegToRad);
  // Truth values are read loosely: "yes" counts as true and "0" as false.
  EXPECT_TRUE(a1.cargo);
  EXPECT_FALSE(a1.ramp);
  EXPECT_FALSE(a1.helipad);
  // Reading leaves the index at 0; whoever links adjacent stands has to number them first.
  EXPECT_EQ(a1.index, 0);
  ASSERT_EQ(a1.options.size(), 6U);  // the tug ("TOW " and its number) is dropped, Tower Air's TOW101 is not
  struct Expected {
    std::int32_t number;
    const char* callsign;
    const char* callsign2;
    std::int32_t real;
  };
  // In "A:B:C" only the first part is taken and no second callsign is set. In ":ABC9" the first
  // stays empty.
  const Expected expected[] = {{1, "ABC123", "", 1}, {2, "ABC123", "ABC124", 0}, {3, "A", "", 1}, {4, "", "ABC9", 1},
                               {5, "", "", 1}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(a1.options[i].number, expected[i].number) << i;
    EXPECT_EQ(a1.options[i].callsign, expected[i].callsign) << i;
    EXPECT_EQ(a1.options[i].callsign2, expected[i].callsign2) << i;
    EXPECT_EQ(a1.options[i].real, expected[i].real) << i;
    EXPECT_EQ(a1.options[i].fromFile, 1) << i;
  }
  EXPECT_EQ(a1.options[0].airline, "KLM");
  EXPECT_EQ(gf_bitset2hours(a1.options[0].hours), "1,2,47");
  EXPECT_EQ(a1.options[0].day, 3);
  EXPECT_EQ(a1.options[4].airline, "MPH");  // from the data base, the operator first
  EXPECT_EQ(a1.options[5].callsign, "TOW101");
  EXPECT_EQ(a1.options[4].type, "B739");
  // H1 has no attributes but its id and heli, so its other values are the defaults: not cargo,
  // heading 0.
  EXPECT_TRUE(g_stands[1].helipad);
  EXPECT_FALSE(g_stands[1].cargo);
  EXPECT_DOUBLE_EQ(g_stands[1].heading, 0.0);
}

// Saves, reads and saves again. Both the soft mark and the lone second callsign have to survive
// the reader to give the same text twice.
TEST_F(AirportFiles, ReadBackWritesTheSameOptions) {
  Apf apf = lf_apf();
  // Handmade files write out place, heading and radius, so these make the round trip too.
  g_apfHandmade = true;
  apf.stands = {Stand("B1", {lf_option(1, "", ":ABC9", "", 0)}, StandPlace{52.3, 4.7, 1.0}, 40.0, false, true, false)};
  apf.stands[0].options[0].callsign = "";
  apf.stands[0].options[0].callsign2 = "ABC9";
  ASSERT_TRUE(apf.save("first.xml", 0));
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file("first.xml"));
  gf_readParkPositions(document);
  ASSERT_EQ(g_stands.size(), 1U);
  apf.stands = g_stands;
  ASSERT_TRUE(apf.save("second.xml", 0));
  const std::string first = readFile("first.xml");
  const std::string second = readFile("second.xml");
  // Only the dates of the meta blocks may differ.
  EXPECT_EQ(first.substr(first.find("<parameters>")), second.substr(second.find("<parameters>")));
}

TEST_F(AirportFiles, ARepeatedStandIdIsUserError94) {
  // Two stands without any id both read as the empty id and therefore count as a repeat as well.
  for (const char* text : {R"(<parkpositions><parkpos id="A1" /><parkpos id="A2" /><parkpos id="A1" /></parkpositions>)",
                           R"(<parkpositions><parkpos /><parkpos /></parkpositions>)"}) {
    // The stands read before the error in the first text are still in the list and would mix with
    // those of the second.
    g_stands.clear();
    const pugi::xml_document document = lf_load(text);
    try {
      gf_readParkPositions(document);
      ADD_FAILURE() << text;
    } catch (const hcy::UserErrorException& e) {
      EXPECT_EQ(e.code(), 94);
      // The optional parts let one pattern match the message with A1 and the one with an empty id.
      EXPECT_THAT(e.text(), testing::MatchesRegex("Parking position A?1? ?appears more than once\\?"));
    }
    EXPECT_FALSE(g_stands.empty());  // those before it stay
  }
}

// The first of two equal names wins, so altitude is -11 and not 99. A parameter without a value
// gives an empty string, whereas an absent one gives no value at all.
TEST_F(AirportFiles, SingleParametersAreReadFromTheTopLevelParameters) {
  const pugi::xml_document document = lf_load(R"(<meta /><parameters>
      <parameter name="altitude" value="-11" /><parameter name="handmade" value="true" />
      <parameter name="publisher" /><parameter name="altitude" value="99" />
    </parameters>)");
  EXPECT_EQ(gf_apfIntParameter(document, "altitude"), std::optional<std::int32_t>(-11));
  EXPECT_EQ(gf_apfBoolParameter(document, "handmade"), std::optional<bool>(true));
  EXPECT_EQ(gf_apfStringParameter(document, "publisher"), std::optional<std::string>(""));
  EXPECT_EQ(gf_apfIntParameter(document, "Qf_real"), std::nullopt);
}

TEST_F(AirportFiles, StandsWhoseCirclesOverlapWithAMarginAreAdjacent) {
  const LatLon origin{52.3, 4.7};
  constexpr double kFeetPerMetre = 1.0 / 0.3048;
  // gf_destinationPoint is given feet here, so the metres are converted. B lies 36 m north of A,
  // and C another 37 m north of B.
  const LatLon at36 = gf_destinationPoint(origin, 0.0, 36.0 * kFeetPerMetre);
  const LatLon at73 = gf_destinationPoint(at36, 0.0, 37.0 * kFeetPerMetre);
  g_stands.emplace_back("A", std::vector<StandOption>{}, StandPlace{origin.latitude, origin.longitude, 0}, 20.0, false,
                        false, false);
  g_stands.emplace_back("B", std::vector<StandOption>{}, StandPlace{at36.latitude, at36.longitude, 0}, 20.0, false,
                        false, false);
  g_stands.emplace_back("C", std::vector<StandOption>{}, StandPlace{at73.latitude, at73.longitude, 0}, 20.0, false,
                        false, false);
  // The adjacency lists hold these indexes, which start at 1, and not positions in g_stands: the 2
  // expected for A means B, at position 1.
  for (std::size_t i = 0; i < g_stands.size(); ++i) {
    g_stands[i].index = static_cast<std::int32_t>(i + 1);
  }
  gf_linkAdjacentStands();
  // Two radii of 20 m reach 40 m together. At 36 m the circles overlap by 4 m, which is enough; at
  // 37 m the overlap of 3 m is not.
  EXPECT_EQ(g_stands[0].adjacent, std::vector<std::int32_t>{2});
  EXPECT_EQ(g_stands[1].adjacent, std::vector<std::int32_t>{1});  // 37 m to C is too far
  EXPECT_TRUE(g_stands[2].adjacent.empty());
}

// An empty result of gf_apfCreatorProblem means that the file is in order: a stock file needs no
// maker, and an unknown publisher is accepted when the manufacturer is named. The creator "abc"
// alone is not enough, and the message then shows both values.
TEST_F(AirportFiles, PublisherAndCreatorProblemOfAFile) {
  writeFile("stock.xml", R"(<parameters><parameter name="publisher" value="stock" /></parameters>)");
  writeFile("short.xml",
            R"(<parameters><parameter name="publisher" value="unknown" /><parameter name="creator" value="abc" /></parameters>)");
  writeFile("named.xml",
            R"(<parameters><parameter name="publisher" value="unknown" /><parameter name="manufacturer" value="Acme" /></parameters>)");
  EXPECT_EQ(gf_apfPublisher("stock.xml"), "stock");
  // A missing file gives an empty publisher without an error, while gf_apfCreatorProblem reports
  // it in words.
  EXPECT_EQ(gf_apfPublisher("none.xml"), "");
  EXPECT_EQ(gf_apfCreatorProblem("stock.xml"), "");
  EXPECT_EQ(gf_apfCreatorProblem("named.xml"), "");
  EXPECT_EQ(gf_apfCreatorProblem("short.xml"), "manufacturer=, creator=abc");
  EXPECT_EQ(gf_apfCreatorProblem("none.xml"), "\"none.xml\" not found");
}

}  // namespace
