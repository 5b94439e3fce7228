// The add-on airport scan on a machine where no scan task can be started:
// the scan still does all its work on its own threads, and every task slot
// its drivers took for a task that never started is free again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "airports/addon_airport_files.h"
#include "airports/addon_airport_scan.h"
#include "airports/airport_data.h"
#include "core/data_folders.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/scan_tasks.h"
#include "core/utf.h"
#include "core/window_state.h"
#include "liveries/aircraft_lookups.h"
#include "support/bgl_builder.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace hcy::test;
using testing::Contains;

void lf_refuseThread() { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }

class AddonScanWithoutThreads : public InTempFolder {
 protected:
  void SetUp() override {
    g_exitInProgress = false;
    g_runningTasks = 0;
    // Room for every slot a failed start could keep: a kept slot shows in
    // the count instead of holding the scan up.
    g_taskLimit = 64;
    g_addonFoldersReady = true;
    MSFS_2020.value = true;
    SCAN_AIRPORTS.value = true;
    MSFS_INSTALL_PATH.setValue(gf_pathToUtf8(folder() / "sim"));
    MSFS_2024_INSTALL_PATH.setValue(gf_pathToUtf8(folder() / "sim"));
    g_dbSimAddons20 = {};
    g_dbPublisherGroups = {{"TropicalSim"}};
    g_airports = {};
    fs::create_directories("input");
    fs::create_directories(g_parametersPath.parent_path());
    gf_createFolders();
    g_scanTaskStartHook = &lf_refuseThread;
  }

  void TearDown() override {
    g_scanTaskStartHook = nullptr;
    g_runningTasks = 0;
    g_dbPublisherGroups = {};
  }
};

TEST_F(AddonScanWithoutThreads, EveryFileAndOfflineTestIsDoneAndEverySlotIsFreeAgain) {
  const std::vector<std::string> codes = {"MMUN", "MMMX", "MROC"};
  for (const std::string& code : codes) {
    writeFile("sim/Community/tropicalsim-" + code + "/scenery/airport.bgl",
              bglFile({bglAirport(code, 0, {bglParkingList({BglParking{}})})}));
    // The offline test's scratch file cannot be made: a verdict without a
    // server.
    fs::create_directories(code + ".xml");
  }

  const std::vector<std::string> log = loggedLines([] { gf_scanAddonAirports(); });

  for (const std::string& code : codes) {
    EXPECT_TRUE(fs::exists(g_myThirdpartyFolder / (code + ".xml"))) << code;
    EXPECT_THAT(log, Contains("===> " + code + " Not suitable for offline learning"));
  }
  EXPECT_EQ(g_runningTasks.load(), 0);
}

}  // namespace
