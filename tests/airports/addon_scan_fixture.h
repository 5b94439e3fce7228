// A working folder for the tests of the add-on airport scan: the program's
// folders, an MSFS 2020 install in sim/ with an empty Community folder, no
// scan under way and the scan's globals as at start-up.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "airports/addon_airport_files.h"
#include "airports/airport_data.h"
#include "airports/scan_log.h"
#include "core/data_folders.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/scan_tasks.h"
#include "core/utf.h"
#include "liveries/aircraft_lookups.h"
#include "support/temp_folder.h"

namespace hcy::test {

class AddonScanFolder : public InTempFolder {
 protected:
  void SetUp() override {
    g_exitInProgress = false;
    g_userClosed = false;
    g_airportScanLog.clear();
    g_airportScanSucceeded = false;
    g_tbloCount = 0;
    g_runningTasks = 0;
    g_addonFoldersReady = true;
    g_airportNamesReady = true;
    g_taskLimit = 4;
    MSFS_2020.value = true;
    SCAN_AIRPORTS.value = true;
    MSFS_INSTALL_PATH.setValue(gf_pathToUtf8(folder() / "sim"));
    MSFS_2024_INSTALL_PATH.setValue(gf_pathToUtf8(folder() / "sim"));
    g_dbPublisherGroups = {};
    g_dbSimAddons20 = {"KSEA"};
    g_airports = {Airport{"EHAM", "AMS", 52.3, 4.76, -11.0F}};
    g_airportNames = {};
    std::filesystem::create_directories("input");
    std::filesystem::create_directories(g_parametersPath.parent_path());
    gf_createFolders();
    std::filesystem::create_directories("sim/Community");
  }

  void TearDown() override {
    g_exitInProgress = false;
    g_runningTasks = 0;
    g_airportNames.clear();
    g_airportNamesReady = true;
  }
};

}  // namespace hcy::test
