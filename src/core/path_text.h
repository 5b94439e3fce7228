// The one conversion between path objects and the narrow texts that settings,
// log lines and files hold (UTF-8 in memory).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

std::filesystem::path gf_pathFromText(std::string_view text);
std::string gf_pathText(const std::filesystem::path& path);
