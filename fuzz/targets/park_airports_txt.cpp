// my_park_airports.txt, the user's park airports with their reserved
// stands; and the re-read that moves the reserved stand.
#include <string>

#include "engine/park_airports.h"
#include "core/data_folders.h"
#include "program_state.h"
#include "sandbox.h"

void hcy::fuzz::setUp() { loadTestAirports(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  g_parkAirports.clear();
  gf_resetParkAirportCheck();
  std::filesystem::create_directories(g_myThirdpartyFolder);
  hcy::fuzz::writeFile(g_myParkAirportsPath, hcy::fuzz::asText(data, size));
  gf_readMyParkAirports();
  std::string message;
  gf_checkReservedStand(false, message);
  g_parkAirports.clear();
  return 0;
}
