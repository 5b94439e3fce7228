#include "core/version_update.h"

#include <fmt/format.h>

#include <filesystem>

#include "core/control_services.h"
#include "core/data_folders.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/version.h"

void lf_versionUpdate() {
  const std::string programVersion = g_programVersion.toString();
  const std::string stored = PROGRAM_VERSION.value();
  if (stored == PROGRAM_VERSION.defaultValue) {
    PROGRAM_VERSION.set(programVersion);  // a first start
    return;
  }
  const Version storedVersion = Version::parse(stored);
  if (storedVersion != g_programVersion) {
    PROGRAM_VERSION.set(programVersion);
  }
  if (storedVersion < g_programVersion) {
    gf_logString(fmt::format("This is a version update from {} -> {}", stored, programVersion));
    // The installer of the version now running has done its work.
    if (std::filesystem::exists(g_installerExePath)) {
      std::filesystem::remove(g_installerExePath);
    }
    // A new version may read liveries and airports differently.
    for (CheckboxParameter* box : {&SCAN_LIVERIES, &SCAN_AIRPORTS}) {
      box->value = true;
      box->save();
      gf_showMark(*box);
    }
  }
}
