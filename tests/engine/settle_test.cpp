// The simulator's answers as the engine handles them, and the settle period
// of new objects, driven event by event without a simulator.
#include <gmock/gmock.h>

#include <fmt/format.h>

#include <algorithm>
#include <numbers>

#include "engine/static_parking_place.h"
#include "airports/parking_state.h"
#include "airports/stand_learning.h"
#include "core/parameters.h"
#include "engine/creation_removal.h"
#include "engine/engine_tick.h"
#include "engine/settle.h"
#include "world/sim_events.h"
#include "engine/sim_requests.h"
#include "link_fixture.h"
#include "records_fixture.h"

namespace {

using hcy::test::kBaseLat;
using hcy::test::kBaseLon;

SimEvent lf_event(std::int32_t type, std::int32_t objectId, std::int32_t hexid, double value1 = 0.0,
                  double value2 = 0.0) {
  SimEvent event;
  event.type = static_cast<SimEventType>(type);
  event.objectId = objectId;
  event.hexid = hexid;
  event.value1 = value1;
  event.value2 = value2;
  return event;
}

class Settle : public hcy::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gf_openLog();
  }
  void TearDown() override { gf_closeLog(); }

  // A live aircraft whose creation was requested, on the ground or airborne.
  static LiveAircraft& requested(std::int32_t hexId, bool airborne, std::int32_t motionState) {
    LiveAircraft& aircraft = hcy::test::gf_addLive(hcy::test::gf_record(hexId, 1000.0, "KLM" + std::to_string(hexId % 100)));
    aircraft.simState = kCreationRequested;
    aircraft.samples.front().airborne = airborne;
    aircraft.motionState = static_cast<MotionState>(motionState);
    aircraft.altitude = airborne ? 5000.0 : 0.0;
    return aircraft;
  }

  static void drain(int times = 1) {
    for (int i = 0; i < times; ++i) {
      gf_drainSimEvents();
    }
  }

  static std::vector<std::pair<std::uint32_t, std::uint32_t>> queuedEvents(std::uint32_t objectId) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> events;
    std::lock_guard lock(g_simConnectMutex);
    for (const ClientEventRequest& event : g_clientEventQueue) {
      if (event.objectId == objectId) {
        events.emplace_back(event.eventId, event.value);
      }
    }
    return events;
  }
};

TEST_F(Settle, IdentifiedObjectSettlesForTwoSecondsThenIsConfigured) {
  LiveAircraft& aircraft = requested(0x484C01, false, kOnGround);
  gf_pushSimEvent(lf_event(LiveCreated, 120, 0x484C01, 0.0, 3.0));
  drain();
  LiveAircraft& a = g_liveAircraft[0];
  EXPECT_EQ(a.objectId, 120U);
  EXPECT_DOUBLE_EQ(a.agl, 3.0);
  EXPECT_TRUE(a.onGroundMode);
  ASSERT_EQ(g_lightsToggleList.size(), 1U);
  drain(198);  // the drain that identified it was the first settle tick
  EXPECT_EQ(a.simState, kCreationRequested);
  drain();
  EXPECT_EQ(a.simState, kInSimulator);
  EXPECT_TRUE(g_lightsToggleList.empty());
  (void)aircraft;
  // Identified on the ground: gear down at once. Settled and taxiing: engines
  // started, taxi lights, flaps for take-off.
  using P = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_THAT(queuedEvents(120),
              testing::ElementsAre(P{kEvGear, 1}, P{kEvSpoilers, 0}, P{kEvEngineAutoStart, 0}, P{kEvNavLights, 1},
                                   P{kEvBeaconLights, 1}, P{kEvLandingLights, 0}, P{kEvTaxiLights, 1},
                                   P{kEvStrobes, 0}, P{kEvLogoLights, 1}, P{kEvCabinLights, 1}, P{kEvThrottle, 0},
                                   P{kEvFlaps, 3072}));
}

// The model's own light state is unknown at creation: all its lights are
// toggled twice while it settles, on the 50th and the 100th settle tick.
TEST_F(Settle, LiveObjectTogglesItsLightsOnTheFiftiethAndHundredthSettleTick) {
  requested(0x484C0A, false, kOnGround);
  simstandin::setCallLog(true);
  const auto toggles = [] {
    const auto calls = simstandin::calls();
    return std::count_if(calls.begin(), calls.end(),
                         [](const auto& c) { return c.call == simstandin::Call::TransmitClientEvent; });
  };
  gf_pushSimEvent(lf_event(LiveCreated, 121, 0x484C0A, 0.0, 3.0));
  drain(49);  // settle ticks 0..48
  EXPECT_EQ(toggles(), 0);
  drain();  // tick 49
  EXPECT_EQ(toggles(), 1);
  drain(49);  // ticks 50..98
  EXPECT_EQ(toggles(), 1);
  drain();  // tick 99
  EXPECT_EQ(toggles(), 2);
  drain(100);  // to the end of the settle period
  EXPECT_EQ(toggles(), 2);
  EXPECT_EQ(g_liveAircraft[0].simState, kInSimulator);
}

TEST_F(Settle, FirstConfigurationFollowsTheStartMode) {
  NAV_LIGHTS_WHILE_PARKED.value = false;
  LiveAircraft& parked = requested(0x484C02, false, kParkedAtStand);
  parked.objectId = 121;
  parked.initialConfig();
  using P = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_THAT(queuedEvents(121),
              testing::ElementsAre(P{kEvSpoilers, 0}, P{kEvEngineAutoShutdown, 0}, P{kEvNavLights, 0},
                                   P{kEvBeaconLights, 0}, P{kEvLandingLights, 0}, P{kEvTaxiLights, 0},
                                   P{kEvStrobes, 0}, P{kEvLogoLights, 1}, P{kEvCabinLights, 1}, P{kEvThrottle, 0},
                                   P{kEvFlaps, 0}));
  LiveAircraft& high = requested(0x484C03, true, kAirborne);
  high.objectId = 122;
  high.altitude = 12000.0;
  high.agl = 11000.0;
  high.initialConfig();
  EXPECT_THAT(queuedEvents(122),
              testing::ElementsAre(P{kEvEngineAutoStart, 0}, P{kEvSpoilers, 0}, P{kEvNavLights, 1},
                                   P{kEvBeaconLights, 1}, P{kEvLandingLights, 0}, P{kEvTaxiLights, 0},
                                   P{kEvStrobes, 1}, P{kEvLogoLights, 0}, P{kEvCabinLights, 1}));
  EXPECT_EQ(high.simState, kInSimulator);
}

TEST_F(Settle, ObjectIdsOfTheSimulatorItselfAreRefused) {
  requested(0x484C04, true, kAirborne);
  gf_pushSimEvent(lf_event(LiveCreated, 2, 0x484C04));
  drain();
  EXPECT_EQ(g_liveAircraft[0].objectId, 0U);
  EXPECT_TRUE(g_lightsToggleList.empty());
}

TEST_F(Settle, ARemovalAskedForWhileSettlingFollowsTheFirstConfiguration) {
  requested(0x484C05, true, kAirborne);
  gf_pushSimEvent(lf_event(LiveCreated, 130, 0x484C05));
  drain();
  g_liveAircraft[0].remove();  // still settling: only marked
  EXPECT_TRUE(g_liveAircraft[0].settleRemoveFlag);
  EXPECT_TRUE(g_removeIdQueue.empty());
  drain(199);
  EXPECT_EQ(g_liveAircraft[0].simState, kRemoved);
  EXPECT_THAT(g_removeIdQueue, testing::ElementsAre(130U));
  EXPECT_FALSE(queuedEvents(130).empty());  // it was configured first
}

TEST_F(Settle, StaticValuesOutsideTheirBandsAreReplacedOrRefused) {
  LiveAircraft& aircraft = requested(0x484C06, false, kOnGround);
  aircraft.objectId = 140;
  aircraft.staticCgFt = 9.0;
  LOG.value = true;
  gf_pushSimEvent(lf_event(StaticCg, 140, 0, 40.0, 3.0 * std::numbers::pi / 180.0));
  drain();
  EXPECT_DOUBLE_EQ(g_liveAircraft[0].staticCgFt, 9.0);
  EXPECT_DOUBLE_EQ(g_liveAircraft[0].staticPitch, 0.012217304763960306);
  EXPECT_EQ(linktest::gf_countLines(fmt::format("===> {}: static CG 40.0ft wrong?", aircraft.logText())), 1);
  gf_pushSimEvent(lf_event(StaticCg, 140, 0, 12.5, 0.02));
  drain();
  EXPECT_DOUBLE_EQ(g_liveAircraft[0].staticCgFt, 12.5);
  EXPECT_DOUBLE_EQ(g_liveAircraft[0].staticPitch, 0.02);
}

TEST_F(Settle, GroundDataTouchesDownAndHoldsGroundAircraftOnTheGround) {
  LiveAircraft& aircraft = requested(0x484C07, true, kAirborne);
  aircraft.simState = kInSimulator;
  aircraft.objectId = 150;
  aircraft.staticCgFt = 10.0;
  gf_pushSimEvent(lf_event(GroundData, 150, 1, 120.0, 2.0));  // on the ground, 120 ft terrain
  drain();
  EXPECT_TRUE(g_liveAircraft[0].onGroundMode);  // touchdown
  EXPECT_DOUBLE_EQ(g_liveAircraft[0].agl, 2.0);
  EXPECT_DOUBLE_EQ(g_liveAircraft[0].altitude, 130.0);
}

// While the take-off countdown runs the aircraft is still rolling: the
// terrain height keeps its altitude on the runway, and the simulator's
// on-ground report is no touchdown.
TEST_F(Settle, GroundDataHoldsTheAltitudeWhileTheTakeOffCountdownRuns) {
  LiveAircraft& aircraft = requested(0x484C08, true, kTakeOff);
  aircraft.simState = kInSimulator;
  aircraft.objectId = 151;
  aircraft.staticCgFt = 10.0;
  aircraft.onGroundMode = false;
  aircraft.countdown = 40;
  aircraft.altitude = 500.0;
  gf_pushSimEvent(lf_event(GroundData, 151, 1, 120.0, 2.0));
  drain();
  EXPECT_FALSE(g_liveAircraft[0].onGroundMode);
  EXPECT_DOUBLE_EQ(g_liveAircraft[0].altitude, 130.0);
  // Counted down and airborne: the altitude is its own again.
  g_liveAircraft[0].countdown = 1;
  g_liveAircraft[0].altitude = 500.0;
  gf_pushSimEvent(lf_event(GroundData, 151, 0, 120.0, 380.0));
  drain();
  EXPECT_DOUBLE_EQ(g_liveAircraft[0].altitude, 500.0);
}

TEST_F(Settle, RemovedObjectsAreErasedOrStartAgain) {
  LiveAircraft& again = requested(0x484C08, true, kAirborne);
  again.simState = kToBeCreatedAgain;
  again.objectId = 160;
  again.throttleIndex = 2;
  LiveAircraft& gone = requested(0x484C09, true, kAirborne);
  gone.simState = kInSimulator;
  gone.objectId = 161;
  requested(0x484C10, true, kAirborne);
  gf_pushSimEvent(lf_event(ObjectRemoved, 160, 0));
  gf_pushSimEvent(lf_event(ObjectRemoved, 161, 0));
  drain();
  ASSERT_EQ(g_liveAircraft.size(), 2U);
  EXPECT_EQ(g_liveAircraft[0].simState, kNotCreated);
  EXPECT_TRUE(g_liveAircraft[0].recreationMark);
  EXPECT_EQ(g_liveAircraft[0].objectId, 0U);
  EXPECT_EQ(g_liveAircraft[0].throttleIndex, 5);
  EXPECT_EQ(g_liveAircraft[1].hexId, 0x484C10);  // the last record took the erased one's place
}

TEST_F(Settle, BlockedCallsignsGoFromTheBufferOrFromTheSimulator) {
  requested(0x484C11, true, kAirborne).simState = kNotCreated;
  LiveAircraft& inSim = requested(0x484C12, true, kAirborne);
  inSim.simState = kInSimulator;
  inSim.objectId = 170;
  gf_pushSimEvent(lf_event(CallsignBlocked, 0, 0x484C11));
  gf_pushSimEvent(lf_event(CallsignBlocked, 0, 0x484C12));
  drain();
  EXPECT_TRUE(g_liveAircraft[0].removeFlag);
  EXPECT_EQ(g_liveAircraft[1].simState, kRemoved);
  EXPECT_THAT(g_removeIdQueue, testing::ElementsAre(170U));
  EXPECT_EQ(linktest::gf_countLines(g_liveAircraft[0].callsign + " will be removed from buffer while blocked"), 1);
  EXPECT_EQ(linktest::gf_countLines(g_liveAircraft[1].callsign + " removed from simulator immediately while blocked"),
            1);
}

TEST_F(Settle, StaticObjectSettlesWithoutToggles) {
  AircraftRecord parked;
  parked.hexId = 7;
  parked.callsign = "STAT7*";
  parked.simState = kCreationRequested;
  g_staticAircraft = {parked};
  NAV_LIGHTS_WHILE_PARKED.value = true;
  simstandin::setCallLog(true);
  gf_pushSimEvent(lf_event(StaticCreated, 180, 7));
  drain(199);
  EXPECT_EQ(g_staticAircraft[0].simState, kCreationRequested);
  EXPECT_TRUE(queuedEvents(180).empty());
  drain();
  EXPECT_EQ(g_staticAircraft[0].simState, kInSimulator);
  EXPECT_EQ(g_staticAircraft[0].objectId, 180U);
  EXPECT_TRUE(g_lightsToggleList.empty());
  // No light toggles during the settle period, then the parked configuration
  // (the cabin light is a draw).
  const auto calls = simstandin::calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const auto& c) { return c.call == simstandin::Call::TransmitClientEvent; }),
            0);
  using P = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_THAT(queuedEvents(180),
              testing::ElementsAre(P{kEvThrottle, 0}, P{kEvFlaps, 0}, P{kEvEngineAutoShutdown, 0},
                                   P{kEvNavLights, 1}, P{kEvBeaconLights, 0}, P{kEvLandingLights, 0},
                                   P{kEvTaxiLights, 0}, P{kEvStrobes, 0}, P{kEvLogoLights, 1},
                                   testing::Pair(static_cast<std::uint32_t>(kEvCabinLights), testing::_)));
}

TEST_F(Settle, EntryOfAnObjectRemovedWhileSettlingIsDropped) {
  requested(0x484C13, true, kAirborne);
  gf_pushSimEvent(lf_event(LiveCreated, 190, 0x484C13));
  drain();
  gf_pushSimEvent(lf_event(ObjectRemoved, 190, 0));
  drain(200);
  EXPECT_TRUE(g_liveAircraft.empty());
  EXPECT_TRUE(g_lightsToggleList.empty());
}

// The simulator takes one of our objects away by itself: the record goes
// and so does its hold on its stand.
TEST_F(Settle, AnObjectTheSimulatorRemovesGivesItsStandBack) {
  g_stands.assign(1, Stand{1, "B7"});
  LiveAircraft& parked = requested(0x484C14, false, kParkedAtStand);
  parked.simState = kInSimulator;
  parked.objectId = 200;
  parked.standId = 1;
  gf_holdStand(g_stands[0], parked);
  gf_pushSimEvent(lf_event(ObjectRemoved, 200, 0));
  drain();
  EXPECT_TRUE(g_liveAircraft.empty());
  EXPECT_FALSE(g_stands[0].heldByLive);
  g_stands.clear();
}

// A live aircraft created parked on a stand: no static aircraft is placed
// there any more; the candidates of other stands wait on. One created
// taxiing leaves the candidates of its stand alone.
TEST_F(Settle, ALiveAircraftCreatedParkedTakesItsStandFromTheStaticCandidates) {
  for (const std::int32_t motionState : {kParkedAtStand, kOnGround}) {
    SCOPED_TRACE(motionState);
    g_liveAircraft.clear();
    g_parkCandidates.clear();
    for (const std::int32_t standIndex : {4, 5, 4}) {
      ParkCandidate candidate;
      candidate.standIndex = standIndex;
      g_parkCandidates.push_back(candidate);
    }
    requested(0x484C15, false, motionState).standId = 4;
    gf_pushSimEvent(lf_event(LiveCreated, 130, 0x484C15, 0.0, 3.0));
    drain();
    std::vector<std::int32_t> stands;
    for (const ParkCandidate& candidate : g_parkCandidates) {
      stands.push_back(candidate.standIndex);
    }
    const std::vector<std::int32_t> left =
        motionState == kParkedAtStand ? std::vector<std::int32_t>{5} : std::vector<std::int32_t>{4, 5, 4};
    EXPECT_EQ(stands, left);
  }
}

// Only the holder gives a stand back: a record removed by us, whose object
// the simulator then reports removed, does not free the hold of the new
// record of the same aircraft on the same stand.
TEST_F(Settle, TheRemovalOfAnOldObjectLeavesTheNewRecordsHold) {
  g_stands.assign(1, Stand{1, "B7"});
  g_liveAircraft.reserve(2);
  LiveAircraft& old = requested(0x484C15, false, kParkedAtStand);
  old.simState = kInSimulator;
  old.objectId = 210;
  old.standId = 1;
  gf_holdStand(g_stands[0], old);
  old.remove();
  ASSERT_FALSE(g_stands[0].heldByLive);
  LiveAircraft& again = requested(0x484C15, false, kParkedAtStand);
  again.simState = kNotCreated;
  again.standId = 1;
  gf_holdStand(g_stands[0], again);
  gf_pushSimEvent(lf_event(ObjectRemoved, 210, 0));
  drain();
  ASSERT_EQ(g_liveAircraft.size(), 1U);
  EXPECT_TRUE(g_stands[0].heldByLive);
  g_stands.clear();
  g_removeIdQueue.clear();
}

// An object removed while it settles, whose hex id the feed brings back as a
// new record: the end of the old settle period leaves the new record alone
// (no aircraft "in the simulator" without an object).
TEST_F(Settle, TheSettleEndOfARemovedObjectLeavesANewRecordOfItsHexIdAlone) {
  requested(0x484C16, true, kAirborne);
  gf_pushSimEvent(lf_event(LiveCreated, 220, 0x484C16));
  drain();
  gf_pushSimEvent(lf_event(ObjectRemoved, 220, 0));
  drain();
  ASSERT_TRUE(g_liveAircraft.empty());
  LiveAircraft& back = requested(0x484C16, true, kAirborne);
  back.simState = kNotCreated;
  drain(200);
  EXPECT_EQ(g_liveAircraft[0].simState, kNotCreated);
  EXPECT_EQ(g_liveAircraft[0].objectId, 0U);
  EXPECT_TRUE(g_lightsToggleList.empty());
  EXPECT_TRUE(queuedEvents(0).empty());
}

// A static object removed while it settles takes its record along, as a
// live one does: the settle end finds nothing to park.
TEST_F(Settle, AStaticObjectRemovedWhileSettlingTakesItsRecordAlong) {
  AircraftRecord parked;
  parked.hexId = 8;
  parked.callsign = "STAT8*";
  parked.simState = kCreationRequested;
  g_staticAircraft = {parked};
  gf_pushSimEvent(lf_event(StaticCreated, 230, 8));
  drain();
  gf_pushSimEvent(lf_event(ObjectRemoved, 230, 0));
  drain(200);
  EXPECT_TRUE(g_staticAircraft.empty());
  EXPECT_TRUE(g_lightsToggleList.empty());
  EXPECT_TRUE(queuedEvents(230).empty());
}

// An object of ours that no record waits for any more (its record gave up
// waiting or is gone) is taken out of the simulator again.
TEST_F(Settle, AnObjectNoRecordWaitsForIsRemoved) {
  LiveAircraft& inSim = requested(0x484C17, true, kAirborne);
  inSim.simState = kInSimulator;
  inSim.objectId = 240;
  gf_pushSimEvent(lf_event(LiveCreated, 241, 0x484C17));  // it has its object already
  gf_pushSimEvent(lf_event(LiveCreated, 242, 0x484C18));  // no record
  gf_pushSimEvent(lf_event(StaticCreated, 243, 9));       // no record
  gf_pushSimEvent(lf_event(LiveCreated, 2, 0x484C18));    // the simulator's own id: never
  drain();
  EXPECT_EQ(g_liveAircraft[0].objectId, 240U);
  EXPECT_THAT(g_removeIdQueue, testing::ElementsAre(241U, 242U, 243U));
  EXPECT_TRUE(g_lightsToggleList.empty());
  g_removeIdQueue.clear();
}

// The bounded wait for an object: a record whose creation went out but
// whose object was never identified is dropped after 30 s, its stand given
// back; until then it waits.
TEST_F(Settle, ARecordWhoseObjectIsNeverIdentifiedIsDroppedAfterItsWait) {
  g_stands.assign(1, Stand{1, "B7"});
  g_liveAircraft.reserve(2);
  LiveAircraft& lost = requested(0x484C19, false, kParkedAtStand);
  lost.standId = 1;
  gf_holdStand(g_stands[0], lost);
  requested(0x484C20, true, kAirborne);  // its creation not sent yet: no wait
  AircraftRecord placed;
  placed.hexId = 10;
  placed.callsign = "STAT10*";
  placed.simState = kCreationRequested;
  g_staticAircraft = {placed};
  gf_noteCreationSent(0x484C19, 5000);
  gf_noteCreationSent(10, 5000);
  gf_endUnidentifiedCreations(5000 + kIdentifyWaitTicks);
  EXPECT_EQ(g_liveAircraft.size(), 2U);
  EXPECT_EQ(g_staticAircraft.size(), 1U);
  gf_endUnidentifiedCreations(5001 + kIdentifyWaitTicks);
  ASSERT_EQ(g_liveAircraft.size(), 1U);
  EXPECT_EQ(g_liveAircraft[0].hexId, 0x484C20);
  EXPECT_TRUE(g_staticAircraft.empty());
  EXPECT_FALSE(g_stands[0].heldByLive);
  const auto lines = linktest::gf_logLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.starts_with("===> KLM73 ") &&
                                   line.ends_with(" not identified 30 s after its creation was sent, dropped");
                          }),
            1);
  g_stands.clear();
}

}  // namespace
