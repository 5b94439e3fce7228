// Running a real program of the build from a test (POSIX): the program, the
// stand-in program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hcy::test {

// Starts `arguments[0]` with the arguments and with `environment` ("NAME=value")
// added to this process's environment; its output goes to `output` when given.
pid_t spawnProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::filesystem::path& output = {});

// The exit code of the program once it ended; no result (and the program
// killed) when it did not end within `timeout` or ended on a signal.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace hcy::test
