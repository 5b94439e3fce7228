// Take-off, flight, approach and landing, and the actuators that send
// throttle and flaps to the simulator.
//
// Minimal for now: the flags and indices of the take-off start and of a
// lift-off after touchdown; the events for the simulator come with the
// simulator link's queues, the flight phases themselves with the flight code.
#include "airports/stand_learning.h"
#include "core/log.h"
#include "engine/aircraft_records.h"

void AircraftRecord::setThrottle(std::int32_t index) {
  if (index == throttleIndex) {
    return;
  }
  throttleIndex = index;
}

void AircraftRecord::setFlaps(std::int32_t index) {
  if (index == flapsIndex || category == 5) {
    return;
  }
  flapsIndex = index;
}

void LiveAircraft::prepareDeparture() {
  if (shortStay) {
    gf_logError("towed aircraft takes-off?");
  }
  departure = true;
  setThrottle(0);
  setFlaps(1);
  landing = false;
  shortStayCheck = false;
  goAround = false;
  dueWindowLate = 5000;
  dueWindowEarly = 3000;
  if (!airline.empty()) {
    gf_learnStand(*this, true);
  }
}

void LiveAircraft::liftOffAfterTouchdown() {
  setMotionState(kOnGround);
  departure = true;
  setThrottle(3);
  setFlaps(1);
  landing = false;
  shortStayCheck = false;
  goAround = false;
  dueWindowEarly = 3000;
  dueWindowLate = 5000;
}
