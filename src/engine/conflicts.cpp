#include "engine/conflicts.h"

#include <fmt/format.h>

#include "core/log.h"
#include "core/parameters.h"
#include "engine/aircraft_records.h"
#include "engine/creation_removal.h"

void gf_removeGhost(const std::string& callsign) {
  const std::string ghost = callsign + "_";
  for (LiveAircraft& aircraft : g_liveAircraft) {
    if (aircraft.callsign != ghost || aircraft.simState == kRemoved) {
      continue;
    }
    if (LOG.value) {
      if (aircraft.motionState == kParkedAtStand) {
        gf_log(fmt::format("{:8}: {:8} is a ghost and will be removed, continue with {}", aircraft.standName(),
                           aircraft.callsign, callsign));
      } else {
        gf_log(fmt::format("          {:8} is a ghost and will be removed, continue with {}", aircraft.callsign,
                           callsign));
      }
    }
    g_ghostCallsigns.push_back(ghost);
    aircraft.remove();
    return;
  }
}
