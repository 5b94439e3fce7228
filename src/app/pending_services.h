// Services of other subsystems that the start-up, the main loop and the exit
// call, with their final names and signatures, while their own code is still
// being written. Each block belongs to one subsystem and goes away whole when
// that subsystem's real code lands: a name defined twice then fails to link.
//
// Every body does the least the life cycle needs (most do nothing), and
// records its call, so that the life cycle's own decisions can be checked.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "airports/airport_data.h"
#include "core/week_slot.h"
#include "engine/user_sim_data.h"

// ---- the record of calls ------------------------------------------------------

namespace pending {

// The names of the services called so far, in order ("gf_scanLiveries").
std::vector<std::string> calls();
void clearCalls();
// The next call of the service with this name throws std::runtime_error
// with the text "<name> failed"; an empty name throws nowhere.
void failNext(std::string name);
// Every later call of a service whose recorded name starts with `name` runs
// `action` after it was recorded (an empty action removes it).
void onCall(std::string name, std::function<void()> action);
// gf_findAirport knows this airport from now on.
void addAirport(Airport airport);

}  // namespace pending

// ---- live traffic feed: reader threads and service key -----------------------

// Thread bodies of the two readers; the traffic run starts each detached.
void gf_weatherReader();
void gf_trafficReader();
// The user's service key from RealTraffic.lic (application data or working
// folder); throws hcy::UserErrorException 899, 900 or 901.
std::string gf_findRtLicense();
// Writes the key-file template RealTraffic.lic into the working folder.
void lf_writeServiceKeyTemplate();

// ---- simulator link: connection, dispatch, requests and queues ---------------

struct AiPositionData {
  double latitude = 0.0;   // degrees
  double longitude = 0.0;  // degrees
  double pitch = 0.0;      // radians
  double bank = 0.0;       // radians
  double heading = 0.0;    // true heading, radians
  double altitude = 0.0;   // feet
  double verticalSpeed = 0.0;  // feet per second
  double trueAirspeed = 0.0;   // knots
};

struct PositionUpdate {
  AiPositionData data;
  std::uint32_t objectId = 0;
};

// Every SimConnect call outside the SimConnect thread's own set-up and
// dispatch holds this lock.
extern std::mutex g_simConnectMutex;
extern HANDLE g_simConnectHandle;
// The write and the send buffer of the AI position updates (under
// g_simConnectMutex).
extern std::array<std::vector<PositionUpdate>*, 2> g_positionBuffers;
// The user aircraft's SIM ON GROUND, from the once-a-second reply.
extern std::atomic<bool> g_userOnGround;
// The simulator's UTC clock, seconds since 1970, from the user block.
extern std::atomic<std::int64_t> g_simEpoch;

// Body of the SimConnect thread.
void SimClient(std::stop_token stop);
void gf_prepareSimQueues();
// Asks for the user block once; returns the last block received.
UserSimData gf_requestUserPosition();
void gf_requestUserTitleModel();
// Counts one failed request; called with g_simConnectMutex held.
void gf_simRequestError();
void gf_queueRemove(std::uint32_t objectId);
void gf_queueNavLights(std::uint32_t objectId, std::uint32_t value);
// Before a restart: the link's connection, counters, queues, lists and user
// data back to their start values.
void gf_resetSimLink();

// ---- traffic engine: records, intake, tick, conflicts, flight plans ----------

struct AircraftRecord {
  std::string callsign;
  std::string registration;
  std::int32_t hexId = 0;
  std::uint32_t objectId = 0;
  std::int32_t simState = 0;  // 0 not created, 1 requested, 2 in the simulator, 3 again, 4 removed
  bool coupledChecked = false;
  bool settleRemoveFlag = false;
  bool removeFlag = false;

  // The one way to take an aircraft out.
  void remove();
};

struct LiveAircraft : AircraftRecord {
  double lat = 0.0;  // degrees
  double lon = 0.0;  // degrees
  double staticCheckLat = 0.0;
  double staticCheckLon = 0.0;
  std::int32_t motionState = 7;
  bool onGroundMode = false;
  bool departure = false;
  bool landed = false;

  // Takes this aircraft or the static one out when they come too close on
  // the ground; true when one was taken out.
  bool avoidParkedStatic(AircraftRecord& staticAircraft);
};

extern std::vector<LiveAircraft> g_liveAircraft;
extern std::vector<AircraftRecord> g_staticAircraft;
// Guards the live intake slot and g_mainLoopActive.
extern std::mutex g_bufferMutex;
// Object ids waiting for their removal, one handed on every 10 ticks.
extern std::deque<std::uint32_t> g_removeIdQueue;
extern std::unordered_map<std::uint32_t, std::string_view> g_liveryByHexId;
// Aircraft without a matching livery.
extern std::set<std::string> g_noMatchSet;
extern std::vector<std::string> g_ghostCallsigns;

void gf_setBufferAccept(bool on);
void gf_initTrafficEngine();
void gf_resetTrafficEngine();
void gf_liveTick();
void gf_lookupCallsign();
void gf_trimToMaxLive();
void gf_writeLiveList();
void gf_autoRange();
void gf_logNoMatchList();
void gf_drainSimEvents();
// Drops the queued live creations of a callsign; true when one was found.
bool gf_cancelLiveCreation(const std::string& callsign);
void gf_avoidUserGround();
bool gf_avoidUserAir(LiveAircraft& aircraft);
bool gf_replaceStaticByLive(AircraftRecord& staticAircraft, LiveAircraft& live, const std::string& shortCallsign,
                            bool onGround);
void gf_removeStaticTwin(LiveAircraft& live);
// The AI flight-plan folder orig_dest in the application-data folder.
bool gf_createFlightPlanFolder();
bool gf_removeFlightPlanFolder();

// ---- liveries and aircraft data -------------------------------------------------

bool gf_readDbase();
void gf_scanLiveries();
void gf_reserveLiveryTables();
void gf_liveryMatchingSummary();

// ---- airports, stands and static parking ----------------------------------------

struct Stand {
  std::int32_t index = 0;
  std::string id;
};

extern std::vector<Stand> g_stands;
// Static parking is being computed.
extern std::atomic<bool> g_parkingBusy;

bool gf_readAirports();
std::optional<Airport> gf_findAirport(const std::string& code);
bool lf_readMyParkAirports();
void gf_scanAddonAirports();
void gf_checkParkAirport(bool go);
void gf_clearReservedStand();
bool gf_checkReservedStand(bool apply, std::string& message);
void gf_parkingAdjustments(bool switchedToParkTrafficOnly);
void gf_disableParkingControls();
void gf_removeAllStatic();
void gf_clearParkAirport();
void gf_addParkAirportFromWindow(const std::string& code, double latitude, double longitude);
void lf_searchForCoupledCsAroundThisTime(WeekSlot now, LiveAircraft& aircraft);

// ---- main window and controls ---------------------------------------------------

void gf_enableControlsAfterStart();
void gf_enableTimeShiftBoxes(bool enable);
void gf_setTimeShift(int minutes, bool quiet);
void gf_setDestination(const std::string& code, double latitude, double longitude);
void gf_refreshParkedCounts();
