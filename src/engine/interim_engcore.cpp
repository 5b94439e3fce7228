// The least form of the functions declared in engine/interim_engcore.h and
// of the members of the motion, flight-phase, flight-plan and stand-arrival
// code that the engine's tick and creation call, until their own code lands.
#include "engine/interim_engcore.h"

#include <algorithm>

#include "airports/stands.h"
#include "core/geometry.h"
#include "engine/aircraft_records.h"
#include "engine/engine_tick.h"

std::filesystem::path g_flightPlanFolder;

void nextPosMain(LiveAircraft& aircraft) {
  if (aircraft.samples.size() < 2) {
    aircraft.remove();
    return;
  }
  const PositionSample reached = aircraft.samples.front();
  aircraft.samples.pop_front();
  const PositionSample& target = aircraft.samples.front();
  aircraft.lat = reached.lat;
  aircraft.lon = reached.lon;
  aircraft.altitude = reached.altitude;
  const double ticks = std::max(1, target.dueTick - g_engineTicks.load());
  aircraft.latPerTick = (target.lat - reached.lat) / ticks;
  aircraft.lonPerTick = (target.lon - reached.lon) / ticks;
  aircraft.altitudePerTick = (target.altitude - reached.altitude) / ticks;
  aircraft.verticalSpeedFpm = aircraft.altitudePerTick * 6000.0;
  aircraft.signedSpeed = target.airborne ? target.trueAirspeed : target.groundSpeed;
  if (!target.stop) {
    aircraft.heading = gf_initialBearing({reached.lat, reached.lon}, {target.lat, target.lon});
  }
}

void onGround(LiveAircraft& aircraft) { aircraft.onGroundMode = true; }

void gf_clearStaticsAtStand(LiveAircraft&, Stand&) {}

void LiveAircraft::tick() {
  lat += latPerTick;
  lon += lonPerTick;
  altitude += altitudePerTick;
}

bool LiveAircraft::pathNearUser() { return false; }

void AircraftRecord::setGear(bool) {}

void AircraftRecord::park() {}

void LiveAircraft::markCargoStand() {}

void LiveAircraft::sendFlightPlan() {}
