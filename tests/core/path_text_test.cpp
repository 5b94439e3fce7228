// Paths reach log lines and messages as UTF-8. On Windows a path's narrow
// text (path::string()) is in the ANSI code page and throws for a character
// the code page lacks, so a profile folder named in another script would end
// the start-up; the program's own code never asks for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// This file's own path as the compiler saw it: relative to the build folder
// (the test program's parent) when a compiler cache shortens it.
fs::path lf_sourceFolder() {
  fs::path file(__FILE__);
  if (file.is_relative()) {
    file = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / file;
  }
  return file.parent_path().parent_path().parent_path() / "src";
}

TEST(PathTextTest, NoSourceTurnsAPathIntoItsNarrowText) {
#ifdef _WIN32
  GTEST_SKIP() << "a check of the source tree, found from /proc/self/exe: the Linux build makes it";
#endif
  const fs::path source = lf_sourceFolder();
  ASSERT_TRUE(fs::is_directory(source)) << source;
  std::vector<std::string> found;
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) {
      continue;
    }
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string code = line.substr(0, line.find("//"));
      for (const char* call : {".string()", ".generic_string()", ".filename().string", ".stem().string"}) {
        if (code.find(call) != std::string::npos) {
          found.push_back(fs::relative(entry.path(), source).string() + ":" + std::to_string(number) + ": " + line);
          break;
        }
      }
    }
  }
  EXPECT_GT(files, 100U);
  EXPECT_TRUE(found.empty()) << "use gf_pathToUtf8: " << testing::PrintToString(found);
}

}  // namespace
