// The least form of names whose own code has not landed yet.
#pragma once

#include <filesystem>
#include <string>

std::filesystem::path gf_icaoXmlPath(const std::string& code);
std::filesystem::path gf_icaoTxtPath(const std::string& code);
bool gf_offlineLearningSuitable(const std::string& code);
