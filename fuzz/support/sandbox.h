// Where a fuzz target's program code may write: a temporary folder of the
// process ($HLCR_FUZZ_TMPDIR, else /dev/shm, else $TMPDIR or /tmp), made before any static of the program is initialised (the data
// folder is fixed then), with the environment the tests use pointed into it.
// Inputs run with it as the working folder; the program's relative folders
// (input, output, airports ...) and its application-data folder all lie
// inside it. It is removed when the process ends normally.
//
// Every target defines LLVMFuzzerTestOneInput and, when it must prepare
// something once, hcy::fuzz::setUp (an empty one otherwise: HCY_FUZZ_NO_SET_UP).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace hcy::fuzz {

// The process's temporary folder (absolute).
const std::filesystem::path& sandbox();

// The application-data folder inside it ($HLCR_APPDATA), and the program's
// own folder below that (where parameters.xml and the key file lie).
std::filesystem::path appData();

// Runs an input: empties the sandbox, makes it the working folder (with an
// empty input folder, as the installation has), and
// returns to the previous working folder at the end of the scope, so that
// libFuzzer's own relative paths (corpus, artifacts) keep their meaning.
class Input {
 public:
  Input();
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

 private:
  std::filesystem::path previous_;
};

// Writes bytes to a file (relative to the working folder), creating its
// folders.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

std::string_view asText(const std::uint8_t* data, std::size_t size);

// Defined by each target; runs once, in the sandbox, before the first input.
void setUp();

}  // namespace hcy::fuzz

#define HCY_FUZZ_NO_SET_UP \
  void hcy::fuzz::setUp() {}
