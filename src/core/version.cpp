#include "core/version.h"

#include <fmt/format.h>

const Version g_programVersion{10, 9, 4};

std::string Version::text() const { return fmt::format("{}.{}.{}", major, minor, patch); }
