// Program and data versions: major.minor.patch; 0.0.0 means no version found.
#pragma once

#include <compare>
#include <string>
#include <string_view>

struct Version {
  int major = 0;
  int minor = 0;
  int patch = 0;

  // The first line of a version file: three numbers with one character
  // between them ("10.9.5"), or a one-line JSON object with "major",
  // "minor" and "patch". Fields read before a failure keep their values.
  static Version parse(std::string_view text);
  std::string toString() const;  // "{}.{}.{}"

  auto operator<=>(const Version&) const = default;  // major, then minor, then patch
};

// The version of this program.
extern const Version g_programVersion;
