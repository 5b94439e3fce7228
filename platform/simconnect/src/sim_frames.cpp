// The frames of the simulated simulator: scheduled creations and removals,
// movement, periodic data, the clock, the trace file and the frame thread.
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

// A client that stops dispatching (its thread ended with the connection
// open) must not make the process grow for ever: past this many waiting
// messages its frame events are dropped.
constexpr std::size_t kInboxFrameLimit = 65536;

bool lf_leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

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
  lostSeconds_ = 0.0;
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
  s.position.pitch = work.init.Pitch * std::numbers::pi / 180.0;
  s.position.bank = work.init.Bank * std::numbers::pi / 180.0;
  s.position.heading = work.init.Heading * std::numbers::pi / 180.0;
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
      const double latitudeRad = p.latitude * std::numbers::pi / 180.0;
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
    const int length =
        std::snprintf(line, sizeof line, "%llu,%.3f,%lu,%s,%.8f,%.8f,%.3f,%.6f,%.6f,%.6f,%d,%.2f,%.3f,%.3f\n",
                      static_cast<unsigned long long>(frame_), seconds, static_cast<unsigned long>(id),
                      s.atcId.c_str(), p.latitude, p.longitude, p.altitude, p.pitch, p.bank, p.heading,
                      objectOnGround(object) ? 1 : 0, p.trueAirspeed, s.staticCgToGround, lostSeconds_);
    if (length > 0) {
      trace_.write(line, std::min<std::streamsize>(length, static_cast<std::streamsize>(sizeof line - 1)));
    }
  }
  // Flushed each frame: a program run may end without closing the trace.
  trace_.flush();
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
    // Behind (a late wake-up, a debugger stop, a loaded machine): carry on
    // from now instead of catching up with a burst of frames, and the
    // simulator's clock loses that time. Its clock follows the world as a
    // real simulator's does, so that a late frame does not show the motion
    // of two frames in the time of one.
    if (const auto now = Clock::now(); now > next) {
      loseTime(std::chrono::duration<double>(now - next).count() * speed_);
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
