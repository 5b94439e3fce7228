// The main of every test program. Whether a program runs one test (ctest)
// or all of its tests in one process, each test starts from the same place:
// - the roaming and local application-data folders are relative names, so
//   that the program's data folder (fixed before main) lies inside whatever
//   working folder a test is in: no test touches the user's real settings;
// - both service hosts are a loopback port where nothing listens, unless a
//   test points them at a stand-in: no test ever reaches the real servers;
// - each test runs in a fresh temporary working folder of its own, which is
//   also its TMPDIR (the lock files of named mutexes), removed after it;
// - the environment a test changed is put back after it;
// - the program's globals are back at their start (support/program_state.h);
// - the test's thread has the main loop's role (core/thread_role.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "core/service_hosts.h"
#include "core/thread_role.h"
#include "support/program_state.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

void lf_setEnvironment(const char* name, const char* value) { ::setenv(name, value, 1); }

// Before any static initialiser of the program reads the environment.
__attribute__((constructor(101))) void lf_setTestEnvironment() {
  lf_setEnvironment("HLCR_APPDATA", "appdata");
  lf_setEnvironment("HLCR_LOCALAPPDATA", "localappdata");
  lf_setEnvironment("HLCR_DOWNLOAD_HOST", "http://127.0.0.1:9");
  lf_setEnvironment("HLCR_RT_HOST", "http://127.0.0.1:9");
}

std::map<std::string, std::string> lf_environment() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) {
      variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
  }
  return variables;
}

class TestIsolation : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& /*info*/) override {
    environment_ = lf_environment();
    previous_ = fs::current_path();
    std::random_device device;
    do {
      folder_ = fs::temp_directory_path() / ("hlcr-test-" + std::to_string(device()));
    } while (!fs::create_directory(folder_));
    fs::current_path(folder_);
    lf_setEnvironment("TMPDIR", folder_.c_str());
    // The test's own thread plays the main loop, which owns most of the
    // program's state; a fixture that drives another thread's functions
    // names that thread's role for them.
    role_.emplace(hcy::ThreadRole::kMainLoop);
    hcy::test::gf_resetProgramState();
  }

  void OnTestEnd(const ::testing::TestInfo& /*info*/) override {
    const std::map<std::string, std::string> now = lf_environment();
    for (const auto& [name, value] : now) {
      if (environment_.find(name) == environment_.end()) {
        ::unsetenv(name.c_str());
      }
    }
    for (const auto& [name, value] : environment_) {
      const auto current = now.find(name);
      if (current == now.end() || current->second != value) {
        lf_setEnvironment(name.c_str(), value.c_str());
      }
    }
    gf_resetServiceHosts();
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(folder_, ignored);
    role_.reset();
  }

 private:
  std::map<std::string, std::string> environment_;
  fs::path previous_;
  fs::path folder_;
  std::optional<hcy::ThreadRoleScope> role_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TestIsolation);
  return RUN_ALL_TESTS();
}
