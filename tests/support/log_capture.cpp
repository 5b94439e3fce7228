#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/log.h"
#include "support/temp_folder.h"

namespace hcy::test {

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The Windows build writes its text files in text mode: CR LF.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> loggedLines(const std::function<void()>& code) {
  gf_openLog();
  code();
  gf_closeLog();
  const std::vector<std::string> lines = splitLines(readFile("Log.txt"));
  EXPECT_GE(lines.size(), 2U);
  return lines.size() < 2 ? lines : std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
}

}  // namespace hcy::test
