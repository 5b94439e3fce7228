// The generated airport file written straight as text: byte for byte what
// saving the document of the same airport gives, over texts that need
// escaping and numbers at their rounding edges.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "airports/addon_airport_files.h"
#include "airports/airport_files.h"
#include "core/clock.h"
#include "core/data_folders.h"
#include "core/geometry.h"
#include "core/meta_block.h"
#include "core/parameters.h"
#include "core/xml_util.h"
#include "liveries/aircraft_dbase.h"
#include "support/temp_folder.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();

// Texts the XML writer must escape or keep: the five XML specials, tab and
// line ends, other control characters, DEL, UTF-8 (é, ✈), bytes that are no
// UTF-8, a CDATA end, and a NUL that ends the value.
const std::vector<std::string> kAwkwardTexts = {
    "",
    "A&B",
    "<gate>",
    "q\"uote",
    "it's",
    "caf\xc3\xa9 \xe2\x9c\x88",
    "tab\tlf\ncr\r",
    "\x01\x02\x1f\x7f",
    "\xff\xfe",
    "]]>",
    "&amp; already",
    std::string("nul\0after", 9),
};

StandOption lf_option(std::int32_t number, const char* registration, std::int32_t real, const char* callsign2) {
  StandOption option;
  option.airline = "K&M";
  option.type = "B738";
  option.registration = registration;
  option.callsign = "KLM<1>";
  option.callsign2 = callsign2;
  option.hours.set(0).set(47);
  option.number = number;
  option.day = 7;
  option.real = real;
  return option;
}

// Options of every kind the learned files write; a generated file holds none.
std::vector<StandOption> lf_options() {
  return {lf_option(0, "PH-BXA", 1, ""), lf_option(1, "PH-BXA", 0, ""), lf_option(2, "N12&", 1, "KLM2"),
          lf_option(3, "", 0, "x\"y")};
}

Stand lf_stand(std::string id, double latitude, double longitude, double headingDeg, double radiusMetres) {
  Stand stand(std::move(id), {}, StandPlace{latitude, longitude, headingDeg * kDegToRad}, radiusMetres, false,
              false, false);
  return stand;
}

// Positions at the six-decimal rounding edge, the poles and the date line,
// negative zero and values that round to it; headings near 0 and 360 and at
// x.x5; radii at x.x5, zero, tiny, NaN, infinite and the largest double.
std::vector<Stand> lf_edgeStands() {
  std::vector<Stand> stands;
  const double positions[][2] = {{52.3000005, 4.7600015},  {-33.9461115, 151.1771775}, {-90.0, -180.0},
                                 {90.0, 180.0},            {-0.0000004, -0.0000005},   {0.0, -0.0},
                                 {89.9999995, -179.9999995}, {1.0000000005, -1.0000004999}, {kNan, kInfinity},
                                 {-kInfinity, kLargest},   {-kLargest, 1e-300}};
  const double headings[] = {0.0,  0.04,  0.05,  0.05000001, 0.15,  359.94, 359.95,
                             359.96, 360.0, 2.25, -0.04,      720.0, kNan,   -kInfinity};
  const double radii[] = {12.25, 12.35, 0.05, 0.0, 1e-9, 200.0, 20.45, kNan, kInfinity, kLargest};
  std::size_t n = 0;
  for (const auto& position : positions) {
    for (const double heading : headings) {
      Stand stand = lf_stand("e" + std::to_string(n), position[0], position[1], heading, radii[n % std::size(radii)]);
      stand.cargo = n % 2 == 1;
      stand.ramp = n % 4 >= 2;
      stand.helipad = n % 7 == 3;
      stand.manual = n % 5 == 1;
      stand.radiusChanged = n % 3 == 0;
      stand.cargoChanged = n % 3 == 1;
      if (n % 4 == 0) {
        stand.options = lf_options();
      }
      stands.push_back(std::move(stand));
      ++n;
    }
  }
  // Radii straight in nautical miles, and a heading of a whole turn.
  Stand turn = lf_stand("turn", 52.0, 4.0, 0.0, 0.0);
  turn.heading = 2.0 * M_PI;
  turn.radius = 0.0135;
  stands.push_back(std::move(turn));
  return stands;
}

// Many ordinary stands, of every cargo / ramp / helipad / manual mix.
std::vector<Stand> lf_manyStands() {
  std::vector<Stand> stands;
  for (int i = 0; i < 400; ++i) {
    Stand stand = lf_stand(i % 9 == 0 ? "helipad" + std::to_string(i) : "g" + std::to_string(i),
                           -89.999 + i * 0.4500013, -179.99 + i * 0.9000027, i * 0.9125, 5.0 + i * 0.125);
    stand.cargo = (i & 1) != 0;
    stand.ramp = (i & 2) != 0;
    stand.helipad = i % 9 == 0;
    stand.manual = (i & 4) != 0;
    stands.push_back(std::move(stand));
  }
  return stands;
}

std::vector<Stand> lf_awkwardIdStands() {
  std::vector<Stand> stands;
  for (const std::string& id : kAwkwardTexts) {
    Stand stand = lf_stand(id, 52.3, 4.76, 90.0, 20.0);
    stand.options = lf_options();
    stands.push_back(std::move(stand));
  }
  return stands;
}

Apf lf_apf(const std::string& publisher, std::string airportName, std::vector<Stand> stands) {
  Apf apf;
  apf.name = "EHAM";
  apf.airport_name = std::move(airportName);
  apf.publisher = publisher;
  apf.BGLpath = "C:\\Community\\a&b <pkg>\\scenery\\\"x\".bgl";
  apf.manufacturer = "M\"aker & Co";
  apf.creator = "Cre'ator\x1f\xc3\xa9";
  apf.title = "never written";
  apf.altitude = -11;
  apf.Qf_real = 73;
  apf.Qf_soft = -1;
  apf.stands = std::move(stands);
  return apf;
}

std::string lf_documentText(const Apf& apf) {
  pugi::xml_document document;
  EXPECT_TRUE(apf.buildDocument(document, 1));
  return gf_xmlFileText(document);
}

class GeneratedAirportFileText : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    lf_reset();
    // The meta block's date stands still between the two writers.
    hcy::setSteppedClock(true);
  }
  void TearDown() override {
    lf_reset();
    hcy::resetClock();
  }

  static void lf_reset() {
    g_apfHandmade = false;
    MSFS_2020.value = true;
    g_dbRegistrations.clear();
    g_metaCopyright.resetToDefault();
  }
};

TEST_F(GeneratedAirportFileText, IsByteForByteTheSavedDocument) {
  g_dbRegistrations["PH-BXA"] = RegistrationInfo{"KLM", "B739", "", false};
  g_metaCopyright.setValue("(c) A & B <x> \"q\" it's \xc3\xa9\t");
  struct Case {
    const char* what;
    Apf apf;
  };
  std::vector<Case> cases;
  cases.push_back({"edge numbers, unknown publisher", lf_apf("unknown", "Schiphol", lf_edgeStands())});
  cases.push_back({"many stands, simaddon", lf_apf("simaddon", "Amsterdam Airport Schiphol", lf_manyStands())});
  cases.push_back({"awkward ids, publisher to escape", lf_apf("Some & <Publisher>", "", lf_awkwardIdStands())});
  for (const std::string& text : kAwkwardTexts) {
    cases.push_back({"awkward airport name", lf_apf("unknown", text, {lf_stand("A1", 1.0, 2.0, 3.0, 4.0)})});
  }
  Apf extremes = lf_apf("unknown", "x", lf_manyStands());
  extremes.altitude = INT_MIN;
  extremes.Qf_real = INT_MAX;
  cases.push_back({"extreme altitude and quality", extremes});
  cases.push_back({"no stands", lf_apf("unknown", "empty", {})});

  for (const bool handmade : {false, true}) {
    for (const bool msfs2020 : {true, false}) {
      g_apfHandmade = handmade;
      MSFS_2020.value = msfs2020;
      for (const Case& c : cases) {
        const std::string text = c.apf.generatedFileText();
        EXPECT_EQ(text, lf_documentText(c.apf)) << c.what << ", handmade " << handmade << ", 2020 " << msfs2020;
        EXPECT_THAT(text, Not(HasSubstr("<opt"))) << c.what;
      }
    }
  }
}

// The fixture's texts and numbers do reach the file in their escaped and
// rounded forms: the comparison above is not one of two empty texts.
TEST_F(GeneratedAirportFileText, HoldsTheEscapedTextsAndRoundedNumbers) {
  g_apfHandmade = true;
  const std::string text = lf_apf("unknown", "caf\xc3\xa9 & <\"x\">\t", lf_edgeStands()).generatedFileText();
  for (const char* expected : {
           "<?xml version=\"1.0\"?>\n<meta>\n\t<info name=\"author\" value=\"HLCR\" />\n",
           "\t<parameter name=\"airport_name\" value=\"caf\xc3\xa9 &amp; &lt;&quot;x&quot;>&#09;\" />\n",
           "\t<parameter name=\"handmade\" value=\"true\" />\n",
           "\t<parameter name=\"Qf_real\" value=\"73\" />\n",
           "\t<parameter name=\"BGLpath\" value=\"C:\\Community\\a&amp;b &lt;pkg>\\scenery\\&quot;x&quot;.bgl\" />",
           "\t<parameter name=\"creator\" value=\"Cre'ator&#31;\xc3\xa9\" />",
           // Halves at the sixth decimal: the doubles nearest 52.3000005 and
           // 4.7600015 lie just above them, the one nearest -0.0000005 just
           // below it in size.
           "\t<parkpos id=\"e0\" latitude=\"52.300001\" longitude=\"4.760002\" heading=\"0.0\"",
           "latitude=\"-0.000000\" longitude=\"-0.000000\"",
           "latitude=\"nan\" longitude=\"inf\"",
           "heading=\"360.0\"",
           "heading=\"NAN\"",
           "radius=\"INF\"",
           "heli=\"true\" ramp=\"false\" manual=\"true\" />",
           "\t<parkpos id=\"turn\" latitude=\"52.000000\" longitude=\"4.000000\" heading=\"360.0\" radius=\"25.0\" "
           "cargo=\"false\" ramp=\"false\" />\n</parkpositions>\n",
       }) {
    EXPECT_THAT(text, HasSubstr(expected));
  }
  EXPECT_THAT(text, Not(HasSubstr("radius_change")));
  EXPECT_THAT(text, Not(HasSubstr("never written")));
}

// The add-on scan's writer: the file is the saved document of the airport
// with its stands sorted by id.
TEST_F(GeneratedAirportFileText, TheScanWritesTheSameFile) {
  std::vector<Stand> stands = lf_manyStands();
  for (Stand& stand : lf_awkwardIdStands()) {
    stands.push_back(std::move(stand));
  }
  Apf apf = lf_apf("unknown", "Schiphol & <co>", std::move(stands));
  gf_generateAirportFile(apf, 45);
  EXPECT_EQ(hcy::test::readFile(g_myThirdpartyFolder / "EHAM.xml"), lf_documentText(apf));
}

}  // namespace
