#include "feed/service_key.h"

#include <windows.h>
// shlobj.h needs the types of windows.h
#include <shlobj.h>

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/exceptions.h"
#include "core/file_ops.h"
#include "core/log.h"
#include "core/utf.h"

std::string g_rtLicenseKey;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kLicenseFileName = "RealTraffic.lic";

// The key of one key file. The file holds one line of JSON: {"License":
// "...", "Name": "..."}. A file that cannot be opened gives the empty text;
// a first line without a "License" text gives "?", which the service then
// refuses as an unknown key.
std::string lf_readLicenseFile(const fs::path& path) {
  std::ifstream stream(path);
  std::error_code error;
  // A folder of that name cannot be opened as a file; on Windows its open
  // fails, elsewhere it opens and reads as empty: the same answer for both.
  if (!stream.is_open() || fs::is_directory(path, error)) {
    return {};
  }
  std::string first;
  json content;
  if (std::getline(stream, first)) {
    content = json::parse(first, nullptr, false);
  } else {
    content = json::value_t::discarded;  // no line: as a line that does not parse
  }
  if (content.is_discarded()) {
    throw hcy::UserErrorException(901, fmt::format("The license file {} is not readable JSON", gf_pathToUtf8(path)));
  }
  if (content.is_object()) {
    const auto key = content.find("License");
    if (key != content.end() && key->is_string()) {
      return key->get<std::string>();
    }
  }
  return kUnreadableKey;
}

}  // namespace

fs::path gf_appDataLicensePath() {
  const fs::path roaming = gf_knownFolderPath(CSIDL_APPDATA);
  if (roaming.empty()) {
    return {};
  }
  return roaming / "InsideSystems" / kLicenseFileName;
}

fs::path gf_workingLicensePath() { return kLicenseFileName; }

std::string gf_findRtLicense() {
  const fs::path appFile = gf_appDataLicensePath();
  const fs::path workingFile = gf_workingLicensePath();
  fs::path chosen = workingFile;
  std::string key;
  // exists() throws for any failure other than the file's absence.
  if (!appFile.empty() && fs::exists(appFile)) {
    const std::string appKey = lf_readLicenseFile(appFile);
    if (!appKey.empty() && fs::exists(workingFile)) {
      const std::string workingKey = lf_readLicenseFile(workingFile);
      if (workingKey != kLicensePlaceholder && workingKey != appKey) {
        throw hcy::UserErrorException(
            900, fmt::format("Two different RealTraffic licenses found: in {} and in {}, remove one of them",
                             gf_pathToUtf8(appFile), gf_pathToUtf8(workingFile)));
      }
    }
    chosen = appFile;
    key = appKey;
  } else {
    key = lf_readLicenseFile(workingFile);
  }
  if (key == kLicensePlaceholder) {
    gf_log(fmt::format("No valid license in {}", gf_pathToUtf8(chosen)));
  }
  if (key.empty() || key == kLicensePlaceholder) {
    throw hcy::UserErrorException(
        899, fmt::format("No RealTraffic license found, fill in your license in {}", gf_pathToUtf8(workingFile)));
  }
  g_rtLicenseKey = key;
  return key;
}

void gf_writeServiceKeyTemplate() {
  const json content = {{"License", kLicensePlaceholder}, {"Name", "not relevant"}};
  std::ofstream stream(kLicenseFileName, std::ios::binary | std::ios::trunc);
  if (stream.is_open()) {
    stream << content.dump();
    stream.flush();
  }
  const bool written = stream.is_open() && stream.good();
  stream.close();
  if (written) {
    gf_log(fmt::format("A RealTraffic license file \"{}\" created to fill in your license", kLicenseFileName));
  } else {
    // Saying "created" here would send the user looking for a file that
    // does not exist.
    gf_logError(fmt::format("A RealTraffic license file \"{}\" could not be created", kLicenseFileName));
  }
}

std::string gf_hideServiceKey(std::string text) {
  const std::string& key = g_rtLicenseKey;
  // Only a real key is hidden: "?" stands for a key file without a key, and
  // the template's placeholder is no secret either; hiding them would blank
  // every '?' (or that phrase) of a logged reply.
  if (key.empty() || key == kUnreadableKey || key == kLicensePlaceholder) {
    return text;
  }
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 3)) {
    text.replace(at, key.size(), "***");
  }
  return text;
}
