// The main window's start and end: initInstance and the messages of the
// window procedure that start and end runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/control_services.h"
#include "window_app_fixture.h"
#include "core/parameters.h"
#include "liveries/livery_scan.h"
#include "ui/init_instance.h"
#include "ui/window_procedure.h"
#include "win32_standin.h"

namespace {

using hcy::test::readFile;
using hcy::test::splitLines;
using hcy::test::waitUntil;
using namespace std::chrono_literals;

constexpr UINT kStartWorker = WM_APP + 1;
constexpr UINT kEndProgram = WM_APP + 2;

bool lf_quitPosted(const std::vector<MSG>& messages) {
  return std::any_of(messages.begin(), messages.end(), [](const MSG& m) { return m.message == WM_QUIT; });
}

class WindowTest : public hcy::test::WindowAppTest {
 protected:
  static RECT windowRect() {
    RECT rect{};
    GetWindowRect(g_mainWindow.hwnd, &rect);
    return rect;
  }
};

TEST_F(WindowTest, OpensAtTheStoredPosition) {
  writeParameters({{"MAIN_WINDOW_X", "123"}, {"MAIN_WINDOW_Y", "77"}});
  ASSERT_TRUE(initInstance(nullptr, L"HLCR"));
  const RECT rect = windowRect();
  EXPECT_EQ(rect.left, 123);
  EXPECT_EQ(rect.top, 77);
  EXPECT_EQ(rect.right - rect.left, 880);
  EXPECT_EQ(rect.bottom - rect.top, 516);
  EXPECT_TRUE(win32_standin::isVisible(g_mainWindow.hwnd));
}

struct PositionCase {
  const char* name;
  const char* storedX;
  int x;
  const char* savedX;
};

class PositionTest : public WindowTest, public testing::WithParamInterface<PositionCase> {};

// A coordinate at a limit of its range (also one clamped there on reading)
// is no place the window was shown at: it opens at the default and keeps it.
TEST_P(PositionTest, CoordinateAtALimitGoesBackToItsDefault) {
  const PositionCase& c = GetParam();
  writeParameters({{"MAIN_WINDOW_X", c.storedX}, {"MAIN_WINDOW_Y", "77"}});
  ASSERT_TRUE(initInstance(nullptr, L"HLCR"));
  EXPECT_EQ(windowRect().left, c.x);
  EXPECT_EQ(windowRect().top, 77);
  EXPECT_EQ(storedValue("MAIN_WINDOW_X"), c.savedX);
  EXPECT_EQ(storedValue("MAIN_WINDOW_Y"), "77");
}

INSTANTIATE_TEST_SUITE_P(Cases, PositionTest,
                         testing::Values(PositionCase{"Lowest", "-30000", 400, "400"},
                                         PositionCase{"Highest", "30000", 400, "400"},
                                         PositionCase{"Beyond", "99999", 400, "400"},
                                         PositionCase{"Inside", "-29999", -29999, "-29999"}),
                         [](const testing::TestParamInfo<PositionCase>& param) { return param.param.name; });

TEST_F(WindowTest, WithoutSettingsFileOpensAtTheDefaultsAndWritesNothing) {
  ASSERT_TRUE(initInstance(nullptr, L"HLCR"));
  EXPECT_EQ(windowRect().left, 400);
  EXPECT_EQ(windowRect().top, 20);
  EXPECT_FALSE(std::filesystem::exists(g_parametersPath));
}

TEST_F(WindowTest, WindowThatCannotBeCreatedFails) {
  win32_standin::failNextCreateWindow();
  EXPECT_FALSE(initInstance(nullptr, L"HLCR"));
  EXPECT_EQ(g_mainWindow.hwnd.load(), nullptr);
}

TEST_F(WindowTest, CloseAsksForTheExitAndTheExitEndsTheProgram) {
  lf_loadParameters();
  ASSERT_TRUE(initInstance(nullptr, L"HLCR"));
  SendMessageW(g_mainWindow.hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(infoText(), "Close window button clicked, closing HLCR ...");
  EXPECT_TRUE(g_exitInProgress.load());
  EXPECT_EQ(g_exitReason.load(), USER_CLOSED_SIM);
  EXPECT_TRUE(IsWindow(g_mainWindow.hwnd));  // it stays until the exit is done
  waitForExits();
  std::vector<MSG> messages;
  ASSERT_TRUE(win32_standin::pumpUntil([&messages] {
    const std::vector<MSG> some = win32_standin::pumpMessages();
    messages.insert(messages.end(), some.begin(), some.end());
    return lf_quitPosted(messages);
  }));
  const std::vector<std::string> lines = splitLines(readFile("Log.txt"));
  EXPECT_THAT(lines, testing::Contains("Exiting: USER CLOSED SIM"));
  EXPECT_THAT(lines, testing::Not(testing::Contains("Close window button clicked, closing HLCR ...")));
  // The log ends with the time of the end: a line with the year at its end.
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines.back(), testing::MatchesRegex(".* [0-9]+:[0-9]+:[0-9]+ [0-9]+"));
  gf_log("after the end");
  EXPECT_THAT(readFile("Log.txt"), testing::Not(testing::HasSubstr("after the end")));
}

// A coordinate beyond the range (as a window minimised at the end reports)
// keeps the value it had before; the other one is stored as it is.
TEST_F(WindowTest, EndOfTheProgramKeepsThePreviousCoordinateOfAWindowFarOff) {
  writeParameters({{"MAIN_WINDOW_X", "123"}, {"MAIN_WINDOW_Y", "77"}});
  lf_loadParameters();
  ASSERT_TRUE(initInstance(nullptr, L"HLCR"));
  SetWindowPos(g_mainWindow.hwnd, nullptr, -40000, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SendMessageW(g_mainWindow.hwnd, kEndProgram, 0, 0);
  EXPECT_EQ(storedValue("MAIN_WINDOW_X"), "123");  // where it was, not the default
  EXPECT_EQ(storedValue("MAIN_WINDOW_Y"), "250");
  EXPECT_EQ(g_mainWindow.MAIN_WINDOW_X.value, 123);
  EXPECT_TRUE(lf_quitPosted(win32_standin::pumpMessages()));
}

TEST_F(WindowTest, StartMessageStartsTheStartUpWorker) {
  ASSERT_TRUE(initInstance(nullptr, L"HLCR"));
  SendMessageW(g_mainWindow.hwnd, kStartWorker, 0, 0);
  // No docs folder here: the worker stops with its error and ends.
  ASSERT_TRUE(waitUntil([] { return !errorText().empty() && !g_workerActive.load(); }));
  EXPECT_EQ(errorText(), "41: HLCR must be run from the HLCR folder!");
  EXPECT_EQ(g_wndProcHwnd.load(), g_mainWindow.hwnd.load());
}

TEST_F(WindowTest, RestartBeginsANewStartUpAfterItsCountdown) {
  makeInstallation();
  lf_loadParameters();
  // Read and built by the first start of the process.
  g_dbaseLoaded = true;
  g_liveriesProcessed = true;
  ASSERT_TRUE(initInstance(nullptr, L"HLCR"));
  hcy::test::writeFile("Callsign2ObjectId.txt", "from an earlier run\n");
  ASSERT_EQ(simstandin::openAttempts(), 0);
  requestExit(RESTART, 3);
  // The new worker reaches the traffic run again: its link to the simulator
  // tries to connect. The reset before the countdown has deleted the live
  // list of the earlier run.
  ASSERT_TRUE(win32_standin::pumpUntil([] { return simstandin::openAttempts() > 0; }));
  EXPECT_FALSE(std::filesystem::exists("Callsign2ObjectId.txt"));
  EXPECT_TRUE(g_isRestart);
  const std::vector<std::string> lines = splitLines(readFile("Log.txt"));
  const auto countdown = std::find(lines.begin(), lines.end(), "Restarting after 3 seconds");
  ASSERT_NE(countdown, lines.end());
  // A restart asks the download server nothing.
  EXPECT_TRUE(std::none_of(countdown, lines.end(),
                           [](const std::string& line) { return line.find("downloading") != std::string::npos; }));
  EXPECT_TRUE(downloadServer.requests(hcy::standin::Route::Download).empty());
  requestExit(USER_CLOSED_SIM, 0);
  waitForExits();
}

TEST_F(WindowTest, NoNewStartUpWhileAnExitIsUnderWay) {
  ASSERT_TRUE(initInstance(nullptr, L"HLCR"));
  g_exitInProgress = true;
  SendMessageW(g_mainWindow.hwnd, kStartWorker, 0, 0);
  EXPECT_FALSE(g_workerActive.load());
  EXPECT_TRUE(logHas("No start-up while an exit is in progress"));
}

TEST_F(WindowTest, DestroyEndsTheMessageLoop) {
  ASSERT_TRUE(initInstance(nullptr, L"HLCR"));
  DestroyWindow(g_mainWindow.hwnd);
  g_mainWindow.hwnd = nullptr;
  EXPECT_TRUE(lf_quitPosted(win32_standin::pumpMessages()));
}

}  // namespace
