// Controls of the simulated simulator behind SimConnect.h, for tests and for
// program runs on machines without Flight Simulator. There is one simulator
// per process; every function here is thread-safe.
//
// Program runs: on first use the simulator reads its set-up from the JSON file
// named by HLCR_SIM_SCENARIO (see loadScenario), else it starts with a flight
// running, the user's aircraft parked at London Heathrow and every title
// installed; frames then come from a thread in real time.
//
// Tests: call reset() first. It gives the same defaults with the stepped
// clock: nothing happens between calls until the test calls step() or
// advanceSeconds().
//
// Units: latitude and longitude in degrees, altitudes in feet, angles of
// attitude in radians, speeds in knots, vertical speed in feet per second.
#pragma once

#include <windows.h>

#include <SimConnect.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simstandin {

// ---------------------------------------------------------------------------
// Records

struct Position {
  double latitude = 0.0;       // degrees
  double longitude = 0.0;      // degrees
  double altitude = 0.0;       // feet above sea level
  double pitch = 0.0;          // radians
  double bank = 0.0;           // radians
  double heading = 0.0;        // radians, true
  double verticalSpeed = 0.0;  // feet per second
  double trueAirspeed = 0.0;   // knots
};

// Bits of the "LIGHT STATES" / "LIGHT ON STATES" masks.
enum LightBit : std::int64_t {
  kLightNav = 0x1,
  kLightBeacon = 0x2,
  kLightLanding = 0x4,
  kLightTaxi = 0x8,
  kLightStrobe = 0x10,
  kLightPanel = 0x20,
  kLightRecognition = 0x40,
  kLightWing = 0x80,
  kLightLogo = 0x100,
  kLightCabin = 0x200,
};

struct UserAircraft {
  Position position;
  double groundSpeed = 0.0;  // knots
  bool onGround = true;
  double zuluTime = 43200.0;  // seconds of the UTC day; runs with the simulator's clock
  int zuluDayOfYear = 1;      // 1 = 1 January
  int zuluYear = 2025;
  std::int64_t lightStates = 0;  // LightBit mask
  std::string title = "Airbus A320 Neo Asobo";
  std::string atcModel = "A320";
  std::string atcId = "N320NX";
};

// An aircraft in the simulator that no connection created (other clients,
// the simulator's own traffic). It appears in requests by type.
struct ForeignAircraft {
  std::string title;
  std::string atcId;
  Position position;
};

enum class ObjectKind { User, Ai, Foreign };

struct RecordedPosition {
  std::uint64_t frame = 0;
  Position position;
};

// A client event, or "AIReleaseControl", that reached an object.
struct RecordedEvent {
  std::uint64_t frame = 0;
  std::string name;  // simulator event name as mapped, e.g. "FREEZE_ALTITUDE_SET"
  DWORD data = 0;    // the event's data word (the request id for "AIReleaseControl")
};

// Everything the simulator knows of one object. Removed objects stay
// readable with `removed` set.
struct ObjectState {
  DWORD objectId = 0;
  ObjectKind kind = ObjectKind::Ai;
  HANDLE owner = nullptr;  // the connection that created it
  std::string title;
  std::string atcId;  // the tail number given at creation, unless setAiAtcId says otherwise
  Position position;
  bool onGround = false;
  bool released = false;  // AIReleaseControl seen
  bool freezeLatitudeLongitude = false;
  bool freezeAltitude = false;
  bool freezeAttitude = false;
  std::int64_t lights = 0;  // LightBit mask
  DWORD gear = 1;           // GEAR_SET data: 0 up, 1 down
  DWORD flaps = 0;          // FLAPS_SET data, 0..16383
  DWORD spoilers = 0;       // SPOILERS_SET data, 0..16383
  DWORD throttle = 0;       // THROTTLE_SET data, 0..16383
  bool enginesRunning = false;
  double spoilersHandle = 0.0;     // "SPOILERS HANDLE POSITION", percent
  double throttleLever[4] = {};    // "GENERAL ENG THROTTLE LEVER POSITION:n", percent
  double staticCgToGround = 10.0;  // feet
  double staticPitch = 0.01;       // radians
  std::vector<std::string> flightPlans;  // paths handed over, in order
  std::vector<RecordedPosition> positions;  // creation place, then every position set by a client
  std::vector<RecordedEvent> events;
  std::uint64_t createdFrame = 0;
  bool removed = false;
  std::uint64_t removedFrame = 0;
};

// The SimConnect functions, for failure injection and the call log.
enum class Call {
  Open,
  Close,
  CallDispatch,
  AddToDataDefinition,
  ClearDataDefinition,
  SubscribeToSystemEvent,
  UnsubscribeFromSystemEvent,
  MapClientEventToSimEvent,
  AddClientEventToNotificationGroup,
  SetNotificationGroupPriority,
  RequestDataOnSimObject,
  RequestDataOnSimObjectType,
  SetDataOnSimObject,
  TransmitClientEvent,
  AICreateNonATCAircraft,
  AIRemoveObject,
  AIReleaseControl,
  AISetAircraftFlightPlan,
  GetLastSentPacketID,
};

// "SimConnect_Open" and so on.
const char* callName(Call call);

// One call as the client made it. The arguments are the ids, names and
// numbers passed, comma-separated (handles and data pointers left out),
// e.g. "109, 403, 0, 1" for a RequestDataOnSimObject.
struct CallRecord {
  std::uint64_t frame = 0;
  Call call = Call::Open;
  std::string arguments;
  HRESULT result = S_OK;
};

// How SimConnect_CallDispatch hands over the waiting messages.
enum class Delivery {
  // (default) As the SDK documents the call: it "processes the next
  // message", one per call.
  OnePerCall,
  // Every message waiting when it was called, in one call.
  AllPending,
};

// ---------------------------------------------------------------------------
// The simulator and the flight

// Back to the defaults (see the top), stepped clock, no connections, no
// objects, empty logs; the frame counter restarts at 0.
void reset();

// Starts the simulator after quit(), with no flight running;
// SimConnect_Open fails while it is down.
void startSimulator();
// The simulator shuts down: every connection gets QUIT after its waiting
// messages, later calls on it fail, all objects go away, no flight runs.
void quit();
bool simulatorRunning();

// The "Sim" state: a flight is running (1) or not (0). Frames and per-second
// data come only while a flight runs. Subscribers of "Sim" hear every change.
void setFlightRunning(bool running);
bool flightRunning();

// A flight file was loaded: subscribers of "FlightLoaded" get a file-name
// event; with alsoPlainEvent also a plain event of the same id.
void loadFlight(const std::string& fileName, bool alsoPlainEvent = false);

// What the OPEN message says: "KittyHawk" is MSFS 2020, "SunRise" MSFS 2024.
void setApplication(const std::string& name, DWORD versionMajor = 11, DWORD versionMinor = 0,
                    DWORD buildMajor = 282174, DWORD buildMinor = 999);

// Number of SimConnect_Open calls so far, successful or not.
int openAttempts();
// Connections open and not closed (a dead one after quit() still counts).
int openConnections();
// Messages queued for the open connections that SimConnect_CallDispatch has
// not handed over yet: how far a client lags behind the simulator.
std::size_t waitingMessages();

// ---------------------------------------------------------------------------
// Clock

// Frames per second (default 60); each frame is 1/rate seconds of simulator
// time. Frame events carry this rate.
void setFrameRate(double framesPerSecond);

// Tests: time stands still between calls of step and advanceSeconds.
void useSteppedClock();
// Frames come from a thread at the frame rate; `speed` > 1 runs the
// simulator faster than real time (for runs whose program clock is scaled).
void useRealTimeClock(double speed = 1.0);

// Runs `frames` frames now, on the calling thread (either clock).
void step(unsigned frames = 1);
// Runs the frames of `seconds` of simulator time.
void advanceSeconds(double seconds);
// The simulator cannot keep its frame rate: `seconds` pass before the next
// frame while its clock stands still, as when the frame thread falls far
// behind. The trace marks the next frame with that time.
void loseTime(double seconds);

std::uint64_t frameNumber();       // frames run so far
double simulatorSeconds();         // simulator time run so far

void setDelivery(Delivery delivery);

// ---------------------------------------------------------------------------
// The world

void setUser(const UserAircraft& user);
UserAircraft user();
// The user aircraft's object id in replies (default 1).
void setUserObjectId(DWORD objectId);

// Titles that can be created. Default: every title.
void setInstalledTitles(const std::vector<std::string>& titles);
void installAllTitles();

// Flat ground everywhere at this elevation (feet, default 0).
void setTerrainElevation(double feet);

// Most non-user aircraft at one time (default 1000); a creation beyond it
// fails with TOO_MANY_OBJECTS.
void setMaxObjects(int count);

// Recorded positions and events kept per object (default 20000; the oldest
// go first). Benchmarks that run hundreds of objects for minutes keep a few,
// so that the simulator's records do not count as the program's memory.
void setHistoryLimit(std::size_t entries);

// "Static CG to Ground" (feet) and "Static Pitch" (radians) of a title; other
// titles have 10 ft and 0.01 rad.
void setStaticValues(const std::string& title, double cgToGround, double pitch);

// The ATC id the simulator gives every AI object of this title, whatever
// tail number its creation asked for ("*": every title without its own).
// By default an object's ATC id is the tail number asked for.
void setAiAtcId(const std::string& title, const std::string& atcId);

// Frames between a creation or removal request and its outcome (default 2).
void setCreateDelay(unsigned frames);
void setRemoveDelay(unsigned frames);

// Foreign aircraft appear and leave with ObjectAdded / ObjectRemoved.
DWORD addForeignAircraft(const ForeignAircraft& aircraft);
void removeForeignAircraft(DWORD objectId);

// ---------------------------------------------------------------------------
// Failures

// The next `times` calls of `call` return E_FAIL and do nothing.
void failNext(Call call, int times = 1);
// Queues an EXCEPTION message on every open connection.
void injectException(DWORD code, DWORD sendId, DWORD index);

// ---------------------------------------------------------------------------
// Reading the simulator

// Every object ever present, user first, then by object id.
std::vector<ObjectState> objects();
std::optional<ObjectState> object(DWORD objectId);
// The newest object with this ATC ID.
std::optional<ObjectState> objectByAtcId(std::string_view atcId);

// The call log is off by default (a program run sends tens of thousands of
// calls a second); turning it on clears it.
void setCallLog(bool on);
std::vector<CallRecord> calls();

// Writes one CSV line per AI or foreign object and frame, after each frame:
// "frame,seconds,objectId,atcId,latitude,longitude,altitude,pitch,bank,heading,onGround,airspeed,cgToGround,
// lostSeconds" (the header line first): altitude in feet at the centre of
// gravity, heading in radians, airspeed the object's true airspeed in knots
// (what its owner last set; the simulator carries the object on by it
// between updates, backwards when negative), cgToGround its Static CG to
// Ground in feet (the height of the centre of gravity above the wheels),
// lostSeconds the simulator time its clock stood still before this frame
// (see loseTime). Returns false when the file cannot be opened.
bool startTrace(const std::string& path);
void stopTrace();

// Set-up from a JSON file (what HLCR_SIM_SCENARIO names), over the current
// state; every key is optional:
//   {"simulator": "KittyHawk", "version": [11, 0, 282174, 999],
//    "running": true, "flightRunning": true, "frameRate": 60,
//    "terrainElevation": 83, "maxObjects": 1000,
//    "installedTitles": ["..."],            (absent: every title)
//    "user": {"latitude": 51.47, "longitude": -0.45, "altitude": 93,
//             "heading": 90 (degrees), "onGround": true, "groundSpeed": 0,
//             "title": "...", "atcModel": "...", "atcId": "...",
//             "zuluTime": 43200, "zuluDayOfYear": 1, "zuluYear": 2025},
//    "staticValues": [{"title": "...", "cgToGround": 12, "pitch": 0.02}],
//    "aiAtcIds": {"<title>": "<ATC id>", "*": "<ATC id>"},   (see setAiAtcId)
//    "delivery": "onePerCall" | "allPending",
//    "foreign": [{"title": "...", "atcId": "...", "latitude": ..., "longitude": ...,
//                 "altitude": ..., "heading": (degrees)}],
//    "trace": "ai_positions.csv"}
// Returns false with a message when the file cannot be read or is not valid.
bool loadScenario(const std::string& path, std::string* error);

}  // namespace simstandin
