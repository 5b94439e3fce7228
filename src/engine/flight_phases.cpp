// Take-off, flight, approach and landing, and the actuators that send
// throttle and flaps to the simulator.
//
// Minimal for now: the actuators, the take-off start and a lift-off after
// touchdown (complete); rotation, climb-out, flight, approach, flare,
// touchdown and rollout come with the flight code.
#include <array>
#include <mutex>
#include <stdexcept>

#include "airports/stand_learning.h"
#include "core/log.h"
#include "engine/aircraft_records.h"
#include "engine/sim_data.h"
#include "engine/sim_requests.h"

namespace {

// Data words of THROTTLE_SET and FLAPS_SET by index.
constexpr std::array<std::uint32_t, 5> kThrottleValues{0, 4914, 8191, 11468, 16383};
constexpr std::array<std::uint32_t, 5> kFlapsValues{0, 3072, 10240, 16383, 0};
constexpr std::uint32_t kSpoilersRetracted = 0;
constexpr std::uint32_t kSpoilersExtended = 16383;

// Nav, beacon, landing, taxi, strobes and logo on; cabin off.
constexpr LightSet kDepartureLights{1, 1, 1, 1, 1, 1, 0};

constexpr std::uint32_t kRotorcraft = 5;

void lf_queueEvent(std::uint32_t objectId, SimClientEvent event, std::uint32_t value) {
  std::lock_guard lock(g_simConnectMutex);
  g_clientEventQueue.push_back({objectId, static_cast<std::uint32_t>(event), value});
}

void lf_setSpoilers(const AircraftRecord& aircraft, std::uint32_t value) {
  if (aircraft.category != kRotorcraft) {
    lf_queueEvent(aircraft.objectId, kEvSpoilers, value);
  }
}

[[noreturn]] void lf_badIndex() { throw std::out_of_range("invalid array<T, N> subscript"); }

}  // namespace

void AircraftRecord::setThrottle(std::int32_t index) {
  if (index == throttleIndex) {
    return;
  }
  if (index < 0 || index > 5) {
    lf_badIndex();
  }
  if (index != 5) {
    lf_queueEvent(objectId, kEvThrottle, kThrottleValues[static_cast<std::size_t>(index)]);
  }
  throttleIndex = index;
}

void AircraftRecord::setFlaps(std::int32_t index) {
  if (index == flapsIndex || category == kRotorcraft) {
    return;
  }
  if (index < 0 || index > 4) {
    lf_badIndex();
  }
  lf_queueEvent(objectId, kEvFlaps, kFlapsValues[static_cast<std::size_t>(index)]);
  flapsIndex = index;
}

void LiveAircraft::prepareDeparture() {
  if (shortStay) {
    gf_logError("towed aircraft takes-off?");
  }
  departure = true;
  setThrottle(0);
  lf_setSpoilers(*this, kSpoilersRetracted);
  setFlaps(1);
  landing = false;
  shortStayCheck = false;
  goAround = false;
  gf_queueLights(objectId, kDepartureLights);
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
  lf_setSpoilers(*this, kSpoilersExtended);
  setFlaps(1);
  landing = false;
  shortStayCheck = false;
  goAround = false;
  gf_queueLights(objectId, kDepartureLights);
  dueWindowEarly = 3000;
  dueWindowLate = 5000;
}
