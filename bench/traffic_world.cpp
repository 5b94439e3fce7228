/*
 * Drives the traffic engine with computed traffic and a simulated simulator, all on one thread and
 * on one artificial clock. The constructor resets the engine, opens the simulator, draws the
 * aircraft and then runs pass() itself as a warm-up, so a finished object is ready to be measured.
 * Each pass() feeds a batch when one is due, ticks the engine, moves the clock on, steps the
 * simulator's frames and dispatches its messages. Movement is a pure function of an aircraft's
 * description and the time, from which State::report makes the feed records. The engine's state
 * lives in globals that constructor and destructor both reset, so only one world may exist at a
 * time.
 */
#include "traffic_world.h"

#include <windows.h>

#include <SimConnect.h>
#include <fmt/format.h>
#include <simconnect_standin.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

#include "airports/airport_data.h"
#include "airports/apf_state.h"
#include "core/thread_role.h"
#include "engine/park_airports.h"
#include "airports/parking_state.h"
#include "airports/stands.h"
#include "engine/static_parking_place.h"
#include "app/tick_loop.h"
#include "core/clock.h"
#include "bench_world.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/week_slot.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "engine/engine_housekeeping.h"
#include "engine/engine_tick.h"
#include "engine/feed_intake.h"
#include "feed/rt_client.h"
#include "engine/flight_plans.h"
#include "engine/sim_client.h"
#include "world/sim_data.h"
#include "engine/sim_dispatch.h"
#include "engine/sim_requests.h"
#include "world/user_position.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/liveries_scanned.h"
#include "liveries/livery_index.h"
#include "liveries/livery_matching.h"
#include "liveries/similar_types.h"

namespace hcy::bench {

namespace {

// Amsterdam Schiphol, in the local grid of the world (metres north and east
// of the airport's reference point).
constexpr double kAirportLat = 52.3086;
constexpr double kAirportLon = 4.76389;
constexpr double kMetresPerDegree = 111132.95;
constexpr double kKnotsToMetresPerSecond = 0.514444;
constexpr double kFeedEpoch = 1.75e9;  // seconds since 1970 at world time 0
constexpr double kBatchSeconds = 2.0;
constexpr double kFrameRate = 30.0;
constexpr double kPassSeconds = 0.01;

// The stands: 32 rows of 16, 70 m apart east-west, 80 m north-south.
constexpr int kStandColumns = 16;
constexpr int kStandRows = 32;
constexpr double kStandEast = 70.0;
constexpr double kStandNorth = 80.0;
// The first stand above the default 256 static ones: row 16, column 0, which is 40 m north and 525
// m west of the reference point. The live parked aircraft start at stand 300, so the three groups
// do not overlap.
constexpr int kUserStand = 257;

LatLon lf_place(double north, double east) {
  return {kAirportLat + north / kMetresPerDegree,
          kAirportLon + east / (kMetresPerDegree * std::cos(kAirportLat * kDegToRad))};
}

// Stand numbers begin at 1, hence the subtraction. Stand 300 gives n = 299, row 18 and column 11,
// so 200 m north and 245 m east.
LatLon lf_standPlace(int index) {
  const int n = index - 1;
  const int row = n / kStandColumns;
  const int column = n % kStandColumns;
  return lf_place(-1240.0 + kStandNorth * row, -525.0 + kStandEast * column);
}

// What the feed reports of one aircraft at one moment.
struct Kinematics {
  double north = 0.0;
  double east = 0.0;
  double altitude = 0.0;  // ft; 0 on the ground
  double groundSpeed = 0.0;
  double track = 0.0;  // degrees
  double verticalSpeed = 0.0;
  bool airborne = false;
  bool present = true;  // false: the aircraft is not in the feed now
};

enum class Kind { Parked, Taxiing, Departing, Airborne, Arriving };

// Which fields count depends on the kind: stand for parked aircraft, speed for taxiing and
// airborne ones, runwayEast for departures and arrivals, and radiusNm, altitude and direction for
// airborne ones. The offset is in metres for taxiing, radians for airborne, and seconds for
// departures and arrivals.
struct WorldAircraft {
  Kind kind = Kind::Airborne;
  int slot = 0;
  double offset = 0.0;     // s (or m, or rad): where in its cycle or path it starts
  double reportLag = 0.0;  // s: its report is that much older than the batch
  int stand = 0;
  double radiusNm = 0.0;
  double speed = 0.0;  // kt
  double altitude = 0.0;
  double direction = 1.0;  // +1 clockwise, -1 anticlockwise
  double runwayEast = 0.0;
  std::string airline;
  std::string type;
  std::string registration;
};

constexpr double kDepartureCycle = 360.0;
constexpr double kArrivalCycle = 420.0;

// Meaningful only for departures and arrivals; any other kind would get the arrival cycle, so
// report() checks the kind before it asks.
double lf_cycleOf(const WorldAircraft& aircraft) {
  return aircraft.kind == Kind::Departing ? kDepartureCycle : kArrivalCycle;
}

// The taxi loop around the apron: a rectangle 1400 m by 2800 m.
Kinematics lf_taxiLoop(double distance) {
  constexpr double kHalfEast = 700.0;
  constexpr double kHalfNorth = 1400.0;
  // Comes to 8400 m, the same length over which the constructor spreads the taxiing aircraft;
  // change both together.
  constexpr double kPerimeter = 4.0 * (kHalfEast + kHalfNorth);
  // std::fmod keeps the sign of its dividend, and the distance can be negative at the start, when
  // the report lag puts the time before zero. Adding one perimeter brings it back into the loop.
  double d = std::fmod(distance, kPerimeter);
  if (d < 0.0) {
    d += kPerimeter;
  }
  Kinematics k;
  // The loop starts at the south-east corner and runs north, west, south and east. Each failed
  // test has already taken its leg off d, so the order of the branches matters. A distance of 3000
  // m leaves d = 200 on the second leg: 1400 m north, 500 m east, track 270.
  if (d < 2.0 * kHalfNorth) {
    k.north = -kHalfNorth + d;
    k.east = kHalfEast;
    k.track = 0.0;
  } else if ((d -= 2.0 * kHalfNorth) < 2.0 * kHalfEast) {
    k.north = kHalfNorth;
    k.east = kHalfEast - d;
    k.track = 270.0;
  } else if ((d -= 2.0 * kHalfEast) < 2.0 * kHalfNorth) {
    k.north = kHalfNorth - d;
    k.east = -kHalfEast;
    k.track = 180.0;
  } else {
    d -= 2.0 * kHalfNorth;
    k.north = -kHalfNorth;
    k.east = -kHalfEast + d;
    k.track = 90.0;
  }
  return k;
}

// Nothing is stored between calls, so the state at any time can be asked for directly, which lets
// feedBatch() give each aircraft its own report age.
Kinematics lf_kinematics(const WorldAircraft& aircraft, double time) {
  Kinematics k;
  switch (aircraft.kind) {
    case Kind::Parked: {
      const LatLon stand = lf_standPlace(aircraft.stand);
      // The inverse of lf_place: the stand goes back from degrees to metres, because report()
      // expects grid metres for every kind.
      k.north = (stand.latitude - kAirportLat) * kMetresPerDegree;
      k.east = (stand.longitude - kAirportLon) * kMetresPerDegree * std::cos(kAirportLat * kDegToRad);
      return k;
    }
    case Kind::Taxiing: {
      k = lf_taxiLoop(aircraft.offset + aircraft.speed * kKnotsToMetresPerSecond * time);
      k.groundSpeed = aircraft.speed;
      return k;
    }
    case Kind::Departing: {
      // 40 s of take-off roll from the southern end of the runway, then a
      // straight climb out to the north at 2500 fpm.
      const double tau = std::fmod(time + aircraft.offset, kDepartureCycle);
      constexpr double kRoll = 40.0;
      constexpr double kLiftOff = 160.0;
      // 160 kt is 82.3 m/s, reached in 40 s, so about 2.06 m/s². The roll covers about 1646 m and
      // ends some 146 m north of the reference point.
      const double acceleration = kLiftOff * kKnotsToMetresPerSecond / kRoll;
      k.east = aircraft.runwayEast;
      if (tau < kRoll) {
        k.north = -1500.0 + 0.5 * acceleration * tau * tau;
        k.groundSpeed = kLiftOff * tau / kRoll;
        return k;
      }
      const double climb = tau - kRoll;
      // The aircraft gains half a knot a second after lift-off and reaches the cap of 280 kt after
      // 240 s of climb.
      const double speed = std::min(kLiftOff + climb * 0.5, 280.0);
      k.north =
          -1500.0 + 0.5 * acceleration * kRoll * kRoll + climb * 0.5 * (kLiftOff + speed) * kKnotsToMetresPerSecond;
      k.groundSpeed = speed;
      k.altitude = 2500.0 * climb / 60.0;
      k.verticalSpeed = 2500.0;
      k.airborne = true;
      return k;
    }
    case Kind::Arriving: {
      // 300 s of final approach from the south at 150 kt down a 3° path,
      // 40 s of rollout, 80 s of taxi towards the apron, then gone.
      const double tau = std::fmod(time + aircraft.offset, kArrivalCycle);
      constexpr double kApproach = 300.0;
      constexpr double kRollout = 40.0;
      constexpr double kTaxi = 80.0;
      const double approachSpeed = 150.0 * kKnotsToMetresPerSecond;
      // Slows from 150 to 20 kt in 40 s, about 1.67 m/s². The rollout takes about 1749 m, from
      // 1500 m south to about 249 m north of the reference point.
      const double deceleration = (150.0 - 20.0) * kKnotsToMetresPerSecond / kRollout;
      k.east = aircraft.runwayEast;
      if (tau < kApproach) {
        const double toGo = (kApproach - tau) * approachSpeed;
        k.north = -1500.0 - toGo;
        k.groundSpeed = 150.0;
        // toGo is in metres and 0.3048 turns the height into feet. The approach starts 23150 m out
        // at about 3980 ft; the floor of 50 ft takes over for roughly the last 290 m.
        k.altitude = std::max(50.0, toGo * 0.0524 / 0.3048);  // tan 3°
        k.verticalSpeed = -800.0;
        k.airborne = true;
        return k;
      }
      if (tau < kApproach + kRollout) {
        const double r = tau - kApproach;
        k.north = -1500.0 + approachSpeed * r - 0.5 * deceleration * r * r;
        k.groundSpeed = 150.0 - (150.0 - 20.0) * r / kRollout;
        return k;
      }
      if (tau < kApproach + kRollout + kTaxi) {
        const double r = tau - kApproach - kRollout;
        // The north position stays where the rollout ended, so the taxi leg joins it without a
        // jump; from there only the east value falls, by about 7.7 m a second.
        k.north = -1500.0 + approachSpeed * kRollout - 0.5 * deceleration * kRollout * kRollout;
        k.east = aircraft.runwayEast - 15.0 * kKnotsToMetresPerSecond * r;
        k.groundSpeed = 15.0;
        k.track = 270.0;
        return k;
      }
      k.present = false;
      return k;
    }
    case Kind::Airborne: {
      // A circle round the airport.
      const double radius = aircraft.radiusNm * 1852.0;
      // The angle counts clockwise from north, which is why north takes the cosine and east the
      // sine. Dividing the distance flown by the radius gives radians.
      const double angle =
          aircraft.offset + aircraft.direction * aircraft.speed * kKnotsToMetresPerSecond * time / radius;
      k.north = radius * std::cos(angle);
      k.east = radius * std::sin(angle);
      // The track is the tangent of the circle, 90 degrees ahead of the angle when clockwise and
      // 90 behind when not. At angle 0 an anticlockwise aircraft gets -90, which the next line
      // turns into 270.
      const double track = std::fmod(angle * kRadToDeg + aircraft.direction * 90.0, 360.0);
      k.track = track < 0.0 ? track + 360.0 : track;
      k.groundSpeed = aircraft.speed;
      k.altitude = aircraft.altitude;
      k.airborne = true;
      return k;
    }
  }
  return k;
}

// g_liveries serves only as input here: it is filled with 20000 liveries, the tables are derived
// from it, and it is emptied again at the end. Whatever it held before is lost.
void lf_buildLiveryIndex() {
  g_liveries = gf_liveries(gf_catalogue(), 20000);
  gf_buildAirlineIndex();
  gf_buildAirlineTypeTables();
  gf_buildTypeTables();
  gf_buildSimilarTypes();
  gf_logGenericLiveries();
  for (const AircraftCategory category : kAllCategories) {
    gf_categorySummary(category);
  }
  g_liveries.clear();
}

// What lf_buildLiveryIndex built, so that the benchmarks after this one find
// the tables as they were.
void lf_clearLiveryIndex() {
  g_genericLightModels.clear();
  g_genericBizjetModels.clear();
  g_genericHelicopterModels.clear();
  g_paxByType.clear();
  g_cargoByType.clear();
  g_paxByAirlineType.clear();
  g_cargoByAirlineType.clear();
  g_liveriesByAirline.clear();
  g_similarByType.clear();
  g_similarByAirlineType.clear();
}

// Stands are added in index order through lf_standPlace, so the ids in g_stands agree with the
// places used for the user, the static and the live parked aircraft.
void lf_setParkAirport(int stands) {
  {
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{"EHAM", "AMS", kAirportLat, kAirportLon, -11.0F};
  }
  g_stands.clear();
  g_stands.reserve(static_cast<std::size_t>(stands));
  for (int index = 1; index <= stands; ++index) {
    const LatLon place = lf_standPlace(index);
    const int row = (index - 1) / kStandColumns;
    // The letter repeats after eight rows, but the index keeps the names unique: stand 17 is B17.
    // Rows face north and south in turn. The radius of 35 m, given in nautical miles, is half the
    // 70 m between neighbours.
    g_stands.emplace_back(index, fmt::format("{}{}", static_cast<char>('A' + row % 8), index), place.latitude,
                          place.longitude, row % 2 == 0 ? 0.0 : std::numbers::pi, 35.0 / 1852.0);
    g_stands.back().cargo = index % 17 == 0;
  }
  g_parkAirports.clear();
  g_parkAirports.push_back(ParkAirportEntry{"EHAM", "", kAirportLat, kAirportLon, 0.0});
  g_apfLoaded = true;
}

}  // namespace

struct TrafficWorld::State {
  WorldOptions options;
  std::vector<WorldAircraft> aircraft;
  double worldTime = 0.0;     // s since the world began
  double nextBatch = 0.0;     // world time of the next live batch
  double nextFrame = 0.0;     // world time of the simulator's next frame
  bool fastHandOver = false;  // the warm-up: creations go out at once
  HANDLE handle = nullptr;
  double otherCpu = 0.0;  // thread CPU of the simulator's frames and the feed's batches

  // Plays the SimConnect thread: the dispatch and the per-frame flush it runs.
  void pump() {
    const hcy::ThreadRoleScope link(hcy::ThreadRole::kSimConnect);
    // Dispatches again until a call delivers nothing, so messages that arise from handling earlier
    // ones are also taken. The counter must be set to zero before each call, or the loop would not
    // end after the first message.
    for (;;) {
      delivered = 0;
      SimConnect_CallDispatch(handle, &State::countingDispatch, nullptr);
      gf_rethrowDispatchException();
      if (delivered == 0) {
        return;
      }
    }
  }

  static void CALLBACK countingDispatch(SIMCONNECT_RECV* recv, DWORD size, void* context) {
    ++delivered;
    gf_simDispatch(recv, size, context);
  }
  // Static because the callback is a plain function and pump() passes it no context;
  // countingDispatch raises it and pump() reads it.
  static inline int delivered = 0;

  // The kinematics must be those of the same time, because position and timestamp go into one
  // record.
  static LiveTrafficRecord report(const WorldAircraft& a, double time, const Kinematics& k) {
    LiveTrafficRecord record;
    // Counts the finished cycles, so a departure or arrival that starts over appears under a new
    // hex id and callsign. The other kinds stay at generation 0 and keep theirs.
    const int generation = (a.kind == Kind::Departing || a.kind == Kind::Arriving)
                               ? static_cast<int>(std::floor((time + a.offset) / lf_cycleOf(a)))
                               : 0;
    // Each slot owns 64 ids, and the mask keeps the generation inside them, so slots never share
    // an id; one slot's ids repeat after 64 cycles. Slot 170 in generation 2 gives 0x402A82, and
    // its callsign number is 100 + 1452 = 1552.
    record.hexId = static_cast<std::uint32_t>(0x400000 + a.slot * 64 + (generation & 63));
    record.callsign = fmt::format("{}{}", a.airline, 100 + (a.slot * 7 + generation * 131) % 9000);
    record.icaoType = a.type;
    record.registration = a.registration;
    const LatLon place = lf_place(k.north, k.east);
    record.lat = place.latitude;
    record.lon = place.longitude;
    record.altitude = k.altitude;
    record.groundSpeed = k.groundSpeed;
    record.trueAirspeed = k.airborne ? k.groundSpeed + 15.0 : k.groundSpeed;
    record.track = k.track;
    // The heading is in radians while the track above stays in degrees.
    record.heading = k.track * kDegToRad;
    record.verticalSpeed = k.verticalSpeed;
    record.airborne = k.airborne;
    record.timestamp = kFeedEpoch + time;
    if (a.kind == Kind::Departing) {
      record.origin = "AMS";
      record.destination = "LHR";
    } else if (a.kind == Kind::Arriving) {
      record.origin = "CDG";
      record.destination = "AMS";
    } else if (a.kind == Kind::Airborne) {
      record.origin = "FRA";
      record.destination = "MAN";
    }
    return record;
  }

  // The Traffic Reader's live batch of this moment.
  void feedBatch() {
    std::vector<LiveTrafficRecord> batch;
    batch.reserve(aircraft.size());
    for (const WorldAircraft& a : aircraft) {
      // The lag ages position and timestamp alike: at world time 10 an aircraft with a lag of 1.5
      // s reports where it was at 8.5, stamped with 8.5.
      const double time = worldTime - a.reportLag;
      const Kinematics k = lf_kinematics(a, time);
      if (k.present) {
        batch.push_back(report(a, time, k));
      }
    }
    const hcy::ThreadRoleScope reader(hcy::ThreadRole::kTrafficReader);  // the reader hands the batch over
    intakeTrafficBatch(batch, kLiveBatchAgeSeconds);
  }

  static void handOverAtOnce() {
    // Empties both queues from the front, so creations keep their order, with the live aircraft
    // ahead of the static ones.
    while (!g_liveCreateQueue.empty()) {
      gf_queueCreate(std::move(g_liveCreateQueue.front()));
      g_liveCreateQueue.pop_front();
    }
    while (!g_staticCreateQueue.empty()) {
      gf_queueCreate(std::move(g_staticCreateQueue.front()));
      g_staticCreateQueue.pop_front();
    }
  }
};

TrafficWorld::TrafficWorld(const WorldOptions& options) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.options = options;
  gf_openLog();
  gf_resetTrafficEngine();
  gf_resetSimQueues();
  gf_resetSimLink();
  if (!options.tablesReady) {
    gf_fillDbaseTables(gf_catalogue());
    lf_buildLiveryIndex();
  }
  // Bound by reference, not copied. The catalogue is not touched here when the options bring their
  // own registrations.
  const std::vector<RegistrationEntry>& registrations =
      options.registrations.empty() ? gf_catalogue().registrations : options.registrations;
  g_exitInProgress = false;
  g_userClosed = false;
  AUTO_RANGE.value = false;
  LATERAL_RANGE.value = 40;
  g_lateralRangeNm = 40.0;
  // The 40 nautical miles in metres plus a margin of 10 km: 84080. The airborne circles reach at
  // most 38 nautical miles and so stay inside the range.
  g_rangeMetres = 40 * 1852 + 10000;
  COLLISION_LIVE_PARKED_GND.value = true;
  // Room for the 256 static and the live parked aircraft, as the static
  // parking calculation would give it for 512 stands.
  g_mainWindow.maxPark = 450;
  MSFS_2020.value = true;
  g_nowSlot = gf_weekSlotNow();
  gf_initTrafficEngine();
  gf_reserveLiveryTables();
  gf_reserveParkingLists();
  gf_prepareSimQueues();
  gf_createFlightPlanFolder();
  lf_setParkAirport(kStandColumns * kStandRows);

  // The simulator: the user parked at a stand, 30 frames a second, few
  // records kept per object.
  simstandin::reset();
  simstandin::setFrameRate(kFrameRate);
  simstandin::setHistoryLimit(16);
  simstandin::installAllTitles();
  simstandin::UserAircraft user;
  const LatLon userStand = lf_standPlace(kUserStand);
  user.position.latitude = userStand.latitude;
  user.position.longitude = userStand.longitude;
  // The same height as the -11 given to the park airport in lf_setParkAirport, so the user stands
  // on the ground there.
  user.position.altitude = -11.0;
  user.onGround = true;
  simstandin::setUser(user);
  if (SimConnect_Open(&s.handle, "HLCR", nullptr, 0, nullptr, 0) != S_OK) {
    throw std::runtime_error("the simulated simulator did not open");
  }
  g_simConnectHandle = s.handle;
  {
    const hcy::ThreadRoleScope link(hcy::ThreadRole::kSimConnect);  // the set-up is the link thread's
    gf_simSetup();
  }
  s.pump();
  {
    std::lock_guard lock(g_simConnectMutex);
    SimConnect_RequestDataOnSimObject(s.handle, kReqUserOnGround, kDefUserOnGround, SIMCONNECT_OBJECT_ID_USER,
                                      SIMCONNECT_PERIOD_SECOND);
  }
  // Waits at most 120 frames, 4 s of simulator time, for the user's state and the running flag.
  // Both arrive through the dispatch, so each round needs the frame and then the pump.
  for (int frame = 0; frame < 120 && !(g_userStateKnown.load() && g_simRunning.load()); ++frame) {
    g_userPosition = gf_requestUserPosition();
    simstandin::step(1);
    s.pump();
  }
  // Asks, lets one frame and one pump bring the answer, and asks again, so that the check below
  // sees a position from after the wait.
  g_userPosition = gf_requestUserPosition();
  simstandin::step(1);
  s.pump();
  g_userPosition = gf_requestUserPosition();
  if (!g_simRunning.load() || !gf_hasPosition({g_userPosition.latitude, g_userPosition.longitude})) {
    throw std::runtime_error("no flight in the simulated simulator");
  }

  // The world's aircraft, of the catalogue's airlines and registrations.
  std::mt19937 rng(2212);
  // The generator has a fixed seed, so runs with the same options and registrations draw the same
  // world. An extra draw anywhere shifts all the aircraft after it.
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Draws with replacement, so two aircraft can share a registration. The list must not be empty,
  // and with narrow set it needs at least one type that is not heavy, or the loop never ends.
  const auto registrationOf = [&registrations, &rng](WorldAircraft& a, bool narrow) {
    for (;;) {
      const RegistrationEntry& entry = registrations[rng() % registrations.size()];
      if (narrow && gf_aircraftCategory(entry.type) == kHeavy) {
        continue;  // the stands and the taxi loop take narrow bodies
      }
      a.airline = entry.airline;
      a.type = entry.type;
      a.registration = entry.registration;
      return;
    }
  };
  const int live = options.live;
  // Integer division rounds each share down and the airborne loop takes the rest: 512 gives 120,
  // 50, 24 and 30, leaving 288; 100 gives 23, 9, 4 and 5, leaving 59.
  const int parked = live * 120 / 512;
  const int taxiing = live * 50 / 512;
  const int departing = live * 24 / 512;
  const int arriving = live * 30 / 512;
  int slot = 0;
  const auto add = [&](Kind kind) -> WorldAircraft& {
    WorldAircraft& a = s.aircraft.emplace_back();
    a.kind = kind;
    a.slot = slot++;
    a.reportLag = 1.5 * unit(rng);
    return a;
  };
  // Reserved before the first add(), whose returned references point into this vector.
  s.aircraft.reserve(static_cast<std::size_t>(live));
  for (int i = 0; i < parked; ++i) {
    WorldAircraft& a = add(Kind::Parked);
    a.stand = 300 + i;
    registrationOf(a, true);
  }
  for (int i = 0; i < taxiing; ++i) {
    WorldAircraft& a = add(Kind::Taxiing);
    // Even spacing at one common speed, so the gaps last: 50 aircraft keep 168 m between them.
    a.offset = 8400.0 * i / taxiing;
    a.speed = 15.0;
    registrationOf(a, true);
  }
  for (int i = 0; i < departing; ++i) {
    WorldAircraft& a = add(Kind::Departing);
    // With 24 departures one starts every 15 s, and as the runways alternate, every 30 s on each.
    a.offset = kDepartureCycle * i / departing;
    a.runwayEast = i % 2 == 0 ? -1500.0 : 1500.0;
    registrationOf(a, false);
  }
  for (int i = 0; i < arriving; ++i) {
    WorldAircraft& a = add(Kind::Arriving);
    // All arrivals share one runway; 30 of them follow each other 14 s apart, about 1080 m on the
    // approach.
    a.offset = kArrivalCycle * i / arriving;
    a.runwayEast = 2500.0;
    registrationOf(a, false);
  }
  while (slot < live) {
    WorldAircraft& a = add(Kind::Airborne);
    a.radiusNm = 6.0 + 32.0 * unit(rng);
    a.speed = 220.0 + 260.0 * unit(rng);
    a.altitude = 1000.0 * std::round(4.0 + 35.0 * unit(rng));
    a.direction = rng() % 2 == 0 ? 1.0 : -1.0;
    a.offset = 2.0 * std::numbers::pi * unit(rng);
    registrationOf(a, false);
  }

  // The static aircraft on the stands below the user's, placed as the static
  // parking places its candidates.
  // A candidate without a fitting livery is dropped by the placement; its
  // stand gets another one.
  gf_forgetParkCandidates();
  // Indexed by stand number, which begins at 1, so element 0 stays unused.
  std::vector<bool> placed(static_cast<std::size_t>(options.statics) + 1, false);
  // Each round offers a newly drawn aircraft to every stand still empty. Once all are filled the
  // remaining rounds add nothing; a stand that fails 30 times stays empty, so counts() may show
  // fewer static records than asked for.
  for (int round = 0; round < 30; ++round) {
    for (int stand = 1; stand <= options.statics; ++stand) {
      if (placed[static_cast<std::size_t>(stand)]) {
        continue;
      }
      WorldAircraft model;
      registrationOf(model, true);
      ParkCandidate candidate;
      candidate.fromOptions = kFromStandOptions;
      candidate.standIndex = stand;
      candidate.airline = model.airline;
      candidate.type = model.type;
      candidate.callsign = fmt::format("{}{}", model.airline, 2000 + stand);
      candidate.registration = model.registration;
      gf_addParkCandidate(std::move(candidate));
    }
    // Relies on each call taking a candidate off the list, whether it is placed or dropped.
    while (!g_parkCandidates.empty()) {
      gf_placeOneStatic();
    }
    for (const AircraftRecord& record : g_staticAircraft) {
      placed[static_cast<std::size_t>(record.standId)] = true;
    }
  }

  // The main loop's start, then the warm-up: the feed's first reports fall
  // due after 30 s; every aircraft released by the gate is created at once.
  gf_setBufferAccept(true);
  g_tickCounter = 0;
  s.fastHandOver = true;
  // 6000 passes of 10 ms are 60 s of world time, or about 30 batches. The 1500 passes after them,
  // 15 s, run with the engine's own pacing, so measuring starts from its normal working state.
  for (int i = 0; i < 6000; ++i) {
    pass();
  }
  s.fastHandOver = false;
  for (int i = 0; i < 1500; ++i) {
    pass();
  }
}

TrafficWorld::~TrafficWorld() {
  if (state_->handle != nullptr) {
    // The shared handle is cleared before the connection closes, so the engine is not left holding
    // a closed one.
    g_simConnectHandle = nullptr;
    SimConnect_Close(state_->handle);
  }
  gf_resetTrafficEngine();
  gf_resetSimQueues();
  gf_resetSimLink();
  simstandin::reset();
  // Only a world that built the livery tables clears them; with tablesReady they belong to the
  // caller.
  if (!state_->options.tablesReady) {
    lf_clearLiveryIndex();
  }
  gf_closeLog();
}

PassTimes TrafficWorld::pass() {
  State& s = *state_;
  // Due at once in the first pass, as both times start at 0. The batch is made before the clock is
  // read, so it counts in otherCpu but in neither of the PassTimes.
  if (s.worldTime >= s.nextBatch) {
    const double cpu = gf_threadCpuSeconds();
    s.feedBatch();  // the Traffic Reader's thread in a traffic run
    s.nextBatch += kBatchSeconds;
    s.otherCpu += gf_threadCpuSeconds() - cpu;
  }
  PassTimes times;
  const auto start = hcy::steadyNow();
  gf_tick();
  if (s.fastHandOver) {
    State::handOverAtOnce();
  }
  const auto ticked = hcy::steadyNow();
  s.worldTime += kPassSeconds;
  unsigned frames = 0;
  // Passes come at 100 a second and frames at 30, so most passes step no frame. The first steps
  // one and the next falls due in the fourth, when world time reaches 0.04 s.
  while (s.nextFrame <= s.worldTime) {
    s.nextFrame += 1.0 / kFrameRate;
    ++frames;
  }
  if (frames > 0) {
    const double cpu = gf_threadCpuSeconds();
    simstandin::step(frames);
    s.otherCpu += gf_threadCpuSeconds() - cpu;
  }
  const auto stepped = hcy::steadyNow();
  // Runs even without a frame, so that messages already waiting are still dispatched in this pass.
  s.pump();
  const auto dispatched = hcy::steadyNow();
  // The two stretches of the program's work lie on either side of the simulator's frames, hence
  // the sum of two differences.
  times.programSeconds = std::chrono::duration<double>((ticked - start) + (dispatched - stepped)).count();
  times.simulatorSeconds = std::chrono::duration<double>(stepped - ticked).count();
  return times;
}

// The sum includes the warm-up, so a caller who wants one stretch of passes takes the difference
// of two readings.
double TrafficWorld::otherCpuSeconds() const { return state_->otherCpu; }

double gf_threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// On-ground and airborne together make up the live aircraft in the simulator; parked is a subset
// that overlaps them. Live aircraft in any other state than these two are not counted.
WorldCounts TrafficWorld::counts() const {
  WorldCounts c;
  for (const LiveAircraft& a : g_liveAircraft) {
    if (a.simState == kInSimulator) {
      ++c.liveInSimulator;
      if (a.motionState == kParkedAtStand) {
        ++c.parked;
      }
      if (a.onGroundMode) {
        ++c.onGround;
      } else {
        ++c.airborne;
      }
    } else if (a.simState == kNotCreated) {
      ++c.liveWaiting;
    }
  }
  c.staticRecords = static_cast<int>(g_staticAircraft.size());
  for (const AircraftRecord& a : g_staticAircraft) {
    if (a.simState == kInSimulator) {
      ++c.staticInSimulator;
    }
  }
  return c;
}

}  // namespace hcy::bench
