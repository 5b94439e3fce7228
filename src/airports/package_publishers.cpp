/*
 * Finds the publisher of an airport file from its path and, failing that, from a package manifest
 * near it. gf_findPublisher tries the path text first and calls gf_searchManifest just when that
 * names no one; the manifest's manufacturer is then tried before its creator. Each step leaves a
 * line in the scan log. A broken manifest is logged and treated as no manifest.
 */
#include "airports/package_publishers.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <vector>

#include "airports/scan_log.h"
#include "core/text.h"
#include "core/text_files.h"
#include "core/utf.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSimaddon = "simaddon";
constexpr const char* kUnknown = "unknown";
constexpr const char* kCommunity = "Community";

// Windows writes '\', but a path put together by hand may hold '/' too;
// both end a folder name.
std::string lf_member(const nlohmann::json& document, const char* name) {
  // An absent or null member reads as an empty text, which gf_findPublisher skips.
  const auto found = document.find(name);
  if (found == document.end() || found->is_null()) {
    return {};
  }
  return found->get<std::string>();  // another kind of value throws
}

// The manifest file's " found" line, then what it holds.
std::optional<ManifestInfo> lf_readFound(const fs::path& manifest) {
  // Logged before reading, so the log names the file even when parsing it throws.
  gf_addScanLogLine(gf_pathToUtf8(manifest) + " found");
  return gf_readManifest(manifest);
}

// The package folder of a file below Community: Community\<package>.
std::optional<fs::path> lf_communityPackage(const std::string& bglPath) {
  const std::size_t community = bglPath.find(kCommunity);
  if (community == std::string::npos) {
    return std::nullopt;
  }
  // The first separator follows "Community" itself and the second ends the package name:
  // "D:\Community\pkg\scenery\a.bgl" gives "D:\Community\pkg". A file lying directly in Community
  // has just one and gives nothing.
  int separators = 0;
  for (std::size_t i = community + std::string_view(kCommunity).size(); i < bglPath.size(); ++i) {
    if (gf_isPathSeparator(bglPath[i]) && ++separators == 2) {
      return gf_utf8ToPath(bglPath.substr(0, i));
    }
  }
  return std::nullopt;
}

}  // namespace

// Looks in the folder itself, not below it. An empty path means no manifest or no such folder.
fs::path gf_findManifest(const fs::path& folder) {
  if (!fs::is_directory(folder)) {
    return {};
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const fs::path& file = entry.path();
    if (entry.is_regular_file() && file.extension() == ".json" && file.stem() == "manifest") {
      return file;
    }
  }
  return {};
}

std::optional<ManifestInfo> gf_readManifest(const fs::path& file) {
  const std::optional<std::vector<std::string>> lines = gf_readFileLines(file, 48);
  if (!lines) {
    return std::nullopt;
  }
  std::string text;
  for (const std::string& line : *lines) {
    // Joined without line breaks, which JSON does not need between its tokens.
    text += line;
  }
  const nlohmann::json document = nlohmann::json::parse(text);
  // An array or a bare number is valid JSON too, but has no members to look up.
  if (!document.is_object()) {
    throw std::runtime_error(fmt::format("{} holds no JSON object", gf_pathToUtf8(file)));
  }
  return ManifestInfo{lf_member(document, "manufacturer"), lf_member(document, "creator"),
                      lf_member(document, "title")};
}

std::optional<ManifestInfo> gf_searchManifest(const std::string& bglPath) {
  try {
    if (const std::optional<fs::path> package = lf_communityPackage(bglPath); package && fs::exists(*package)) {
      if (const fs::path manifest = gf_findManifest(*package); !manifest.empty()) {
        // A manifest in the package folder ends the search, even when it could not be read.
        return lf_readFound(manifest);
      }
    }
    // Otherwise every folder above the file, from the root down. Each is
    // the path built so far, so that a folder name which also occurs inside
    // an earlier name (pkg in pkg-data) still names its own folder.
    fs::path folder;
    // The file name is left off, and the outermost readable manifest wins: for "pkg\scenery\a.bgl"
    // pkg is tried before pkg\scenery.
    for (const fs::path& component : gf_utf8ToPath(bglPath).parent_path()) {
      folder /= component;
      if (const fs::path manifest = gf_findManifest(folder); !manifest.empty()) {
        if (std::optional<ManifestInfo> info = lf_readFound(manifest)) {
          return info;
        }
      }
    }
  } catch (const std::exception& error) {
    // An exception at one manifest ends the whole search, so folders further down are not tried.
    gf_addScanLogLine(fmt::format("exception in lf_searchManifest: {}", error.what()));
  }
  return std::nullopt;
}

PublisherInfo gf_findPublisher(const std::string& bglPath) {
  gf_addScanLogLine(fmt::format("\nTry find publisher in: {}", bglPath));
  PublisherInfo result;
  if (gf_containsRegexIcase(bglPath, "microsoft-airport") || gf_containsRegexIcase(bglPath, "asobo-airport")) {
    result.publisher = kSimaddon;
    gf_addScanLogLine(fmt::format("from filename => publisher {}", kSimaddon));
    return result;
  }
  // gf_publisherOf answers "unknown" when it recognises nothing, so that text is compared and not
  // an empty one.
  if (std::string publisher = gf_publisherOf(bglPath); publisher != kUnknown) {
    gf_addScanLogLine(fmt::format("publisher \"{}\" found", publisher));
    result.publisher = std::move(publisher);
    return result;
  }
  const std::optional<ManifestInfo> manifest = gf_searchManifest(bglPath);
  if (!manifest) {
    gf_addScanLogLine(fmt::format("{}No publisher found", "===> "));
    return result;
  }
  // Copied before the lookups, so the caller gets the manifest's texts even when no publisher is
  // recognised.
  result.manufacturer = manifest->manufacturer;
  result.creator = manifest->creator;
  result.title = manifest->title;
  if (!result.manufacturer.empty()) {
    if (std::string publisher = gf_publisherOf(result.manufacturer); publisher != kUnknown) {
      gf_addScanLogLine(fmt::format("from manifest.json: manufacturer \"{}\" => publisher \"{}\"",
                                    result.manufacturer, publisher));
      result.publisher = std::move(publisher);
      return result;
    }
  }
  // Reached when the manufacturer was empty or not recognised.
  if (!result.creator.empty()) {
    if (std::string publisher = gf_publisherOf(result.creator); publisher != kUnknown) {
      gf_addScanLogLine(
          fmt::format("from manifest.json creator \"{}\" => publisher \"{}\"", result.creator, publisher));
      result.publisher = std::move(publisher);
      return result;
    }
  }
  gf_addScanLogLine(
      fmt::format("no valid info found in manifest about publisher, manufacturer:\"{}\", creator:\"{}\" {}",
                  result.manufacturer, result.creator, bglPath));
  return result;
}
