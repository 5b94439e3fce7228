// The RealTraffic key files: RealTraffic.lic of the RealTraffic app (in the
// roaming application-data folder) and the user's own in the working
// folder. The input is cut at its first 0xFF byte: the app's file before
// it, the user's file after it; without a 0xFF only the user's file exists.
#include "core/exceptions.h"
#include "feed/service_key.h"
#include "sandbox.h"

HCY_FUZZ_NO_SET_UP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  g_rtLicenseKey.clear();
  const std::string_view bytes = hcy::fuzz::asText(data, size);
  const std::size_t cut = bytes.find('\xFF');
  if (cut == std::string_view::npos) {
    hcy::fuzz::writeFile(gf_workingLicensePath(), bytes);
  } else {
    hcy::fuzz::writeFile(gf_appDataLicensePath(), bytes.substr(0, cut));
    hcy::fuzz::writeFile(gf_workingLicensePath(), bytes.substr(cut + 1));
  }
  try {
    const std::string key = gf_findRtLicense();
    gf_hideServiceKey("login " + key + " refused");
  } catch (const hcy::UserErrorException&) {
    // 899, 900, 901: the start-up stops with the message.
  }
  g_rtLicenseKey.clear();
  return 0;
}
