// A working folder for the tests of the add-on airport scan: the program's
// folders, an MSFS 2020 install in sim/ with an empty Community folder, no
// scan under way and the scan's globals as at start-up.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "airports/addon_airport_files.h"
#include "airports/addon_airport_scan.h"
#include "airports/airport_data.h"
#include "airports/bgl_decoder.h"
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
  }
};

// A decoder whose files finish in the reverse of `order`: each waits until
// every file after it in `order` has ended, then runs `inner`; a file not in
// `order` waits for none. The files' keys are noted as they end, also when
// `inner` throws.
template <typename Key>
class ReverseFinishing {
 public:
  using KeyOf = std::function<Key(const std::filesystem::path&)>;

  ReverseFinishing(std::vector<Key> order, KeyOf keyOf, AirportFileDecoder inner)
      : order_(std::move(order)), keyOf_(std::move(keyOf)), inner_(std::move(inner)) {}

  AirportFileDecoder decoder() {
    return [this](BglFile& file) {
      const Key key = keyOf_(file.path());
      const auto at = std::find(order_.begin(), order_.end(), key);
      const std::size_t later = at == order_.end() ? 0 : static_cast<std::size_t>(order_.end() - at - 1);
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return finished_.size() >= later; });
      }
      try {
        inner_(file);
      } catch (...) {
        ended(key);
        throw;
      }
      ended(key);
    };
  }

  std::vector<Key> finished() {
    const std::lock_guard lock(mutex_);
    return finished_;
  }

 private:
  void ended(const Key& key) {
    const std::lock_guard lock(mutex_);
    finished_.push_back(key);
    changed_.notify_all();
  }

  const std::vector<Key> order_;
  const KeyOf keyOf_;
  const AirportFileDecoder inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Key> finished_;
};

}  // namespace hcy::test
