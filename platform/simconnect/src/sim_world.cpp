#include "sim_world.h"

#include "sim_scenario.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace simstandin::detail {
namespace {

// Handles are connection numbers moved into a range no real pointer of a
// small process uses, so that a handle of a closed connection never matches
// a later one.
constexpr std::uintptr_t kHandleBase = 0x5C000000u;
// Recorded positions and events kept per object by default; a long program
// run drops the oldest.
constexpr std::size_t kHistoryLimit = 20000;
constexpr double kPi = 3.14159265358979323846;
// A client that stops dispatching (its thread ended with the connection
// open) must not make the process grow for ever: past this many waiting
// messages its frame events are dropped.
constexpr std::size_t kInboxFrameLimit = 65536;

// The records are the wire format: their sizes are fixed.
static_assert(sizeof(SIMCONNECT_RECV) == 12);
static_assert(sizeof(SIMCONNECT_RECV_EXCEPTION) == 24);
static_assert(sizeof(SIMCONNECT_RECV_OPEN) == 308);
static_assert(sizeof(SIMCONNECT_RECV_EVENT) == 24);
static_assert(sizeof(SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE) == 28);
static_assert(sizeof(SIMCONNECT_RECV_EVENT_FILENAME) == 24 + MAX_PATH + 4);
static_assert(sizeof(SIMCONNECT_RECV_EVENT_FRAME) == 32);
static_assert(sizeof(SIMCONNECT_RECV_SIMOBJECT_DATA) == 44);
static_assert(sizeof(SIMCONNECT_RECV_ASSIGNED_OBJECT_ID) == 20);
static_assert(sizeof(SIMCONNECT_DATA_INITPOSITION) == 56);

template <typename Entry>
void lf_keepBounded(std::vector<Entry>& entries, std::size_t limit) {
  if (entries.size() > limit) {
    const std::size_t drop = std::max(limit / 10, entries.size() - limit);
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(drop));
  }
}

bool lf_leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The aircraft a program run starts with: parked at a stand of London
// Heathrow's terminal 5, the UTC clock of the machine.
UserAircraft lf_defaultUser() {
  UserAircraft user;
  user.position.latitude = 51.4713;
  user.position.longitude = -0.4880;
  user.position.altitude = 93.0;
  user.position.heading = kPi / 2.0;
  user.onGround = true;
  const auto now = std::chrono::system_clock::now();
  const auto today = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date{today};
  const std::chrono::sys_days newYear{date.year() / std::chrono::January / 1};
  user.zuluYear = static_cast<int>(date.year());
  user.zuluDayOfYear = static_cast<int>((today - newYear).count()) + 1;
  user.zuluTime = static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(now - today).count());
  return user;
}

constexpr double kDefaultTerrain = 83.0;  // Heathrow, feet

}  // namespace

World& World::instance() {
  // Never destroyed: client threads of the program may still call in while
  // the process's static objects are torn down.
  static World* world = new World;
  return *world;
}

World::World() {
  resetState();
  clockMode_ = ClockMode::RealTime;
  if (const char* scenario = std::getenv("HLCR_SIM_SCENARIO"); scenario != nullptr && *scenario != '\0') {
    std::string error;
    if (!gf_applyScenario(*this, scenario, error)) {
      std::cerr << "simulator stand-in: " << error << '\n';
    }
  }
}

World::~World() { stopFrameThread(); }

// ---------------------------------------------------------------------------
// Connections and calls

Connection* World::connection(HANDLE handle) {
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if (value <= kHandleBase) {
    return nullptr;
  }
  return connectionByNumber(static_cast<std::uint32_t>(value - kHandleBase));
}

Connection* World::liveConnection(HANDLE handle) {
  Connection* c = connection(handle);
  return c != nullptr && !c->dead ? c : nullptr;
}

Connection* World::connectionByNumber(std::uint32_t number) {
  const auto it = connections_.find(number);
  return it == connections_.end() ? nullptr : &it->second;
}

HANDLE World::handleOf(std::uint32_t number) const {
  return reinterpret_cast<HANDLE>(kHandleBase + number);
}

bool World::takeFailure(Call call) {
  int& left = failures_[static_cast<std::size_t>(call)];
  if (left > 0) {
    --left;
    return true;
  }
  return false;
}

void World::recordCall(Call call, std::string arguments, HRESULT result) {
  if (callLogOn_) {
    calls_.push_back(CallRecord{frame_, call, std::move(arguments), result});
  }
}

// ---------------------------------------------------------------------------
// Messages

void World::queueException(Connection& c, DWORD code, DWORD sendId, DWORD index) {
  SIMCONNECT_RECV_EXCEPTION record{};
  record.dwID = SIMCONNECT_RECV_ID_EXCEPTION;
  record.dwException = code;
  record.dwSendID = sendId;
  record.dwIndex = index;
  c.inbox.push_back(gf_message(record));
}

void World::queueEvent(Connection& c, DWORD eventId, DWORD data) {
  SIMCONNECT_RECV_EVENT record{};
  record.dwID = SIMCONNECT_RECV_ID_EVENT;
  record.uGroupID = SIMCONNECT_RECV_EVENT::UNKNOWN_GROUP;
  record.uEventID = eventId;
  record.dwData = data;
  c.inbox.push_back(gf_message(record));
}

void World::queueAddRemove(Connection& c, DWORD eventId, DWORD objectId) {
  SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE record{};
  record.dwID = SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE;
  record.uGroupID = SIMCONNECT_RECV_EVENT::UNKNOWN_GROUP;
  record.uEventID = eventId;
  record.dwData = objectId;
  record.eObjType = SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT;
  c.inbox.push_back(gf_message(record));
}

void World::broadcastAddRemove(SystemEvent which, DWORD objectId, std::uint32_t except) {
  for (auto& [number, c] : connections_) {
    if (c.dead || number == except) {
      continue;
    }
    for (const auto& [eventId, event] : c.subscriptions) {
      if (event == which) {
        queueAddRemove(c, eventId, objectId);
      }
    }
  }
}

Message World::dataMessage(DWORD recvId, DWORD requestId, const SimObject& object, DWORD defineId,
                           const Definition& definition, DWORD entry, DWORD outOf) const {
  std::vector<std::string> texts(definition.datums.size());
  std::size_t dataSize = 0;
  for (std::size_t i = 0; i < definition.datums.size(); ++i) {
    const Datum& datum = definition.datums[i];
    if (datum.text) {
      texts[i] = readText(object, datum.var);
      dataSize += gf_packedSize(datum, &texts[i]);
    } else {
      dataSize += datum.size;
    }
  }
  SIMCONNECT_RECV_SIMOBJECT_DATA header{};
  header.dwID = recvId;
  header.dwRequestID = requestId;
  header.dwObjectID = object.state.objectId;
  header.dwDefineID = defineId;
  header.dwFlags = 0;
  header.dwentrynumber = entry;
  header.dwoutof = outOf;
  header.dwDefineCount = static_cast<DWORD>(definition.datums.size());
  // The data replaces dwData and runs on past it.
  const std::size_t dataOffset = sizeof(header) - sizeof(DWORD);
  Message message = gf_message(header, dataOffset + dataSize);
  unsigned char* out = message.bytes() + dataOffset;
  for (std::size_t i = 0; i < definition.datums.size(); ++i) {
    const Datum& datum = definition.datums[i];
    if (datum.text) {
      out += gf_packText(datum, texts[i], out);
    } else {
      out += gf_packNumber(datum, gf_toClientUnit(datum, readNumber(object, datum.var, datum.index)), out);
    }
  }
  return message;
}

// ---------------------------------------------------------------------------
// Objects and their variables

bool World::isUser(DWORD objectId) const {
  return objectId == SIMCONNECT_OBJECT_ID_USER || objectId == userObject_.state.objectId;
}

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

const SimObject* World::findAny(DWORD objectId) const {
  if (isUser(objectId)) {
    return &userObject_;
  }
  const auto it = objects_.find(objectId);
  return it == objects_.end() ? nullptr : &it->second;
}

bool World::objectOnGround(const SimObject& object) const {
  if (object.state.kind == ObjectKind::User) {
    return userScript_.onGround;
  }
  // An AI aircraft rests on its gear with its reference point CG-height above
  // the ground; a foot more still counts as on the ground.
  return object.state.position.altitude - terrain_ <= object.state.staticCgToGround + 1.0;
}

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
      return object.state.kind == ObjectKind::User ? userScript_.atcModel : std::string{};
    case SimVar::AtcId:
      return object.state.atcId;
    default:
      return {};
  }
}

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
      if (index >= 1 && index <= 4) {
        object.state.throttleLever[index - 1] = value;
      }
      break;
    default:
      break;  // read-only in the simulator: ignored, as the simulator does
  }
}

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
  lf_keepBounded(object.state.events, historyLimit_);
}

void World::recordPosition(SimObject& object) {
  object.state.positions.push_back(RecordedPosition{frame_, object.state.position});
  lf_keepBounded(object.state.positions, historyLimit_);
}

void World::markRemoved(SimObject& object) {
  object.state.removed = true;
  object.state.removedFrame = frame_;
  for (auto& [number, c] : connections_) {
    std::erase_if(c.periodic, [&](const auto& entry) { return entry.second.objectId == object.state.objectId; });
  }
}

int World::nonUserCount() const {
  return static_cast<int>(
      std::count_if(objects_.begin(), objects_.end(), [](const auto& entry) { return !entry.second.state.removed; }));
}

// ---------------------------------------------------------------------------
// Frames

std::int64_t World::frameDurationNs() const { return static_cast<std::int64_t>(std::llround(1e9 / frameRate_)); }

void World::runFrame() {
  if (!simulatorUp_) {
    return;
  }
  ++frame_;
  const std::int64_t duration = frameDurationNs();
  simTimeNs_ += duration;
  processScheduled();
  if (flightRunning_) {
    moveObjects(static_cast<double>(duration) * 1e-9);
    for (auto& [number, c] : connections_) {
      if (c.dead || c.inbox.size() >= kInboxFrameLimit) {
        continue;
      }
      for (const auto& [eventId, event] : c.subscriptions) {
        if (event != SystemEvent::Frame) {
          continue;
        }
        SIMCONNECT_RECV_EVENT_FRAME record{};
        record.dwID = SIMCONNECT_RECV_ID_EVENT_FRAME;
        record.uGroupID = SIMCONNECT_RECV_EVENT::UNKNOWN_GROUP;
        record.uEventID = eventId;
        record.fFrameRate = static_cast<float>(frameRate_);
        record.fSimSpeed = 1.0f;
        c.inbox.push_back(gf_message(record));
      }
    }
    sendPeriodic(SIMCONNECT_PERIOD_VISUAL_FRAME);
    sendPeriodic(SIMCONNECT_PERIOD_SIM_FRAME);
  }
  while (simTimeNs_ >= nextSecondNs_) {
    nextSecondNs_ += 1'000'000'000;
    if (flightRunning_) {
      advanceZulu();
      sendPeriodic(SIMCONNECT_PERIOD_SECOND);
    }
  }
  if (trace_.is_open()) {
    writeTrace();
  }
}

void World::processScheduled() {
  std::vector<ScheduledWork> due;
  auto it = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                  [&](const ScheduledWork& work) { return work.dueFrame > frame_; });
  std::move(it, scheduled_.end(), std::back_inserter(due));
  scheduled_.erase(it, scheduled_.end());
  for (const ScheduledWork& work : due) {
    runWork(work);
  }
}

void World::schedule(ScheduledWork work) {
  if (work.dueFrame <= frame_) {
    runWork(work);
  } else {
    scheduled_.push_back(std::move(work));
  }
}

void World::runWork(const ScheduledWork& work) {
  switch (work.kind) {
    case ScheduledWork::Kind::Create:
      finishCreate(work);
      break;
    case ScheduledWork::Kind::Remove:
      finishRemove(work);
      break;
    case ScheduledWork::Kind::FlightPlanFailed:
      if (Connection* c = connectionByNumber(work.connection); c != nullptr && !c->dead) {
        queueException(*c, SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED, work.packet,
                       SIMCONNECT_RECV_EXCEPTION::UNKNOWN_INDEX);
      }
      break;
  }
}

void World::finishCreate(const ScheduledWork& work) {
  Connection* c = connectionByNumber(work.connection);
  if (c == nullptr || c->dead) {
    return;
  }
  const bool installed = allTitlesInstalled_ || installedTitles_.count(work.title) != 0;
  if (!installed || work.title.empty()) {
    queueException(*c, SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED, work.packet,
                   SIMCONNECT_RECV_EXCEPTION::UNKNOWN_INDEX);
    return;
  }
  if (nonUserCount() >= maxObjects_) {
    queueException(*c, SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS, work.packet, SIMCONNECT_RECV_EXCEPTION::UNKNOWN_INDEX);
    return;
  }
  SimObject object;
  ObjectState& s = object.state;
  s.objectId = nextObjectId_++;
  s.kind = ObjectKind::Ai;
  s.owner = handleOf(c->number);
  object.ownerNumber = c->number;
  s.title = work.title;
  s.atcId = aiAtcIdOf(work.title, work.atcId);
  s.staticCgToGround = staticCgOf(work.title);
  s.staticPitch = staticPitchOf(work.title);
  s.position.latitude = work.init.Latitude;
  s.position.longitude = work.init.Longitude;
  s.position.pitch = work.init.Pitch * kPi / 180.0;
  s.position.bank = work.init.Bank * kPi / 180.0;
  s.position.heading = work.init.Heading * kPi / 180.0;
  s.position.trueAirspeed = static_cast<double>(work.init.Airspeed);
  // On the ground the object stands on its gear; in the air it is never put
  // below that either.
  const double lowest = terrain_ + s.staticCgToGround;
  s.position.altitude = work.init.OnGround != 0 ? lowest : std::max(work.init.Altitude, lowest);
  s.createdFrame = frame_;
  recordPosition(object);
  const DWORD id = s.objectId;
  objects_.emplace(id, std::move(object));

  SIMCONNECT_RECV_ASSIGNED_OBJECT_ID assigned{};
  assigned.dwID = SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID;
  assigned.dwRequestID = work.requestId;
  assigned.dwObjectID = id;
  c->inbox.push_back(gf_message(assigned));
  broadcastAddRemove(SystemEvent::ObjectAdded, id, 0);
}

void World::finishRemove(const ScheduledWork& work) {
  const auto it = objects_.find(work.objectId);
  if (it == objects_.end() || it->second.state.removed) {
    return;
  }
  markRemoved(it->second);
  broadcastAddRemove(SystemEvent::ObjectRemoved, work.objectId, 0);
}

void World::moveObjects(double seconds) {
  // What the simulator does with an object nobody holds still: it carries on
  // along its heading at its airspeed and climbs or sinks at its vertical
  // speed, never below its resting height.
  for (auto& [id, object] : objects_) {
    ObjectState& s = object.state;
    if (s.removed) {
      continue;
    }
    Position& p = s.position;
    if (!s.freezeLatitudeLongitude && p.trueAirspeed != 0.0) {
      const double nm = p.trueAirspeed * seconds / 3600.0;
      const double latitudeRad = p.latitude * kPi / 180.0;
      p.latitude += nm * std::cos(p.heading) / 60.0;
      const double cosLat = std::cos(latitudeRad);
      if (std::abs(cosLat) > 1e-9) {
        p.longitude += nm * std::sin(p.heading) / (60.0 * cosLat);
      }
    }
    if (!s.freezeAltitude && p.verticalSpeed != 0.0) {
      p.altitude = std::max(p.altitude + p.verticalSpeed * seconds, terrain_ + s.staticCgToGround);
    }
  }
}

void World::sendPeriodic(SIMCONNECT_PERIOD period) {
  for (auto& [number, c] : connections_) {
    if (c.dead) {
      continue;
    }
    for (const auto& [requestId, request] : c.periodic) {
      if (request.period != period) {
        continue;
      }
      const auto definition = c.definitions.find(request.defineId);
      const SimObject* object = findObject(request.objectId);
      if (definition == c.definitions.end() || object == nullptr) {
        continue;
      }
      c.inbox.push_back(dataMessage(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, requestId, *object, request.defineId,
                                    definition->second, 1, 1));
    }
  }
}

void World::advanceZulu() {
  zuluTime_ += 1.0;
  if (zuluTime_ >= 86400.0) {
    zuluTime_ -= 86400.0;
    ++zuluDay_;
    if (zuluDay_ > (lf_leapYear(zuluYear_) ? 366 : 365)) {
      zuluDay_ = 1;
      ++zuluYear_;
    }
  }
}

void World::writeTrace() {
  const double seconds = simulatorSeconds();
  char line[256];
  for (const auto& [id, object] : objects_) {
    const ObjectState& s = object.state;
    if (s.removed) {
      continue;
    }
    const Position& p = s.position;
    const int length = std::snprintf(line, sizeof line, "%llu,%.3f,%lu,%s,%.8f,%.8f,%.3f,%.6f,%.6f,%.6f,%d\n",
                                     static_cast<unsigned long long>(frame_), seconds, static_cast<unsigned long>(id),
                                     s.atcId.c_str(), p.latitude, p.longitude, p.altitude, p.pitch, p.bank,
                                     p.heading, objectOnGround(object) ? 1 : 0);
    if (length > 0) {
      trace_.write(line, std::min<std::streamsize>(length, static_cast<std::streamsize>(sizeof line - 1)));
    }
  }
  // Flushed each frame: a program run may end without closing the trace.
  trace_.flush();
}

// ---------------------------------------------------------------------------
// Controls

void World::resetState() {
  simulatorUp_ = true;
  flightRunning_ = true;
  appName_ = "KittyHawk";
  appVersion_ = {11, 0, 282174, 999};
  frameRate_ = 60.0;
  frame_ = 0;
  simTimeNs_ = 0;
  nextSecondNs_ = 1'000'000'000;
  delivery_ = Delivery::OnePerCall;
  userObject_ = SimObject{};
  userObject_.state.kind = ObjectKind::User;
  userObject_.state.objectId = 1;
  setUser(lf_defaultUser());
  objects_.clear();
  nextObjectId_ = 100;
  allTitlesInstalled_ = true;
  installedTitles_.clear();
  terrain_ = kDefaultTerrain;
  maxObjects_ = 1000;
  historyLimit_ = kHistoryLimit;
  staticValues_.clear();
  aiAtcIds_.clear();
  createDelay_ = 2;
  removeDelay_ = 2;
  scheduled_.clear();
  connections_.clear();  // numbers go on, so old handles stay invalid
  openAttempts_ = 0;
  failures_.fill(0);
  callLogOn_ = false;
  calls_.clear();
  stopTrace();
  clockMode_ = ClockMode::Stepped;
  speed_ = 1.0;
}

void World::quit() {
  for (auto& [number, c] : connections_) {
    if (!c.dead) {
      SIMCONNECT_RECV_QUIT record{};
      record.dwID = SIMCONNECT_RECV_ID_QUIT;
      c.inbox.push_back(gf_message(record));
      c.dead = true;
      c.periodic.clear();
    }
  }
  for (auto& [id, object] : objects_) {
    if (!object.state.removed) {
      markRemoved(object);
    }
  }
  scheduled_.clear();
  simulatorUp_ = false;
  flightRunning_ = false;
}

void World::setFlightRunning(bool running) {
  if (running == flightRunning_) {
    return;
  }
  flightRunning_ = running;
  for (auto& [number, c] : connections_) {
    if (c.dead) {
      continue;
    }
    for (const auto& [eventId, event] : c.subscriptions) {
      if (event == SystemEvent::Sim) {
        queueEvent(c, eventId, running ? 1 : 0);
      }
    }
  }
}

void World::loadFlight(const std::string& fileName, bool alsoPlainEvent) {
  for (auto& [number, c] : connections_) {
    if (c.dead) {
      continue;
    }
    for (const auto& [eventId, event] : c.subscriptions) {
      if (event != SystemEvent::FlightLoaded) {
        continue;
      }
      SIMCONNECT_RECV_EVENT_FILENAME record{};
      record.dwID = SIMCONNECT_RECV_ID_EVENT_FILENAME;
      record.uGroupID = SIMCONNECT_RECV_EVENT::UNKNOWN_GROUP;
      record.uEventID = eventId;
      std::strncpy(record.szFileName, fileName.c_str(), sizeof record.szFileName - 1);
      c.inbox.push_back(gf_message(record));
      if (alsoPlainEvent) {
        queueEvent(c, eventId, 0);
      }
    }
  }
}

void World::setApplication(const std::string& name, DWORD vMajor, DWORD vMinor, DWORD bMajor, DWORD bMinor) {
  appName_ = name;
  appVersion_ = {vMajor, vMinor, bMajor, bMinor};
}

void World::setFrameRate(double rate) {
  if (rate > 0.0 && std::isfinite(rate)) {
    frameRate_ = rate;
  }
}

void World::setUser(const UserAircraft& user) {
  userScript_ = user;
  ObjectState& s = userObject_.state;
  s.position = user.position;
  s.title = user.title;
  s.atcId = user.atcId;
  s.lights = user.lightStates;
  s.onGround = user.onGround;
  zuluTime_ = user.zuluTime;
  zuluDay_ = user.zuluDayOfYear;
  zuluYear_ = user.zuluYear;
}

UserAircraft World::user() const {
  UserAircraft user = userScript_;
  user.position = userObject_.state.position;
  user.lightStates = userObject_.state.lights;
  user.zuluTime = zuluTime_;
  user.zuluDayOfYear = zuluDay_;
  user.zuluYear = zuluYear_;
  return user;
}

void World::setInstalledTitles(const std::vector<std::string>& titles) {
  allTitlesInstalled_ = false;
  installedTitles_ = std::set<std::string>(titles.begin(), titles.end());
}

void World::setStaticValues(const std::string& title, double cg, double pitch) {
  staticValues_[title] = {cg, pitch};
}

DWORD World::addForeignAircraft(const ForeignAircraft& aircraft) {
  SimObject object;
  ObjectState& s = object.state;
  s.objectId = nextObjectId_++;
  s.kind = ObjectKind::Foreign;
  s.title = aircraft.title;
  s.atcId = aircraft.atcId;
  s.position = aircraft.position;
  s.staticCgToGround = staticCgOf(aircraft.title);
  s.staticPitch = staticPitchOf(aircraft.title);
  s.createdFrame = frame_;
  recordPosition(object);
  const DWORD id = s.objectId;
  objects_.emplace(id, std::move(object));
  broadcastAddRemove(SystemEvent::ObjectAdded, id, 0);
  return id;
}

void World::removeForeignAircraft(DWORD objectId) {
  const auto it = objects_.find(objectId);
  if (it == objects_.end() || it->second.state.kind != ObjectKind::Foreign || it->second.state.removed) {
    return;
  }
  markRemoved(it->second);
  broadcastAddRemove(SystemEvent::ObjectRemoved, objectId, 0);
}

void World::failNext(Call call, int times) { failures_[static_cast<std::size_t>(call)] = std::max(times, 0); }

void World::injectException(DWORD code, DWORD sendId, DWORD index) {
  for (auto& [number, c] : connections_) {
    if (!c.dead) {
      queueException(c, code, sendId, index);
    }
  }
}

std::vector<ObjectState> World::objects() const {
  std::vector<ObjectState> result;
  result.reserve(objects_.size() + 1);
  result.push_back(userObject_.state);
  result.back().onGround = userScript_.onGround;
  for (const auto& [id, object] : objects_) {
    result.push_back(object.state);
    result.back().onGround = objectOnGround(object);
  }
  return result;
}

std::optional<ObjectState> World::objectState(DWORD objectId) const {
  const SimObject* object = findAny(objectId);
  if (object == nullptr) {
    return std::nullopt;
  }
  ObjectState state = object->state;
  state.onGround = objectOnGround(*object);
  return state;
}

void World::setCallLog(bool on) {
  callLogOn_ = on;
  calls_.clear();
}

bool World::startTrace(const std::string& path) {
  stopTrace();
  trace_.open(path, std::ios::out | std::ios::trunc);
  if (!trace_.is_open()) {
    return false;
  }
  trace_ << "frame,seconds,objectId,atcId,latitude,longitude,altitude,pitch,bank,heading,onGround\n";
  trace_.flush();
  return true;
}

void World::stopTrace() {
  if (trace_.is_open()) {
    trace_.close();
  }
  trace_.clear();
}

// ---------------------------------------------------------------------------
// The frame thread

void World::ensureFrameThread() {
  std::lock_guard threadLock(threadMutex_);
  if (frameThread_.joinable()) {
    return;
  }
  {
    std::lock_guard lock(mutex);
    if (clockMode_ != ClockMode::RealTime) {
      return;
    }
  }
  {
    std::lock_guard lock(mutex);
    frameStop_ = false;
  }
  frameThread_ = std::jthread([this](std::stop_token stop) { frameLoop(stop); });
}

void World::stopFrameThread() {
  std::jthread thread;
  {
    std::lock_guard threadLock(threadMutex_);
    thread = std::move(frameThread_);
  }
  if (thread.joinable()) {
    thread.request_stop();
    {
      std::lock_guard lock(mutex);
      frameStop_ = true;
    }
    frameWake_.notify_all();
    thread.join();
  }
}

void World::frameLoop(std::stop_token stop) {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(mutex);
  auto next = Clock::now();
  while (!stop.stop_requested()) {
    const double rate = frameRate_ * speed_;
    next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    // Far behind (a debugger stop, a loaded machine): carry on from now
    // instead of catching up with a burst of frames.
    if (const auto now = Clock::now(); now - next > std::chrono::milliseconds(250)) {
      next = now;
    }
    if (frameWake_.wait_until(lock, next, [this] { return frameStop_; })) {
      break;
    }
    if (clockMode_ == ClockMode::RealTime) {
      runFrame();
    }
  }
}

}  // namespace simstandin::detail
