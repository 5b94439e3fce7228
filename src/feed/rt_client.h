// src/feed: the RealTraffic client, its reply parsing, the reader threads
// and the service key; the engine hands the Traffic Reader its intake. It
// may include src/core, src/world, src/liveries and src/airports.
//
// The two clients of the RealTraffic v4 web API. g_weatherClient logs in and
// runs the weather requests; g_trafficClient runs the traffic requests,
// parses their entries into records and logs out. Both pace themselves as the
// service says: `rrl` ms after each traffic request, `wrrl` ms after each
// login and weather request, 2000 ms until told otherwise.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/replay_clock.h"
#include "feed/guarded.h"
#include "feed/stop_flag.h"
#include "world/traffic_records.h"

// Degrees: north and south latitude, west and east longitude.
struct QueryBox {
  double top = 0.0;
  double bottom = 0.0;
  double left = 0.0;
  double right = 0.0;
};

// The box of the first requests, before the user position is known.
inline constexpr QueryBox kInitialQueryBox{52.44, 52.17, 4.54, 4.98};

inline constexpr std::int32_t kDefaultPauseMs = 2000;
inline constexpr std::int32_t kStandardQnh = 1013;  // hPa
// The age a live batch is handed over with: its records fall due 30 s after
// they arrive, after the five buffered snapshots.
inline constexpr int kLiveBatchAgeSeconds = 30;
// The status a reader's loop ends with when its client was stopped; no
// status of the service.
inline constexpr int kStopped = 9999;

class RtClient {
 public:
  RtClient();  // initialises libcurl's global state
  virtual ~RtClient();  // and releases it
  RtClient(const RtClient&) = delete;
  RtClient& operator=(const RtClient&) = delete;

  // Login, on g_weatherClient. True on success; a rejected login gives false
  // with the reply's status in `status`.
  bool authenticate(int& status);
  // Logout, on g_trafficClient. Never throws; failures are logged.
  void deauthenticate();
  // Clears the login, the buffers, the entry and the time shift before a
  // restart, once the readers have ended.
  void reset();

  // The login's GUID; empty while not logged in. Read by the readers while
  // the exit logs out, so it is copied out under a lock.
  Guarded<std::string> guid;
  nlohmann::json element;  // the live entry being parsed
  CURL* curl = nullptr;    // the request under way
  std::string buffer;      // traffic and weather replies
  std::atomic<std::int32_t> toffset{0};  // time shift in minutes; 0 is live
  std::int32_t rrl = kDefaultPauseMs;    // pause after traffic requests, ms
  std::int32_t wrrl = kDefaultPauseMs;   // pause after login and weather requests, ms
  StopFlag stop;                         // ends the client's reader loop and its requests
  std::string authBuffer;                // login and logout replies
  // Requests under way on this client's members (RequestHandle); the
  // exit resets a client only once none is.
  std::atomic<int> transfers{0};
  bool transferRunning() const { return transfers.load() > 0; }

  // A pause after a request (the login's, the reader loops'), `ms`
  // milliseconds of program time; it ends at once when `stop` is set.
  void pause(std::int32_t ms) const;
};

class TrafficClient : public RtClient {
 public:
  TrafficClient();

  // Parses the live entry in `element` and appends at most one record to
  // `batch`. Never throws.
  void processLine();
  // Parses the parked entry in `parkedElement` under its member name `key`
  // (the hex id) and appends at most one record to `parkedRecords`. Never
  // throws. Main loop only: it leaves out the user's own stands (the
  // reserved one and the one under the user), which belong to it.
  void processLine(const std::string& key);

  // The parts of processLine, on `element`.
  bool isAircraft(const TrafficRecord& record) const;
  bool readHexId(LiveTrafficRecord& record) const;
  void readAltitude(PositionSample& sample) const;
  bool readRegistration(TrafficRecord& record) const;
  void readParkedRegistration(TrafficRecord& record) const;  // on `parkedElement`
  bool checkCallsign(LiveTrafficRecord& record);

  // The buffered history: five snapshots 6 s apart, handed to the engine
  // oldest first. True when the history was read; `status` gets the reply's
  // status (kStopped when the client was stopped meanwhile).
  bool bufferTraffic(int& status);
  // Parses "data".`key` of a buffered reply and hands its batch to the engine
  // with the age counter × 6 s; the counter then grows by one.
  void processBuffer(nlohmann::json& reply, const char* key, int& counter);
  // The Traffic Reader's loop: the buffered history, then location requests
  // at the service's pace until a status ends them or `stop` is set. Always
  // false; `status` says why it ended (kStopped: stopped).
  bool readTraffic(int& status);
  // One location request; false when its status ends the loop.
  bool locationRequest(int& status);
  // The parked-traffic request for `parkedBox`, on the parked handle. It
  // runs off the main loop, so it only fetches: the reply's body goes to
  // `reply`, which stays empty when the transfer failed (logged). False,
  // without a request, when not logged in.
  bool fetchParkedTraffic(std::optional<std::string>& reply);
  // The parked entries of a reply into `parkedRecords`, on the main loop.
  // False only for a reply status other than 200 (stored in `status`); a
  // reply that does not parse is logged and gives true with no records.
  bool parseParkedTraffic(const std::string& reply, int& status);

  bool indicatorLatch = false;  // the Traffic indicator was last set active
  std::vector<ParkedTrafficRecord> parkedRecords;  // main loop
  // Written by the main loop, read by the Traffic Reader: always whole.
  Guarded<QueryBox> liveBox{kInitialQueryBox};
  QueryBox parkedBox = kInitialQueryBox;  // the parked-traffic fetch's
  nlohmann::json parkedElement;           // main loop
  CURL* parkedCurl = nullptr;             // the parked-traffic fetch's
  std::vector<LiveTrafficRecord> batch;  // room for 384
  // Takes each batch and leaves it empty: the engine's intake
  // (intakeTrafficBatch), which the engine hands in when a traffic run
  // starts; the reader runs below the engine and never names it. Without
  // one a batch is dropped.
  void (*batchIntake)(std::vector<LiveTrafficRecord>& records, int ageSeconds) = nullptr;
  // Hands `batch` to batchIntake with the batch's age, in seconds.
  void handOverBatch(int ageSeconds);
  // Guards liveCallsigns and liveHexIds: the reader inserts, the main loop
  // takes them.
  std::mutex idMutex;
  std::set<std::string> liveCallsigns;
  std::set<std::uint32_t> liveHexIds;
  // Origin of the live range filter; copied from the user position.
  Guarded<LatLon> centre;
  LatLon lastBoxCentre;  // position the live box was last computed for
  // Timestamp of the last live entry parsed; the replayed clock reads it.
  std::atomic<double>& replayTime = g_replayTime;
  double boxRange = -1.0;  // nm; range the live box was last computed for
  // The park airport's elevation in feet, set by the airport code.
  Guarded<std::optional<double>> groundElevation;
  std::atomic<std::int32_t> qnh{kStandardQnh};  // hPa, from the weather loop
  std::atomic<std::int64_t> recordCount{0};     // records of the last batch handed over
  std::atomic<bool> collectIds{false};
  bool blockNotice = true;  // ready to announce a blocked callsign
  // The callsign last announced as blocked; kept over restarts.
  std::string announcedBlockCallsign;
};

class WeatherClient : public RtClient {
 public:
  WeatherClient();

  bool indicatorLatch = false;  // the Weather indicator was last set active
  std::string metarAirport;     // nearest METAR station, sent as "airports"
  std::int32_t qnh = kStandardQnh;  // the last QNH accepted, hPa
  std::atomic<bool> weatherReceived{false};  // the last weather cycle delivered data
  // The last weather reply was the service's placeholder for missing data;
  // its change is logged once. Weather Reader only.
  bool placeholderWeather = false;

  // Asks for the METAR station nearest the user; true when it stored a new
  // `metarAirport`.
  bool nearestMetar(int& status);
  // One weather request for the user position and `metarAirport`, with the
  // QNH rules; false when its status ends the loop (stored in `status`).
  bool weatherRequest(int& status);
  // The Weather Reader's loop: nearest METAR and weather, each followed by
  // the service's pause, until a status ends it or `stop` is set. Always
  // false; `status` says why it ended (kStopped: stopped).
  bool readWeather(int& status);
};

extern WeatherClient g_weatherClient;
extern TrafficClient g_trafficClient;

// Before a restart, once the readers and the parked-traffic fetch have
// ended: both clients and the engine's QNH as a new run finds them (the
// pacing, the hex ids and the parked records are kept).
void gf_resetServiceClients();

// The time shift of both clients' requests, minutes; 0 is live.
void gf_setServiceTimeShift(std::int32_t minutes);
// Both reader loops end at their next check (the exit).
void gf_stopServiceReaders();
// The live range filter's origin becomes the user's position.
void gf_centreTrafficOnUser();

// The engine's copy of the published QNH, hPa.
extern std::atomic<std::int32_t> g_engineQnh;

// Logs in for a traffic run and hands the GUID to the traffic client. Throws
// hcy::UserErrorException for an expired, unknown or doubly used licence and
// hcy::SysErrorException 500 when the service has no data base connection.
void gf_rtLogin();

// Recomputes g_trafficClient.liveBox from the user position and the range.
void gf_updateTrafficBox();

// Sets the two indicator states from the clients' results.
void gf_updateRtIndicators();

// Reply members as the service sends them: "status" counts only as a JSON
// integer (100 when missing or of another kind, or when the reply is no
// object); the others are taken only when of their kind.
int gf_replyStatus(const nlohmann::json& reply);
std::optional<std::int32_t> gf_intMember(const nlohmann::json& reply, const char* key);
std::optional<std::string> gf_textMember(const nlohmann::json& reply, const char* key);
