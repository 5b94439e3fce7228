// Where the tests of this folder find the source tree (for the bundled
// scenario) and the built halcyra-standin program.
//
// Each can be named by an environment variable (HLCR_SOURCE_DIR,
// HLCR_STANDIN_PROGRAM) or a compile definition of the same name; otherwise
// they are looked up from the test program itself: the source tree as the
// first folder above it that holds tools/scenario, the program in the build
// folder's tools/ beside tests/.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace hcy::test {

inline std::filesystem::path gf_testProgramFolder() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

inline std::filesystem::path gf_sourceTree() {
  if (const char* named = std::getenv("HLCR_SOURCE_DIR"); named != nullptr && *named != '\0') {
    return named;
  }
#ifdef HLCR_SOURCE_DIR
  return HLCR_SOURCE_DIR;
#else
  for (std::filesystem::path folder = gf_testProgramFolder(); !folder.empty(); folder = folder.parent_path()) {
    std::error_code error;
    if (std::filesystem::is_directory(folder / "tools" / "scenario", error)) {
      return folder;
    }
    if (folder == folder.root_path()) {
      break;
    }
  }
  return {};
#endif
}

inline std::filesystem::path gf_standinProgram() {
  if (const char* named = std::getenv("HLCR_STANDIN_PROGRAM"); named != nullptr && *named != '\0') {
    return named;
  }
#ifdef HLCR_STANDIN_PROGRAM
  return HLCR_STANDIN_PROGRAM;
#else
  return gf_testProgramFolder().parent_path() / "tools" / "halcyra-standin";
#endif
}

}  // namespace hcy::test
