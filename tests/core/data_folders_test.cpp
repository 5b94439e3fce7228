#include "core/data_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/log.h"
#include "core/parameters.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::readFile;
using hcy::test::writeFile;

class DataFoldersTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_parametersPath.is_relative()) << "run the tests through ctest";
    fs::create_directories(g_dataFolder);
    // The simulator's known folders for the detection, inside the test's folder.
    roaming = fs::absolute("roaming");
    local = fs::absolute("local");
    fs::create_directories(roaming);
    fs::create_directories(local);
    setenv("HLCR_APPDATA", roaming.string().c_str(), 1);
    setenv("HLCR_LOCALAPPDATA", local.string().c_str(), 1);
    gf_openLog();
  }

  std::string logText() {
    gf_closeLog();
    return hcy::test::readTextFile("Log.txt");
  }

  // A package folder holding Community and the given official folders.
  static fs::path packages(const fs::path& folder, std::initializer_list<const char*> officials) {
    fs::create_directories(folder / "Community");
    for (const char* official : officials) {
      fs::create_directories(folder / official);
    }
    return folder;
  }

  fs::path roaming;
  fs::path local;
};

TEST_F(DataFoldersTest, CreatesTheMissingFoldersOnceAndNeedsInput) {
  // Without input the last step fails, after all others were made.
  EXPECT_THROW(gf_createFolders(), fs::filesystem_error);
  for (const fs::path* folder : {&g_outputFolder, &g_outputInfoFolder, &g_outputErrorsFolder, &g_airportsFolder,
                                 &g_learnedFolder, &g_learnedStockFolder, &g_learnedSimaddonFolder,
                                 &g_learnedThirdpartyFolder, &g_mySimaddonFolder, &g_myThirdpartyFolder}) {
    EXPECT_TRUE(fs::is_directory(*folder)) << *folder;
  }
  fs::create_directory("input");
  gf_createFolders();
  EXPECT_TRUE(fs::is_directory(g_myRegcodesFolder));
  writeFile(g_outputInfoFolder / "kept.txt", "x");
  EXPECT_NO_THROW(gf_createFolders());
  EXPECT_TRUE(fs::exists(g_outputInfoFolder / "kept.txt"));
  EXPECT_FALSE(fs::exists(g_tbloFolder));
}

TEST_F(DataFoldersTest, PlainFileInPlaceOfAGeneratedFolderStopsTheCreation) {
  fs::create_directories("airports");
  writeFile(g_mySimaddonFolder, "not a folder");
  EXPECT_THROW(gf_createFolders(), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(g_myThirdpartyFolder));
}

TEST_F(DataFoldersTest, TrailingCommunityIsStrippedAndSaved) {
  struct Case {
    const char* stored;
    const char* result;
  };
  for (const Case c : {Case{"D:\\MSFS\\Community", "D:\\MSFS"}, Case{"D:\\MSFS\\community", "D:\\MSFS\\community"},
                       Case{"\\Community", ""}, Case{"D:\\MSFS", "D:\\MSFS"}}) {
    fs::remove(g_parametersPath);
    MSFS_INSTALL_PATH.setValue(c.stored);
    gf_stripCommunity();
    EXPECT_EQ(MSFS_INSTALL_PATH.value(), c.result);
    // Only a changed value is saved.
    const std::string file = readFile(g_parametersPath);
    if (std::string(c.stored) != c.result) {
      EXPECT_NE(file.find(std::string("value=\"") + c.result + "\""), std::string::npos) << file;
    } else {
      EXPECT_TRUE(file.empty()) << file;
    }
  }
  MSFS_2020.value = false;
  MSFS_2024_INSTALL_PATH.setValue("E:\\2024\\Community");
  gf_stripCommunity();
  EXPECT_EQ(MSFS_2024_INSTALL_PATH.value(), "E:\\2024");
}

TEST_F(DataFoldersTest, SteamPackagesFolderWinsWhenComplete) {
  const fs::path steam = packages(roaming / "Microsoft Flight Simulator" / "Packages", {"Official"});
  EXPECT_EQ(gf_detectInstallPath(), steam);
  EXPECT_NE(logText().find("Steam packages:" + steam.string()), std::string::npos);
}

TEST_F(DataFoldersTest, UserCfgOptIsFoundInEachOfItsPlaces) {
  struct Case {
    bool msfs2020;
    fs::path userCfg;
  };
  const std::vector<Case> cases = {
      {true, local / "Packages" / "Microsoft.FlightSimulator_8wekyb3d8bbwe" / "LocalCache" / "UserCfg.opt"},
      {false, local / "Packages" / "Microsoft.Limitless_8wekyb3d8bbwe" / "LocalCache" / "UserCfg.opt"},
      {true, roaming / "Microsoft Flight Simulator" / "UserCfg.opt"},
      {false, roaming / "Microsoft Flight Simulator 2024" / "UserCfg.opt"},
      {true, local / "Packages" / "Microsoft.FlightDashboard_8wekyb3d8bbwe" / "LocalCache" / "UserCfg.opt"},
      {false, local / "MSFSPackages" / "UserCfg.opt"},
  };
  const fs::path sim = packages(fs::absolute("Sim Packages"), {"Official", "Official2024"});
  for (const Case& c : cases) {
    MSFS_2020.value = c.msfs2020;
    writeFile(c.userCfg, "Version 1\nInstalledPackagesPath \"" + sim.string() + "\"\nLast line\n");
    EXPECT_EQ(gf_detectInstallPath(), sim) << c.userCfg;
    fs::remove(c.userCfg);
  }
}

TEST_F(DataFoldersTest, IncompletePackageFoldersAreRefused) {
  // Steam folder without Official: the answer comes from UserCfg.opt.
  packages(roaming / "Microsoft Flight Simulator" / "Packages", {});
  const fs::path sim = packages(fs::absolute("sim"), {"Official"});
  writeFile(local / "MSFSPackages" / "UserCfg.opt", "InstalledPackagesPath \"" + sim.string() + "\"\n");
  EXPECT_EQ(gf_detectInstallPath(), sim);

  // MSFS 2024 needs Official2024, not Official.
  MSFS_2020.value = false;
  EXPECT_EQ(gf_detectInstallPath(), fs::path());
}

TEST_F(DataFoldersTest, OnlyTheFirstLineWithTheKeyCounts) {
  const fs::path sim = packages(fs::absolute("sim"), {"Official"});
  const fs::path userCfg = local / "MSFSPackages" / "UserCfg.opt";
  // Without quotes the whole line is taken as the path: it does not exist.
  writeFile(userCfg, "InstalledPackagesPath " + sim.string() + "\r\nInstalledPackagesPath \"" + sim.string() + "\"\n");
  EXPECT_EQ(gf_detectInstallPath(), fs::path());
  writeFile(userCfg, "InstalledPackagesPath \"" + sim.string() + "\"\nInstalledPackagesPath \"elsewhere\"\n");
  EXPECT_EQ(gf_detectInstallPath(), sim);
  EXPECT_NE(logText().find("UserCfg.opt: InstalledPackagesPath=???"), std::string::npos);
}

// A fuzz input (its first byte chose the simulator and the file's place):
// a packages path longer than the system can look at reads as no path.
TEST_F(DataFoldersTest, PathTooLongToLookAtIsNoPath) {
  const std::string input = readFile(HLCR_TEST_FOLDER "/fuzz_inputs/usercfg_opt/path-too-long");
  ASSERT_GT(input.size(), 1u);
  writeFile(local / "MSFSPackages" / "UserCfg.opt", input.substr(1));
  EXPECT_EQ(gf_detectInstallPath(), fs::path());
  EXPECT_NE(logText().find("UserCfg.opt: InstalledPackagesPath=???"), std::string::npos);
}

TEST_F(DataFoldersTest, NoUserCfgOptAnywhereIsLoggedPlaceByPlace) {
  EXPECT_EQ(gf_detectInstallPath(), fs::path());
  const std::string log = logText();
  const std::vector<std::string> expected = {
      "MSFS detection, no Store:" +
          (local / "Packages" / "Microsoft.FlightSimulator_8wekyb3d8bbwe" / "LocalCache" / "UserCfg.opt").string(),
      "MSFS detection, no Steam1:" + (roaming / "Microsoft Flight Simulator" / "UserCfg.opt").string(),
      "MSFS detection, no Steam2:" +
          (local / "Packages" / "Microsoft.FlightDashboard_8wekyb3d8bbwe" / "LocalCache" / "UserCfg.opt").string(),
      "MSFS detection, no Boxed:" + (local / "MSFSPackages" / "UserCfg.opt").string(),
      "No UserCfg.opt found?",
  };
  std::size_t position = 0;
  for (const std::string& line : expected) {
    position = log.find(line + "\n", position);
    ASSERT_NE(position, std::string::npos) << line << "\n" << log;
  }
}

TEST_F(DataFoldersTest, SimBasePathJoinsTheServedSimulatorsInstallPath) {
  MSFS_INSTALL_PATH.setValue("/sims/2020");
  MSFS_2024_INSTALL_PATH.setValue("/sims/2024");
  EXPECT_EQ(gf_simBasePath("Community"), fs::path("/sims/2020/Community"));
  MSFS_2020.value = false;
  EXPECT_EQ(gf_simBasePath("Community"), fs::path("/sims/2024/Community"));
}

}  // namespace
