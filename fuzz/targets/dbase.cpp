// The aircraft data base: temp2.xml (the input) packed as dbase.zip, served
// by the download server and read into every table by gf_readDbase.
#include <stdexcept>

#include "fake_curl.h"
#include "liveries/aircraft_dbase.h"
#include "sandbox.h"
#include "support/temp_folder.h"
#include "support/zip_builder.h"

HCY_FUZZ_NO_SET_UP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::clearServed();
  hcy::test::writeZip("served.zip", {{"temp2.xml", std::string(hcy::fuzz::asText(data, size))}});
  hcy::fuzz::serve("dbase.zip", hcy::test::readFile("served.zip"));
  std::filesystem::remove("served.zip");
  try {
    gf_readDbase();
    gf_categoryAverageSpans();
  } catch (const std::runtime_error&) {
    // The documented failures (user errors 60, 61, system errors 23, 288,
    // 299, an airline code that does not unscramble): the start-up stops
    // with the message. Anything else escapes and is a finding.
  }
  gf_clearDbase();
  return 0;
}
