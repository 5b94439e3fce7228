// The user's registration-code files (*.TXT in input/my_regcodes): title
// lines and registration lines, in whatever encoding the editor wrote.
#include <vector>

#include "core/data_folders.h"
#include "liveries/registration_codes.h"
#include "sandbox.h"

HCY_FUZZ_NO_SET_UP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::writeFile(g_myRegcodesFolder / "MY.TXT", hcy::fuzz::asText(data, size));
  std::vector<RegcodeEntry> list;
  gf_readRegcodeFolder(g_myRegcodesFolder, list);
  return 0;
}
