#include "liveries/interim_static.h"

#include "airports/stands.h"
#include "engine/aircraft_records.h"
#include "liveries/livery_matching.h"

// The least form until its own code lands.
bool gf_matchLiveryAtStand(AircraftInfo& aircraft, const Stand& stand) {
  if (!aircraft.liveryTitle.empty()) {
    return true;
  }
  aircraft.cargo = stand.cargo;
  gf_matchLivery(aircraft);
  return !aircraft.liveryTitle.empty();
}
