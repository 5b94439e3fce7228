// The records of the simulator link: the data blocks SimConnect hands over
// for our data definitions, the messages the link passes to the engine, and
// the work the engine queues for the simulator. Also the fixed SimConnect
// identifiers the program uses.
//
// Units as the simulator gives them: degrees for positions, radians for
// attitude and heading, feet, knots, feet per second.
#pragma once

#include <windows.h>

#include <SimConnect.h>

#include <cstdint>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// SimConnect identifiers chosen by the program.

// Data definitions.
enum SimDefinition : DWORD {
  kDefControls = 401,         // spoilers and throttles of an AI object
  kDefAiPosition = 402,       // AiPositionData
  kDefUserBlock = 403,        // UserSimData
  kDefAroundUser = 404,       // an aircraft around the user (AroundUserData)
  kDefStaticValues = 405,     // static CG height and pitch of a new object
  kDefLightStates = 406,      // light states of an object
  kDefUserTitle = 407,        // TITLE of the user aircraft
  kDefUserModel = 408,        // ATC MODEL of the user aircraft
  kDefUserOnGround = 409,     // SIM ON GROUND of the user aircraft
};

// Request ids; each names one kind of request, and the reply carries it.
enum SimRequest : DWORD {
  kReqAroundUser = 101,
  kReqStaticCg = 102,
  kReqReleaseControl = 103,
  kReqCreate = 104,
  kReqRemove = 105,
  kReqUserTitle = 106,
  kReqUserModel = 107,
  kReqUserOnGround = 108,
  kReqUserBlock = 109,
  kReqFlightPlan = 110,
};

// Each creation goes out with a request id of its own, from this one on
// (after kReqCreate's block of ids), so that the simulator's
// ASSIGNED_OBJECT_ID reply, which names the request id, tells which creation
// became which object, also when the object's ATC id is not the tail number
// asked for. The ids run round within the block.
inline constexpr DWORD kReqCreateFirst = 0x10000;
inline constexpr DWORD kReqCreateCount = 0x10000;

// Client events, mapped to simulator events by the set-up.
enum SimClientEvent : DWORD {
  kEvBeaconLights = 206,
  kEvNavLights = 207,
  kEvTaxiLights = 208,
  kEvStrobes = 209,
  kEvLandingLights = 210,
  kEvCabinLights = 211,
  kEvLogoLights = 212,
  kEvAllLightsToggle = 213,
  kEvFreezeLatLon = 214,
  kEvFreezeAltitude = 215,
  kEvFreezeAttitude = 216,
  kEvFlaps = 217,
  kEvSpoilers = 218,
  kEvGear = 219,
  kEvEngineAutoStart = 220,
  kEvEngineAutoShutdown = 221,
  kEvThrottle = 222,
};

// The notification group of the client events.
inline constexpr DWORD kSimGroup = 301;

// Subscriptions to system events.
enum SimSystemEvent : DWORD {
  kSysSim = 201,
  kSysObjectAdded = 202,
  kSysObjectRemoved = 203,
  kSysFrame = 204,
  kSysFlightLoaded = 205,
};

// ---------------------------------------------------------------------------
// Data blocks, laid out exactly as the definitions pack them (doubles and
// 64-bit integers only, so there is no padding).

// Definition 403: the user aircraft.
struct UserSimData {
  double latitude = 0.0;             // degrees
  double longitude = 0.0;            // degrees
  double pitch = 0.0;                // radians
  double bank = 0.0;                 // radians
  double heading = 0.0;              // radians, true
  double altitude = 0.0;             // feet
  double altitudeAboveGround = 0.0;  // feet
  double groundVelocity = 0.0;       // knots
  std::int64_t zuluTime = 0;         // seconds of the UTC day
  std::int64_t zuluDayOfYear = 0;    // 1 = 1 January
  std::int64_t zuluYear = 0;         // calendar year, 1..9999
  std::int64_t lightStates = 0;      // LIGHT STATES bit mask
};
static_assert(sizeof(UserSimData) == 96);

// Definition 402: the position of one AI object.
struct AiPositionData {
  double latitude = 0.0;       // degrees
  double longitude = 0.0;      // degrees
  double pitch = 0.0;          // radians
  double bank = 0.0;           // radians
  double heading = 0.0;        // radians, true
  double altitude = 0.0;       // feet
  double verticalSpeed = 0.0;  // feet per second
  double trueAirspeed = 0.0;   // knots
};
static_assert(sizeof(AiPositionData) == 64);

// Definition 404: an aircraft around the user. The ATC id fills all 32 bytes
// when it is that long, without a terminating zero.
struct AroundUserData {
  double altitudeAboveGround;  // feet
  double groundAltitude;       // feet
  std::int64_t onGround;       // SIM ON GROUND, 0 or 1
  char atcId[32];
};
static_assert(sizeof(AroundUserData) == 56);

// Definition 405: the static values of a new object.
struct StaticValuesData {
  double staticCgToGround;  // feet
  double staticPitch;       // radians
};
static_assert(sizeof(StaticValuesData) == 16);

// ---------------------------------------------------------------------------
// Messages of the SimConnect thread to the engine.

enum SimEventType : std::int32_t {
  LiveCreated = 0,
  StaticCreated = 1,
  ObjectRemoved = 2,
  GroundData = 3,
  StaticCg = 4,
  CallsignBlocked = 5,
  CreateFailed = 6,
};

struct SimEvent {
  std::int32_t objectId = 0;  // SimConnect object id, 0 when none
  std::int32_t hexid = 0;     // the aircraft's hex id; for GroundData the SIM ON GROUND value
  std::int32_t counter = 0;   // settle counter of the engine
  SimEventType type = LiveCreated;  // what happened; says what the values hold
  double value1 = 0.0;  // GroundData: ground altitude, ft; StaticCg: static CG height, ft
  double value2 = 0.0;  // GroundData, LiveCreated: height above ground, ft; StaticCg: static pitch, radians
};

// ---------------------------------------------------------------------------
// Work queued for the simulator.

// One AI creation. The request owns its title: the records it is built from
// move when their vector grows. A static aircraft has a hex id of 10000 or
// less.
struct CreateRequest {
  SIMCONNECT_DATA_INITPOSITION initPosition{};
  std::string callsign;  // sent as the tail number; the object's ATC id later
  std::string title;      // the livery title to create
  std::int32_t hexid = 0;  // of the record it is built from
};

// A creation sent and not yet identified.
struct PendingCreate {
  std::uint32_t packetId = 0;  // of the creation call; 0 when it could not be read
  std::int32_t hexid = 0;      // of the record created
  std::string callsign;        // the ATC id the object is to report
  std::uint32_t requestId = 0;  // of the creation call
  std::uint32_t objectId = 0;   // the simulator's object, once it said which (0: not yet)
};

struct ClientEventRequest {
  std::uint32_t objectId = 0;  // SimConnect object id
  std::uint32_t eventId = 0;  // SimClientEvent
  std::uint32_t value = 0;    // the event's data word
};

struct PositionUpdate {
  AiPositionData position;
  std::uint32_t objectId = 0;  // SimConnect object id
};

// The data words of the seven light events: 1 on, 0 off.
struct LightSet {
  std::int32_t nav = 0;
  std::int32_t beacon = 0;
  std::int32_t landing = 0;
  std::int32_t taxi = 0;
  std::int32_t strobes = 0;
  std::int32_t logo = 0;
  std::int32_t cabin = 0;
};
