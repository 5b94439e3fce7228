// A live aircraft coming to a stop at the park airport: the stand it picks,
// the final leg into it, the arrival and the parked configuration; and the
// re-creation of an object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "airports/airport_data.h"
#include "airports/apf_state.h"
#include "engine/static_parking_place.h"
#include "airports/stand_learning.h"
#include "airports/stand_options.h"
#include "airports/parking_state.h"
#include "airports/stands.h"
#include "app/tick_loop.h"
#include "core/geometry.h"
#include "core/parameters.h"
#include "core/random.h"
#include "core/window_state.h"
#include "engine/engine_tick.h"
#include "engine/settle.h"
#include "world/sim_events.h"
#include "engine/sim_client.h"
#include "world/sim_data.h"
#include "engine/sim_requests.h"
#include "world/user_position.h"
#include "records_fixture.h"
#include "support/log_capture.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr double kMetresPerNm = 1852.0;
constexpr LatLon kStand{52.3, 4.76};
constexpr double kStandHeading = std::numbers::pi / 2;  // east

// A point `metres` south of the stand.
LatLon lf_south(double metres) { return gf_destinationPoint(kStand, std::numbers::pi, metres / 0.3048); }

PositionSample lf_stopAt(LatLon point, std::int32_t dueTick) {
  PositionSample sample;
  sample.lat = point.latitude;
  sample.lon = point.longitude;
  sample.dueTick = dueTick;
  sample.stop = true;
  return sample;
}

// The value of the last queued event of this kind for the object.
std::optional<std::uint32_t> lf_lastEvent(std::uint32_t objectId, SimClientEvent event) {
  std::optional<std::uint32_t> value;
  for (const ClientEventRequest& request : g_clientEventQueue) {
    if (request.objectId == objectId && request.eventId == static_cast<std::uint32_t>(event)) {
      value = request.value;
    }
  }
  return value;
}

class StandArrivalTest : public hcy::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LOG.value = true;
    Stand s;
    s.index = 1;
    s.id = "B7";
    s.latitude = kStand.latitude;
    s.longitude = kStand.longitude;
    s.heading = kStandHeading;
    s.radius = 0.02;
    g_stands.assign(1, s);
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport.code = "EHAM";
  }

  // A live aircraft taxiing, standing `metres` south of the stand at its
  // last (and only) sample.
  static LiveAircraft& taxiing(const std::string& callsign, double metres) {
    AircraftInfo info;
    info.callsign = callsign;
    info.airline = callsign.substr(0, 3);
    info.icaoType = "B738";
    info.halfSpanNm = 0.0097;
    info.taxiInSpeed = 4.0;
    info.hexId = 0x484500 + static_cast<std::int32_t>(g_liveAircraft.size());
    const LatLon at = lf_south(metres);
    g_liveAircraft.emplace_back(lf_stopAt(at, 1000), std::move(info), 0.0);
    LiveAircraft& aircraft = g_liveAircraft.back();
    aircraft.simState = kInSimulator;
    aircraft.objectId = 200 + static_cast<std::uint32_t>(g_liveAircraft.size());
    aircraft.motionState = kOnGround;
    aircraft.onGroundMode = true;
    aircraft.lat = at.latitude;
    aircraft.lon = at.longitude;
    return aircraft;
  }
};

// ---- choosing a stand --------------------------------------------------------------

TEST_F(StandArrivalTest, NarrowSearchMissesAStandThirtyMetresAwayTheWideOneFindsIt) {
  g_liveAircraft.reserve(2);
  LiveAircraft& narrow = taxiing("KLM1", 30.0);
  EXPECT_FALSE(narrow.chooseArrivalStand(false));
  // The same stop point is not searched again, not even widely.
  EXPECT_FALSE(narrow.chooseArrivalStand(true));
  EXPECT_EQ(narrow.motionState, kOnGround);
  EXPECT_EQ(narrow.standId, 0);

  LiveAircraft& wide = taxiing("KLM2", 30.0);
  EXPECT_TRUE(wide.chooseArrivalStand(true));
  EXPECT_EQ(wide.standId, 1);
  EXPECT_EQ(wide.motionState, kTaxiToStand);
  EXPECT_TRUE(g_stands[0].heldByLive) << "held while it taxis in";
  EXPECT_DOUBLE_EQ(wide.standLat, kStand.latitude);
  EXPECT_DOUBLE_EQ(wide.standHeading, kStandHeading);
}

TEST_F(StandArrivalTest, UsersReservedStandAndTheStandUnderTheUserAreRefused) {
  g_liveAircraft.reserve(2);
  g_reservedStand = "B7";
  EXPECT_FALSE(taxiing("KLM1", 5.0).chooseArrivalStand(false));
  g_reservedStand.clear();
  g_userOnGround = true;
  g_userPosition.latitude = kStand.latitude;
  g_userPosition.longitude = kStand.longitude;
  gf_clearNearestStandCache();
  EXPECT_FALSE(taxiing("KLM2", 5.0).chooseArrivalStand(false));
  EXPECT_FALSE(g_stands[0].heldByLive);
  g_userOnGround = false;
}

TEST_F(StandArrivalTest, FinalLegRunsAtTaxiInSpeedAndEndsInAStop) {
  LiveAircraft& aircraft = taxiing("KLM1", 15.0);
  aircraft.samples.push_back(lf_stopAt(lf_south(14.0), 1300));  // an old tail, dropped
  aircraft.holdCount = 3;
  ASSERT_TRUE(aircraft.chooseArrivalStand(false));
  ASSERT_EQ(aircraft.samples.size(), 3U);
  const PositionSample& front = aircraft.samples[0];
  const PositionSample& leg = aircraft.samples[1];
  const PositionSample& parked = aircraft.samples[2];
  // 15 m at 4 kt: 15 / 1852 × 360000 / 4 = 729 ticks.
  const auto n = static_cast<std::int32_t>(std::lround(gf_distanceNm({front.lat, front.lon}, kStand) * 90000.0));
  EXPECT_EQ(n, 729);
  EXPECT_EQ(leg.dueTick, 1000 + n);
  EXPECT_EQ(parked.dueTick, 1000 + n + 50);
  EXPECT_DOUBLE_EQ(front.groundSpeed, 4.0);
  EXPECT_DOUBLE_EQ(leg.groundSpeed, 4.0);
  EXPECT_FALSE(leg.stop);
  EXPECT_FALSE(leg.headingValid);
  EXPECT_NEAR(leg.track, 90.0, 1e-9);
  EXPECT_TRUE(parked.stop);
  EXPECT_EQ(parked.groundSpeed, 0.0);
  EXPECT_DOUBLE_EQ(parked.lat, kStand.latitude);
  EXPECT_DOUBLE_EQ(aircraft.bearingToNext, kStandHeading);
  EXPECT_EQ(aircraft.holdCount, 0);
  EXPECT_EQ(aircraft.dueWindowEarly, 3000);
  EXPECT_EQ(aircraft.dueWindowLate, 3000);
}

TEST_F(StandArrivalTest, StandOneMetreAwayStillGetsAHundredTickLeg) {
  LiveAircraft& aircraft = taxiing("KLM1", 1.0);
  ASSERT_TRUE(aircraft.chooseArrivalStand(false));
  EXPECT_EQ(aircraft.samples[1].dueTick, 1100);
}

TEST_F(StandArrivalTest, ChoosingAnotherStandGivesTheFirstOneBack) {
  Stand second = g_stands[0];
  second.index = 2;
  second.id = "B8";
  const LatLon west = gf_destinationPoint(kStand, 1.5 * std::numbers::pi, 100.0 / 0.3048);
  second.latitude = west.latitude;
  second.longitude = west.longitude;
  g_stands.push_back(second);
  LiveAircraft& aircraft = taxiing("KLM1", 5.0);
  ASSERT_TRUE(aircraft.chooseArrivalStand(false));
  aircraft.samples.back() = lf_stopAt(west, 3000);
  aircraft.samples.back().lat += 1e-6;
  ASSERT_TRUE(aircraft.chooseArrivalStand(false));
  EXPECT_EQ(aircraft.standId, 2);
  EXPECT_FALSE(g_stands[0].heldByLive);
  EXPECT_TRUE(g_stands[1].heldByLive);
}

// ---- when a stand is looked for (the gate of groundAdvance) ----------------------

class StandChoiceGate : public StandArrivalTest {
 protected:
  void SetUp() override {
    StandArrivalTest::SetUp();
    g_apfLoaded = true;
    g_engineTicks = 1000;
  }
  void TearDown() override {
    g_apfLoaded = false;
    g_engineTicks = 0;
  }
  // A second stand `metres` east of B7 (an overlapping variant like B7L).
  static void variantEast(double metres) {
    Stand variant = g_stands[0];
    variant.index = 2;
    variant.id = "B7L";
    const LatLon east = gf_destinationPoint(kStand, std::numbers::pi / 2, metres / 0.3048);
    variant.latitude = east.latitude;
    variant.longitude = east.longitude;
    g_stands.push_back(variant);
  }
  // Each pass reaches the front sample at its due tick and advances; true
  // once the aircraft is parked. The stand index after each pass goes into
  // `stands`.
  static bool advanceUntilParked(LiveAircraft& aircraft, int passes, std::vector<std::int32_t>& stands) {
    for (int pass = 0; pass < passes && aircraft.motionState != kParkedAtStand; ++pass) {
      const PositionSample& front = aircraft.samples.front();
      g_engineTicks = std::max(g_engineTicks.load(), front.dueTick);
      aircraft.lat = front.lat;
      aircraft.lon = front.lon;
      aircraft.nextPosMain();
      stands.push_back(aircraft.standId);
    }
    return aircraft.motionState == kParkedAtStand;
  }
};

// With an overlapping stand 8 m off, the arriving aircraft keeps the stand it
// chose at its stop and parks there; it no longer searches again on its
// final leg (motion state 5) from the stand itself.
TEST_F(StandChoiceGate, AnArrivalKeepsItsStandBesideAnOverlappingOneAndParks) {
  variantEast(8.0);
  LiveAircraft& aircraft = taxiing("KLM1", 6.0);
  std::vector<std::int32_t> stands;
  EXPECT_TRUE(advanceUntilParked(aircraft, 12, stands));
  ASSERT_FALSE(stands.empty());
  for (const std::int32_t stand : stands) {
    EXPECT_EQ(stand, 1);
  }
  EXPECT_EQ(aircraft.standId, 1);
  EXPECT_TRUE(g_stands[0].heldByLive);
  EXPECT_FALSE(g_stands[1].heldByLive);
  EXPECT_FALSE(g_stands[1].radiusChanged);
}

// A stand is looked for only by an aircraft taxiing in that stops beside
// it, at an airport whose file is loaded; never by one that has just left a
// stand (unless it was towed off it) or that only passes by. Without a hold,
// the stop ahead must be near and the aircraft slow. Each guard on its own,
// from an arrival's motion before (airborne) unless the case says.
enum class Way {
  standsAtTheStop,  // its last sample is a stop 6 m from the stand
  passesBy,         // at 4 kt, 16 m from the stand, no stop
  slowsToTheStop,   // 14 and 10 m south at 4 kt, then the stop 6 m south
  fastToTheStop,    // the same at 8 kt
  farFromTheStop,   // 50 m south at 4 kt, then the stop 6 m south
};

struct GateCase {
  const char* what;
  std::int32_t previousState;
  bool shortStay;
  bool airportFileLoaded;
  Way way;
  bool searches;
};

std::ostream& operator<<(std::ostream& out, const GateCase& c) { return out << c.what; }

class StandChoiceGuard : public StandChoiceGate, public testing::WithParamInterface<GateCase> {
 protected:
  // A sample at `at`, moving, `ticks` after the first.
  static PositionSample moving(LatLon at, std::int32_t ticks, double knots) {
    PositionSample sample = lf_stopAt(at, 1000 + ticks);
    sample.stop = false;
    sample.groundSpeed = knots;
    return sample;
  }

  static LiveAircraft& approaching(Way way) {
    switch (way) {
      case Way::standsAtTheStop:
        return taxiing("KLM1", 6.0);
      case Way::passesBy: {
        LiveAircraft& aircraft = taxiing("KLM1", 10.0);
        aircraft.samples.front() = moving(lf_south(10.0), 0, 4.0);
        aircraft.samples.push_back(
            moving(gf_destinationPoint(lf_south(10.0), std::numbers::pi / 2, 12.0 / 0.3048), 300, 4.0));
        return aircraft;
      }
      case Way::slowsToTheStop:
      case Way::fastToTheStop: {
        const double knots = way == Way::slowsToTheStop ? 4.0 : 8.0;
        LiveAircraft& aircraft = taxiing("KLM1", 14.0);
        aircraft.samples.front() = moving(lf_south(14.0), 0, knots);
        aircraft.samples.push_back(moving(lf_south(10.0), 300, knots));
        aircraft.samples.push_back(lf_stopAt(lf_south(6.0), 600));
        return aircraft;
      }
      case Way::farFromTheStop: {
        LiveAircraft& aircraft = taxiing("KLM1", 50.0);
        aircraft.samples.front() = moving(lf_south(50.0), 0, 4.0);
        aircraft.samples.push_back(lf_stopAt(lf_south(6.0), 2000));
        return aircraft;
      }
    }
    throw std::logic_error("no such way");
  }
};

TEST_P(StandChoiceGuard, DecidesWhetherAStandIsLookedFor) {
  const GateCase& c = GetParam();
  g_apfLoaded = c.airportFileLoaded;
  LiveAircraft& aircraft = approaching(c.way);
  aircraft.previousMotionState = static_cast<MotionState>(c.previousState);
  aircraft.shortStay = c.shortStay;
  aircraft.nextPosMain();
  EXPECT_EQ(aircraft.motionState, c.searches ? kTaxiToStand : kOnGround);
  EXPECT_EQ(aircraft.standId, c.searches ? 1 : 0);
  EXPECT_EQ(g_stands[0].heldByLive, c.searches);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StandChoiceGuard,
    testing::Values(GateCase{"an arrival stops beside the stand", kAirborne, false, true, Way::standsAtTheStop, true},
                    GateCase{"an arrival taxies past without a stop", kAirborne, false, true, Way::passesBy, false},
                    GateCase{"no airport file is loaded", kAirborne, false, false, Way::standsAtTheStop, false},
                    GateCase{"it stops after leaving its stand", kParkedAtStand, false, true, Way::standsAtTheStop,
                             false},
                    GateCase{"it stops after its pushback", kPushback, false, true, Way::standsAtTheStop, false},
                    GateCase{"it stops taxiing out", kTaxiOut, false, true, Way::standsAtTheStop, false},
                    GateCase{"it was towed off its stand", kParkedAtStand, true, true, Way::standsAtTheStop, true},
                    GateCase{"an arrival slows to a stop beside the stand", kAirborne, false, true,
                             Way::slowsToTheStop, true},
                    GateCase{"an arrival still at 8 kt before the stop", kAirborne, false, true, Way::fastToTheStop,
                             false},
                    GateCase{"an arrival 44 m before the stop", kAirborne, false, true, Way::farFromTheStop, false}));

// The final leg into a stand 1 m away keeps its 100 ticks through the due
// tick of the advance that chose it.
TEST_F(StandChoiceGate, TheShortestFinalLegKeepsItsHundredTicksThroughTheAdvance) {
  LiveAircraft& aircraft = taxiing("KLM1", 1.0);
  aircraft.nextPosMain();
  ASSERT_EQ(aircraft.motionState, kTaxiToStand);
  ASSERT_GE(aircraft.samples.size(), 2U);
  EXPECT_FALSE(aircraft.samples.front().stop);
  EXPECT_GE(aircraft.samples.front().dueTick, g_engineTicks.load() + 100);
}

// ---- one holder per stand -----------------------------------------------------------

// A static aircraft whose creation was already sent when an arrival claimed
// its stand is removed after it settles; the arrival's hold stays, so no
// second aircraft is sent to the stand.
TEST_F(StandArrivalTest, AStaticRemovedAfterItSettlesLeavesTheArrivalsHold) {
  AircraftRecord parked;
  parked.hexId = 7;
  parked.callsign = "STAT7*";
  parked.registration = "PHXXX";
  parked.standId = 1;
  parked.simState = kCreationRequested;
  g_staticAircraft.assign(1, parked);
  g_liveAircraft.reserve(2);
  LiveAircraft& arriving = taxiing("KLM1", 5.0);
  ASSERT_TRUE(arriving.chooseArrivalStand(false));
  ASSERT_TRUE(g_staticAircraft[0].settleRemoveFlag);  // sent already: it goes once it settles

  SimEvent identified;
  identified.type = StaticCreated;
  identified.objectId = 180;
  identified.hexid = 7;
  gf_pushSimEvent(identified);
  for (int i = 0; i <= 200; ++i) {
    gf_drainSimEvents();
  }
  ASSERT_EQ(g_staticAircraft[0].simState, kRemoved);
  EXPECT_TRUE(g_stands[0].heldByLive);
  EXPECT_FALSE(taxiing("KLM2", 5.0).chooseArrivalStand(false));

  // Another live aircraft's record on that stand frees nothing either; the
  // holder does.
  LiveAircraft& other = g_liveAircraft[1];
  other.standId = 1;
  other.remove();
  EXPECT_TRUE(g_stands[0].heldByLive);
  g_liveAircraft[0].remove();
  EXPECT_FALSE(g_stands[0].heldByLive);
  g_lightsToggleList.clear();
  g_removeIdQueue.clear();
}

// ---- arrival ---------------------------------------------------------------------

TEST_F(StandArrivalTest, ArrivalWithinTwoMetresParksTheAircraft) {
  g_nowSlot = WeekSlot(3, 20);
  LiveAircraft& aircraft = taxiing("KLM1", 10.0);
  ASSERT_TRUE(aircraft.chooseArrivalStand(false));
  const LatLon nearly = lf_south(1.5);
  aircraft.lat = nearly.latitude;
  aircraft.lon = nearly.longitude;
  g_clientEventQueue.clear();
  const auto lines = hcy::test::loggedLines([&] { aircraft.arriveAtStand(); });
  EXPECT_EQ(aircraft.motionState, kParkedAtStand);
  EXPECT_TRUE(g_stands[0].heldByLive);
  EXPECT_EQ(aircraft.parkedSlot, WeekSlot(3, 20));
  EXPECT_GT(aircraft.parkedSince, 0);
  EXPECT_TRUE(aircraft.samples.front().stop);
  EXPECT_THAT(g_twinCheckIds, ElementsAre(static_cast<std::uint32_t>(aircraft.hexId)));
  EXPECT_THAT(lines, ElementsAre("B7      : KLM1     arrived at stand"));
  // The parked configuration.
  const std::uint32_t id = aircraft.objectId;
  EXPECT_EQ(lf_lastEvent(id, kEvThrottle), 0U);
  EXPECT_EQ(lf_lastEvent(id, kEvFlaps), 0U);
  EXPECT_TRUE(lf_lastEvent(id, kEvEngineAutoShutdown).has_value());
  EXPECT_EQ(lf_lastEvent(id, kEvLogoLights), 1U);
  EXPECT_EQ(lf_lastEvent(id, kEvBeaconLights), 0U);
  EXPECT_EQ(lf_lastEvent(id, kEvStrobes), 0U);
  EXPECT_EQ(lf_lastEvent(id, kEvNavLights), NAV_LIGHTS_WHILE_PARKED.value ? 1U : 0U);
}

TEST_F(StandArrivalTest, ArrivalThreeMetresOffGoesOnAsAGroundAircraft) {
  LiveAircraft& aircraft = taxiing("KLM1", 10.0);
  ASSERT_TRUE(aircraft.chooseArrivalStand(false));
  const LatLon off = lf_south(3.0);
  aircraft.lat = off.latitude;
  aircraft.lon = off.longitude;
  aircraft.arriveAtStand();
  EXPECT_EQ(aircraft.motionState, kOnGround);
  EXPECT_FALSE(g_stands[0].heldByLive);
  EXPECT_EQ(aircraft.standId, 0);
  EXPECT_TRUE(g_twinCheckIds.empty());
}

TEST_F(StandArrivalTest, CargoAircraftMarksAPassengerStandOnce) {
  g_liveAircraft.reserve(2);
  for (const char* callsign : {"FDX1", "FDX2"}) {
    LiveAircraft& freighter = taxiing(callsign, 5.0);
    freighter.cargo = true;
    ASSERT_TRUE(freighter.chooseArrivalStand(false));
    const bool first = std::string(callsign) == "FDX1";
    // The chosen stand's kind comes with it: passenger for the first, cargo
    // once the first has marked it.
    EXPECT_EQ(freighter.cargoStand, !first) << callsign;
    freighter.lat = kStand.latitude;
    freighter.lon = kStand.longitude;
    g_clientEventQueue.clear();
    const auto lines = hcy::test::loggedLines([&] { freighter.arriveAtStand(); });
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("cargo attribute") != std::string::npos; }),
              first ? 1 : 0)
        << callsign;
    if (first) {
      EXPECT_THAT(lines, Contains(HasSubstr("===> EHAM stand: B7, cargo attribute set to true, FDX1")));
    }
    freighter.remove();  // frees the stand for the next one
  }
  EXPECT_TRUE(g_stands[0].cargo);
  EXPECT_TRUE(g_stands[0].cargoChanged);
  EXPECT_EQ(g_learnedChanges, 1);
  EXPECT_EQ(g_mainWindow.learnedChanges, 1);
}

TEST_F(StandArrivalTest, AnArrivalIsLearnedAsARealOptionOnlyAtAStandOfItsOwnKind) {
  // A freighter at a passenger stand marks the stand cargo, but neither it
  // nor an airliner at a cargo stand tells what the stand is used for.
  struct Case {
    bool cargoAircraft;
    bool cargoStand;
    bool learned;
  };
  for (const Case& c : {Case{false, false, true}, Case{true, true, true}, Case{false, true, false},
                        Case{true, false, false}}) {
    SCOPED_TRACE(testing::Message() << "cargo aircraft " << c.cargoAircraft << ", cargo stand " << c.cargoStand);
    g_liveAircraft.clear();
    g_stands[0].options.clear();
    g_stands[0].cargo = c.cargoStand;
    LiveAircraft& aircraft = taxiing("KLM1", 5.0);
    aircraft.registration = "PH-BXA";
    aircraft.cargo = c.cargoAircraft;
    ASSERT_TRUE(aircraft.chooseArrivalStand(false));
    aircraft.lat = kStand.latitude;
    aircraft.lon = kStand.longitude;
    aircraft.arriveAtStand();
    ASSERT_EQ(aircraft.motionState, kParkedAtStand);
    ASSERT_EQ(g_stands[0].options.size(), c.learned ? 1u : 0u);
    if (c.learned) {
      EXPECT_EQ(g_stands[0].options[0].registration, "PH-BXA");
    }
    aircraft.remove();
  }
}

TEST_F(StandArrivalTest, CabinLightsOnNineStandsInTenNeverAtACargoStand) {
  g_threadRng.seed(7);
  int lit = 0;
  AircraftRecord record;
  record.objectId = 300;
  for (int i = 0; i < 1000; ++i) {
    g_clientEventQueue.clear();
    record.park();
    lit += lf_lastEvent(300, kEvCabinLights) == 1U ? 1 : 0;
  }
  EXPECT_GT(lit, 860);
  EXPECT_LT(lit, 940);
  record.cargoStand = true;
  for (int i = 0; i < 50; ++i) {
    g_clientEventQueue.clear();
    record.park();
    EXPECT_EQ(lf_lastEvent(300, kEvCabinLights), 0U);
  }
}

// ---- re-creation -----------------------------------------------------------------

TEST_F(StandArrivalTest, ParkedAircraftIsCreatedAgainFromItsFrontSampleAtTheStand) {
  g_engineTicks = 5000;
  LiveAircraft& aircraft = taxiing("KLM1", 0.0);
  aircraft.motionState = kParkedAtStand;
  aircraft.heading = kStandHeading;
  aircraft.samples.push_back(lf_stopAt(lf_south(20.0), 1200));
  aircraft.samples.back().stop = false;
  aircraft.samples.push_back(lf_stopAt(lf_south(40.0), 1400));
  const auto lines = hcy::test::loggedLines([&] { aircraft.prepareRecreate(); });
  ASSERT_EQ(aircraft.samples.size(), 2U);
  EXPECT_EQ(aircraft.samples[0].dueTick, 5001);
  EXPECT_TRUE(aircraft.samples[0].stop);
  EXPECT_TRUE(aircraft.samples[1].stop);
  EXPECT_NEAR(aircraft.samples[1].track, 90.0, 1e-9);
  EXPECT_EQ(aircraft.simState, kToBeCreatedAgain);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_THAT(lines[0], HasSubstr("livery change stream.size: 3 !"));

  LiveAircraft& empty = taxiing("KLM2", 0.0);
  empty.samples.clear();
  const auto hurry = hcy::test::loggedLines([&] { empty.prepareRecreate(); });
  EXPECT_THAT(hurry, ElementsAre("===> hurry up"));
  EXPECT_EQ(empty.simState, kInSimulator);
}

}  // namespace
