// The user aircraft's title and model: what the window shows, what the log
// says, and the half span that keeps traffic clear of the user aircraft.
#include "link_fixture.h"

#include "core/exceptions.h"
#include "core/thread_role.h"
#include "engine/user_aircraft.h"
#include "liveries/aircraft_dbase.h"

using namespace linktest;

namespace {

// The data base globals hold nautical miles and the tests speak metres: 32.2 m is stored as 32.2 /
// 1852 = 0.01739.
constexpr double kMetresPerNm = 1852.0;

// Runs the reply handlers against a small aircraft data base held in globals. SetUp assigns every
// table anew, so a test may add or erase types without changing the next one.
class UserAircraft : public LinkTest {
 protected:
  // The replies are handled on the SimConnect thread.
  const hcy::ThreadRoleScope role_{hcy::ThreadRole::kSimConnect};

  void SetUp() override {
    LinkTest::SetUp();
    g_dbHeavy = {"A359", "A388"};
    g_dbLarge = {"A319", "A320", "A321", "B736", "B737", "B738", "B739", "B38M", "E190", "CRJ7"};
    g_dbHalfWingspans = {{"A359", 32.2 / kMetresPerNm}, {"A388", 39.9 / kMetresPerNm},
                         {"A320", 17.1 / kMetresPerNm}, {"B737", 17.2 / kMetresPerNm},
                         {"B738", 17.9 / kMetresPerNm}, {"B38M", 17.9 / kMetresPerNm},
                         {"E190", 14.4 / kMetresPerNm}, {"CRJ7", 11.7 / kMetresPerNm}};
    // Equal to the A388's own entry. A half span as large as this is reported as unknown, which
    // the A388 case below rests on.
    g_dbMaxHalfWingspan = 39.9 / kMetresPerNm;
    // Entry 0 serves the Light category, where a type found in no list ends up: "737" and "ZZZZ"
    // get 5.5 m from it.
    g_categoryHalfSpans = {5.5 / kMetresPerNm, 9.0 / kMetresPerNm, 16.0 / kMetresPerNm,
                           30.0 / kMetresPerNm, 6.0 / kMetresPerNm, 7.0 / kMetresPerNm};
  }

  // Log lines after the indentation of gf_logIndented.
  static std::vector<std::string> indentedLines() {
    std::vector<std::string> lines;
    for (const std::string& line : gf_logLines()) {
      if (line.starts_with("          ")) {
        lines.push_back(line.substr(10));
      }
    }
    return lines;
  }
};

// The title has 55 bytes, so the cut ends it at "with a long live". Both calls pass the full text,
// and the single expected log line shows that the second one is recognised as a repeat.
TEST_F(UserAircraft, LongTitleIsCutTo48BytesAndTheSameTitleLogsNothing) {
  const std::string title = "Airbus A320neo Lufthansa D-AINA with a long livery name";
  ASSERT_GT(title.size(), 48u);
  gf_onUserTitle(title);
  gf_onUserTitle(title);
  EXPECT_EQ(g_userTitle, title.substr(0, 48));
  EXPECT_EQ(gf_windowText(&MainWindow::userAircraftText), title.substr(0, 48));
  EXPECT_EQ(indentedLines(), (std::vector<std::string>{"SimConnect: User aircraft title: " + title.substr(0, 48)}));
}

// A plain cut after 48 bytes would leave the lone byte C3, which is not valid UTF-8, so the whole
// character goes and 47 bytes remain. In the second title it fills bytes 47 and 48 and stays.
TEST_F(UserAircraft, CutNeverSplitsACharacter) {
  const std::string title = std::string(47, 'x') + "\xC3\xA9" + "tail";  // é spans bytes 48 and 49
  gf_onUserTitle(title);
  EXPECT_EQ(g_userTitle, std::string(47, 'x'));
  const std::string exact = std::string(46, 'x') + "\xC3\xA9" + "tail";  // é ends at byte 48
  gf_onUserTitle(exact);
  EXPECT_EQ(g_userTitle, std::string(46, 'x') + "\xC3\xA9");
}

TEST_F(UserAircraft, EmptyTitleIsLoggedAndKeepsTheLastOne) {
  gf_onUserTitle("Cessna 172");
  gf_onUserTitle("");
  EXPECT_EQ(g_userTitle, "Cessna 172");
  EXPECT_EQ(gf_countLines("! title of your ac is empty?"), 1);
}

TEST_F(UserAircraft, RepliesAreReadWithinTheMessageAndTheField) {
  // The title's text reaches the end of the message without a terminating
  // zero; the model fills all 32 bytes of its field, and more follows.
  gf_textData(106, "Airbus A320 Neo Asobo").dispatch();
  EXPECT_EQ(g_userTitle, "Airbus A320 Neo Asobo");
  // The literal contains a zero byte, so its length of 13 is given; otherwise the view would stop
  // after "Short" and the garbage would not be sent.
  gf_textData(106, std::string_view("Short\0garbage", 13)).dispatch();
  EXPECT_EQ(g_userTitle, "Short");

  // 4 + 28 = 32 bytes fill the field and leave no room for a terminating zero; "tail" lies behind
  // it and must not reach the logged model.
  const std::string model = "A320" + std::string(28, '-');
  gf_textData(107, model + "tail").dispatch();
  EXPECT_NO_THROW(gf_rethrowDispatchException());
  EXPECT_EQ(indentedLines().at(2), "model raw: " + model + " ");
}

struct ModelCase {
  const char* what;
  std::string model;
  std::string title;
  std::string report;  // empty: no report line
  double spanMetres;
  bool known;
  std::string info;
};

void PrintTo(const ModelCase& c, std::ostream* out) { *out << c.what; }

class UserModel : public UserAircraft, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(UserModel, GivesTheTypeItsSpanAndTheReport) {
  const ModelCase& c = GetParam();
  // Set directly, because gf_onUserTitle would add its own line to the log that is compared below.
  g_userTitle = c.title;
  // Starts as the opposite of the expected value, so the check passes only if gf_onUserModel
  // writes the flag.
  g_mainWindow.userAircraftKnown = !c.known;
  gf_onUserModel(c.model);

  ASSERT_TRUE(g_userHalfSpanNm.has_value());
  EXPECT_NEAR(g_userHalfSpanNm.value() * kMetresPerNm, c.spanMetres, 1e-9);
  EXPECT_EQ(g_mainWindow.userAircraftKnown, c.known);
  EXPECT_EQ(gf_infoText(), c.info);
  std::vector<std::string> expected = {"model raw: " + c.model + " "};
  if (!c.report.empty()) {
    expected.push_back(c.report);
  }
  EXPECT_EQ(indentedLines(), expected);
}

const std::string kSpanUnknown = "User aircraft wing span unknown, max is taken instead, please report in my Forum!";

// The two "737" cases differ only in the title: the one that starts with "DG" makes it B737, with
// "Boeing 737" the text stays and falls back on the Light span. "$$:" is stripped when a type
// follows, but "$$:X" is kept whole. An unknown span still yields a number, the largest one, with
// the known flag off. The camera pod gets the 14.4 m of the E190 and no report line.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserModel,
    ::testing::Values(
        ModelCase{"a350 model text", "A350-900", "",
                  "SimConnect: User aircraft model: A359, half wing span: 32.2 meter, category: Heavy", 32.2, true, ""},
        ModelCase{"n738b model text", "N738B", "",
                  "SimConnect: User aircraft model: B38M, half wing span: 17.9 meter, category: Large", 17.9, true, ""},
        ModelCase{"737 with a dg title", "737", "DG 737-700 Gol PR-GUO",
                  "SimConnect: User aircraft model: B737, half wing span: 17.2 meter, category: Large", 17.2, true, ""},
        ModelCase{"737 alone stays", "737", "Boeing 737",
                  "SimConnect: User aircraft model: 737, half wing span: 5.5 meter, category: Light", 5.5, true, ""},
        ModelCase{"dollar prefix", "$$:B738", "",
                  "SimConnect: User aircraft model: B738, half wing span: 17.9 meter, category: Large", 17.9, true, ""},
        ModelCase{"dollar prefix too short", "$$:X", "",
                  "SimConnect: User aircraft model: $$:X, half wing span: 5.5 meter, category: Light", 5.5, true, ""},
        ModelCase{"text marker takes four characters", "ATR_ZZZZ.0.text", "",
                  "SimConnect: User aircraft model: ZZZZ, half wing span: 5.5 meter, category: Light", 5.5, true, ""},
        ModelCase{"long model gets the largest span", "Cessna 172", "",
                  "SimConnect: User aircraft model: Cessna 172, category: Light", 39.9, false, kSpanUnknown},
        ModelCase{"largest type counts as unknown", "A388", "",
                  "SimConnect: User aircraft model: A388, category: Heavy", 39.9, false, kSpanUnknown},
        ModelCase{"aerosoft title", "Airbus A320", "Aerosoft A320 Lufthansa",
                  "SimConnect: User aircraft model deduced from title: A320, half wing span: 17.1 meter, category: "
                  "Large",
                  17.1, true, ""},
        ModelCase{"camera pod", "camerapod", "", "", 14.4, true, ""}),
    NameFromWhat());

TEST_F(UserAircraft, EmptyModelTakesTheCrj7) {
  gf_onUserModel("");
  EXPECT_NEAR(g_userHalfSpanNm.value() * kMetresPerNm, 11.7, 1e-9);
  EXPECT_EQ(gf_windowText(&MainWindow::userAircraftText), "Unknown (encrypted?) aircraft");
  EXPECT_EQ(gf_infoText(),
            "171: No model info from your user aircraft received in SimConnect, CRJ7 is taken instead");

  // Out of both tables, the CRJ7 becomes a Light type, and with no Light span either, nothing is
  // left but the maximum. It is taken over unchanged, so the exact comparison holds.
  g_dbHalfWingspans.erase("CRJ7");
  g_dbLarge.erase("CRJ7");
  g_categoryHalfSpans[0] = 0.0;  // a data base without it: the largest span
  gf_onUserModel("");
  EXPECT_EQ(g_userHalfSpanNm.value(), g_dbMaxHalfWingspan);
}

TEST_F(UserAircraft, TextMarkerTakesTheLongestTypeBeforeItThatHasASpan) {
  // With the 5.5 m still in place, "O_J3" would be accepted as a Light type, as "ZZZZ" is above,
  // and the shorter "J3" would not be reached.
  g_categoryHalfSpans[0] = 0.0;  // a data base without light types: "_J3" and "O_J3" have no span
  g_dbHalfWingspans["J3"] = 5.4 / kMetresPerNm;
  g_dbHalfWingspans["A10"] = 8.8 / kMetresPerNm;
  gf_onUserModel("ASOBO_J3.0.text");
  gf_onUserModel("FAIRCHILD_A10.0.text");
  EXPECT_EQ(indentedLines(),
            (std::vector<std::string>{
                "model raw: ASOBO_J3.0.text ",
                "SimConnect: User aircraft model: J3, half wing span: 5.4 meter, category: Light",
                "model raw: FAIRCHILD_A10.0.text ",
                "SimConnect: User aircraft model: A10, half wing span: 8.8 meter, category: Light"}));
}

TEST_F(UserAircraft, TextMarkerWithoutRoomForAType) {
  try {
    // Only two characters stand before the marker. The model is then refused with an exception
    // instead of getting the largest span as a substitute.
    gf_onUserModel("AB.0.text");
    ADD_FAILURE() << "no error";
  } catch (const hcy::UserErrorException& error) {
    EXPECT_STREQ(error.what(), "73: It looks like you have not selected an aircraft as user vehicle");
  }
}

TEST_F(UserAircraft, RestartEmptiesTheSpanButKeepsItsNumber) {
  gf_onUserModel("A350-900");
  gf_resetSimLink();
  EXPECT_FALSE(g_userHalfSpanNm.has_value());
  // The number stays readable although has_value() is false. A std::optional would throw here, so
  // the holder must not be replaced by one without changing this.
  EXPECT_NEAR(g_userHalfSpanNm.value() * kMetresPerNm, 32.2, 1e-9);
  EXPECT_EQ(g_userTitle, "");
}

}  // namespace
