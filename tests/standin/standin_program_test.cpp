// The halcyra-standin program as scripts and end-to-end tests run it: start,
// port file, requests, log lines, stop on SIGTERM.
#include "core/clock.h"
#include "source_tree.h"
#include "standin/scenario_service.h"
#include "standin/service_replies.h"
#include "support/temp_folder.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using hcy::standin::json;
using hcy::test::readFile;
using hcy::test::writeFile;

// Generous: only a machine under heavy load comes near them.
constexpr auto kStartTimeout = 20s;
constexpr auto kExitTimeout = 20s;

const char* const kScenario = R"({
  "airport": {"icao": "EGLL", "latitude": 51.4775, "longitude": -0.4614, "elevation": 83, "qnh": 1009},
  "startOffset": 10,
  "aircraft": [{"hexId": "4074a1", "callsign": "BAW4KX", "type": "A320", "track": [
    {"t": 0, "lat": 51.47, "lon": -0.45, "alt": 83, "gs": 0, "trk": 90, "gnd": true},
    {"t": 100000, "lat": 51.47, "lon": -0.45, "alt": 83, "gs": 0, "trk": 90, "gnd": true}]}]
})";

class Program {
 public:
  // Starts the program with stdout and stderr into files of the working folder.
  explicit Program(const std::vector<std::string>& arguments) {
    const std::string program = hcy::test::gf_standinProgram().string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
      pid_ = -1;
      ADD_FAILURE() << "cannot start " << program << " (build the halcyra-standin target first)";
    }
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The exit code once the program ended; nullopt when it is still running
  // after the timeout.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = kExitTimeout) {
    const auto giveUp = hcy::steadyNow() + timeout;
    while (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (hcy::steadyNow() > giveUp) {
        return std::nullopt;
      }
      hcy::sleepFor(10ms);
    }
    return std::nullopt;
  }

  void signal(int number) const {
    if (pid_ > 0) {
      kill(pid_, number);
    }
  }

 private:
  pid_t pid_ = -1;
};

// The port the program wrote; 0 when no file came within the timeout.
int lf_waitForPort(const fs::path& file) {
  const auto giveUp = hcy::steadyNow() + kStartTimeout;
  while (hcy::steadyNow() < giveUp) {
    const std::string text = readFile(file);
    if (!text.empty()) {
      return std::stoi(text);
    }
    hcy::sleepFor(10ms);
  }
  return 0;
}

class StandinProgramTest : public hcy::test::InTempFolder {};

TEST_F(StandinProgramTest, ServesTheScenarioAndDownloadsUntilSigterm) {
  writeFile("egll.json", kScenario);
  writeFile("downloads/release/version.json", "10.9.5\n");
  for (const int signalNumber : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signalNumber);
    Program program({"--scenario", "egll.json", "--port", "0", "--downloads", "downloads", "--port-file", "port.txt",
                     "--rrl", "5"});
    const int port = lf_waitForPort("port.txt");
    ASSERT_GT(port, 0) << readFile("stderr.txt");
    httplib::Client client("127.0.0.1", port);
    const httplib::Result login =
        client.Post("/v4/auth", "license=KEY&software=HLCR_10.9.4", "application/x-www-form-urlencoded");
    ASSERT_TRUE(login);
    EXPECT_EQ(json::parse(login->body)["rrl"], 5);
    const std::string traffic =
        fmt::format("GUID={}&top=51.64&bottom=51.30&left=-0.76&right=-0.22&querytype=locationtraffic&toffset=0",
                    hcy::standin::standinGuid);
    const httplib::Result live = client.Post("/v4/traffic", traffic, "application/x-www-form-urlencoded");
    ASSERT_TRUE(live);
    const json reply = json::parse(live->body);
    EXPECT_EQ(reply["data"].size(), 1u);
    // Stamped with the real time.
    const double stamp = reply["data"]["4074a1"][hcy::standin::live::timestamp].get<double>();
    EXPECT_NEAR(stamp, hcy::standin::gf_epochNow(), 60.0);
    const httplib::Result download = client.Get("/downloads/release/version.json");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->body, "10.9.5\n");

    program.signal(signalNumber);
    EXPECT_EQ(program.waitForExit(), 0);
    EXPECT_FALSE(fs::exists("port.txt"));
    const std::string log = readFile("stdout.txt");
    EXPECT_NE(log.find("POST /v4/auth auth software HLCR_10.9.4 -> 200 status 200, type 2, rrl 5"), std::string::npos)
        << log;
    EXPECT_NE(log.find("POST /v4/traffic location traffic box 51.64/51.30/-0.76/-0.22 toffset 0 -> 200 status 200, "
                       "1 aircraft"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("GET /downloads/release/version.json download -> 200 (7 bytes)"), std::string::npos) << log;
    // Neither the key nor the login's GUID reaches the log.
    EXPECT_EQ(log.find("KEY"), std::string::npos);
    EXPECT_EQ(log.find(hcy::standin::standinGuid), std::string::npos);
  }
}

TEST_F(StandinProgramTest, RefusesBadStartsWithAReason) {
  writeFile("egll.json", kScenario);
  writeFile("broken.json", R"({"airport": {"icao": "EGLL"}})");
  // A port that is taken: the one this listener holds.
  httplib::Server holder;
  const int taken = holder.bind_to_any_port("127.0.0.1");
  ASSERT_GT(taken, 0);
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string expected;  // in stderr
  };
  const Case cases[] = {
      {{}, 2, "--scenario is required"},
      {{"--scenario"}, 2, "--scenario wants a value"},
      {{"--scenario", "egll.json", "--port", "70000"}, 2, "--port wants a whole number in 0..65535"},
      {{"--scenario", "egll.json", "--rrl", "fast"}, 2, "--rrl wants a whole number"},
      {{"--scenario", "egll.json", "--speed", "2"}, 2, "unknown option \"--speed\""},
      {{"--scenario", "missing.json"}, 1, "missing.json: cannot be opened"},
      {{"--scenario", "broken.json"}, 1, "broken.json: airport: \"latitude\" is missing"},
      {{"--scenario", "egll.json", "--downloads", "nowhere"}, 1, "nowhere is not a folder"},
      {{"--scenario", "egll.json", "--port", std::to_string(taken)}, 1, fmt::format("cannot bind port {}", taken)},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(one.arguments, " ")));
    Program program(one.arguments);
    EXPECT_EQ(program.waitForExit(), one.exitCode);
    const std::string errors = readFile("stderr.txt");
    EXPECT_NE(errors.find(one.expected), std::string::npos) << errors;
  }
}

}  // namespace
