// LiveriesScanned.xml, read back by a start-up without a livery scan, sorted.
#include "core/data_folders.h"
#include "core/exceptions.h"
#include "liveries/liveries_scanned.h"
#include "liveries/livery_scan.h"
#include "program_state.h"
#include "sandbox.h"

HCY_FUZZ_NO_SET_UP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  g_liveries.clear();
  gf_resetLiveryScanState();  // the titles seen
  hcy::fuzz::writeFile(g_liveriesScannedPath, hcy::fuzz::asText(data, size));
  try {
    gf_readLiveriesScanned();
  } catch (const hcy::UserErrorException&) {
    // 51, 52, 533: the start-up stops with the message.
  }
  g_liveries.clear();
  return 0;
}
