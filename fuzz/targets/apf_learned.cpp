// A learned airport file, laid over the stands of the stock file it belongs
// to by the park airport's load (merged, or replacing them when handmade).
#include "airports/apf_state.h"
#include "airports/learned_airport_files.h"
#include "engine/park_airport_load.h"
#include "core/data_folders.h"
#include "core/exceptions.h"
#include "engine/engine_housekeeping.h"
#include "fake_curl.h"
#include "program_state.h"
#include "sandbox.h"
#include "airports/parkapt_fixture.h"

namespace {

std::string g_stockFile;

}  // namespace

void hcy::fuzz::setUp() {
  loadTestDbase();
  loadTestAirports();
  using hcy::test::parkposText;
  g_stockFile = hcy::test::apfText(
      {{"publisher", "stock"}, {"altitude", "-11"}, {"Qf_real", "60"}, {"Qf_soft", "40"}},
      parkposText("B12", 52.3, 4.76, 20.0,
                  "<opt reg=\"PH-BXA\" airl=\"KLM\" type=\"B738\" day=\"2\" hh=\"22,23\" />") +
          parkposText("C4", 52.301, 4.761) + parkposText("D7", 52.3086, 4.7639, 35.0));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::clearServed();
  gf_resetTrafficEngine();
  hcy::fuzz::setParkAirport();
  gf_createFolders();
  const std::string path = "archive/stock/EHAM.xml";
  hcy::fuzz::serve("/archive/stock/EHAM.xml", g_stockFile);
  hcy::fuzz::writeFile(gf_learnedApfPath(path, "stock"), hcy::fuzz::asText(data, size));
  ApfHeader header;
  ApfQuality quality;
  try {
    gf_readApf(path, header, quality);
  } catch (const hcy::UserErrorException&) {
    // 94 (a stand id twice): the load stops.
  }
  gf_resetTrafficEngine();
  return 0;
}
