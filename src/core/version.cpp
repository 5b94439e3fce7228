#include "core/version.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <regex>

const Version g_programVersion{10, 9, 4};

Version Version::parse(std::string_view text) {
  Version version;
  if (text.empty()) {
    return version;
  }
  try {
    // Any single character separates the numbers, nothing may stand around.
    static const std::regex threeNumbers(R"((\d+).(\d+).(\d+))");
    std::match_results<std::string_view::const_iterator> parts;
    if (std::regex_match(text.begin(), text.end(), parts, threeNumbers)) {
      version.major = std::stoi(parts[1].str());
      version.minor = std::stoi(parts[2].str());
      version.patch = std::stoi(parts[3].str());
      return version;
    }
    const nlohmann::json object = nlohmann::json::parse(text);
    version.major = object.at("major").get<int>();
    version.minor = object.at("minor").get<int>();
    version.patch = object.at("patch").get<int>();
  } catch (const std::exception&) {
    // An unreadable version keeps what was read before it.
  }
  return version;
}

std::string Version::toString() const { return fmt::format("{}.{}.{}", major, minor, patch); }
