// Writes small zip archives for tests: entries in the given order; a name
// ending in '/' is a folder entry.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace hcy::test {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;  // name, content

void writeZip(const std::filesystem::path& path, const ZipEntries& entries);

}  // namespace hcy::test
