// One aircraft.cfg of an AI livery package, read by the livery scan's task
// body: encoding, [fltsim.N] numbering, the file's model, the cut into
// sections and each section into a livery; then each livery corrected from
// the data base's registration table as the scan driver does.
#include <filesystem>

#include "core/scan_tasks.h"
#include "liveries/aircraft_cfg.h"
#include "liveries/fltsim_sections.h"
#include "liveries/livery_scan.h"
#include "program_state.h"
#include "sandbox.h"

void hcy::fuzz::setUp() { loadTestDbase(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  gf_resetLiveryScanState();
  g_dontUseTitles = {"Boeing 737-800 Dont Use"};
  const std::filesystem::path path =
      std::filesystem::absolute("Community/aig-b738/SimObjects/Airplanes/AIG_B738_KLM/aircraft.cfg");
  hcy::fuzz::writeFile(path, hcy::fuzz::asText(data, size));
  ++g_runningTasks;  // the task gives its slot back
  try {
    std::vector<LiveryData> liveries = gf_searchLiveriesinFile(3, path);
    for (LiveryData& livery : liveries) {
      gf_correctLiveryFromDbase(livery);
    }
  } catch (const std::exception&) {
    // Thrown on to the scan, which logs it and goes on with the next file.
  }
  return 0;
}
