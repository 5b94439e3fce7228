// The zip archive reader: the input is an archive, opened (with and without
// libzip's consistency checks), listed, each entry read whole and streamed
// in small chunks; then the same bytes as each archive the download server
// sends: dbase.zip (unpacked as text), the add-on airport data (entries
// written into airports/my_simaddon) and the program installer.
#include <sstream>

#include "core/data_folders.h"
#include "core/downloads.h"
#include "core/exceptions.h"
#include "core/parameters.h"
#include "core/zip_archive.h"
#include "fake_curl.h"
#include "sandbox.h"

HCY_FUZZ_NO_SET_UP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::clearServed();
  const std::string bytes(hcy::fuzz::asText(data, size));
  hcy::fuzz::writeFile("fuzz.zip", bytes);
  for (const bool check : {false, true}) {
    ZipArchive archive("fuzz.zip");
    if (!archive.open(ZipArchive::ReadOnly, check)) {
      continue;
    }
    for (const ZipEntry& entry : archive.getEntries()) {
      if (entry.isFile()) {
        entry.readAsText();
        std::ostringstream out;
        entry.readContent(out, 64);
      }
    }
    archive.close();
  }
  std::filesystem::create_directories(g_inputFolder);
  hcy::fuzz::serve("/dbase.zip", bytes);
  gf_downloadDbase(g_inputFolder / "temp2.xml");
  // A newer add-on data version than the one stored, and its archive.
  MYSIMADDON24_VERSION.setValue("1.0.0");
  hcy::fuzz::serve("/mysimaddon24/version.json", "99.0.0");
  hcy::fuzz::serve("/my_simaddon2024.zip", bytes);
  std::filesystem::create_directories(g_mySimaddonFolder);
  gf_updateMySimAddon();
  // A newer program version and its installer archive.
  hcy::fuzz::serve("/release/version.json", "99.0.0");
  hcy::fuzz::serve("_v99.0.0.zip", bytes);
  try {
    gf_checkProgramUpdate();
  } catch (const hcy::UserErrorException&) {
    // 99: the installer was unpacked; the start-up ends with the message.
  }
  return 0;
}
