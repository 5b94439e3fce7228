// A BGL file of an installed add-on airport, whole: the quick test for an
// airport section, then the decoder's walk of its header, section table,
// subsections and records.
#include <filesystem>

#include "airports/bgl_decoder.h"
#include "core/data_folders.h"
#include "core/scan_tasks.h"
#include "engine/engine_housekeeping.h"
#include "program_state.h"
#include "sandbox.h"

void hcy::fuzz::setUp() {
  loadTestDbase();
  loadTestAirports();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::resetAirportScan();
  const std::filesystem::path path = hcy::fuzz::writeAddonBgl(hcy::fuzz::asText(data, size));
  gf_hasAirportSection(path);
  ++g_runningTasks;  // the task gives its slot back
  try {
    gf_toParkingPositions(path);
  } catch (const std::exception&) {
    // Thrown on to the scan, which logs it and goes on.
  }
  return 0;
}
