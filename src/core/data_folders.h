// The program's data folders, relative to the working folder (the
// installation folder).
#pragma once

#include <filesystem>

// airports/my_thirdparty: airport files generated from publishers' add-on
// airports.
extern const std::filesystem::path g_myThirdpartyFolder;
