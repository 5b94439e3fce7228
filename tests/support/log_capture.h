// Reading what the program wrote to Log.txt in a test's working folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace hcy::test {

// The text split into lines, without their line ends (LF or CR LF).
std::vector<std::string> splitLines(const std::string& text);

// Runs `code` with a fresh log open and returns the lines it logged (the
// header and the closing time line left out).
std::vector<std::string> loggedLines(const std::function<void()>& code);

}  // namespace hcy::test
