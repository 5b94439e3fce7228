// input/airports_msfs_names.xml, the airport names of the add-on scan.
#include "airports/airport_data.h"
#include "core/data_folders.h"
#include "sandbox.h"

// Each input reaches the names reader as a file in the freshly emptied sandbox.
HCY_FUZZ_NO_SET_UP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  // Input resets only files and the working folder; this global outlives each run.
  g_airportNames.clear();
  hcy::fuzz::writeFile(g_inputFolder / kAirportNamesFile, hcy::fuzz::asText(data, size));
  gf_readAirportNames();
  g_airportNames.clear();
  return 0;
}
