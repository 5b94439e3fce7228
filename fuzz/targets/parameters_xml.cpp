// parameters.xml in the user's data folder, read at start-up (every setting
// read, clamped or added when missing, the file saved back), then the
// version update that follows the read.
#include "core/data_folders.h"
#include "core/parameters.h"
#include "sandbox.h"


HCY_FUZZ_NO_SET_UP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::writeFile(g_parametersPath, hcy::fuzz::asText(data, size));
  gf_loadParameters();
  return 0;
}
