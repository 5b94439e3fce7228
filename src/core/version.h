// Program and data versions: major.minor.patch.
#pragma once

#include <string>

struct Version {
  int major = 0;
  int minor = 0;
  int patch = 0;

  std::string text() const;  // "{}.{}.{}"
};

// The version of this program.
extern const Version g_programVersion;
