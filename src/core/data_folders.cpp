#include "core/data_folders.h"

const std::filesystem::path g_myThirdpartyFolder = std::filesystem::path("airports") / "my_thirdparty";
