// The path texts the livery scan works on. Its rules (the folder cut at the
// last backslash, the IVAO folder patterns, the report lines) are written for
// Windows path texts, so every path is turned into UTF-8 with backslashes
// before a rule looks at it, whatever separator the platform uses.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// UTF-8, every separator a backslash.
std::string gf_backslashPathText(const std::filesystem::path& path);

// The path named by such a text (backslashes are separators again).
std::filesystem::path gf_pathFromBackslashText(std::string_view text);
