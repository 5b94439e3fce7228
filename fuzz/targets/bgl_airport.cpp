// The airport section decoder: the input is the records of one airport
// section (an airport record 0x56 with its helipads and parking lists, and
// what follows it), placed by the tests' BGL builder into a file whose
// header, section table and subsection are right.
#include <filesystem>

#include "airports/bgl_decoder.h"
#include "core/data_folders.h"
#include "core/scan_tasks.h"
#include "program_state.h"
#include "sandbox.h"
#include "support/bgl_builder.h"

void hcy::fuzz::setUp() {
  loadTestDbase();
  loadTestAirports();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::resetAirportScan();
  // The builder lays records on whole words, as the format does.
  std::string records(hcy::fuzz::asText(data, size));
  records.resize((records.size() + 3) / 4 * 4, '\0');
  const std::filesystem::path path = hcy::fuzz::writeAddonBgl(hcy::test::bglFile({records}));
  ++g_runningTasks;
  try {
    gf_toParkingPositions(path);
  } catch (const std::exception&) {
    // Thrown on to the scan, which logs it and goes on.
  }
  return 0;
}
