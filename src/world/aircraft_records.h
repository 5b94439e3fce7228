// src/world: the plain data several subsystems read (the aircraft records
// and their categories, position samples, traffic records, stands, the
// simulator link's records and event queue, the user position), beside
// nothing that acts on them; member functions that need a higher folder are
// defined there. It may include src/core.
//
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

#include <algorithm>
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
#include "world/aircraft_categories.h"
#include "world/position_sample.h"
#include "world/traffic_records.h"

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

// How a static aircraft came to its stand.
enum ParkKind : std::int32_t {
  kFromParkedReport = 0,  // a parked-traffic report, or a static aircraft that stays
  kFromStandOptions = 1,  // placed from the stand's options
};

// The four stages of a LiveAircraft's flare, each begun at a height above
// its static CG height: each sinks slower than the one before.
enum FlarePhase : std::int32_t {
  kNoFlare = 0,
  kFlareAt30Ft = 1,  // pitching up to the flare attitude
  kFlareAt20Ft = 2,
  kFlareAt10Ft = 3,  // throttle idle
  kFlareAt3Ft = 4,
};

// The leg of a LiveAircraft's pushback, counted down at each ground sample.
enum PushbackKind : std::int32_t {
  kNoPushback = 0,
  // Straight back from the midpoint (or a curve, once the feed told the
  // turn); also left once the pushback has ended.
  kPushbackFromMidpoint = 1,
  // From the stand to the midpoint, where the way the tail turns is chosen.
  kPushbackToMidpoint = 2,
};

// Identity and performance of one aircraft. The first nine fields are those
// of the feed's TrafficRecord, moved in.
struct AircraftInfo : TrafficRecord {
  AircraftInfo() = default;
  // From a feed record, whose texts are moved out: category and half span
  // from the data base, the tick counts and the jittered pitches of the
  // category. Static CG, the motion values, livery, hex id and cargo are the
  // caller's. Defined in engine/feed_intake.cpp.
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

  AircraftCategory category = kLarge;  // of its ICAO type, from the data base
  double halfSpanNm = 0.0;  // half its wingspan, nm
  double staticCgFt = 0.0;   // as the simulator reports it; 0 until known
  double staticPitch = 0.0;  // radians, as the simulator reports it; 0 until known
  double rotationPitch = 0.0;  // radians (negative nose-up) at the take-off rotation
  double climbPitch = 0.0;     // radians (negative nose-up) of the climb-out
  double taxiTurnRate = 0.0;  // rad per tick
  double turnRate = 0.0;      // rad per tick, recomputed at every ground sample
  double maxClimbPerTick = 0.0;  // ft per tick
  double taxiInSpeed = 0.0;      // kt
  // Title of the matched livery; empty = none. An own copy, so that a
  // rebuilt livery index never leaves it dangling.
  std::string liveryTitle;
  // Live: the ICAO 24-bit address (above 10000); static: a running number.
  std::int32_t hexId = 0;
  std::int32_t flarePitchTicks = 0;  // ticks over which the pitch moves to the flare attitude
  std::int32_t derotationTicks = 0;  // ticks of the derotation after touchdown
  std::int32_t rotationTicks = 0;    // ticks of the take-off rotation
  std::int32_t climbPitchTicks = 0;  // divisor of the step from rotation to climb pitch
  bool cargo = false;  // a freighter: cargo liveries and cargo stands
  bool fsltlLivery = false;  // the livery title contains "FSLTL_"
};

// An AircraftInfo placed in the simulator.
struct AircraftRecord : AircraftInfo {
  AircraftRecord() = default;
  AircraftRecord(AircraftInfo&& info, std::int32_t standId, double standLat, double standLon,
                 double standHeading, bool cargoStand);

  // The one way to take an aircraft out: not yet created, it is only flagged
  // for the engine tick to erase; otherwise its stand is freed, it goes to
  // kRemoved and its object is queued for removal from the simulator.
  void remove();

  // Throttle index 0..4 (5: none), flaps index 0..3 (4: none): queued only
  // when it differs from the last one sent.
  void setThrottle(std::int32_t index);
  void setFlaps(std::int32_t index);
  // Gear down (true) or up; sent at every call, never for a rotorcraft.
  void setGear(bool down);

  // The parked configuration: idle, flaps up, engines off and the parked
  // lights (cabin lit on nine stands in ten, never at a cargo stand).
  void park();

  // The stand's name for log lines: its id, "sid==0?" without a stand,
  // "unknown" when the park airport has no stand of that index. Defined in
  // engine/creation_removal.cpp.
  std::string standName() const;
  // No stand any more: its index, place, heading and cargo attribute are
  // cleared. The hold on the stand (gf_releaseStand) is the caller's.
  void forgetStand();

  std::uint32_t objectId = 0;  // SimConnect object id; 0 = none
  double standLat = 0.0;      // degrees; 0 without a stand
  double standLon = 0.0;      // degrees; 0 without a stand
  double standHeading = 0.0;  // radians, the way the stand faces
  WeekSlot parkedSlot{};           // the week slot at which it parked
  std::uint32_t parkedHexId = 0;   // static from a parked-traffic report: its hex id
  std::int32_t standId = 0;        // index of its stand in g_stands; 0 = none
  SimState simState = kNotCreated;  // how far its object has come into the simulator
  std::int32_t throttleIndex = 5;  // last throttle index sent; 5 = none
  std::int32_t flapsIndex = 4;     // last flaps index sent; 4 = none
  bool cargoStand = false;         // the stand carries the cargo attribute
  ParkKind parkKind = kFromStandOptions;  // static: how it came to its stand
  bool settleRemoveFlag = false;   // remove the object when its settle period ends
  // Engine tick at which its creation went to the SimConnect side; −1 while
  // it has not (gf_noteCreationSent, gf_endUnidentifiedCreations).
  std::int32_t creationSentTick = -1;
  bool removeFlag = false;         // erase the record at the end of the tick
};

// An AircraftRecord of live traffic.
struct LiveAircraft : AircraftRecord {
  // ---- defined in world/aircraft_records.cpp: construction and the motion state ----
  // Every field at its default, the info moved in and `first` queued.
  LiveAircraft(const PositionSample& first, AircraftInfo&& info, double feedTime);
  // A new motion state; the old one becomes the previous one unless the
  // state stays the same.
  void setMotionState(MotionState state);

  // ---- defined in engine/feed_intake.cpp: the merge of one feed record ----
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

  // ---- defined in engine/sample_pipeline.cpp: the sample pipeline ----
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

  // ---- defined in engine/creation_removal.cpp: creation, and creation again ----
  // The waiting aircraft may be created: its livery, its start mode (parked
  // on a stand, on the ground, airborne) and its first attitude; then
  // kCreationRequested and its hex id queued for the creation request.
  void prepareCreation();
  void prepareRecreate();  // the object is to be created again (kToBeCreatedAgain)

  // ---- defined in engine/settle.cpp: the end of the settle period ----
  // The end of the settle period: engines, lights, throttle and flaps as
  // the front sample wants them; then kInSimulator.
  void initialConfig();

  // ---- defined in engine/stand_arrival.cpp: the arrival at a stand ----
  // Looks for a free stand near the last queued sample (20 m, or 55 m when
  // `wide`), clears it of other aircraft and taxis there; false when no
  // stand was taken.
  bool chooseArrivalStand(bool wide);
  // Replaces the tail of the queue by a leg to `point` at taxi-in speed,
  // ending in a stop with the stand's heading (radians).
  void appendFinalLeg(const LatLon& point, double headingOfStand);
  // The final leg has run out: parked when within 2 m of the stand.
  void arriveAtStand();
  // A cargo aircraft teaches a stand without the cargo attribute that it is
  // a cargo stand.
  void markCargoStand();

  // ---- defined in engine/conflicts.cpp: conflicts with static aircraft ----
  // On the ground and moving: takes out the static aircraft whose stand this
  // aircraft's wings would touch; true when it did.
  bool avoidParkedStatic(AircraftRecord& staticAircraft);

  // ---- defined in engine/flight_plans.cpp: the flight plan ----
  // Writes the aircraft's flight plan file and, serving MSFS 2020, hands it
  // to the simulator; sets flightPlanWritten.
  void sendFlightPlan();

  // ---- defined in engine/live_motion.cpp: the advance at a sample and the step of every tick ----
  // The front sample's due tick has come: the aircraft advances to the next
  // one, holds, extends its track or ends (learns its stand and is removed).
  void nextPosMain();
  // One tick of movement and attitude towards the front sample.
  void tick();
  // Sets the speed along the curve just built and the target's due tick to
  // the time the curve takes at that speed, slower where it bends tight.
  void planCurve(const PositionSample& target);
  // This tick's step of the curve's parameter: curveMetresPerTick, fewer
  // where the curve turns faster than the heading may; sets signedSpeed to
  // the speed that step moves at.
  double curveParameterStep();
  // One sample further: R (front) reached, T the new target; R is popped.
  void nextPos();
  // Mean speed of the segment R to T, kt; from the due ticks when both stand.
  double segmentSpeed() const;
  // Turn at T towards the sample after it, radians in (−π, π]; 0 with two
  // samples or fewer.
  double turnAtNext() const;
  void airborneDueTick();
  void groundDueTick();
  // T due `ticks` from now, clamped.
  void setNextDueIn(std::int32_t ticks);
  void groundAdvance();
  void groundStep();
  // Nose-wheel steering, after the move of a tick on the ground from
  // (fromLat, fromLon): a heading more than 5° off the way the aircraft
  // moved (tail first: off its opposite) is brought to 5° off it.
  void keepNoseOnPath(double fromLat, double fromLon);
  // At a ground sample, once the queue is settled: a target more than 5° off
  // the way the aircraft moves gets a lead-in curve (buildLeadIn); one more
  // than 90° off is turned to where the aircraft stands (turningInPlace).
  void steerOntoPath();
  bool allAirborneAhead() const;
  bool fastEnoughAhead() const;
  // Each due-tick window wider than kNarrowDueWindowTicks narrowed by
  // kDueWindowStepTicks, not below kNarrowDueWindowTicks.
  void relaxDueWindows();
  // A computed due tick for a sample whose feed due tick is `feedTick`.
  std::int32_t clampDueTick(std::int32_t computed, std::int32_t feedTick) const;
  // Ticks over which a change towards the sample is spread: at least 25.
  std::int32_t ticksTo(const PositionSample& sample) const;
  // The direction the aircraft moves in with its present heading: the
  // heading, turned by π while it moves tail first.
  double travelHeading() const;
  // The ground curve is dropped (its control point becomes NaN).
  void clearCurve();
  bool curveActive() const { return !std::isnan(curve.p1North); }

  // ---- defined in engine/ground_paths.cpp: the ground curves, pull-out and pushback ----
  // A quadratic curve from the position through T to the sample after it;
  // T is erased.
  void buildCurve();
  // On the ground, a curve from the position to T that leaves in the
  // direction the aircraft moves; into a stand it ends on the stand's
  // heading. T is kept. False when T is too near for a direction.
  bool buildLeadIn();
  void splitSpeedChange();
  // The mean of R and T inserted between them.
  void insertMidpoint();
  void pullOut();
  void pushBack();

  // ---- defined in engine/track_end.cpp: the end of the track ----
  // The creation gate's test: the user lies within 4000 ft of the track line
  // of the front sample (6 nm, 3000 ft).
  bool pathNearUser() const;
  // Only the front sample is left: hold, extend or arrive; false: it ends.
  bool atTrackEnd();
  void extendTrack(std::int32_t count);

  // ---- defined in engine/flight_phases.cpp: take-off, flight, approach and landing ----
  void prepareDeparture();  // the take-off begins
  // The feed shows a landed aircraft airborne again (a touch-and-go): it
  // climbs out with the departure configuration.
  void liftOffAfterTouchdown();
  void startTakeOff();
  void airborneStep();
  void rolloutStep();
  // Every tick in kTakeOff: rotation on the runway, then climb-out.
  void takeOffClimbStep();
  // Every tick (not in kTakeOff): the four stages of the flare.
  void flareCheck();
  // Every tick while derotating after touchdown.
  void derotationStep();
  // The simulator reports the object on the ground: touchdown.
  void onGround();
  bool findAirborneData(std::size_t count);
  double descentRate() const;
  void groundSegmentAloft();
  void bankForTurn(double turn, std::int32_t ticks);
  void approachConfig();
  void finalConfig();

  // The position block sent to the simulator every tick, in this order.
  double lat = 0.0;       // degrees
  double lon = 0.0;       // degrees
  double pitch = 0.0;     // radians, negative nose-up
  double bank = 0.0;      // radians
  double heading = 0.0;   // radians, true
  double altitude = 0.0;  // ft above sea level
  double verticalSpeedFps = 0.0;  // ft/s: verticalSpeedFpm / 60
  double airspeedOut = 0.0;       // kt: signedSpeed, 0 while standing at a stop

  // Front: the sample the aircraft moves to (or stands at, when a stop).
  std::deque<PositionSample> samples;  // oldest first; beyond kMostQueuedSamples it is removed
  double lastFeedTime = 0.0;  // s, timestamp of the last feed record merged
  // Degrees: where it stood at the last check against the static aircraft.
  double staticCheckLat = 0.0;
  double staticCheckLon = 0.0;
  std::int64_t parkedSince = 0;  // system clock, 100 ns units
  // Extensions still allowed at the end of the samples; −1 used up; 0 none.
  std::int32_t holdCount = 0;
  std::int32_t holdStartTick = 0;  // engine tick at which a taxi-out hold began; 0 none
  MotionState motionState = kNew;  // where it is in its flight
  MotionState previousMotionState = kNew;  // the state before the last change
  bool atStand = false;       // the feed reports it again while it stands
  bool onGroundMode = false;  // the ground rules of motion apply
  bool flightPlanWritten = false;  // its flight plan file has been written
  bool avoidUser = false;  // the creation gate keeps it out of the user's way
  bool recreationMark = false;  // created again after the simulator removed it
  bool holding = false;  // stopped in a taxi-out hold (MAX_HOLDING_MINUTES)
  // The change of every tick towards the front sample.
  double latPerTick = 0.0;       // degrees
  double lonPerTick = 0.0;       // degrees
  double pitchPerTick = 0.0;     // radians
  double bankPerTick = 0.0;      // radians
  double headingPerTick = 0.0;   // radians
  double altitudePerTick = 0.0;  // ft
  double verticalSpeedFpm = 0.0;  // ft/min, shown to the simulator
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
  double curveLengthM = 0.0;     // metres of the curve from where it began
  double curveTravelledM = 0.0;  // metres along it so far
  double curveMetresPerTick = 0.0;  // its speed where it bends no tighter than the heading can follow
  double curveTurnDeg = 0.0;  // degrees the curve turns; slows it where it bends tight
  PositionSample spareSample{};  // the other end of a curved pushback
  // Degrees: the stop point at which an arrival stand was last looked for.
  double standSearchLat = 0.0;
  double standSearchLon = 0.0;
  std::int32_t dueWindowEarly = 1000;  // ticks (kNarrowDueWindowTicks)
  std::int32_t dueWindowLate = 1000;   // ticks (kNarrowDueWindowTicks)
  PushbackKind pushbackKind = kNoPushback;  // the leg of a pushback
  std::int32_t countdown = 1;  // take-off rotation, then climb-out; 1 when idle
  std::int32_t standTestCounter = 0;  // samples that took it farther from its stand
  double bearingToNext = 0.0;  // radians, from R to T, or the heading to keep
  double agl = 2500.0;  // ft, as the simulator reports it
  double heightAboveField = 0.0;  // ft above fieldElevation before the flare (agl without it)
  double touchdownHeading = 0.0;  // radians at touchdown; 0 once off the runway
  double taxiOutHoldDistance = 0.0;  // nm to the sample that began a taxi-out hold; 900 before one
  double firstStandDistance = 0.0;     // nm from the stand of the first sample there
  double farthestStandDistance = 0.0;  // nm from the stand of the farthest sample since; 0 none
  double turnAngleDeg = 0.0;  // degrees of a pending turn at a ground sample
  std::optional<double> recreateHeading;  // radians to be created again with
  bool turnRight = false;       // a curved pushback turns its tail to the right
  bool directionKnown = false;  // the feed has told the pushback's turn
  std::optional<double> fieldElevation;  // ft, the park airport's, taken for the flare
  FlarePhase flarePhase = kNoFlare;  // stage of the flare; kNoFlare outside one
  bool landing = false;  // on final approach, until touchdown or a go-around
  bool shortStayCheck = false;  // landed: measure its next stay at a stand
  bool shortStay = false;  // the last stay at a stand was short: towed
  bool goAround = false;   // going around
  bool departure = false;  // from the take-off to the approach
  bool highLights = false;  // kHighLights are on (above kLandingLightsBelowFt)
  bool lowLights = false;   // kLowLights are on (below kLandingLightsBelowFt)
  bool derotating = false;  // the nose comes down after touchdown
  bool landed = false;      // touched down, until it turns off the runway
  bool leftStand = false;   // the feed shows it moving away from its stand
  bool headingTurnPending = false;  // the heading still turns by turnAngleDeg
  // On the ground the aircraft moves tail first: a pushback (kPushback)
  // or a feed whose heading points against the way it moves.
  bool tailFirst = false;
  // On the ground the aircraft turns where it stands before it moves on: the
  // way to its target lies more than 90° off the way it faces.
  bool turningInPlace = false;
};

// The first record with the hex id, or null.
template <typename Record>
Record* gf_findByHexId(std::vector<Record>& records, std::int32_t hexId) {
  const auto found =
      std::find_if(records.begin(), records.end(), [hexId](const Record& r) { return r.hexId == hexId; });
  return found == records.end() ? nullptr : &*found;
}

// The live aircraft, in creation order (room for 512). Growth copies the
// records, so no pointer to one survives a tick that creates aircraft.
extern std::vector<LiveAircraft> g_liveAircraft;
// Whether aircraft of category 0..5 may be shown: light aircraft, high
// performance aircraft and helicopters only when their setting is on.
bool gf_categoryAllowed(std::uint32_t category);
// The static parked aircraft (room for 256).
extern std::vector<AircraftRecord> g_staticAircraft;
// Texts of aircraft without a livery match, and of aircraft whose livery the
// simulator could not create (ICAO type, blank, airline).
extern std::set<std::string> g_noMatchSet;
extern std::vector<std::string> g_notCreatedList;
// Hex ids the engine queued for the static-twin check of the main loop,
// oldest first (main-loop thread only).
extern std::deque<std::uint32_t> g_twinCheckIds;

// True when a live aircraft that is not removed has `text` without its last
// character as callsign ("KLM12_" finds "KLM12").
bool gf_liveCallsignInUse(const std::string& text);

// The system clock in 100-ns units, as parkedSince counts it.
inline std::int64_t gf_systemClock100ns(std::chrono::system_clock::time_point now) {
  return std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
             now.time_since_epoch())
      .count();
}
