// Where the program keeps its data: folders relative to the working folder
// (the installation folder), the user's folder under the roaming
// application-data folder, and the served simulator's package folder.
#pragma once

#include <filesystem>

extern const std::filesystem::path g_docsFolder;
extern const std::filesystem::path g_inputFolder;
extern const std::filesystem::path g_myRegcodesFolder;
extern const std::filesystem::path g_outputFolder;
extern const std::filesystem::path g_liveriesScannedPath;
extern const std::filesystem::path g_outputInfoFolder;
extern const std::filesystem::path g_outputErrorsFolder;
extern const std::filesystem::path g_airportsFolder;
extern const std::filesystem::path g_myParkAirportsPath;
extern const std::filesystem::path g_learnedFolder;
extern const std::filesystem::path g_learnedStockFolder;
extern const std::filesystem::path g_learnedSimaddonFolder;
extern const std::filesystem::path g_learnedThirdpartyFolder;
extern const std::filesystem::path g_mySimaddonFolder;
extern const std::filesystem::path g_myThirdpartyFolder;
extern const std::filesystem::path g_tbloFolder;
extern const std::filesystem::path g_versionFilePath;
extern const std::filesystem::path g_installerExePath;

// The user's folder of the program (roaming application data + HLCR) and the
// settings file in it.
extern const std::filesystem::path g_dataFolder;
extern const std::filesystem::path g_parametersPath;

// Folder names inside the simulator's package folder.
extern const char* const g_communityName;    // "Community"
extern const char* const g_officialName;     // "Official" (MSFS 2020)
extern const char* const g_official2024Name; // "Official2024"

// Creates the writable folders of the working folder that are missing, in a
// fixed order, each as a single folder; throws a file-system error when one
// cannot be created.
void gf_createFolders();

// Removes a trailing "\Community" from the served simulator's install path
// and saves it when it changed.
void gf_stripCommunity();

// The served simulator's package folder (the one that holds Community and
// its official folder), from the Steam folder or UserCfg.opt; empty when
// none is found.
std::filesystem::path gf_detectInstallPath();

// The served simulator's install path joined with `relative`.
std::filesystem::path gf_simBasePath(const std::filesystem::path& relative);
