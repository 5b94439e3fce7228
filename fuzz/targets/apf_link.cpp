// The link file (CODE.txt) the add-on scan leaves, or that a downloaded
// archive brings, naming the archived airport file on the download server:
// read, checked, and followed by the search for the airport's file.
#include <string>

#include "airports/airport_archives.h"
#include "core/data_folders.h"
#include "program_state.h"
#include "sandbox.h"

HCY_FUZZ_NO_SET_UP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  hcy::fuzz::Input input;
  gf_createFolders();
  const std::filesystem::path folder = (data[0] & 1) == 0 ? g_myThirdpartyFolder : g_mySimaddonFolder;
  const std::filesystem::path link = folder / gf_icaoTxtPath("EHAM");
  hcy::fuzz::writeFile(link, hcy::fuzz::asText(data + 1, size - 1));
  std::string target;
  if (gf_readLinkFile(link, target)) {
    gf_archivedApfPath(target, "EHAM");
    gf_percentDecode(target);
  }
  gf_findApfPath("EHAM");
  return 0;
}
