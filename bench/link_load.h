// A load on the simulator link, shared by its benchmark and its test: 512
// live and 256 static aircraft around the user, frames at 60 a second, the
// program's own SimConnect thread dispatching. Every frame brings a frame
// event; every 0.2 s the engine asks for the aircraft around the user, which
// brings one reply per aircraft; every frame sends the live aircraft's
// positions. The figure is the number of messages waiting in the simulator
// for the program: it must stay near one burst of replies, not grow.
#pragma once

#include <windows.h>

#include <SimConnect.h>
#include <simconnect_standin.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/parameters.h"
#include "core/window_state.h"
#include "engine/sim_client.h"
#include "world/sim_data.h"
#include "world/sim_events.h"
#include "engine/sim_requests.h"

namespace linkload {

using namespace std::chrono_literals;

inline constexpr int kLive = 512;
inline constexpr int kStatic = 256;
inline constexpr double kFramesPerSecond = 60.0;
inline constexpr auto kFrame = std::chrono::microseconds(16667);
inline constexpr int kFramesPerAroundUserRequest = 12;  // every 0.2 s, as the engine asks
inline constexpr double kUserLatitude = 51.4713;
inline constexpr double kUserLongitude = -0.4880;

// Messages waiting, sampled once a frame.
struct Waiting {
  std::size_t most = 0;
  std::size_t last = 0;
  double mean = 0.0;
  std::size_t mostInLastSecond = 0;
};

inline CreateRequest creation(int index) {
  const bool live = index < kLive;
  CreateRequest request;
  request.initPosition.Latitude = kUserLatitude + 0.0004 * (index % 64);
  request.initPosition.Longitude = kUserLongitude + 0.0006 * (index / 64);
  request.initPosition.Altitude = live ? 1500.0 : 0.0;
  request.initPosition.OnGround = live ? 0 : 1;
  // Static aircraft carry callsigns ending in "*" and numbers up to 10000.
  request.callsign = live ? fmt::format("L{:03}", index) : fmt::format("S{:03}*", index - kLive);
  request.title = "Airbus A320 Neo Asobo";
  request.hexid = live ? 0x400000 + index : 1 + index - kLive;
  return request;
}

inline void dropSimEvents() {
  std::lock_guard lock(g_simEventMutex);
  g_simEvents.clear();
}

inline std::vector<DWORD> aiObjects() {
  std::vector<DWORD> ids;
  for (const simstandin::ObjectState& object : simstandin::objects()) {
    if (object.kind == simstandin::ObjectKind::Ai && !object.removed) {
      ids.push_back(object.objectId);
    }
  }
  return ids;
}

inline void sendPositions(const std::vector<DWORD>& live, int frame) {
  for (const DWORD id : live) {
    PositionUpdate update;
    update.objectId = id;
    update.position = {kUserLatitude + 1e-6 * frame, kUserLongitude, 0.0, 0.0, 1.0, 1500.0, 0.0, 160.0};
    g_positionBuffers.write->push_back(update);
  }
  std::lock_guard lock(g_simConnectMutex);
  g_positionBuffers.swap();
  g_positionBuffers.write->clear();
}

inline void requestAroundUser() {
  std::lock_guard lock(g_simConnectMutex);
  SimConnect_RequestDataOnSimObjectType(g_simConnectHandle.load(), kReqAroundUser, kDefAroundUser, 20000,
                                        SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
}

// Runs the load for `seconds` once every aircraft is in the simulator, on
// the real-time clock; leaves the simulator reset and the link stopped.
// Empty when the link did not come up with every aircraft.
inline std::optional<Waiting> run(simstandin::Delivery delivery, double seconds) {
  simstandin::reset();
  simstandin::setDelivery(delivery);
  simstandin::setFrameRate(kFramesPerSecond);
  simstandin::setMaxObjects(2000);
  simstandin::useRealTimeClock();
  MSFS_2020.value = true;
  g_simConnectThread = std::jthread(SimClient);
  const auto giveUp = hcy::steadyNow() + 30s;
  while (!g_mainWindow.simConnected.load() && hcy::steadyNow() < giveUp) {
    hcy::sleepFor(10ms);
  }
  for (int i = 0; i < kLive + kStatic; ++i) {
    gf_queueCreate(creation(i));
  }
  std::vector<DWORD> objects;
  while (objects.size() < static_cast<std::size_t>(kLive + kStatic) && hcy::steadyNow() < giveUp) {
    hcy::sleepFor(50ms);
    dropSimEvents();
    objects = aiObjects();
  }
  std::optional<Waiting> result;
  if (objects.size() == static_cast<std::size_t>(kLive + kStatic)) {
    const std::vector<DWORD> live(objects.begin(), objects.begin() + kLive);
    Waiting waiting;
    const int frames = static_cast<int>(seconds * kFramesPerSecond);
    const int lastSecond = frames - static_cast<int>(kFramesPerSecond);
    auto next = hcy::steadyNow();
    for (int frame = 0; frame < frames; ++frame) {
      sendPositions(live, frame);
      if (frame % kFramesPerAroundUserRequest == 0) {
        requestAroundUser();
      }
      dropSimEvents();  // the engine's part
      waiting.last = simstandin::waitingMessages();
      waiting.most = std::max(waiting.most, waiting.last);
      if (frame >= lastSecond) {
        waiting.mostInLastSecond = std::max(waiting.mostInLastSecond, waiting.last);
      }
      waiting.mean += static_cast<double>(waiting.last);
      next += kFrame;
      hcy::sleepFor(std::chrono::duration_cast<std::chrono::nanoseconds>(next - hcy::steadyNow()));
    }
    waiting.mean /= static_cast<double>(std::max(frames, 1));
    result = waiting;
  }
  g_simConnectThread = std::jthread();  // stops and joins the link
  dropSimEvents();
  simstandin::reset();
  return result;
}

}  // namespace linkload
