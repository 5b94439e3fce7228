// The status line and the window state's members and repaint bands.
#include <gtest/gtest.h>

#include "window_fixture.h"

namespace {

using hcy::test::WindowStateTest;
namespace standin = win32_standin;

class StatusLine : public WindowStateTest {};

TEST_F(StatusLine, InfoIsShownAndLoggedOnlyWhenAsked) {
  g_mainWindow.setInfo("Holding for 2 seconds", true);
  g_mainWindow.setInfo("quiet text", false);
  EXPECT_EQ(g_mainWindow.infoText, "quiet text");
  g_mainWindow.clearInfo();
  EXPECT_EQ(g_mainWindow.infoText, "");
  EXPECT_EQ(g_mainWindow.infoStamp, 0);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"Holding for 2 seconds"}));
}

TEST_F(StatusLine, AnErrorHidesLaterInfoWhichIsNeitherShownNorLogged) {
  g_mainWindow.setInfo("first info", true);
  g_mainWindow.setError("Reader error");
  EXPECT_EQ(g_mainWindow.infoText, "");  // removed at once
  EXPECT_EQ(g_mainWindow.infoStamp, 0);
  g_mainWindow.setInfo("hidden info", true);
  g_mainWindow.clearInfo();
  EXPECT_EQ(g_mainWindow.infoText, "");
  EXPECT_EQ(g_mainWindow.errorText, "Reader error");
  g_mainWindow.setError("second error");  // a later error replaces an earlier one
  EXPECT_EQ(g_mainWindow.errorText, "second error");
  g_mainWindow.clearError();
  g_mainWindow.setInfo("shown again", true);
  EXPECT_EQ(g_mainWindow.infoText, "shown again");
  EXPECT_EQ(logLines(), (std::vector<std::string>{"first info", "Error Reader error", "Error second error",
                                                  "shown again"}));
}

TEST_F(StatusLine, AnInfoTextStaysFor25StepsStampFiveClearsAtThirty) {
  for (int i = 0; i < 5; ++i) {
    g_mainWindow.countStatusSecond();
  }
  g_mainWindow.setInfo("Time shifted 1 minute", true);
  EXPECT_EQ(g_mainWindow.infoStamp, 5);
  while (g_mainWindow.statusSeconds < 29) {
    g_mainWindow.countStatusSecond();
  }
  EXPECT_EQ(g_mainWindow.infoText, "Time shifted 1 minute");
  g_mainWindow.countStatusSecond();
  EXPECT_EQ(g_mainWindow.statusSeconds, 30);
  EXPECT_EQ(g_mainWindow.infoText, "");
  EXPECT_EQ(g_mainWindow.infoStamp, 0);
  EXPECT_EQ(logLines().size(), 1u);  // the clearing logs nothing
}

TEST_F(StatusLine, AnInfoSetAtCountZeroIsStampedOneAndAnEmptyTextStartsNoTimeOut) {
  g_mainWindow.setInfo("at start", false);
  EXPECT_EQ(g_mainWindow.infoStamp, 1);
  for (int i = 0; i < 25; ++i) {
    g_mainWindow.countStatusSecond();
  }
  EXPECT_EQ(g_mainWindow.infoText, "at start");
  g_mainWindow.countStatusSecond();
  EXPECT_EQ(g_mainWindow.infoText, "");
  // An error is not timed out.
  g_mainWindow.setError("stays");
  for (int i = 0; i < 100; ++i) {
    g_mainWindow.countStatusSecond();
  }
  EXPECT_EQ(g_mainWindow.errorText, "stays");
}

TEST_F(StatusLine, EveryWriterRepaintsTheBandThatShowsItsText) {
  openWindow();
  struct Case {
    const char* name;
    void (*write)();
    RECT band;
  };
  const Case cases[] = {
      {"info", [] { g_mainWindow.setInfo("x", false); }, MainWindow::statusBand},
      {"error", [] { g_mainWindow.setError("x"); }, MainWindow::statusBand},
      {"clear error", [] { g_mainWindow.clearError(); }, MainWindow::statusBand},
      {"user aircraft", [] { g_mainWindow.setUserAircraftText("A320"); }, MainWindow::panelBand},
      {"sim", [] { g_mainWindow.setSimText("MSFS 2024"); }, MainWindow::panelBand},
      {"licence", [] { g_mainWindow.setRtLicenseText("RT Pro license, 3 days left"); }, MainWindow::panelBand},
      {"user stand", [] { g_mainWindow.setUserStandText("B12"); }, MainWindow::panelBand},
      {"airport name", [] { g_mainWindow.setAirportNameText("Schiphol"); }, MainWindow::statsBand},
      {"airport folder", [] { g_mainWindow.setAirportFolderText("simaddon"); }, MainWindow::statsBand},
      {"quality", [] { g_mainWindow.setQualityText("0.8"); }, MainWindow::statsBand},
      {"lookup", [] { g_mainWindow.setLookupText("= 42"); }, MainWindow::controlsBand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standin::clearInvalidations();
    c.write();
    const auto recorded = standin::invalidations(window_);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_TRUE(sameRect(recorded[0].rect, c.band));
    EXPECT_TRUE(recorded[0].erase);
  }
  EXPECT_EQ(g_mainWindow.lookupText, "= 42");
  EXPECT_EQ(g_mainWindow.airportFolderText, "simaddon");
}

TEST_F(StatusLine, BeforeTheWindowExistsRepaintRequestsDoNothing) {
  standin::clearDiagnostics();
  g_mainWindow.setInfo("early", true);
  g_mainWindow.setSimText("MSFS 2020");
  g_mainWindow.invalidate(MainWindow::panelBand);
  EXPECT_TRUE(standin::invalidations().empty());
  EXPECT_TRUE(standin::diagnostics().empty());  // no InvalidateRect(NULL) reached the system
  EXPECT_EQ(g_mainWindow.infoText, "early");
}

TEST_F(StatusLine, TheConstructorMadeTheFiveBrushesAndTwoPensInTheirColours) {
  EXPECT_TRUE(g_mainWindow.ready);
  HDC hdc = GetDC(nullptr);
  const RECT r{0, 0, 1, 1};
  for (HBRUSH brush : {g_mainWindow.redBrush, g_mainWindow.lightBlueBrush, g_mainWindow.blackBrush,
                       g_mainWindow.greenBrush, g_mainWindow.yellowBrush}) {
    FillRect(hdc, &r, brush);
  }
  for (HPEN pen : {g_mainWindow.blackPen, g_mainWindow.whitePen}) {
    SelectObject(hdc, pen);
    LineTo(hdc, 5, 5);
  }
  std::vector<COLORREF> colours;
  for (const standin::DrawOp& op : standin::drawnOn(hdc)) {
    colours.push_back(op.colour);
  }
  ReleaseDC(nullptr, hdc);
  EXPECT_EQ(colours, (std::vector<COLORREF>{colour::red, colour::lightBlue, colour::black, colour::green,
                                            colour::yellow, colour::black, colour::white}));
}

TEST_F(StatusLine, ARestartResetsTheRunsStateAndKeepsWhatOutlivesARun) {
  openWindow();
  g_mainWindow.setInfo("info", false);
  g_mainWindow.setSimText("MSFS 2024");
  g_mainWindow.setUserAircraftText("A320");
  g_mainWindow.setLookupText("= 7");
  g_mainWindow.setError("error");
  g_mainWindow.countStatusSecond();
  g_mainWindow.liveCount = 12;
  g_mainWindow.qnh = 1013;
  g_mainWindow.liveMeanFit = 3.5F;
  g_mainWindow.liveryCount = 5000;
  g_mainWindow.renewalMinutes = 19;
  g_mainWindow.parkPercent = 30;
  g_mainWindow.reservedStandFound = true;
  g_mainWindow.rtAuthenticated = true;
  g_mainWindow.waitingForFlight = false;
  g_mainWindow.userAircraftKnown = false;
  g_mainWindow.trafficReaderState = kReaderActive;
  standin::clearInvalidations();

  g_mainWindow.resetForRestart();

  EXPECT_EQ(g_mainWindow.errorText, "");
  EXPECT_EQ(g_mainWindow.simText, "");
  EXPECT_EQ(g_mainWindow.userAircraftText, "");
  EXPECT_EQ(g_mainWindow.statusSeconds, 0);
  EXPECT_EQ(g_mainWindow.liveCount, 0);
  EXPECT_EQ(g_mainWindow.qnh, 0);
  EXPECT_EQ(g_mainWindow.liveMeanFit, -1.0F);
  EXPECT_FALSE(g_mainWindow.rtAuthenticated);
  EXPECT_TRUE(g_mainWindow.waitingForFlight);
  EXPECT_TRUE(g_mainWindow.userAircraftKnown);
  EXPECT_EQ(g_mainWindow.trafficReaderState, 3);
  // Kept across the restart.
  EXPECT_EQ(g_mainWindow.lookupText, "= 7");
  EXPECT_EQ(g_mainWindow.liveryCount, 5000);
  EXPECT_EQ(g_mainWindow.renewalMinutes, 19);
  EXPECT_EQ(g_mainWindow.parkPercent, 30);
  EXPECT_TRUE(g_mainWindow.reservedStandFound);
  ASSERT_EQ(standin::invalidations(window_).size(), 1u);
  EXPECT_TRUE(standin::invalidations(window_)[0].wholeClient);
}

}  // namespace
