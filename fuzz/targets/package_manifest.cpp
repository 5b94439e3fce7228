// The manifest.json of an add-on airport package, found from the BGL file's
// path by the publisher search.
#include "airports/package_publishers.h"
#include "core/utf.h"
#include "program_state.h"
#include "sandbox.h"

void hcy::fuzz::setUp() { loadTestDbase(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::resetAirportScan();
  const std::filesystem::path package = std::filesystem::absolute("Community/fuzz-airport-eham");
  hcy::fuzz::writeFile(package / "manifest.json", hcy::fuzz::asText(data, size));
  const std::filesystem::path bgl = package / "scenery" / "fuzz" / "EHAM.bgl";
  hcy::fuzz::writeFile(bgl, "");
  try {
    gf_findPublisher(gf_pathToUtf8(bgl));
  } catch (const std::exception&) {
    // The link step logs it and goes on with the next airport.
  }
  return 0;
}
