// Runs a test in a fresh temporary working folder of its own, removed after
// the test. Each test runs as its own process (gtest_discover_tests), so
// changing the working folder never disturbs another test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hcy::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// A test fixture whose tests run inside a TempFolder.
class InTempFolder : public ::testing::Test {
 protected:
  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  TempFolder folder_;
};

// Reads a whole file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Reads a text file the program wrote. On Windows the program writes in text
// mode, so its line ends are CR LF there: they are read back as LF, and a test
// compares one text on both systems. Elsewhere the bytes as they are.
std::string readTextFile(const std::filesystem::path& path);

// The text with Windows' CR LF line ends as LF (on Windows only, as above).
std::string withLfLineEnds(std::string text);

// A path text in the form the system writes it: on Windows the '/' between
// folders is '\' (what std::filesystem gives there); elsewhere unchanged.
std::string nativePath(std::string_view text);

// Writes bytes to a file, creating its folders.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// The names of the entries directly in a folder, sorted.
std::vector<std::string> entryNames(const std::filesystem::path& folder);

}  // namespace hcy::test
