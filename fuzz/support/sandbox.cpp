#include "sandbox.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/thread_role.h"

namespace fs = std::filesystem;

namespace {

// A function's static: a namespace-scope path would be initialised (to
// empty) only after the constructor below has set it.
fs::path& lf_sandbox() {
  static fs::path folder;
  return folder;
}

void lf_removeSandbox() {
  std::error_code ignored;
  fs::remove_all(lf_sandbox(), ignored);
}

// Before the program's statics (priority 101 runs ahead of every default
// initialiser): the data folder reads HLCR_APPDATA while it is initialised.
__attribute__((constructor(101))) void lf_makeSandbox() {
  // Every input writes and removes a few files and folders: on a memory
  // file system (/dev/shm) that costs a fraction of what a disk does.
  std::string base = "/tmp";
  if (const char* own = std::getenv("HLCR_FUZZ_TMPDIR"); own != nullptr && *own != '\0') {
    base = own;
  } else if (access("/dev/shm", W_OK) == 0) {
    base = "/dev/shm";
  } else if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
    base = tmp;
  }
  std::string pattern = base + "/halcyra-fuzz-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    std::perror("halcyra fuzz: mkdtemp");
    std::abort();
  }
  lf_sandbox() = fs::path(name.data());
  const std::string appdata = (lf_sandbox() / "appdata").string();
  const std::string localAppdata = (lf_sandbox() / "localappdata").string();
  setenv("HLCR_APPDATA", appdata.c_str(), 1);
  setenv("HLCR_LOCALAPPDATA", localAppdata.c_str(), 1);
  // As in the tests: a loopback port where nothing listens. The fake libcurl
  // never connects anyway.
  setenv("HLCR_DOWNLOAD_HOST", "http://127.0.0.1:9", 1);
  setenv("HLCR_RT_HOST", "http://127.0.0.1:9", 1);
  std::atexit(lf_removeSandbox);
}

void lf_emptySandbox() {
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(lf_sandbox(), ignored)) {
    fs::remove_all(entry.path(), ignored);
  }
}

std::vector<std::string> g_arguments;
std::vector<char*> g_argv;

}  // namespace

namespace hcy::fuzz {

const fs::path& sandbox() { return lf_sandbox(); }

fs::path appData() { return lf_sandbox() / "appdata" / "HLCR"; }

Input::Input() : previous_(fs::current_path()) {
  lf_emptySandbox();
  fs::current_path(lf_sandbox());
  // The installation ships its input folder; the program makes the rest.
  fs::create_directories("input");
}

Input::~Input() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

void writeFile(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path());
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace hcy::fuzz

// Crash inputs would otherwise go to the working folder of the moment, which
// during an input is the sandbox (removed at exit): without an
// -artifact_prefix of its own, the run gets the folder it was started in.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The fuzzer's thread plays the main loop, which owns most of what the
  // targets read; a target that plays another thread names it per input.
  static const hcy::ThreadRoleScope mainLoop(hcy::ThreadRole::kMainLoop);
  bool hasPrefix = false;
  for (int i = 0; i < *argc; ++i) {
    g_arguments.emplace_back((*argv)[i]);
    if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0 ||
        std::strncmp((*argv)[i], "-exact_artifact_path=", 21) == 0) {
      hasPrefix = true;
    }
  }
  if (!hasPrefix) {
    g_arguments.push_back("-artifact_prefix=" + fs::current_path().string() + "/");
  }
  for (std::string& argument : g_arguments) {
    g_argv.push_back(argument.data());
  }
  g_argv.push_back(nullptr);
  *argc = static_cast<int>(g_arguments.size());
  *argv = g_argv.data();
  {
    hcy::fuzz::Input setUp;
    hcy::fuzz::setUp();
  }
  return 0;
}
