// The simulator's UserCfg.opt, where the install-path detection finds the
// InstalledPackagesPath line. The first byte picks the simulator served
// (MSFS 2020 or 2024) and with it the file's place; the rest is the file.
#include "core/data_folders.h"
#include "core/parameters.h"
#include "sandbox.h"

HCY_FUZZ_NO_SET_UP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  hcy::fuzz::Input input;
  MSFS_2020.value = (data[0] & 1) != 0;
  const std::filesystem::path local = hcy::fuzz::sandbox() / "localappdata";
  const std::filesystem::path file = (data[0] & 2) != 0
                                         ? local / "MSFSPackages" / "UserCfg.opt"
                                         : local / "Packages" /
                                               (MSFS_2020.value ? "Microsoft.FlightSimulator_8wekyb3d8bbwe"
                                                                : "Microsoft.Limitless_8wekyb3d8bbwe") /
                                               "LocalCache" / "UserCfg.opt";
  hcy::fuzz::writeFile(file, hcy::fuzz::asText(data + 1, size - 1));
  gf_detectInstallPath();
  return 0;
}
