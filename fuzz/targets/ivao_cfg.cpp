// The aircraft.cfg of an IVAO model package: the type from the folder name,
// the airline from each title. The first byte picks the type folder (one of
// the special "W" folders among them); the rest is the file.
#include <array>
#include <filesystem>

#include "core/scan_tasks.h"
#include "liveries/ivao_liveries.h"
#include "liveries/livery_scan.h"
#include "program_state.h"
#include "sandbox.h"

void hcy::fuzz::setUp() { loadTestDbase(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  static constexpr std::array<const char*, 6> kFolders{"IVAO_B738", "IVAO_A320", "IVAO_B738WLfa",
                                                       "IVAO_C172", "IVAO_E190", "IVAO_XXXX"};
  hcy::fuzz::Input input;
  gf_resetLiveryScanState();
  const char* const package = (data[0] & 0x80) != 0 ? "ivao_x-csl" : "IVAO_MTL";
  const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path("Community") / package /
                                                               "SimObjects" / "Airplanes" /
                                                               kFolders[(data[0] & 0x7F) % kFolders.size()] /
                                                               "aircraft.cfg");
  hcy::fuzz::writeFile(path, hcy::fuzz::asText(data + 1, size - 1));
  ++g_runningTasks;
  try {
    gf_searchIvaoLiveriesInFile(2, path);
  } catch (const std::exception&) {
    // Thrown on to the scan.
  }
  return 0;
}
