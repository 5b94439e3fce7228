// The world of the simulated simulator: its connections, the messages it
// queues for them and the controls of the tests and the demo.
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

// Handles are connection numbers moved into a range no real pointer of a
// small process uses, so that a handle of a closed connection never matches
// a later one.
constexpr std::uintptr_t kHandleBase = 0x5C000000u;
// Recorded positions and events kept per object by default; a long program
// run drops the oldest.
constexpr std::size_t kHistoryLimit = 20000;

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

// The aircraft a program run starts with: parked at a stand of London
// Heathrow's terminal 5, the UTC clock of the machine.
UserAircraft lf_defaultUser() {
  UserAircraft user;
  user.position.latitude = 51.4713;
  user.position.longitude = -0.4880;
  user.position.altitude = 93.0;
  user.position.heading = std::numbers::pi / 2.0;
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
// Controls

void World::resetState() {
  simulatorUp_ = true;
  flightRunning_ = true;
  appName_ = "KittyHawk";
  appVersion_ = {11, 0, 282174, 999};
  frameRate_ = 60.0;
  frame_ = 0;
  simTimeNs_ = 0;
  lostSeconds_ = 0.0;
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
  trace_ << "frame,seconds,objectId,atcId,latitude,longitude,altitude,pitch,bank,heading,onGround,airspeed,cgToGround,"
            "lostSeconds\n";
  trace_.flush();
  return true;
}

void World::stopTrace() {
  if (trace_.is_open()) {
    trace_.close();
  }
  trace_.clear();
}

}  // namespace simstandin::detail
