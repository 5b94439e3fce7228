#include "core/version.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string>

const Version g_programVersion{10, 9, 4};

namespace {

// One number of the JSON form, as the JSON library converts it to int; a
// number beyond int (1e34, or 2^40) has no int value and fails the parse
// instead of being converted.
int lf_versionNumber(const nlohmann::json& object, const char* key) {
  const nlohmann::json& value = object.at(key);
  const bool fits = value.is_number_unsigned()
                        ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                    : value.is_number_integer()
                        ? value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                              value.get<std::int64_t>() <= std::numeric_limits<int>::max()
                    : value.is_number_float()
                        ? value.get<double>() > std::numeric_limits<int>::min() - 1.0 &&
                              value.get<double>() < std::numeric_limits<int>::max() + 1.0
                        : true;  // not a number: the library's own type error
  if (!fits) {
    throw std::out_of_range(std::string("version number out of range: ") + key);
  }
  return value.get<int>();
}

}  // namespace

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
    version.major = lf_versionNumber(object, "major");
    version.minor = lf_versionNumber(object, "minor");
    version.patch = lf_versionNumber(object, "patch");
  } catch (const std::exception&) {
    // An unreadable version keeps what was read before it.
  }
  return version;
}

std::string Version::toString() const { return fmt::format("{}.{}.{}", major, minor, patch); }
