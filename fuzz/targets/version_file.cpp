// The version files: release/version.json of the program (with its
// published digest) and mysimaddon24/version.json of the add-on data, as
// the download server sends them, and the program version stored in
// parameters.xml that the version update compares. The input is the file.
//
// Version::parse still matches with std::regex, which recurses per
// character and overflows the stack on a line of some thousand characters
// (until it is replaced by a hand parser, the options file keeps inputs
// below that length).
#include "core/downloads.h"
#include "core/exceptions.h"
#include "core/parameters.h"
#include "core/version.h"
#include "core/version_update.h"
#include "fake_curl.h"
#include "sandbox.h"

HCY_FUZZ_NO_SET_UP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::clearServed();
  const std::string file(hcy::fuzz::asText(data, size));
  hcy::fuzz::serve("/release/version.json", file);
  hcy::fuzz::serve("/mysimaddon24/version.json", file);
  try {
    gf_checkProgramUpdate();  // the installer is not served: its download fails
  } catch (const hcy::UserErrorException&) {
    // 99: never, without an installer.
  }
  MYSIMADDON24_VERSION.setValue("1.0.0");
  gf_updateMySimAddon();
  // The stored program version: the file's first line.
  PROGRAM_VERSION.setValue(file.substr(0, file.find('\n')));
  gf_versionUpdate();
  return 0;
}
