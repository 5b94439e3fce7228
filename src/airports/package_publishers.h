// Who published an installed add-on airport: from the BGL file's path, from
// the data base's publisher names, or from the manifest.json of the package
// that holds the file. The archived airport files of third party airports
// are filed by this publisher name.
//
// Called by the linking of decoded airports, on several tasks at once (it
// only reads); every line goes to the scan log.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The three members of a package's manifest.json that say who made it.
struct ManifestInfo {
  std::string manufacturer;
  std::string creator;
  std::string title;
};

struct PublisherInfo {
  std::string publisher = "unknown";  // "simaddon", a data base publisher name, or "unknown"
  std::string manufacturer;
  std::string creator;
  std::string title;
};

// The publisher of the BGL file at `bglPath` (the path as UTF-8 text).
PublisherInfo gf_findPublisher(const std::string& bglPath);

// The manifest of the package that holds the BGL file; none when no
// manifest is found or none can be read.
std::optional<ManifestInfo> gf_searchManifest(const std::string& bglPath);

// The folder's manifest.json (exactly that name); empty when it has none.
std::filesystem::path gf_findManifest(const std::filesystem::path& folder);
// The manifest's three members; none when the file cannot be read. A text
// that is no JSON object, or a member that is neither a text nor null,
// throws.
std::optional<ManifestInfo> gf_readManifest(const std::filesystem::path& file);
