// The objects of the simulated simulator: look-up, their simulation
// variables, client events and the recorded history.
#include "sim_world.h"

#include "sim_scenario.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <numbers>

namespace simstandin::detail {
namespace {

// Trims a history list from the front, so the oldest entries go first and the newest stay in
// order. A list at or below the limit is left alone.
template <typename Entry>
void lf_keepBounded(std::vector<Entry>& entries, std::size_t limit) {
  if (entries.size() > limit) {
    // Dropping at least a tenth of the limit keeps the costly shift of the remaining entries rare.
    // With a limit of 1000 and 1001 entries, 100 go and 901 stay, so the next trim comes 100
    // entries later. Below a limit of 10 the tenth rounds to 0 and the excess alone decides. The
    // drop can't exceed the size, because a tenth of the limit is less than a size above the
    // limit.
    const std::size_t drop = std::max(limit / 10, entries.size() - limit);
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(drop));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Objects and their variables

bool World::isUser(DWORD objectId) const {
  // The user's aircraft answers both to the fixed SimConnect id and to its own object id.
  return objectId == SIMCONNECT_OBJECT_ID_USER || objectId == userObject_.state.objectId;
}

// Look-up for requests: a removed object keeps its entry in objects_ but counts as unknown here,
// so clients can no longer read or change it. The pointer refers to the stored object, not to a
// copy.
SimObject* World::findObject(DWORD objectId) {
  if (isUser(objectId)) {
    return &userObject_;
  }
  const auto it = objects_.find(objectId);
  if (it == objects_.end() || it->second.state.removed) {
    return nullptr;
  }
  return &it->second;
}

// Unlike findObject, this also returns removed objects, whose state and recorded history are still
// held.
const SimObject* World::findAny(DWORD objectId) const {
  if (isUser(objectId)) {
    return &userObject_;
  }
  const auto it = objects_.find(objectId);
  return it == objects_.end() ? nullptr : &it->second;
}

bool World::objectOnGround(const SimObject& object) const {
  // The scenario decides this for the user's aircraft, whatever its altitude. The height test
  // below is for the other objects: with the terrain at 500 and a CG height of 10, an altitude of
  // 511 still counts as on the ground.
  if (object.state.kind == ObjectKind::User) {
    return userScript_.onGround;
  }
  // An AI aircraft rests on its gear with its reference point CG-height above
  // the ground; a foot more still counts as on the ground.
  return object.state.position.altitude - terrain_ <= object.state.staticCgToGround + 1.0;
}

// Gives the value in the units the world stores; client units are not dealt with here. One terrain
// elevation serves the whole world, whatever the object's position. A variable without a case,
// text variables among them, reads as 0.
double World::readNumber(const SimObject& object, SimVar var, int index) const {
  const ObjectState& s = object.state;
  const Position& p = s.position;
  const bool user = s.kind == ObjectKind::User;
  switch (var) {
    case SimVar::SimOnGround:
      return objectOnGround(object) ? 1.0 : 0.0;
    case SimVar::Latitude:
      return p.latitude;
    case SimVar::Longitude:
      return p.longitude;
    case SimVar::Pitch:
      return p.pitch;
    case SimVar::Bank:
      return p.bank;
    case SimVar::Heading:
      return p.heading;
    case SimVar::Altitude:
      return p.altitude;
    case SimVar::VerticalSpeed:
      return p.verticalSpeed;
    case SimVar::TrueAirspeed:
      return p.trueAirspeed;
    case SimVar::AltitudeAboveGround:
      return p.altitude - terrain_;
    case SimVar::GroundVelocity:
      // Only the user has a ground speed of its own; for other objects the true airspeed is given
      // in its place.
      return user ? userScript_.groundSpeed : p.trueAirspeed;
    case SimVar::ZuluTime:
      return zuluTime_;
    case SimVar::ZuluDayOfYear:
      return zuluDay_;
    case SimVar::ZuluYear:
      return zuluYear_;
    case SimVar::LightStates:
    case SimVar::LightOnStates:
      return static_cast<double>(s.lights);
    case SimVar::StaticCgToGround:
      return s.staticCgToGround;
    case SimVar::StaticPitch:
      return s.staticPitch;
    case SimVar::GroundAltitude:
      return terrain_;
    case SimVar::SpoilersHandle:
      return s.spoilersHandle;
    case SimVar::ThrottleLever:
      // Throttle levers are numbered from 1, the array from 0: index 1 reads element 0 and index 4
      // reads element 3. The check keeps other indexes out of the array and gives 0 for them.
      return index >= 1 && index <= 4 ? s.throttleLever[index - 1] : 0.0;
    default:
      return 0.0;
  }
}

std::string World::readText(const SimObject& object, SimVar var) const {
  switch (var) {
    case SimVar::Title:
      return object.state.title;
    case SimVar::AtcModel:
      // The model text comes from the user's script, so other objects report an empty one.
      return object.state.kind == ObjectKind::User ? userScript_.atcModel : std::string{};
    case SimVar::AtcId:
      return object.state.atcId;
    default:
      return {};
  }
}

// Expects a value already converted from the client's unit, as setData does. It changes the state
// without recording it; setData adds one history entry after the whole block is written.
void World::writeNumber(SimObject& object, SimVar var, int index, double value) {
  Position& p = object.state.position;
  switch (var) {
    case SimVar::Latitude:
      p.latitude = value;
      break;
    case SimVar::Longitude:
      p.longitude = value;
      break;
    case SimVar::Pitch:
      p.pitch = value;
      break;
    case SimVar::Bank:
      p.bank = value;
      break;
    case SimVar::Heading:
      p.heading = value;
      break;
    case SimVar::Altitude:
      p.altitude = value;
      break;
    case SimVar::VerticalSpeed:
      p.verticalSpeed = value;
      break;
    case SimVar::TrueAirspeed:
      p.trueAirspeed = value;
      break;
    case SimVar::SpoilersHandle:
      object.state.spoilersHandle = value;
      break;
    case SimVar::ThrottleLever:
      // Same numbering as in readNumber; a lever outside 1 to 4 is ignored rather than written
      // past the array.
      if (index >= 1 && index <= 4) {
        object.state.throttleLever[index - 1] = value;
      }
      break;
    default:
      break;  // read-only in the simulator: ignored, as the simulator does
  }
}

// A title without an entry in staticValues_ gets 10.0, the same default the scenario reader uses
// for a missing "cgToGround".
double World::staticCgOf(const std::string& title) const {
  const auto it = staticValues_.find(title);
  return it == staticValues_.end() ? 10.0 : it->second.first;
}

double World::staticPitchOf(const std::string& title) const {
  const auto it = staticValues_.find(title);
  return it == staticValues_.end() ? 0.01 : it->second.second;
}

// The simulator may give an AI object the registration of its livery
// instead of the tail number the creation asked for (MSFS 2024 does so for
// many liveries).
std::string World::aiAtcIdOf(const std::string& title, const std::string& tailNumber) const {
  // The exact title wins over the "*" entry, which covers all remaining titles. The tail number
  // asked for is used only when neither exists.
  if (const auto own = aiAtcIds_.find(title); own != aiAtcIds_.end()) {
    return own->second;
  }
  if (const auto every = aiAtcIds_.find("*"); every != aiAtcIds_.end()) {
    return every->second;
  }
  return tailNumber;
}

void World::applyEvent(SimObject& object, ClientEventKind kind, DWORD data) {
  ObjectState& s = object.state;
  // Nonzero data switches the light on and zero switches it off, without touching the other bits,
  // so repeating an event changes nothing.
  const auto setLight = [&](std::int64_t bit) {
    s.lights = data != 0 ? (s.lights | bit) : (s.lights & ~bit);
  };
  switch (kind) {
    case ClientEventKind::BeaconLights:
      setLight(kLightBeacon);
      break;
    case ClientEventKind::NavLights:
      setLight(kLightNav);
      break;
    case ClientEventKind::TaxiLights:
      setLight(kLightTaxi);
      break;
    case ClientEventKind::Strobes:
      setLight(kLightStrobe);
      break;
    case ClientEventKind::LandingLights:
      setLight(kLightLanding);
      break;
    case ClientEventKind::CabinLights:
      setLight(kLightCabin);
      break;
    case ClientEventKind::LogoLights:
      setLight(kLightLogo);
      break;
    // The data is ignored. A mixed state stays mixed: nav on and strobes off becomes nav off and
    // strobes on, and a second toggle restores the first state.
    case ClientEventKind::AllLightsToggle:
      // Each light flips on its own.
      s.lights ^= kLightNav | kLightBeacon | kLightLanding | kLightTaxi | kLightStrobe | kLightPanel |
                  kLightRecognition | kLightWing | kLightLogo | kLightCabin;
      break;
    case ClientEventKind::FreezeLatitudeLongitude:
      s.freezeLatitudeLongitude = data != 0;
      break;
    case ClientEventKind::FreezeAltitude:
      s.freezeAltitude = data != 0;
      break;
    case ClientEventKind::FreezeAttitude:
      s.freezeAttitude = data != 0;
      break;
    case ClientEventKind::Flaps:
      s.flaps = data;
      break;
    case ClientEventKind::Spoilers:
      s.spoilers = data;
      break;
    case ClientEventKind::Gear:
      s.gear = data;
      break;
    case ClientEventKind::EngineAutoStart:
      // Start and shutdown are separate events, so the data plays no part in either.
      s.enginesRunning = true;
      break;
    case ClientEventKind::EngineAutoShutdown:
      s.enginesRunning = false;
      break;
    case ClientEventKind::Throttle:
      s.throttle = data;
      break;
  }
}

void World::recordEvent(SimObject& object, std::string name, DWORD data) {
  object.state.events.push_back(RecordedEvent{frame_, std::move(name), data});
  // Trimming after the append means that the entry just added survives with any limit of at least
  // 1.
  lf_keepBounded(object.state.events, historyLimit_);
}

void World::recordPosition(SimObject& object) {
  // Stores a copy of the whole position, not just the fields that changed, together with the
  // current frame.
  object.state.positions.push_back(RecordedPosition{frame_, object.state.position});
  lf_keepBounded(object.state.positions, historyLimit_);
}

// Flags the object and leaves it in objects_, so a caller such as close can do this while looping
// over that container.
void World::markRemoved(SimObject& object) {
  object.state.removed = true;
  object.state.removedFrame = frame_;
  // Periodic requests for this object end for every client, not just for its creator, since
  // findObject no longer finds it.
  for (auto& [number, c] : connections_) {
    std::erase_if(c.periodic, [&](const auto& entry) { return entry.second.objectId == object.state.objectId; });
  }
}

// Counted afresh each time because removed objects stay in objects_. The user's aircraft is held
// apart from that container and so isn't included.
int World::nonUserCount() const {
  return static_cast<int>(
      std::count_if(objects_.begin(), objects_.end(), [](const auto& entry) { return !entry.second.state.removed; }));
}

}  // namespace simstandin::detail
