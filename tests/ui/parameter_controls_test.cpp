/*
 * Checks how a setting's value travels between the parameters file, the global setting object and
 * its control in a bare parent window. SetUp creates the controls first, so that gf_loadParameters
 * has something to show the loaded values in. In the other direction, onCommand changes the value,
 * the check mark and the file in one step.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "core/data_folders.h"
#include "core/parameters.h"
#include "support/temp_folder.h"
#include "ui/window_fixture.h"
#include "win32_standin.h"

namespace {

namespace standin = win32_standin;

// Passes every message on to the procedure that createEdit replaced. All three edit boxes use the
// one kept in MAX_LIVE, so its box has to be created before the others.
LRESULT CALLBACK lf_boxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(MAX_LIVE.replacedProc, hwnd, message, wParam, lParam);
}

class ParameterControlsTest : public hcy::test::WindowStateTest {
 protected:
  void SetUp() override {
    WindowStateTest::SetUp();
    // A relative path keeps the written files below the current folder. A fatal failure in SetUp
    // also keeps the test body from running.
    ASSERT_TRUE(g_parametersPath.is_relative()) << "run the tests through ctest";
    std::filesystem::create_directories(g_dataFolder);
    parent = openWindow();
    WEEK.createWindow(parent, nullptr, 100);
    LOG.createWindow(parent, nullptr, 120);
    MAX_LIVE.createEdit(parent, nullptr, 200, 40, lf_boxProc);
    DESTINATION.createEdit(parent, nullptr, 300, 60, lf_boxProc);
    BLOCK_CALLSIGN.createEdit(parent, nullptr, 500, 60, lf_boxProc);
    g_flushStaticButton.createWindow(parent, nullptr, 400, 90);
  }

  HWND parent = nullptr;
};

TEST_F(ParameterControlsTest, ControlsAreCreatedAsTheWindowNeedsThem) {
  const HWND week = standin::findControl(parent, WEEK.controlId);
  ASSERT_EQ(week, WEEK.hwnd.load());
  EXPECT_TRUE(standin::isEnabled(week));
  EXPECT_FALSE(standin::isChecked(week));
  // No file has been loaded yet, so the check marks show the starting values: LOG on, WEEK off.
  EXPECT_TRUE(standin::isChecked(LOG.hwnd));
  // Edit boxes and buttons wait, disabled, for the end of the start-up.
  EXPECT_FALSE(standin::isEnabled(MAX_LIVE.hwnd));
  EXPECT_NE(MAX_LIVE.replacedProc, nullptr);
  EXPECT_FALSE(standin::isEnabled(g_flushStaticButton.hwnd));
  EXPECT_EQ(standin::textOf(g_flushStaticButton.hwnd), "Flush static");
  RECT place{};
  GetWindowRect(week, &place);
  EXPECT_EQ(place.bottom - place.top, 12);
}

TEST_F(ParameterControlsTest, LoadShowsTheStoredValuesInTheControls) {
  hcy::test::writeFile(g_parametersPath,
                       "<?xml version=\"1.0\"?>\n<parameters>\n"
                       "<parameter name=\"WEEK\" value=\"true\"/>\n<parameter name=\"LOG\" value=\"false\"/>\n"
                       "<parameter name=\"MAX_LIVE\" value=\"999\"/>\n"
                       "<parameter name=\"DESTINATION\" value=\"EDDF\"/>\n"
                       "<parameter name=\"BLOCK_CALLSIGN\" value=\"BAW1,EZY2\"/>\n</parameters>\n");
  gf_loadParameters();
  EXPECT_TRUE(standin::isChecked(WEEK.hwnd));
  EXPECT_FALSE(standin::isChecked(LOG.hwnd));
  // The stored 999 is above the setting's limit and is brought down to 300.
  EXPECT_EQ(standin::textOf(MAX_LIVE.hwnd), "300");
  EXPECT_EQ(standin::textOf(BLOCK_CALLSIGN.hwnd), "BAW1,EZY2");
  // The destination is a plain string here: the start-up fills its box later.
  EXPECT_EQ(DESTINATION.value(), "EDDF");
  EXPECT_EQ(standin::textOf(DESTINATION.hwnd), "");
}

TEST_F(ParameterControlsTest, CheckboxCommandTogglesAndSavesOnlyItsOwnBox) {
  gf_loadParameters();
  // A command with another control's id is refused with false and changes nothing. With its own id
  // WEEK goes from false to true and is saved without a separate call.
  EXPECT_FALSE(WEEK.onCommand(parent, LOG.controlId));
  EXPECT_FALSE(WEEK.value);
  EXPECT_TRUE(WEEK.onCommand(parent, WEEK.controlId));
  EXPECT_TRUE(WEEK.value);
  EXPECT_TRUE(standin::isChecked(WEEK.hwnd));
  EXPECT_NE(hcy::test::readFile(g_parametersPath).find("name=\"WEEK\" value=\"true\""), std::string::npos);
}

}  // namespace
