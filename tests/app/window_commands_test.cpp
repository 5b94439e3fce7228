// Window commands that end in a restart of the run: switching the simulator,
// asking for a livery scan before the simulator connected, and a new install
// path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "window_app_fixture.h"
#include "airports/addon_airport_files.h"
#include "core/data_folders.h"
#include "core/parameters.h"
#include "engine/sim_client.h"
#include "liveries/livery_scan.h"
#include "ui/init_instance.h"
#include "ui/window_procedure.h"
#include "win32_standin.h"

namespace {

class WindowCommandTest : public hcy::test::WindowAppTest {
 protected:
  void TearDown() override {
    waitForExits();
    WindowAppTest::TearDown();
  }

  void open(const std::map<std::string, std::string>& values = {}) {
    makeInstallation(values);
    gf_loadParameters();
    ASSERT_TRUE(initInstance(nullptr, L"HLCR"));
  }

  static HWND control(const ParameterControl& c) { return GetDlgItem(g_mainWindow.hwnd, c.controlId); }

  static void enter(const ParameterControl& box, const std::string& text) {
    const HWND h = control(box);
    EnableWindow(h, TRUE);
    SetWindowTextW(h, L"");
    win32_standin::typeText(h, std::string_view(text));
    win32_standin::pressEnter(h);
  }

  std::string path(const char* relative) { return (folder() / relative).string(); }
};

TEST_F(WindowCommandTest, SwitchingTheSimulatorScansAgainAfterARestart) {
  open({{"SCAN_LIVERIES", "false"}, {"SCAN_AIRPORTS", "false"}, {"MYSIMADDON24_VERSION", "1.2.3"}});
  std::filesystem::create_directories("output");
  hcy::test::writeFile(g_liveriesScannedPath, "<liveries/>");
  g_liveriesProcessed = true;
  g_airportScanSucceeded = true;  // the served simulator's airports were found
  ALL_INSTALL_PATH.setValue("D:\\MSFS");
  ALL_INSTALL_PATH.showValue();
  ASSERT_TRUE(win32_standin::click(control(MSFS_2020)));
  EXPECT_FALSE(MSFS_2020.value);
  EXPECT_EQ(storedValue("MSFS_2020"), "false");
  EXPECT_FALSE(std::filesystem::exists(g_liveriesScannedPath));
  EXPECT_FALSE(g_liveriesProcessed.load());
  EXPECT_FALSE(g_airportScanSucceeded.load());
  EXPECT_EQ(storedValue("SCAN_LIVERIES"), "true");
  EXPECT_EQ(storedValue("SCAN_AIRPORTS"), "true");
  EXPECT_TRUE(win32_standin::isChecked(control(SCAN_LIVERIES)));
  EXPECT_EQ(storedValue("MYSIMADDON24_VERSION"), "");
  EXPECT_EQ(win32_standin::textOf(control(ALL_INSTALL_PATH)), "");
  EXPECT_TRUE(logHas("Switching Simulator to MSFS 2024"));
  EXPECT_TRUE(exitedFor(RESTART_IPP));
  waitForExits();
  EXPECT_TRUE(logHas("Restarting after 3 seconds"));
}

// The file that cannot be deleted is reported; the switch still restarts.
TEST_F(WindowCommandTest, SwitchGoesOnWhenTheLiveriesFileCannotBeDeleted) {
  open();
  std::filesystem::remove(g_liveriesScannedPath);
  std::filesystem::create_directories(g_liveriesScannedPath / "keep");
  ASSERT_TRUE(win32_standin::click(control(MSFS_2020)));
  EXPECT_NE(errorText().find("LiveriesScanned.xml"), std::string::npos);
  EXPECT_TRUE(exitedFor(RESTART_IPP));
  EXPECT_EQ(storedValue("SCAN_LIVERIES"), "true");
}

TEST_F(WindowCommandTest, LiveryScanAskedForBeforeTheSimulatorConnectedRestartsAtOnce) {
  open({{"SCAN_LIVERIES", "false"}});
  g_beforeSimConnect = true;
  g_liveriesProcessed = true;
  ASSERT_TRUE(win32_standin::click(control(SCAN_LIVERIES)));
  EXPECT_TRUE(logHas("Your liveries will be scanned"));
  EXPECT_FALSE(g_liveriesProcessed.load());
  EXPECT_TRUE(exitedFor(RESTART_IPP));
  waitForExits();
  EXPECT_TRUE(logHas("Restarting after 2 seconds"));
}

struct PathCase {
  const char* name;
  const char* typed;       // under the test's folder
  const char* stored;      // MSFS_INSTALL_PATH afterwards, under the test's folder; "" = unchanged
  const char* message;     // a logged line that starts so
};

class InstallPathTest : public WindowCommandTest, public testing::WithParamInterface<PathCase> {};

TEST_P(InstallPathTest, TypedPathIsCheckedForItsCommunityFolder) {
  const PathCase& c = GetParam();
  open();
  std::filesystem::create_directories("sim3/Community");
  std::filesystem::create_directories("sim2");
  std::filesystem::create_directories("sim4/Community.old");
  const std::string before = MSFS_INSTALL_PATH.value();
  enter(ALL_INSTALL_PATH, path(c.typed));
  const std::vector<std::string> lines = logLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&c](const std::string& l) { return l.rfind(c.message, 0) == 0; }))
      << c.message;
  if (*c.stored != '\0') {
    EXPECT_EQ(MSFS_INSTALL_PATH.value(), path(c.stored));
    EXPECT_EQ(storedValue("MSFS_INSTALL_PATH"), path(c.stored));
    EXPECT_TRUE(exitedFor(RESTART_IPP));
  } else {
    EXPECT_EQ(MSFS_INSTALL_PATH.value(), before);
    EXPECT_FALSE(g_exitInProgress.load());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallPathTest,
    testing::Values(PathCase{"CommunityFolder", "sim3/Community", "sim3", "Community path found, HLCR will restart ..."},
                    PathCase{"TrailingSeparator", "sim3/Community/", "sim3", "Community path found, HLCR will restart"},
                    PathCase{"FolderHoldingCommunity", "sim3", "sim3", "Community path found, HLCR will restart"},
                    PathCase{"Missing", "nowhere", "", "This install path does not exist: "},
                    PathCase{"NoCommunityInside", "sim2", "", "This path exists but is not a path to Community ..."},
                    PathCase{"CommunityWithExtension", "sim4/Community.old", "",
                             "This path exists but is not a path to Community ..."}),
    [](const testing::TestParamInfo<PathCase>& param) { return param.param.name; });

}  // namespace
