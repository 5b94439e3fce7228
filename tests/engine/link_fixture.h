// Fixtures of the simulator-link tests: a fresh log in the test's own
// folder, the simulated simulator from its defaults, a recorder in place of
// the exit request, builders of the messages the simulator sends, and waits
// for a SimConnect thread that runs on its own.
#pragma once

#include <windows.h>

#include <SimConnect.h>
#include <gtest/gtest.h>
#include <simconnect_standin.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "engine/sim_client.h"
#include "world/sim_data.h"
#include "engine/sim_dispatch.h"
#include "world/sim_events.h"
#include "engine/sim_requests.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#ifndef _WIN32
#include "win32_standin.h"
#endif

namespace linktest {

// ---------------------------------------------------------------------------
// Exit requests the link made.

struct ExitCall {
  int reason;
  int delaySeconds;
  bool operator==(const ExitCall&) const = default;
};

inline std::mutex g_exitCallsMutex;
inline std::vector<ExitCall> g_exitCalls;

inline void lf_recordExit(int reason, int delaySeconds) {
  std::lock_guard lock(g_exitCallsMutex);
  g_exitCalls.push_back({reason, delaySeconds});
}

inline std::vector<ExitCall> gf_exitCalls() {
  std::lock_guard lock(g_exitCallsMutex);
  return g_exitCalls;
}

// ---------------------------------------------------------------------------
// Messages as the simulator hands them to the dispatch.

class Message {
 public:
  template <typename T>
  static Message of(const T& record) {
    Message m(sizeof record);
    std::memcpy(m.bytes(), &record, sizeof record);
    m.header().dwSize = static_cast<DWORD>(sizeof record);
    return m;
  }

  // `size` zero bytes.
  explicit Message(std::size_t size) : words_((size + 7) / 8, 0), size_(static_cast<DWORD>(size)) {}

  SIMCONNECT_RECV* recv() { return reinterpret_cast<SIMCONNECT_RECV*>(words_.data()); }
  unsigned char* bytes() { return reinterpret_cast<unsigned char*>(words_.data()); }
  DWORD size() const { return size_; }
  // As the simulator hands it over: on the SimConnect thread.
  void dispatch() {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kSimConnect);
    gf_simDispatch(recv(), size_, nullptr);
  }

 private:
  SIMCONNECT_RECV& header() { return *recv(); }

  std::vector<std::uint64_t> words_;  // aligned storage for the packed records
  DWORD size_;
};

inline Message gf_dataMessage(DWORD kind, DWORD requestId, DWORD objectId, const void* block, std::size_t size) {
  Message m(kSimObjectDataOffset + size);
  SIMCONNECT_RECV_SIMOBJECT_DATA header{};
  header.dwSize = m.size();
  header.dwID = kind;
  header.dwRequestID = requestId;
  header.dwObjectID = objectId;
  header.dwentrynumber = 1;
  header.dwoutof = 1;
  std::memcpy(m.bytes(), &header, kSimObjectDataOffset);
  std::memcpy(m.bytes() + kSimObjectDataOffset, block, size);
  return m;
}

// A reply to a request on one object (SIMOBJECT_DATA).
template <typename Block>
Message gf_objectData(DWORD requestId, DWORD objectId, const Block& block) {
  return gf_dataMessage(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, requestId, objectId, &block, sizeof block);
}

// A text reply; the text fills the data without a terminating zero.
inline Message gf_textData(DWORD requestId, std::string_view text) {
  return gf_dataMessage(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, requestId, 1, text.data(), text.size());
}

// One aircraft of a reply to request 101.
inline Message gf_aroundUser(DWORD objectId, double altitudeAboveGround, std::string_view atcId,
                             std::int64_t onGround = 0, double groundAltitude = 120.0, DWORD requestId = 101) {
  AroundUserData block{};
  block.altitudeAboveGround = altitudeAboveGround;
  block.groundAltitude = groundAltitude;
  block.onGround = onGround;
  std::memcpy(block.atcId, atcId.data(), std::min(atcId.size(), sizeof block.atcId));
  return gf_dataMessage(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE, requestId, objectId, &block, sizeof block);
}

inline Message gf_userBlock(double latitude, double longitude, double altitude = 1000.0, DWORD userObjectId = 1) {
  UserSimData block;
  block.latitude = latitude;
  block.longitude = longitude;
  block.altitude = altitude;
  return gf_objectData(109, userObjectId, block);
}

inline Message gf_event(DWORD eventId, DWORD data) {
  SIMCONNECT_RECV_EVENT event{};
  event.dwID = SIMCONNECT_RECV_ID_EVENT;
  event.uGroupID = SIMCONNECT_RECV_EVENT::UNKNOWN_GROUP;
  event.uEventID = eventId;
  event.dwData = data;
  return Message::of(event);
}

inline Message gf_addRemove(DWORD eventId, DWORD objectId,
                            SIMCONNECT_SIMOBJECT_TYPE type = SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT) {
  SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE event{};
  event.dwID = SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE;
  event.uEventID = eventId;
  event.dwData = objectId;
  event.eObjType = type;
  return Message::of(event);
}

inline Message gf_exception(DWORD code, DWORD sendId = 0, DWORD index = 0) {
  SIMCONNECT_RECV_EXCEPTION exception{};
  exception.dwID = SIMCONNECT_RECV_ID_EXCEPTION;
  exception.dwException = code;
  exception.dwSendID = sendId;
  exception.dwIndex = index;
  return Message::of(exception);
}

inline Message gf_frame(float frameRate) {
  SIMCONNECT_RECV_EVENT_FRAME frame{};
  frame.dwID = SIMCONNECT_RECV_ID_EVENT_FRAME;
  frame.uEventID = 204;
  frame.fFrameRate = frameRate;
  frame.fSimSpeed = 1.0F;
  return Message::of(frame);
}

// ---------------------------------------------------------------------------
// What the program showed and logged.

inline std::vector<std::string> gf_logLines() {
  const std::vector<std::string> lines = hcy::test::splitLines(hcy::test::readFile("Log.txt"));
  return lines.empty() ? lines : std::vector<std::string>(lines.begin() + 1, lines.end());  // header left out
}

inline int gf_countLines(std::string_view line) {
  const auto lines = gf_logLines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), std::string(line)));
}

inline std::string gf_infoText() {
  std::lock_guard lock(g_mainWindow.statusMutex);
  return g_mainWindow.infoText;
}
inline std::string gf_errorText() {
  std::lock_guard lock(g_mainWindow.statusMutex);
  return g_mainWindow.errorText;
}
inline std::string gf_windowText(std::string MainWindow::*member) {
  std::lock_guard lock(g_mainWindow.statusMutex);
  return g_mainWindow.*member;
}

inline std::vector<SimEvent> gf_takeSimEvents() {
  std::lock_guard lock(g_simEventMutex);
  return std::exchange(g_simEvents, {});
}

// Names a case of a parameterised test after its `what` text.
struct NameFromWhat {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    std::string name;
    for (const char* c = info.param.what; *c != '\0'; ++c) {
      name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
  }
};

// ---------------------------------------------------------------------------
// Fixtures.

// The link's state from its start values, a fresh log, the simulator from
// its defaults with the stepped clock, and exit requests recorded.
class LinkTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    simstandin::reset();
    gf_resetSimLink();
    g_simErrorFlag = false;
    g_exitInProgress = false;
    g_userClosed = false;
    g_userStateKnown = false;
    g_userDataArrived = false;
    g_simExitRequest = &lf_recordExit;
    {
      std::lock_guard lock(g_exitCallsMutex);
      g_exitCalls.clear();
    }
    MSFS_2020.value = true;
    g_mainWindow.resetForRestart();
    gf_takeSimEvents();
    gf_openLog();
  }

  void TearDown() override {
    if (g_simConnectThread.joinable()) {
      g_simConnectThread.request_stop();
      g_simConnectThread.join();
    }
    gf_resetSimLink();
    hcy::setTimeScale(1.0);
    simstandin::reset();
    gf_closeLog();
  }
};

// A link with the simulator opened: openSim() prepares the request queues
// and connects; the connection is closed again after the test.
class OpenLinkTest : public LinkTest {
 protected:
  void TearDown() override {
    if (HANDLE handle = g_simConnectHandle.exchange(nullptr); handle != nullptr) {
      SimConnect_Close(handle);
    }
    LinkTest::TearDown();
  }

  static void openSim() {
    gf_prepareSimQueues();
    HANDLE handle = nullptr;
    ASSERT_EQ(SimConnect_Open(&handle, "HLCR", nullptr, 0, nullptr, 0), S_OK);
    g_simConnectHandle = handle;
  }

  // Dispatches until the simulator has nothing more to say.
  static void pump() {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kSimConnect);
    do {
      delivered_ = 0;
      SimConnect_CallDispatch(g_simConnectHandle, &OpenLinkTest::countingDispatch, nullptr);
      gf_rethrowDispatchException();
    } while (delivered_ > 0);
  }

 private:
  static void CALLBACK countingDispatch(SIMCONNECT_RECV* recv, DWORD size, void* context) {
    ++delivered_;
    gf_simDispatch(recv, size, context);
  }

  static inline DWORD delivered_ = 0;
};

// Waits, in short steps, until `ready` holds; false after about `guard` of
// real time (a guard against a hang, never a speed goal).
inline bool gf_waitUntil(const std::function<bool()>& ready,
                         std::chrono::milliseconds guard = std::chrono::seconds(30)) {
  const auto giveUp =
      hcy::steadyNow() + std::chrono::duration_cast<std::chrono::nanoseconds>(guard * hcy::timeScale());
  while (!ready()) {
    if (hcy::steadyNow() > giveUp) {
      return false;
    }
    hcy::sleepFor(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace linktest
