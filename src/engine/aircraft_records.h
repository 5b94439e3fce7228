// The engine's aircraft: what it knows of one aircraft (AircraftInfo), the
// same placed in the simulator (AircraftRecord, alone for a static parked
// aircraft) and a live aircraft of the feed with its samples and the state of
// its motion (LiveAircraft). Also the two sets of aircraft and the lists of
// aircraft texts the livery matching could not serve.
//
// Units: degrees for positions; radians for attitude and heading, pitch
// negative nose-up as the simulator counts it, headings in [0, 2π); feet;
// knots; feet per minute unless named otherwise; nautical miles; engine
// ticks of 10 ms.
//
// The records belong to the main-loop thread; before the main loop runs, the
// Traffic Reader merges its buffered history into them (never both at once).
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/week_slot.h"
#include "engine/position_sample.h"
#include "feed/traffic_records.h"

// Sim states of an AircraftRecord.
enum SimState : std::int32_t {
  kNotCreated = 0,
  kCreationRequested = 1,
  kInSimulator = 2,
  kToBeCreatedAgain = 3,
  kRemoved = 4,
};

// Motion states of a LiveAircraft.
enum MotionState : std::int32_t {
  kPushback = 0,
  kTaxiOut = 1,
  kOnGround = 2,
  kTakeOff = 3,
  kAirborne = 4,
  kTaxiToStand = 5,
  kParkedAtStand = 6,
  kNew = 7,
};

// Identity and performance of one aircraft. The first nine fields are those
// of the feed's TrafficRecord, moved in.
struct AircraftInfo : TrafficRecord {
  AircraftInfo() = default;
  // From a feed record, whose texts are moved out: category and half span
  // from the data base, the tick counts and the jittered pitches of the
  // category. Static CG, the motion values, livery, hex id and cargo are the
  // caller's.
  explicit AircraftInfo(TrafficRecord&& record);

  // Sets the airline from a callsign of three capitals and a digit
  // ("KLM1234" gives "KLM"); false, changing nothing, for any other callsign.
  bool airlineFromCallsign();
  // Not empty, not "@@@@@@@@" and at most 8 characters.
  bool hasValidCallsign() const;

  // Text forms for log lines and lists; a width pads on the right and never
  // cuts.
  std::string flightText() const;      // "{:3} {:4}": airline, type
  std::string callsignText() const;    // "{:8}": callsign
  std::string routeText() const;       // "AMS->LHR"; eight blanks without a route
  std::string shortText() const;       // callsign, registration, flight
  std::string typeAndRegText() const;  // flight, registration
  std::string logText() const;         // callsign, registration, route, flight

  std::uint32_t category = 2;  // 0 Light .. 5 Rotorcraft
  double halfSpanNm = 0.0;
  double staticCgFt = 0.0;   // as the simulator reports it; 0 until known
  double staticPitch = 0.0;  // as the simulator reports it; 0 until known
  double rotationPitch = 0.0;
  double climbPitch = 0.0;
  double taxiTurnRate = 0.0;  // rad per tick
  double turnRate = 0.0;      // rad per tick, recomputed at every ground sample
  double maxClimbPerTick = 0.0;  // ft per tick
  double taxiInSpeed = 0.0;      // kt
  // Title of the matched livery; empty = none. An own copy, so that a
  // rebuilt livery index never leaves it dangling.
  std::string liveryTitle;
  // Live: the ICAO 24-bit address (above 10000); static: a running number.
  std::int32_t hexId = 0;
  std::int32_t flarePitchTicks = 0;
  std::int32_t derotationTicks = 0;
  std::int32_t rotationTicks = 0;
  std::int32_t climbPitchTicks = 0;
  bool cargo = false;
  bool fsltlLivery = false;  // the livery title contains "FSLTL_"
};

// An AircraftInfo placed in the simulator.
struct AircraftRecord : AircraftInfo {
  AircraftRecord() = default;
  AircraftRecord(AircraftInfo&& info, std::int32_t standId, double standLat, double standLon,
                 double standHeading, bool cargoStand);

  // The one way to take an aircraft out: not yet created, it is only flagged
  // for the engine tick to erase; otherwise its stand is freed, it goes to
  // sim state 4 and its object is queued for removal from the simulator.
  void remove();

  // Throttle index 0..4 (5: none), flaps index 0..3 (4: none): queued only
  // when it differs from the last one sent.
  void setThrottle(std::int32_t index);
  void setFlaps(std::int32_t index);

  // The stand's name for log lines: its id, "sid==0?" without a stand,
  // "unknown" when the park airport has no stand of that index.
  std::string standName() const;

  // --- owned by the flight phases and the stand arrival ---
  void setGear(bool down);
  // The parked configuration: engines off, parked lights.
  void park();

  std::uint32_t objectId = 0;  // SimConnect object id; 0 = none
  double standLat = 0.0;
  double standLon = 0.0;
  double standHeading = 0.0;
  WeekSlot parkedSlot{};           // the week slot at which it parked
  std::uint32_t parkedHexId = 0;   // static from a parked-traffic report: its hex id
  std::int32_t standId = 0;        // index of its stand in g_stands; 0 = none
  std::int32_t simState = kNotCreated;
  std::int32_t throttleIndex = 5;  // last throttle index sent; 5 = none
  std::int32_t flapsIndex = 4;     // last flaps index sent; 4 = none
  bool cargoStand = false;         // the stand carries the cargo attribute
  std::int32_t parkKind = 1;       // static: 1 placed from stand options, 0 from a parked report
  bool settleRemoveFlag = false;   // remove the object when its settle period ends
  bool removeFlag = false;         // erase the record at the end of the tick
};

// An AircraftRecord of live traffic.
struct LiveAircraft : AircraftRecord {
  // Every field at its default, the info moved in and `first` queued.
  LiveAircraft(const PositionSample& first, AircraftInfo&& info, double feedTime);

  // A new motion state; the old one becomes the previous one unless the
  // state stays the same.
  void setMotionState(std::int32_t state);

  // --- the merge of one feed record ---
  // Takes the record's texts as the sim state allows; false when the record's
  // sample must not be added.
  bool mergeFeedData(const LiveTrafficRecord& record);
  // Origin and destination from the record, each when it has one that differs.
  void takeRoute(const LiveTrafficRecord& record);
  // True when the record begins a new leg (see the definition).
  bool checkNewLeg(const LiveTrafficRecord& record);
  // Keeps the livery title, or takes the one remembered for the hex id, or
  // asks the livery matching; false when no livery was found.
  bool chooseLivery();

  // --- the sample pipeline ---
  void addSample(PositionSample sample);
  // Decides on a new sample against the last queued one; may make it a stop
  // or a copy of the last one. False: drop it.
  bool checkSample(PositionSample& sample);
  // The taxi-in, landing and take-off phases: drops contrary samples.
  bool filterPhaseSample(PositionSample& sample);
  // Drops a short stop at the end of the queue when the aircraft moves on.
  void removeSmallStop(const LatLon& point);
  void checkstops(std::int32_t n, const LatLon& point);
  // The aircraft leaves its stand: an active hold ends, the stand is learned
  // and freed.
  void noteStandUse();

  // --- set up by the flight phases and the stand arrival ---
  void prepareDeparture();  // the take-off begins
  // The feed shows a landed aircraft airborne again (a touch-and-go): it
  // climbs out with the departure configuration.
  void liftOffAfterTouchdown();
  void prepareRecreate();   // the object is to be created again (sim state 3)
  void markCargoStand();    // a cargo aircraft makes its stand a cargo stand
  // Writes the aircraft's AI flight plan and hands it to the simulator.
  void sendFlightPlan();

  // --- owned by the live motion ---
  // One tick of motion towards the front sample.
  void tick();
  // The path towards the front sample passes near the user aircraft.
  bool pathNearUser();

  // --- creation and settle ---
  // The waiting aircraft may be created: its livery, its start mode (parked
  // on a stand, on the ground, airborne) and its first attitude; then sim
  // state 1 and its hex id queued for the creation request.
  void prepareCreation();
  // The end of the settle period: engines, lights, throttle and flaps as
  // the front sample wants them; then sim state 2.
  void initialConfig();

  // The position block sent to the simulator every tick, in this order.
  double lat = 0.0;
  double lon = 0.0;
  double pitch = 0.0;
  double bank = 0.0;
  double heading = 0.0;
  double altitude = 0.0;
  double verticalSpeedFps = 0.0;  // ft/s: verticalSpeedFpm / 60
  double airspeedOut = 0.0;       // kt: signedSpeed, 0 while standing at a stop

  // Front: the sample the aircraft moves to (or stands at, when a stop).
  std::deque<PositionSample> samples;
  double lastFeedTime = 0.0;  // s, timestamp of the last feed record merged
  double staticCheckLat = 0.0;
  double staticCheckLon = 0.0;
  std::int64_t parkedSince = 0;  // system clock, 100 ns units
  // Extensions still allowed at the end of the samples; −1 used up; 0 none.
  std::int32_t holdCount = 0;
  std::int32_t holdStartTick = 0;
  std::int32_t motionState = kNew;
  std::int32_t previousMotionState = kNew;
  bool atStand = false;       // the feed reports it again while it stands
  bool onGroundMode = false;  // the ground rules of motion apply
  bool flightPlanWritten = false;
  bool avoidUser = false;
  bool recreationMark = false;  // created again after the simulator removed it
  bool holding = false;
  double latPerTick = 0.0;
  double lonPerTick = 0.0;
  double pitchPerTick = 0.0;
  double bankPerTick = 0.0;
  double headingPerTick = 0.0;
  double altitudePerTick = 0.0;
  double verticalSpeedFpm = 0.0;
  double signedSpeed = 0.0;  // kt; negative in pushback
  // The ground curve being followed; active while its control point is a
  // number.
  BezierSegment curve{0.0,
                      0.0,
                      std::numeric_limits<double>::quiet_NaN(),
                      0.0,
                      0.0,
                      std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::quiet_NaN()};
  double curveT = 0.0;  // 0 .. 0.999999
  double curveStep = 0.0;
  double curveTurnDeg = 0.0;
  PositionSample spareSample{};  // the other end of a curved pushback
  double standSearchLat = 0.0;
  double standSearchLon = 0.0;
  std::int32_t dueWindowEarly = 1000;  // ticks
  std::int32_t dueWindowLate = 1000;   // ticks
  std::int32_t pushbackKind = 0;
  std::int32_t countdown = 1;  // take-off rotation, then climb-out; 1 when idle
  std::int32_t standTestCounter = 0;
  double bearingToNext = 0.0;
  double agl = 2500.0;  // ft, as the simulator reports it
  double heightAboveField = 0.0;
  double touchdownHeading = 0.0;
  double taxiOutHoldDistance = 0.0;  // nm
  double firstStandDistance = 0.0;     // nm
  double farthestStandDistance = 0.0;  // nm
  double turnAngleDeg = 0.0;
  std::optional<double> recreateHeading;
  bool turnRight = false;
  bool directionKnown = false;
  std::optional<double> fieldElevation;  // ft
  std::int32_t flarePhase = 0;
  bool landing = false;
  bool shortStayCheck = false;
  bool shortStay = false;  // the last stay at a stand was short: towed
  bool goAround = false;
  bool departure = false;
  bool highLights = false;
  bool lowLights = false;
  bool derotating = false;
  bool landed = false;
  bool leftStand = false;
  bool headingTurnPending = false;
};

// The live aircraft, in creation order (room for 512). Growth copies the
// records, so no pointer to one survives a tick that creates aircraft.
extern std::vector<LiveAircraft> g_liveAircraft;
// The static parked aircraft (room for 256).
extern std::vector<AircraftRecord> g_staticAircraft;
// Texts of aircraft without a livery match, and of aircraft whose livery the
// simulator could not create (ICAO type, blank, airline).
extern std::set<std::string> g_noMatchSet;
extern std::vector<std::string> g_notCreatedList;

// Builds a new live aircraft from a record whose hex id no live aircraft has,
// unless its type, category or altitude refuses it (silently). The record's
// texts are moved out.
void gf_newLiveAircraft(LiveTrafficRecord& record);
// The part after the gates: appends the aircraft to g_liveAircraft.
void gf_createLiveAircraft(LiveTrafficRecord& record);
// Airborne below 10000 ft within 120 ft of the park airport's elevation is
// no real report (a transponder on the ground): refused.
bool gf_altitudeTestOk(const LiveTrafficRecord& record);
// True when a live aircraft that is not removed has `text` without its last
// character as callsign ("KLM12_" finds "KLM12").
bool gf_liveCallsignInUse(const std::string& text);

// The signed difference of two angles folded into (−π, π].
inline double gf_foldAngle(double angle) {
  double folded = std::remainder(angle, kTwoPi);
  if (folded <= -std::numbers::pi) {
    folded += kTwoPi;
  }
  return folded;
}

// The system clock in 100-ns units, as parkedSince counts it.
inline std::int64_t gf_systemClock100ns(std::chrono::system_clock::time_point now) {
  return std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
             now.time_since_epoch())
      .count();
}
