// Arrival at a stand, the parked configuration and the re-creation of an
// object.
//
// Minimal for now: the re-creation (complete); the stand choice, the final
// leg, the arrival and the parked configuration come with the arrival code.
#include <fmt/format.h>

#include <exception>

#include "core/log.h"
#include "core/time_text.h"
#include "engine/aircraft_records.h"
#include "engine/engine_tick.h"

void LiveAircraft::prepareRecreate() {
  try {
    PositionSample copy = samples.at(0);
    if (motionState == kParkedAtStand) {
      if (samples.size() > 1) {
        gf_log(fmt::format("{:8}: {} {} livery change stream.size: {} !", standName(), callsign, gf_hhmmss(),
                           samples.size()));
        samples.resize(1);
      }
      samples.front().stop = true;
      copy.stop = true;
      samples.front().track = heading * kRadToDeg;
    } else {
      copy.lat = lat;
      copy.lon = lon;
      copy.bank = bank;
      copy.hasBank = true;
      copy.altitude = altitude;
      samples.front().stop = samples.front().lat == lat && samples.front().lon == lon;
    }
    copy.dueTick = g_engineTicks.load() + 1;
    samples.push_front(copy);
    simState = kToBeCreatedAgain;
  } catch (const std::exception&) {
    gf_logError("hurry up");
  }
}
