// What the main window draws, read from the recorded draw list of a paint.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "airports/airport_data.h"
#include "airports/apf_state.h"
#include "airports/parking_state.h"
#include "core/version.h"
#include "main_window_fixture.h"

namespace {

using win32_standin::DrawKind;
using win32_standin::DrawOp;

// Tests write the window's shared state directly, call paint() and look up the recorded operations
// by exact position or rectangle, so a label that moves by one pixel counts as missing. The
// teardown adds the park airport and the reserved stand to what the base fixtures put back.
class PaintTest : public hcy::test::MainWindowTest {
 protected:
  void TearDown() override {
    {
      // The inner scope releases the mutex before MainWindowTest::TearDown pumps messages, so no
      // window message is handled while this thread still holds it.
      std::lock_guard lock(g_parkAirportMutex);
      g_parkAirport = Airport{};
    }
    g_reservedStand.clear();
    MainWindowTest::TearDown();
  }

  // Each call paints the window once and returns that paint's list by value. A list taken earlier
  // does not follow later changes of state, so tests paint again after each change.
  static std::vector<DrawOp> paint() { return win32_standin::paintNow(g_mainWindow.hwnd); }

  // The text drawn with its corner at (x, y); null when none.
  static const DrawOp* textAt(const std::vector<DrawOp>& ops, int x, int y) {
    // The first match in draw order wins. The result points into the caller's vector and is
    // invalid once that vector is reassigned or destroyed, so with a temporary list it serves only
    // for a comparison with null inside the same expression.
    for (const DrawOp& op : ops) {
      if (op.kind == DrawKind::Text && op.from.x == x && op.from.y == y) {
        return &op;
      }
    }
    return nullptr;
  }

  // Returns a copy, so it also works on a temporary list from paint(). A missing text turns into a
  // readable mismatch instead of a null dereference.
  static std::string textOrNone(const std::vector<DrawOp>& ops, int x, int y) {
    const DrawOp* op = textAt(ops, x, y);
    return op != nullptr ? op->text : "<none>";
  }

  // The colour of the last fill of exactly this rectangle; -1 when none.
  static long long fillColour(const std::vector<DrawOp>& ops, RECT r) {
    // COLORREF is an unsigned 32-bit value: long long holds every colour, and -1 can be none of
    // them. Zero would not do as the mark for "no fill", because it is black.
    long long colour = -1;
    for (const DrawOp& op : ops) {
      // The loop runs on after a match, since a later fill covers an earlier one and only the last
      // colour stays visible. The status band, for example, is filled more than once in a paint.
      if (op.kind == DrawKind::Fill && sameRect(op.rect, r)) {
        colour = op.colour;
      }
    }
    return colour;
  }

  static void setParkAirport(const char* code, const char* iata) {
    // The lock ends with this function, so the paint that follows never starts with the mutex held
    // by the test.
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{code, iata, 52.3, 4.76, -11.0F};
  }
};

// The two boxes are 28 by 82 pixels and share the edge at x = 425. A RECT's right and bottom lie
// outside it, so they touch without overlapping. fillColour needs all four numbers to match what
// the window fills.
constexpr RECT kSimBox{397, 30, 425, 112};
constexpr RECT kRtBox{425, 30, 453, 112};

TEST_F(PaintTest, BandsHeaderAndSeparatorsAreDrawn) {
  const std::vector<DrawOp> ops = paint();
  EXPECT_EQ(fillColour(ops, MainWindow::headerBand), colour::black);
  EXPECT_EQ(fillColour(ops, MainWindow::controlsBand), colour::lightBlue);
  EXPECT_EQ(fillColour(ops, MainWindow::statusBand), colour::green);
  EXPECT_EQ(textOrNone(ops, 3, 7), "Version " + g_programVersion.toString());
  EXPECT_EQ(textOrNone(ops, 390, 7), "HLCR");
  // Both ends are compared in drawing order, so the same line drawn from its other end would not
  // be found.
  const auto line = [&ops](POINT from, POINT to, COLORREF c) {
    return std::any_of(ops.begin(), ops.end(), [&](const DrawOp& op) {
      return op.kind == DrawKind::Line && op.from.x == from.x && op.from.y == from.y && op.to.x == to.x &&
             op.to.y == to.y && op.colour == c;
    });
  };
  EXPECT_TRUE(line({0, 113}, {880, 113}, colour::white));
  EXPECT_TRUE(line({0, 168}, {642, 168}, colour::black));
  EXPECT_TRUE(line({642, 140}, {642, 308}, colour::black));
  // The status band is filled again after the lines, so that the white line
  // at its top edge never shows.
  const auto whiteLine = std::find_if(ops.begin(), ops.end(), [](const DrawOp& op) {
    return op.kind == DrawKind::Line && op.from.y == 449 && op.to.y == 449;
  });
  ASSERT_NE(whiteLine, ops.end());
  // The search starts at the white line, so the band's first fill, drawn before it, cannot satisfy
  // the check. Only a later green fill with the band's top and bottom counts.
  EXPECT_TRUE(std::any_of(whiteLine, ops.end(), [](const DrawOp& op) {
    return op.kind == DrawKind::Fill && op.rect.top == MainWindow::statusBand.top &&
           op.rect.bottom == MainWindow::statusBand.bottom && op.colour == colour::green;
  }));
  for (const DrawOp& op : ops) {
    if (op.kind == DrawKind::Text) {
      EXPECT_EQ(op.bkMode, TRANSPARENT) << op.text;
      // In the bold System font the labels do not fit beside their controls.
      EXPECT_EQ(op.stockFont, DEFAULT_GUI_FONT) << op.text;
    }
  }
  // Child controls draw their own text and are not in the paint's list, so their font is asked for
  // by message. GetStockObject returns a shared handle, which makes comparing handles enough.
  for (const win32_standin::ControlInfo& control : win32_standin::children(g_mainWindow.hwnd)) {
    EXPECT_EQ(SendMessageW(control.hwnd, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT)))
        << control.id;
  }
}

// One row of the connection table: the state to set, then the expected box colour, first line and
// colours of both lines. The name becomes the end of the test's name, so it must be unique and
// hold only letters, digits or underscores.
struct SimCase {
  const char* name;
  bool connected;
  bool running;
  const char* aircraft;
  bool known;
  COLORREF box;
  const char* line1;
  COLORREF line1Colour;
  // Colour of the aircraft line at (5, 63). It is not looked at when connected is false, because
  // that line must then be absent; the row without a connection just passes 0.
  COLORREF line2Colour;
};

class SimStateTest : public PaintTest, public testing::WithParamInterface<SimCase> {};

TEST_P(SimStateTest, SimBoxAndTextsFollowTheConnection) {
  const SimCase& c = GetParam();
  g_mainWindow.simConnected = c.connected;
  g_mainWindow.flightRunning = c.running;
  g_mainWindow.userAircraftKnown = c.known;
  // Set in every case, even without a connection. There the first line must still read "MSFS 2020
  // mode", which shows that this text counts only while connected.
  g_mainWindow.setSimText("MSFS 2024 connected");
  g_mainWindow.setUserAircraftText(c.aircraft);
  // A stand is given only during a flight. With "G4" the first line becomes "MSFS 2024 connected,
  // user stand G4"; with an empty text the part from the comma on is left out.
  g_mainWindow.setUserStandText(c.connected && c.running ? "G4" : "");
  const std::vector<DrawOp> ops = paint();
  EXPECT_EQ(fillColour(ops, kSimBox), c.box);
  ASSERT_NE(textAt(ops, 398, 63), nullptr);
  EXPECT_EQ(textAt(ops, 398, 63)->text, "Sim");
  ASSERT_NE(textAt(ops, 5, 35), nullptr);
  EXPECT_EQ(textAt(ops, 5, 35)->text, c.line1);
  EXPECT_EQ(textAt(ops, 5, 35)->colour, c.line1Colour);
  if (c.connected) {
    ASSERT_NE(textAt(ops, 5, 63), nullptr);
    EXPECT_EQ(textAt(ops, 5, 63)->colour, c.line2Colour);
  } else {
    EXPECT_EQ(textAt(ops, 5, 63), nullptr);
  }
}

// The box is green only with a connection, a running flight and a non-empty aircraft text. An
// aircraft that is not known leaves the box and the first line green and turns just the second
// line yellow.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimStateTest,
    testing::Values(SimCase{"NotConnected", false, false, "B738", true, colour::red, "MSFS 2020 mode", colour::green, 0},
                    SimCase{"NoFlight", true, false, "B738", true, colour::yellow, "MSFS 2024 connected",
                            colour::yellow, colour::yellow},
                    SimCase{"Flying", true, true, "B738", true, colour::green, "MSFS 2024 connected, user stand G4",
                            colour::green, colour::green},
                    SimCase{"UnknownAircraft", true, true, "Unknown (encrypted?) aircraft", false, colour::green,
                            "MSFS 2024 connected, user stand G4", colour::green, colour::yellow},
                    SimCase{"NoAircraftTitle", true, true, "", true, colour::yellow, "MSFS 2024 connected, user stand G4",
                            colour::yellow, colour::yellow}),
    [](const testing::TestParamInfo<SimCase>& param) { return param.param.name; });

TEST_F(PaintTest, CountsWithoutValueShowDotsNeverZero) {
  // Both 0 and -1 stand for "no value yet" and must give the same dots. The missing livery count
  // is red, while the missing simaddon count beside it is only yellow.
  for (const long long count : {0LL, -1LL}) {
    g_mainWindow.liveryCount = count;
    const std::vector<DrawOp> ops = paint();
    ASSERT_NE(textAt(ops, 5, 91), nullptr);
    EXPECT_EQ(textAt(ops, 5, 91)->text, "# liveries: ...");
    EXPECT_EQ(textAt(ops, 5, 91)->colour, colour::red);
    EXPECT_EQ(textOrNone(ops, 141, 91), "# simaddon: ...");
    EXPECT_EQ(textAt(ops, 141, 91)->colour, colour::yellow);
  }
  g_mainWindow.liveryCount = 1234;
  g_mainWindow.thirdpartyCount = 7;
  const std::vector<DrawOp> ops = paint();
  EXPECT_EQ(textOrNone(ops, 5, 91), "# liveries: 1234");
  EXPECT_EQ(textAt(ops, 5, 91)->colour, colour::green);
  EXPECT_EQ(textOrNone(ops, 278, 91), "# thirdp: 7");
}

TEST_F(PaintTest, ServiceBoxTurnsRedOnceAFlightIsFoundAndGreenWithTheLogin) {
  // Three paints follow the box through its states: black while waiting for a flight, red once
  // that wait ends without a login, green with the login.
  EXPECT_EQ(fillColour(paint(), kRtBox), colour::black);
  g_mainWindow.waitingForFlight = false;
  EXPECT_EQ(fillColour(paint(), kRtBox), colour::red);
  g_mainWindow.rtAuthenticated = true;
  g_mainWindow.setRtLicenseText("RT professional license, 12 days left");
  const std::vector<DrawOp> ops = paint();
  EXPECT_EQ(fillColour(ops, kRtBox), colour::green);
  EXPECT_EQ(textOrNone(ops, 430, 63), "RT");
  EXPECT_EQ(textOrNone(ops, 458, 35), "RT professional license, 12 days left");
}

TEST_F(PaintTest, ReaderIndicatorsAndTheirNumbers) {
  g_mainWindow.rtAuthenticated = true;
  g_mainWindow.liveCount = 7;
  // Idle weather without a QNH yet; a stopped Traffic Reader.
  g_mainWindow.weatherReaderState = kReaderIdle;
  // The hidden state removes the label and its number together, although liveCount is already 7.
  // Idle weather keeps its label, and only the QNH of 0 is left out.
  g_mainWindow.trafficReaderState = kReaderHidden;
  g_mainWindow.qnh = 0;
  std::vector<DrawOp> ops = paint();
  ASSERT_NE(textAt(ops, 458, 63), nullptr);
  EXPECT_EQ(textAt(ops, 458, 63)->text, "Weather");
  EXPECT_EQ(textAt(ops, 458, 63)->colour, colour::yellow);
  EXPECT_EQ(textAt(ops, 642, 63), nullptr);
  EXPECT_EQ(textAt(ops, 458, 91), nullptr);
  EXPECT_EQ(textAt(ops, 642, 91), nullptr);
  // Both active.
  g_mainWindow.weatherReaderState = kReaderActive;
  g_mainWindow.trafficReaderState = kReaderActive;
  g_mainWindow.qnh = 998;
  ops = paint();
  EXPECT_EQ(textAt(ops, 458, 63)->colour, colour::green);
  // Numbers are padded with spaces on the left: 998 has two before it, and the live count 7 below
  // has three.
  EXPECT_EQ(textOrNone(ops, 642, 63), "qnh:  998");
  EXPECT_EQ(textOrNone(ops, 458, 91), "Traffic");
  EXPECT_EQ(textOrNone(ops, 642, 91), "live:   7");
  // An idle Traffic Reader still shows its number.
  g_mainWindow.trafficReaderState = kReaderIdle;
  ops = paint();
  EXPECT_EQ(textAt(ops, 458, 91)->colour, colour::yellow);
  EXPECT_EQ(textOrNone(ops, 642, 91), "live:   7");
  // Without a login nothing of the service shows.
  g_mainWindow.rtAuthenticated = false;
  ops = paint();
  EXPECT_EQ(textAt(ops, 458, 63), nullptr);
  EXPECT_EQ(textAt(ops, 642, 91), nullptr);
}

TEST_F(PaintTest, LabelsFollowTheirSettings) {
  // One day gives the singular "day", while 0 hours keeps the plural. The second half sets the
  // days to 0 and expects "days" again.
  TIME_SHIFT_DAYS.value = 1;
  TIME_SHIFT_HOURS.value = 0;
  ALWAYS_ON_TOP.value = true;
  g_mainWindow.timeShiftAvailable = false;
  // The label takes its colour from the enabled state of the control itself, so the test disables
  // the real box rather than changing a setting.
  EnableWindow(control(HELICOPTERS), FALSE);
  std::vector<DrawOp> ops = paint();
  EXPECT_EQ(textOrNone(ops, 788, 259), "day");
  EXPECT_EQ(textOrNone(ops, 788, 231), "hours");
  EXPECT_EQ(textAt(ops, 788, 259)->colour, colour::grey);
  EXPECT_EQ(textAt(ops, 652, 259)->colour, colour::grey);  // "Time shift:"
  EXPECT_EQ(textAt(ops, 768, 147)->colour, colour::yellow);  // "Stay on top"
  EXPECT_EQ(textAt(ops, 450, 203)->colour, colour::grey);    // "Helicopters" beside a disabled box
  EXPECT_EQ(textAt(ops, 343, 203)->colour, colour::black);   // "Light aircraft"
  EXPECT_EQ(textAt(ops, 5, 315)->text, "Airport parking");
  EXPECT_EQ(textAt(ops, 217, 315)->colour, colour::grey);  // CUSTOM_MAX_PARK at its default

  TIME_SHIFT_DAYS.value = 0;
  RT_PARKTRAFFIC_ONLY.value = true;
  CUSTOM_MAX_PARK.value = 40;
  // Raised for this single paint and lowered before the checks, because it is a global that
  // PaintTest's own teardown does not put back.
  g_parkingBusy = true;
  ops = paint();
  g_parkingBusy = false;
  EXPECT_EQ(textOrNone(ops, 788, 259), "days");
  EXPECT_EQ(textAt(ops, 25, 371)->colour, colour::grey);   // "Fake"
  EXPECT_EQ(textAt(ops, 450, 371)->colour, colour::grey);  // "ILO"
  EXPECT_EQ(textAt(ops, 5, 315)->text, "Airport parking active");
  EXPECT_EQ(textAt(ops, 5, 315)->colour, colour::yellow);
  EXPECT_EQ(textAt(ops, 217, 315)->colour, colour::yellow);
}

TEST_F(PaintTest, MinutesToTheNextRenewalShowWithAParkAirportFileBelowTwenty) {
  g_apfLoaded = true;
  // The pairs sit on both sides of each limit: 1 and 19 are shown, 0 and 20 are not.
  for (const auto& [minutes, shown] : {std::pair{19, true}, std::pair{1, true}, std::pair{20, false},
                                       std::pair{0, false}}) {
    g_mainWindow.renewalMinutes = minutes;
    const std::vector<DrawOp> ops = paint();
    EXPECT_EQ(textOrNone(ops, 5, AIRPORT_RANGE.row), shown ? fmt::format("(next in {} min)", minutes) : "<none>")
        << minutes;
  }
  // Generated once and never renewed: no countdown, unless from parked
  // traffic only.
  g_mainWindow.renewalMinutes = 7;
  INITIAL_LOAD_ONLY.value = true;
  EXPECT_EQ(textOrNone(paint(), 5, AIRPORT_RANGE.row), "<none>");
  RT_PARKTRAFFIC_ONLY.value = true;
  EXPECT_EQ(textOrNone(paint(), 5, AIRPORT_RANGE.row), "(next in 7 min)");
  // The remaining 7 minutes and both settings are unchanged, so the missing file alone hides the
  // countdown. This also leaves the global flag cleared.
  g_apfLoaded = false;
  EXPECT_EQ(textOrNone(paint(), 5, AIRPORT_RANGE.row), "<none>");
}

TEST_F(PaintTest, LookupTextShowsOnlyWithACallsignToLookUp) {
  g_mainWindow.setLookupText("= 42");
  // The lookup text is already set at this point. It stays hidden because no callsign has been
  // entered.
  EXPECT_EQ(textAt(paint(), 561, 259), nullptr);
  CALLSIGN_2_OBJECTID.setValue("KLM12");
  EXPECT_EQ(textOrNone(paint(), 561, 259), "= 42");
}

TEST_F(PaintTest, ParkStatisticsNeedAParkAirportAndItsFile) {
  std::vector<DrawOp> ops = paint();
  EXPECT_EQ(textAt(ops, 5, 399), nullptr);
  EXPECT_EQ(textAt(ops, 5, 427), nullptr);

  setParkAirport("EHAM", "AMS");
  ops = paint();
  ASSERT_NE(textAt(ops, 5, 399), nullptr);
  EXPECT_EQ(textAt(ops, 5, 399)->text, "EHAM (AMS)");
  EXPECT_EQ(textAt(ops, 5, 399)->colour, colour::yellow);
  EXPECT_EQ(textAt(ops, 5, 427), nullptr);  // nothing more while the file is not read

  g_mainWindow.airportOk = true;
  g_mainWindow.handmade = true;
  g_mainWindow.setAirportNameText("Schiphol");
  g_mainWindow.setAirportFolderText("learned");
  g_mainWindow.setQualityText("0.8/0.5");
  g_mainWindow.standCount = 12;
  g_mainWindow.parkedLive = 3;
  g_mainWindow.liveMeanFit = 2.5F;
  // The wanted number goes through three cases: -3 is printed as it is but hides the static count,
  // 0 is replaced by "no max park live", and 20 brings the static count and its average fit.
  g_mainWindow.maxPark = -3;
  g_mainWindow.parkedStatic = 9;
  g_reservedStand = "G4";
  ops = paint();
  EXPECT_EQ(textAt(ops, 5, 399)->colour, colour::green);
  EXPECT_EQ(textOrNone(ops, 85, 399), " Schiphol, learned (h), wk=0");
  EXPECT_EQ(textOrNone(ops, 430, 399), "qf: 0.8/0.5");
  EXPECT_EQ(textOrNone(ops, 571, 399), "reserved stand: G4");
  EXPECT_EQ(textAt(ops, 571, 399)->colour, colour::red);
  EXPECT_EQ(textOrNone(ops, 748, 399), "# updates:    0");
  EXPECT_EQ(textOrNone(ops, 5, 427), "# stands:  12");
  EXPECT_EQ(textOrNone(ops, 111, 427), "parked live:   3");
  EXPECT_EQ(textOrNone(ops, 249, 427), "average fit: 2.5");
  EXPECT_EQ(textAt(ops, 430, 427), nullptr);  // no static count without a wanted number
  EXPECT_EQ(textOrNone(ops, 708, 427), "max park:  -3 (=0 %)");

  g_mainWindow.maxPark = 0;
  g_mainWindow.staticMeanFit = 4.0F;
  ops = paint();
  EXPECT_EQ(textOrNone(ops, 708, 427), "no max park live");
  g_mainWindow.maxPark = 20;
  ops = paint();
  EXPECT_EQ(textOrNone(ops, 430, 427), "parked static:   9");
  EXPECT_EQ(textOrNone(ops, 571, 427), "average fit: 4");
  WEEK.value = true;  // a fit in half hours means nothing over a whole week
  ops = paint();
  EXPECT_EQ(textAt(ops, 571, 427), nullptr);
  // Put back so that the last checks depend on RT_PARKTRAFFIC_ONLY alone, which hides the quality
  // figure and the max park text.
  WEEK.value = false;
  RT_PARKTRAFFIC_ONLY.value = true;
  ops = paint();
  EXPECT_EQ(textAt(ops, 430, 399), nullptr);
  EXPECT_EQ(textAt(ops, 708, 427), nullptr);
}

TEST_F(PaintTest, StatusLineShowsAnErrorOnRedAndInfoOnGreen) {
  g_mainWindow.setInfo("all well", false);
  std::vector<DrawOp> ops = paint();
  EXPECT_EQ(fillColour(ops, MainWindow::statusBand), colour::green);
  EXPECT_EQ(textOrNone(ops, 3, 455), "all well");
  EXPECT_EQ(textAt(ops, 3, 455)->colour, colour::yellow);
  // The test does not clear the info text first: the error takes its place at the same position
  // and turns the band red.
  g_mainWindow.setError("81: too many");
  ops = paint();
  EXPECT_EQ(fillColour(ops, MainWindow::statusBand), colour::red);
  EXPECT_EQ(textOrNone(ops, 3, 455), "81: too many");
}

TEST_F(PaintTest, ATextThatIsNotUtf8IsLoggedAndTheRestIsStillDrawn) {
  g_mainWindow.simConnected = true;
  g_mainWindow.setSimText("MSFS");
  // 0xC3 opens a two-byte UTF-8 sequence, and no second byte follows, so the conversion to UTF-16
  // must fail.
  g_mainWindow.setUserAircraftText("bad \xC3");
  const std::vector<DrawOp> ops = paint();
  EXPECT_EQ(textAt(ops, 5, 63), nullptr);
  EXPECT_EQ(textOrNone(ops, 5, 35), "MSFS");
  EXPECT_NE(textAt(ops, 5, 91), nullptr);
  const std::vector<std::string> lines = logLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    // rfind with position 0 tests for a prefix only. Windows error 1113 is
    // ERROR_NO_UNICODE_TRANSLATION, reported for bytes that have no valid conversion.
    return line.rfind("bad \xC3 conversion exception ", 0) == 0 && line.find("error code: 1113") != std::string::npos;
  }));
}

}  // namespace
