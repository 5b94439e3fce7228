// SHA-256 of a file, to check a downloaded installer against the digest the
// download server publishes with its version.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The digest of `bytes` as 64 lower-case hex digits.
std::string gf_sha256Hex(std::string_view bytes);

// The digest of a file's contents; no result when it cannot be read.
std::optional<std::string> gf_sha256FileHex(const std::filesystem::path& path);
