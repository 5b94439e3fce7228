// The don't-use titles: AIG-regcodes.zip from the download server and the
// user's my_regcodes files. The input is cut at its first 0xFF byte: the
// part before it is AIG-regcodes.xml (zipped and served), the rest the
// user's file (none without a 0xFF).
#include <algorithm>

#include "core/data_folders.h"
#include "fake_curl.h"
#include "liveries/registration_codes.h"
#include "sandbox.h"
#include "support/temp_folder.h"
#include "support/zip_builder.h"

HCY_FUZZ_NO_SET_UP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::clearServed();
  g_dontUseTitles.clear();
  const std::string_view bytes = hcy::fuzz::asText(data, size);
  const std::size_t cut = bytes.find('\xFF');
  hcy::test::writeZip("served.zip", {{"AIG-regcodes.xml", std::string(bytes.substr(0, cut))}});
  hcy::fuzz::serve("AIG-regcodes.zip", hcy::test::readFile("served.zip"));
  std::filesystem::remove("served.zip");
  std::filesystem::create_directories(g_myRegcodesFolder);
  if (cut != std::string_view::npos) {
    hcy::fuzz::writeFile(g_myRegcodesFolder / "DONTUSE.TXT", bytes.substr(cut + 1));
  }
  gf_readDontUseTitles();
  g_dontUseTitles.clear();
  return 0;
}
