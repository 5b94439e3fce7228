// AIG-regcodes.xml: titles with their scrambled registrations and the
// special flag, read as the registration-code step reads it.
#include <vector>

#include "core/data_folders.h"
#include "liveries/registration_codes.h"
#include "sandbox.h"

HCY_FUZZ_NO_SET_UP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  const std::filesystem::path path = g_inputFolder / "AIG-regcodes.xml";
  hcy::fuzz::writeFile(path, hcy::fuzz::asText(data, size));
  std::vector<RegcodeEntry> list;
  gf_readAigRegcodes(path, list);
  return 0;
}
