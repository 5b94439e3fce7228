// The controls of simconnect_standin.h: each takes the world's lock for its
// own work. Clock changes start and stop the frame thread outside the lock,
// since the thread needs the lock to finish its frame.
#include <simconnect_standin.h>

#include "sim_scenario.h"
#include "sim_world.h"

#include <cmath>

namespace simstandin {
namespace {

using detail::ClockMode;
using detail::World;

template <typename Body>
auto lf_locked(Body body) {
  World& world = World::instance();
  std::lock_guard lock(world.mutex);
  return body(world);
}

}  // namespace

const char* callName(Call call) {
  switch (call) {
    case Call::Open:
      return "SimConnect_Open";
    case Call::Close:
      return "SimConnect_Close";
    case Call::CallDispatch:
      return "SimConnect_CallDispatch";
    case Call::AddToDataDefinition:
      return "SimConnect_AddToDataDefinition";
    case Call::ClearDataDefinition:
      return "SimConnect_ClearDataDefinition";
    case Call::SubscribeToSystemEvent:
      return "SimConnect_SubscribeToSystemEvent";
    case Call::UnsubscribeFromSystemEvent:
      return "SimConnect_UnsubscribeFromSystemEvent";
    case Call::MapClientEventToSimEvent:
      return "SimConnect_MapClientEventToSimEvent";
    case Call::AddClientEventToNotificationGroup:
      return "SimConnect_AddClientEventToNotificationGroup";
    case Call::SetNotificationGroupPriority:
      return "SimConnect_SetNotificationGroupPriority";
    case Call::RequestDataOnSimObject:
      return "SimConnect_RequestDataOnSimObject";
    case Call::RequestDataOnSimObjectType:
      return "SimConnect_RequestDataOnSimObjectType";
    case Call::SetDataOnSimObject:
      return "SimConnect_SetDataOnSimObject";
    case Call::TransmitClientEvent:
      return "SimConnect_TransmitClientEvent";
    case Call::AICreateNonATCAircraft:
      return "SimConnect_AICreateNonATCAircraft";
    case Call::AIRemoveObject:
      return "SimConnect_AIRemoveObject";
    case Call::AIReleaseControl:
      return "SimConnect_AIReleaseControl";
    case Call::AISetAircraftFlightPlan:
      return "SimConnect_AISetAircraftFlightPlan";
    case Call::GetLastSentPacketID:
      return "SimConnect_GetLastSentPacketID";
  }
  return "";
}

void reset() {
  World& world = World::instance();
  world.stopFrameThread();
  std::lock_guard lock(world.mutex);
  world.resetState();
}

void startSimulator() {
  lf_locked([](World& world) { world.startSimulator(); });
}

void quit() {
  lf_locked([](World& world) { world.quit(); });
}

bool simulatorRunning() {
  return lf_locked([](World& world) { return world.simulatorUp(); });
}

void setFlightRunning(bool running) {
  lf_locked([&](World& world) { world.setFlightRunning(running); });
}

bool flightRunning() {
  return lf_locked([](World& world) { return world.flightRunning(); });
}

void loadFlight(const std::string& fileName, bool alsoPlainEvent) {
  lf_locked([&](World& world) { world.loadFlight(fileName, alsoPlainEvent); });
}

void setApplication(const std::string& name, DWORD versionMajor, DWORD versionMinor, DWORD buildMajor,
                    DWORD buildMinor) {
  lf_locked([&](World& world) { world.setApplication(name, versionMajor, versionMinor, buildMajor, buildMinor); });
}

int openAttempts() {
  return lf_locked([](World& world) { return world.openAttempts(); });
}

int openConnections() {
  return lf_locked([](World& world) { return world.openConnections(); });
}

std::size_t waitingMessages() {
  return lf_locked([](World& world) { return world.waitingMessages(); });
}

void setFrameRate(double framesPerSecond) {
  lf_locked([&](World& world) { world.setFrameRate(framesPerSecond); });
}

void useSteppedClock() {
  World& world = World::instance();
  {
    std::lock_guard lock(world.mutex);
    world.setClockMode(ClockMode::Stepped, 1.0);
  }
  world.stopFrameThread();
}

void useRealTimeClock(double speed) {
  World& world = World::instance();
  {
    std::lock_guard lock(world.mutex);
    world.setClockMode(ClockMode::RealTime, speed);
  }
  world.ensureFrameThread();
}

void step(unsigned frames) {
  World& world = World::instance();
  for (unsigned i = 0; i < frames; ++i) {
    // One frame per lock, so that clients between frames see each frame's
    // messages in their own dispatch.
    std::lock_guard lock(world.mutex);
    world.runFrame();
  }
}

void loseTime(double seconds) {
  lf_locked([&](World& world) { world.loseTime(seconds); });
}

void advanceSeconds(double seconds) {
  if (!(seconds > 0.0)) {
    return;
  }
  const double rate = lf_locked([](World& world) { return world.frameRate(); });
  step(static_cast<unsigned>(std::llround(seconds * rate)));
}

std::uint64_t frameNumber() {
  return lf_locked([](World& world) { return world.frameNumber(); });
}

double simulatorSeconds() {
  return lf_locked([](World& world) { return world.simulatorSeconds(); });
}

void setDelivery(Delivery delivery) {
  lf_locked([&](World& world) { world.setDelivery(delivery); });
}

void setUser(const UserAircraft& user) {
  lf_locked([&](World& world) { world.setUser(user); });
}

UserAircraft user() {
  return lf_locked([](World& world) { return world.user(); });
}

void setUserObjectId(DWORD objectId) {
  lf_locked([&](World& world) { world.setUserObjectId(objectId); });
}

void setInstalledTitles(const std::vector<std::string>& titles) {
  lf_locked([&](World& world) { world.setInstalledTitles(titles); });
}

void installAllTitles() {
  lf_locked([](World& world) { world.installAllTitles(); });
}

void setTerrainElevation(double feet) {
  lf_locked([&](World& world) { world.setTerrainElevation(feet); });
}

void setMaxObjects(int count) {
  lf_locked([&](World& world) { world.setMaxObjects(count); });
}

void setHistoryLimit(std::size_t entries) {
  lf_locked([&](World& world) { world.setHistoryLimit(entries); });
}

void setStaticValues(const std::string& title, double cgToGround, double pitch) {
  lf_locked([&](World& world) { world.setStaticValues(title, cgToGround, pitch); });
}

void setAiAtcId(const std::string& title, const std::string& atcId) {
  lf_locked([&](World& world) { world.setAiAtcId(title, atcId); });
}

void setCreateDelay(unsigned frames) {
  lf_locked([&](World& world) { world.setCreateDelay(frames); });
}

void setRemoveDelay(unsigned frames) {
  lf_locked([&](World& world) { world.setRemoveDelay(frames); });
}

DWORD addForeignAircraft(const ForeignAircraft& aircraft) {
  return lf_locked([&](World& world) { return world.addForeignAircraft(aircraft); });
}

void removeForeignAircraft(DWORD objectId) {
  lf_locked([&](World& world) { world.removeForeignAircraft(objectId); });
}

void failNext(Call call, int times) {
  lf_locked([&](World& world) { world.failNext(call, times); });
}

void injectException(DWORD code, DWORD sendId, DWORD index) {
  lf_locked([&](World& world) { world.injectException(code, sendId, index); });
}

std::vector<ObjectState> objects() {
  return lf_locked([](World& world) { return world.objects(); });
}

std::optional<ObjectState> object(DWORD objectId) {
  return lf_locked([&](World& world) { return world.objectState(objectId); });
}

std::optional<ObjectState> objectByAtcId(std::string_view atcId) {
  return lf_locked([&](World& world) -> std::optional<ObjectState> {
    std::optional<ObjectState> found;
    for (const ObjectState& state : world.objects()) {
      if (state.kind != ObjectKind::User && state.atcId == atcId) {
        found = state;  // ids increase: the last match is the newest
      }
    }
    return found;
  });
}

void setCallLog(bool on) {
  lf_locked([&](World& world) { world.setCallLog(on); });
}

std::vector<CallRecord> calls() {
  return lf_locked([](World& world) { return world.calls(); });
}

bool startTrace(const std::string& path) {
  return lf_locked([&](World& world) { return world.startTrace(path); });
}

void stopTrace() {
  lf_locked([](World& world) { world.stopTrace(); });
}

bool loadScenario(const std::string& path, std::string* error) {
  std::string message;
  const bool ok = lf_locked([&](World& world) { return detail::gf_applyScenario(world, path, message); });
  if (error != nullptr) {
    *error = message;
  }
  return ok;
}

}  // namespace simstandin
