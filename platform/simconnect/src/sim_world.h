// The simulated simulator: one world per process, guarded by one mutex.
// Every member function expects the caller to hold `mutex` unless it says
// otherwise; messages are only queued here and handed to clients by
// SimConnect_CallDispatch after the mutex is released.
#pragma once

#include "sim_datums.h"

#include <windows.h>

#include <SimConnect.h>
#include <simconnect_standin.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace simstandin::detail {

// One message as the client receives it. The words keep the record aligned
// for the doubles that follow SIMCONNECT_RECV_SIMOBJECT_DATA::dwData.
struct Message {
  std::vector<std::uint64_t> words;
  DWORD size = 0;

  SIMCONNECT_RECV* recv() { return reinterpret_cast<SIMCONNECT_RECV*>(words.data()); }
  unsigned char* bytes() { return reinterpret_cast<unsigned char*>(words.data()); }
};

// Server version stamped on every message.
inline constexpr DWORD kServerVersion = 11;

// A message holding `record`, `size` bytes long (more than the record when
// data follows it).
template <typename Record>
Message gf_message(const Record& record, std::size_t size = sizeof(Record)) {
  Message message;
  message.words.assign(((size > sizeof(Record) ? size : sizeof(Record)) + 7) / 8, 0);
  message.size = static_cast<DWORD>(size);
  std::memcpy(message.bytes(), &record, sizeof(Record));
  message.recv()->dwSize = message.size;
  message.recv()->dwVersion = kServerVersion;
  return message;
}

enum class SystemEvent { Sim, ObjectAdded, ObjectRemoved, Frame, FlightLoaded };

struct Definition {
  std::vector<Datum> datums;
};

struct PeriodicRequest {
  DWORD requestId = 0;
  DWORD defineId = 0;
  DWORD objectId = 0;
  SIMCONNECT_PERIOD period = SIMCONNECT_PERIOD_NEVER;
};

struct Connection {
  std::uint32_t number = 0;
  std::string name;
  bool dead = false;  // the simulator quit: QUIT is queued, requests fail
  std::deque<Message> inbox;
  std::map<DWORD, Definition> definitions;
  std::map<DWORD, SystemEvent> subscriptions;  // client event id -> system event
  std::map<DWORD, ClientEventKind> mappedEvents;
  std::map<DWORD, std::set<DWORD>> groups;  // group id -> client event ids
  std::map<DWORD, DWORD> groupPriorities;
  std::map<DWORD, PeriodicRequest> periodic;  // by request id
  DWORD lastPacket = 0;
};

// An object of the world: the user's aircraft, an AI object of a client or a
// foreign aircraft.
struct SimObject {
  ObjectState state;
  std::uint32_t ownerNumber = 0;  // connection number of the creator, 0 = none
  bool removalPending = false;
};

// Work the simulator finishes some frames after a request.
struct ScheduledWork {
  enum class Kind { Create, Remove, FlightPlanFailed };
  Kind kind = Kind::Create;
  std::uint64_t dueFrame = 0;
  std::uint32_t connection = 0;
  DWORD packet = 0;
  DWORD requestId = 0;
  DWORD objectId = 0;
  std::string title;
  std::string atcId;
  SIMCONNECT_DATA_INITPOSITION init{};
};

enum class ClockMode { RealTime, Stepped };

inline constexpr std::size_t kCallCount = static_cast<std::size_t>(Call::GetLastSentPacketID) + 1;

class World {
 public:
  static World& instance();

  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  std::mutex mutex;

  // --- connections and calls
  Connection* connection(HANDLE handle);  // open and not closed, dead or alive
  Connection* liveConnection(HANDLE handle);  // open and the simulator still there
  Connection* connectionByNumber(std::uint32_t number);
  HANDLE handleOf(std::uint32_t number) const;
  bool takeFailure(Call call);
  bool callLogOn() const { return callLogOn_; }
  void recordCall(Call call, std::string arguments, HRESULT result);
  Delivery delivery() const { return delivery_; }

  // The SimConnect functions, after the failure check.
  HRESULT open(HANDLE* handle, const char* name);
  HRESULT close(HANDLE handle);
  HRESULT addToDataDefinition(HANDLE handle, DWORD defineId, const char* datumName, const char* unitsName,
                              SIMCONNECT_DATATYPE type);
  HRESULT clearDataDefinition(HANDLE handle, DWORD defineId);
  HRESULT subscribe(HANDLE handle, DWORD eventId, const char* name);
  HRESULT unsubscribe(HANDLE handle, DWORD eventId);
  HRESULT mapClientEvent(HANDLE handle, DWORD eventId, const char* name);
  HRESULT addToGroup(HANDLE handle, DWORD groupId, DWORD eventId);
  HRESULT setGroupPriority(HANDLE handle, DWORD groupId, DWORD priority);
  HRESULT requestData(HANDLE handle, DWORD requestId, DWORD defineId, DWORD objectId, SIMCONNECT_PERIOD period);
  HRESULT requestDataByType(HANDLE handle, DWORD requestId, DWORD defineId, DWORD radiusMetres,
                            SIMCONNECT_SIMOBJECT_TYPE type);
  HRESULT setData(HANDLE handle, DWORD defineId, DWORD objectId, DWORD arrayCount, DWORD unitSize,
                  const void* data);
  HRESULT transmitClientEvent(HANDLE handle, DWORD objectId, DWORD eventId, DWORD data);
  HRESULT createNonAtcAircraft(HANDLE handle, const char* title, const char* tail,
                               const SIMCONNECT_DATA_INITPOSITION& init, DWORD requestId);
  HRESULT removeObject(HANDLE handle, DWORD objectId, DWORD requestId);
  HRESULT releaseControl(HANDLE handle, DWORD objectId, DWORD requestId);
  HRESULT setFlightPlan(HANDLE handle, DWORD objectId, const char* path, DWORD requestId);
  HRESULT lastSentPacketId(HANDLE handle, DWORD* packet);

  // --- controls (simconnect_standin.h)
  void resetState();
  void startSimulator() { simulatorUp_ = true; }
  void quit();
  bool simulatorUp() const { return simulatorUp_; }
  void setFlightRunning(bool running);
  bool flightRunning() const { return flightRunning_; }
  void loadFlight(const std::string& fileName, bool alsoPlainEvent);
  void setApplication(const std::string& name, DWORD vMajor, DWORD vMinor, DWORD bMajor, DWORD bMinor);
  int openAttempts() const { return openAttempts_; }
  int openConnections() const { return static_cast<int>(connections_.size()); }
  std::size_t waitingMessages() const {
    std::size_t count = 0;
    for (const auto& [number, c] : connections_) {
      count += c.inbox.size();
    }
    return count;
  }
  void setFrameRate(double rate);
  double frameRate() const { return frameRate_; }
  void runFrame();
  // The simulator fell behind: `seconds` of simulator time passed without
  // frames, its clock standing still (the next frame's trace lines say so).
  void loseTime(double seconds) { lostSeconds_ += seconds; }
  std::uint64_t frameNumber() const { return frame_; }
  double simulatorSeconds() const { return static_cast<double>(simTimeNs_) * 1e-9; }
  void setDelivery(Delivery delivery) { delivery_ = delivery; }
  void setUser(const UserAircraft& user);
  UserAircraft user() const;
  void setUserObjectId(DWORD id) { userObject_.state.objectId = id; }
  void setInstalledTitles(const std::vector<std::string>& titles);
  void installAllTitles() { allTitlesInstalled_ = true; }
  void setTerrainElevation(double feet) { terrain_ = feet; }
  void setMaxObjects(int count) { maxObjects_ = count; }
  void setHistoryLimit(std::size_t entries) { historyLimit_ = entries; }
  void setStaticValues(const std::string& title, double cg, double pitch);
  void setAiAtcId(const std::string& title, const std::string& atcId) { aiAtcIds_[title] = atcId; }
  void setCreateDelay(unsigned frames) { createDelay_ = frames; }
  void setRemoveDelay(unsigned frames) { removeDelay_ = frames; }
  DWORD addForeignAircraft(const ForeignAircraft& aircraft);
  void removeForeignAircraft(DWORD objectId);
  void failNext(Call call, int times);
  void injectException(DWORD code, DWORD sendId, DWORD index);
  std::vector<ObjectState> objects() const;
  std::optional<ObjectState> objectState(DWORD objectId) const;
  const SimObject* findAny(DWORD objectId) const;  // removed objects too
  void setCallLog(bool on);
  std::vector<CallRecord> calls() const { return calls_; }
  bool startTrace(const std::string& path);
  void stopTrace();

  // --- clock; the frame thread is started and stopped without the mutex
  ClockMode clockMode() const { return clockMode_; }
  void setClockMode(ClockMode mode, double speed) {
    clockMode_ = mode;
    speed_ = speed > 0.0 ? speed : 1.0;
  }
  // Starts the frame thread when the clock is real time and it is not
  // running. Call without holding the mutex.
  void ensureFrameThread();
  // Stops the frame thread, if any. Call without holding the mutex.
  void stopFrameThread();

 private:
  SimObject* findObject(DWORD objectId);  // the user for 0 and the user's id; null when removed
  bool isUser(DWORD objectId) const;
  DWORD nextPacket(Connection& c) { return ++c.lastPacket; }
  void queueException(Connection& c, DWORD code, DWORD sendId, DWORD index);
  void queueEvent(Connection& c, DWORD eventId, DWORD data);
  void queueAddRemove(Connection& c, DWORD eventId, DWORD objectId);
  void broadcastAddRemove(SystemEvent which, DWORD objectId, std::uint32_t except);
  Message dataMessage(DWORD recvId, DWORD requestId, const SimObject& object, DWORD defineId,
                      const Definition& definition, DWORD entry, DWORD outOf) const;
  double readNumber(const SimObject& object, SimVar var, int index) const;
  std::string readText(const SimObject& object, SimVar var) const;
  void writeNumber(SimObject& object, SimVar var, int index, double value);
  bool objectOnGround(const SimObject& object) const;
  double staticCgOf(const std::string& title) const;
  double staticPitchOf(const std::string& title) const;
  std::string aiAtcIdOf(const std::string& title, const std::string& tailNumber) const;
  void applyEvent(SimObject& object, ClientEventKind kind, DWORD data);
  void recordEvent(SimObject& object, std::string name, DWORD data);
  void recordPosition(SimObject& object);
  void markRemoved(SimObject& object);
  void processScheduled();
  // Runs the work now when it is due, else keeps it for its frame.
  void schedule(ScheduledWork work);
  void runWork(const ScheduledWork& work);
  void finishCreate(const ScheduledWork& work);
  void finishRemove(const ScheduledWork& work);
  void moveObjects(double seconds);
  void sendPeriodic(SIMCONNECT_PERIOD period);
  void advanceZulu();
  void writeTrace();
  int nonUserCount() const;
  std::int64_t frameDurationNs() const;
  void frameLoop(std::stop_token stop);

  // simulator and flight
  bool simulatorUp_ = true;
  bool flightRunning_ = true;
  std::string appName_ = "KittyHawk";
  std::array<DWORD, 4> appVersion_{11, 0, 282174, 999};
  double frameRate_ = 60.0;
  std::uint64_t frame_ = 0;
  std::int64_t simTimeNs_ = 0;
  std::int64_t nextSecondNs_ = 1'000'000'000;
  double lostSeconds_ = 0.0;  // before the next frame: the clock stood still (loseTime)
  Delivery delivery_ = Delivery::OnePerCall;

  // world
  SimObject userObject_;
  UserAircraft userScript_;  // title, model, speed, ground flag and lights; its position lives in userObject_
  double zuluTime_ = 43200.0;
  int zuluDay_ = 1;
  int zuluYear_ = 2025;
  std::map<DWORD, SimObject> objects_;  // every non-user object ever present
  DWORD nextObjectId_ = 100;
  bool allTitlesInstalled_ = true;
  std::set<std::string> installedTitles_;
  double terrain_ = 0.0;
  int maxObjects_ = 1000;
  std::size_t historyLimit_ = 20000;  // recorded positions (events) per object
  std::map<std::string, std::pair<double, double>> staticValues_;
  std::map<std::string, std::string> aiAtcIds_;  // title ("*": every title) → ATC id of its AI objects
  unsigned createDelay_ = 2;
  unsigned removeDelay_ = 2;
  std::vector<ScheduledWork> scheduled_;

  // connections
  std::map<std::uint32_t, Connection> connections_;
  std::uint32_t nextConnection_ = 1;
  int openAttempts_ = 0;

  // test aids
  std::array<int, kCallCount> failures_{};
  bool callLogOn_ = false;
  std::vector<CallRecord> calls_;
  std::ofstream trace_;

  // clock
  ClockMode clockMode_ = ClockMode::RealTime;
  double speed_ = 1.0;
  // Wakes the frame thread for its stop; frameStop_ (under `mutex`) says so.
  // A plain condition variable: a stop-token wait's stop_callback can lose
  // the wake-up with mingw-w64's libstdc++.
  std::condition_variable frameWake_;
  bool frameStop_ = false;
  std::mutex threadMutex_;  // guards frameThread_ itself, never held with `mutex`
  std::jthread frameThread_;  // last: stopped and joined before the rest goes
};

}  // namespace simstandin::detail
