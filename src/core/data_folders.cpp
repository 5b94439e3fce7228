#include "core/data_folders.h"

#include <shlobj.h>

#include <fmt/format.h>

#include <array>
#include <string>
#include <system_error>

#include "core/file_ops.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/utf.h"
#include "core/text_files.h"

namespace fs = std::filesystem;

// Each path is built after the paths it is made of (one translation unit, so
// they are initialised in the order written).
const fs::path g_docsFolder = "docs";
const fs::path g_inputFolder = "input";
const fs::path g_myRegcodesFolder = g_inputFolder / "my_regcodes";
const fs::path g_outputFolder = "output";
const fs::path g_liveriesScannedPath = g_outputFolder / "LiveriesScanned.xml";
const fs::path g_outputInfoFolder = g_outputFolder / "info";
const fs::path g_outputErrorsFolder = g_outputFolder / "errors";
const fs::path g_airportsFolder = "airports";
const fs::path g_myParkAirportsPath = g_airportsFolder / "my_park_airports.txt";
const fs::path g_learnedFolder = g_airportsFolder / "learned";
const fs::path g_learnedStockFolder = g_learnedFolder / "stock";
const fs::path g_learnedSimaddonFolder = g_learnedFolder / "simaddon";
const fs::path g_learnedThirdpartyFolder = g_learnedFolder / "thirdparty";
const fs::path g_mySimaddonFolder = g_airportsFolder / "my_simaddon";
const fs::path g_myThirdpartyFolder = g_airportsFolder / "my_thirdparty";
const fs::path g_tbloFolder = "TBLO";
const fs::path g_versionFilePath = "version.json";
const fs::path g_installerExePath = "install_new_version.exe";

const fs::path g_dataFolder = gf_knownFolderPath(CSIDL_APPDATA) / "HLCR";
const fs::path g_parametersPath = g_dataFolder / "parameters.xml";

const char* const g_communityName = "Community";
const char* const g_officialName = "Official";
const char* const g_official2024Name = "Official2024";

void gf_createFolders() {
  const std::array<const fs::path*, 11> folders = {
      &g_outputFolder,       &g_outputInfoFolder,        &g_outputErrorsFolder,     &g_airportsFolder,
      &g_learnedFolder,      &g_learnedStockFolder,      &g_learnedSimaddonFolder,  &g_learnedThirdpartyFolder,
      &g_mySimaddonFolder,   &g_myThirdpartyFolder,      &g_myRegcodesFolder};
  for (const fs::path* folder : folders) {
    // For the two folders of generated airport files a plain file of that
    // name does not count: the folder is created all the same, and fails.
    const bool present = (folder == &g_mySimaddonFolder || folder == &g_myThirdpartyFolder)
                             ? fs::is_directory(*folder)
                             : fs::exists(*folder);
    if (!present) {
      fs::create_directory(*folder);
    }
  }
}

namespace {

StringParameter& lf_installPathParameter() { return MSFS_2020.value ? MSFS_INSTALL_PATH : MSFS_2024_INSTALL_PATH; }

std::string lf_storePackageFamily() {
  return MSFS_2020.value ? "Microsoft.FlightSimulator_8wekyb3d8bbwe" : "Microsoft.Limitless_8wekyb3d8bbwe";
}

std::string lf_simFolderName() {
  return MSFS_2020.value ? "Microsoft Flight Simulator" : "Microsoft Flight Simulator 2024";
}

fs::path lf_steamPackagesPath() {
  const fs::path packages = gf_knownFolderPath(CSIDL_APPDATA) / lf_simFolderName() / "Packages";
  if (!fs::exists(packages)) {
    return {};
  }
  gf_logString(fmt::format("Steam packages:{}", gf_pathToUtf8(packages)));
  return packages;
}

bool lf_isPackagesFolder(const fs::path& folder) {
  return !folder.empty() && fs::exists(folder) && fs::exists(folder / g_communityName) &&
         fs::exists(folder / (MSFS_2020.value ? g_officialName : g_official2024Name));
}

fs::path lf_findUserCfgOpt() {
  const fs::path local = gf_knownFolderPath(CSIDL_LOCAL_APPDATA);
  const fs::path roaming = gf_knownFolderPath(CSIDL_APPDATA);
  struct Place {
    fs::path path;
    const char* missLine;
  };
  const std::array<Place, 4> places = {{
      {local / "Packages" / lf_storePackageFamily() / "LocalCache" / "UserCfg.opt", "MSFS detection, no Store:{}"},
      {roaming / lf_simFolderName() / "UserCfg.opt", "MSFS detection, no Steam1:{}"},
      {local / "Packages" / "Microsoft.FlightDashboard_8wekyb3d8bbwe" / "LocalCache" / "UserCfg.opt",
       "MSFS detection, no Steam2:{}"},
      {local / "MSFSPackages" / "UserCfg.opt", "MSFS detection, no Boxed:{}"},
  }};
  for (const Place& place : places) {
    if (fs::exists(place.path)) {
      return place.path;
    }
    gf_logString(fmt::format(fmt::runtime(place.missLine), gf_pathToUtf8(place.path)));
  }
  return places.back().path;
}

// True when the line names the packages path; `found` is then that path, or
// empty when it is not quoted properly or does not exist.
bool lf_parsePackagesPathLine(const std::string& line, fs::path& found) {
  if (line.find("InstalledPackagesPath") == std::string::npos) {
    return false;
  }
  std::string value;
  const std::size_t open = line.find('"');
  if (open == std::string::npos) {
    value = line;
  } else {
    const std::size_t close = line.find('"', open + 1);
    if (close != std::string::npos) {
      value = line.substr(open + 1, close - open - 1);
    }
  }
  // The file is the simulator's, and may hold anything: a path the system
  // cannot even look at (too long, say) is as good as a missing one. So is a
  // text that is not UTF-8: Windows' paths are UTF-16, and its conversion
  // throws (Linux takes the bytes as they are, and finds no such path).
  try {
    found = value.empty() ? fs::path() : gf_utf8ToPath(value);
  } catch (const fs::filesystem_error&) {
    found.clear();
  }
  std::error_code error;
  if (!found.empty() && !fs::exists(found, error)) {
    found.clear();
  }
  return true;
}

fs::path lf_readInstalledPackagesPath() {
  const fs::path userCfg = lf_findUserCfgOpt();
  if (!fs::exists(userCfg)) {
    gf_log("No UserCfg.opt found?");
    return {};
  }
  fs::path found;
  if (const auto lines = gf_readFileLines(userCfg, 32)) {
    for (const std::string& line : *lines) {
      if (lf_parsePackagesPathLine(line, found)) {
        break;
      }
    }
  }
  gf_logString(fmt::format("UserCfg.opt: InstalledPackagesPath={}", found.empty() ? "???" : gf_pathToUtf8(found)));
  return found;
}

}  // namespace

void gf_stripCommunity() {
  static constexpr std::string_view suffix = "\\Community";
  StringParameter& installPath = lf_installPathParameter();
  const std::string value = installPath.value();
  if (value.size() >= suffix.size() && value.compare(value.size() - suffix.size(), suffix.size(), suffix) == 0) {
    installPath.set(value.substr(0, value.size() - suffix.size()));
  }
}

fs::path gf_detectInstallPath() {
  const fs::path steam = lf_steamPackagesPath();
  if (lf_isPackagesFolder(steam)) {
    return steam;
  }
  const fs::path fromUserCfg = lf_readInstalledPackagesPath();
  return lf_isPackagesFolder(fromUserCfg) ? fromUserCfg : fs::path();
}

fs::path gf_simBasePath(const fs::path& relative) {
  return gf_utf8ToPath(lf_installPathParameter().value()) / relative;
}
