// input/airports_msfs.xml, the simulator's airport data base.
#include <stdexcept>

#include "airports/airport_data.h"
#include "core/data_folders.h"
#include "core/exceptions.h"
#include "sandbox.h"

HCY_FUZZ_NO_SET_UP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  gf_resetAirportData();
  hcy::fuzz::writeFile(g_inputFolder / kAirportsMsfsFile, hcy::fuzz::asText(data, size));
  try {
    if (gf_readAirports()) {
      gf_findAirport("EHAM");
    }
  } catch (const hcy::UserErrorException&) {
    // 87, 88: the start-up stops with the message.
  }
  gf_resetAirportData();
  return 0;
}
