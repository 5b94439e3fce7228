// An airport file as the park airport's load reads it: the first byte picks
// where it lies (a stock file on the download server, or a generated file
// in the program's own folders); the rest is the file. Then the look-up of
// the nearest stand in it, and the add-on scan's checks of a file.
#include "airports/airport_archives.h"
#include "airports/airport_files.h"
#include "airports/apf_state.h"
#include "engine/park_airport_load.h"
#include "airports/stands.h"
#include "core/data_folders.h"
#include "core/exceptions.h"
#include "engine/engine_housekeeping.h"
#include "fake_curl.h"
#include "program_state.h"
#include "sandbox.h"

void hcy::fuzz::setUp() {
  loadTestDbase();
  loadTestAirports();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  hcy::fuzz::Input input;
  hcy::fuzz::resetAirportScan();
  hcy::fuzz::clearServed();
  gf_resetTrafficEngine();
  hcy::fuzz::setParkAirport();
  gf_createFolders();
  const std::string_view file = hcy::fuzz::asText(data + 1, size - 1);
  std::string path;
  if ((data[0] & 1) == 0) {
    path = "archive/stock/EHAM.xml";
    hcy::fuzz::serve("/archive/stock/EHAM.xml", std::string(file));
  } else {
    path = "airports/my_simaddon/EHAM.xml";
    hcy::fuzz::writeFile(path, file);
  }
  ApfHeader header;
  ApfQuality quality;
  try {
    gf_readApf(path, header, quality);
  } catch (const hcy::UserErrorException&) {
    // 65 (no altitude), 94 (a stand id twice): the load stops.
  }
  gf_resetTrafficEngine();
  std::string standId;
  gf_readDestApfForClosestStand(gf_findAirport("EHAM").value_or(Airport{}), 52.3, 4.76, standId);
  if ((data[0] & 1) != 0) {
    gf_apfPublisher(path);
    gf_apfCreatorProblem(path);
  }
  gf_resetTrafficEngine();
  return 0;
}
