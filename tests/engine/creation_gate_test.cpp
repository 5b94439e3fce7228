// The creation gate of a waiting live aircraft and the creation step that
// prepares it, without a simulator: what the gate refuses, drops or lets
// through, and the start mode, attitude and heading the step gives.
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "airports/airport_data.h"
#include "airports/parking_state.h"
#include "airports/stands.h"
#include "app/tick_loop.h"
#include "core/parameters.h"
#include "engine/creation_removal.h"
#include "engine/engine_tick.h"
#include "engine/sim_client.h"
#include "world/user_position.h"
#include "liveries/livery_index.h"
#include "link_fixture.h"
#include "records_fixture.h"

namespace {

using hcy::test::kBaseLat;
using hcy::test::kBaseLon;

class CreationGate : public hcy::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The airline's own livery of the type: the callsign gives the airline.
    g_paxByAirlineType["KLM"]["B738"] = {"Boeing 737-800 KLM"};
    g_userOnGround = false;
    g_userPosition.latitude = kBaseLat + 1.0;  // 60 nm away, high up
    g_userPosition.longitude = kBaseLon;
    g_userPosition.altitude = 30000.0;
    g_userPosition.altitudeAboveGround = 30000.0;
    g_engineTicks = 1000;
  }

  // A waiting aircraft with these samples (the first its front).
  static LiveAircraft& waiting(std::initializer_list<PositionSample> queue, std::string callsign = "KLM1234") {
    LiveAircraft& aircraft = hcy::test::gf_addLive(hcy::test::gf_record(0x484C12, 1000.0, std::move(callsign)));
    aircraft.samples.assign(queue.begin(), queue.end());
    return aircraft;
  }

  static PositionSample sample(std::int32_t dueTick, bool airborne, double groundSpeed, double dLat = 0.0) {
    PositionSample s;
    s.lat = kBaseLat + dLat;
    s.lon = kBaseLon;
    s.dueTick = dueTick;
    s.airborne = airborne;
    s.groundSpeed = groundSpeed;
    s.altitude = airborne ? 3000.0 : 0.0;
    return s;
  }
};

struct EarlyCase {
  const char* what;
  bool airborne;
  double groundSpeed;
  std::int32_t firstConsidered;  // the first tick at which the gate acts
};

class GateTiming : public CreationGate, public testing::WithParamInterface<EarlyCase> {};

TEST_P(GateTiming, WaitsUntilShortlyBeforeTheFirstSampleIsDue) {
  const EarlyCase& c = GetParam();
  LiveAircraft& aircraft = waiting({sample(1000, c.airborne, c.groundSpeed), sample(2000, c.airborne, c.groundSpeed, 0.01)});
  g_engineTicks = c.firstConsidered - 1;
  gf_creationGate(aircraft);
  EXPECT_EQ(aircraft.simState, kNotCreated);
  g_engineTicks = c.firstConsidered;
  gf_creationGate(aircraft);
  EXPECT_EQ(aircraft.simState, kCreationRequested);
  EXPECT_THAT(g_toCreateIds, testing::ElementsAre(0x484C12));
}

INSTANTIATE_TEST_SUITE_P(Cases, GateTiming,
                         testing::Values(EarlyCase{"moving on the ground", false, 12.0, 700},
                                         EarlyCase{"airborne", true, 250.0, 900},
                                         EarlyCase{"standing", false, 0.0, 900}),
                         linktest::NameFromWhat{});

TEST_F(CreationGate, MixedQueueLosesItsFrontSamplesUntilOneKindIsLeft) {
  LiveAircraft& aircraft = waiting({sample(1000, false, 140.0), sample(1100, false, 150.0, 0.01),
                                    sample(1050, true, 160.0, 0.02), sample(1300, true, 170.0, 0.03)});
  gf_creationGate(aircraft);
  EXPECT_EQ(aircraft.samples.size(), 3U);
  gf_creationGate(aircraft);
  EXPECT_EQ(aircraft.samples.size(), 2U);
  gf_creationGate(aircraft);  // only airborne samples are left: it goes on
  EXPECT_EQ(aircraft.simState, kCreationRequested);
  EXPECT_EQ(aircraft.motionState, kAirborne);
}

TEST_F(CreationGate, RefusalsFlagTheAircraftForRemoval) {
  struct Case {
    const char* what;
    std::function<void(LiveAircraft&)> arrange;
  };
  const std::vector<Case> cases = {
      {"a single sample", [](LiveAircraft& a) { a.samples.resize(1); }},
      {"no sample", [](LiveAircraft& a) { a.samples.clear(); }},
      {"a recorded ghost", [](LiveAircraft& a) {
         a.callsign = "KLM12_";
         g_ghostCallsigns = {"KLM12_"};
       }},
      {"the blocked callsign", [](LiveAircraft& a) { BLOCK_CALLSIGN.setValue(a.callsign); }},
      {"no valid callsign", [](LiveAircraft& a) {
         a.callsign = "@@@@@@@@";
         a.registration.clear();
       }},
      {"a known no-match", [](LiveAircraft& a) {
         a.airline = "KLM";
         g_noMatchSet.insert(a.typeAndRegText());
       }},
      {"no livery at all", [](LiveAircraft&) { g_paxByAirlineType.clear(); }},
  };
  for (const Case& c : cases) {
    g_liveAircraft.clear();
    g_ghostCallsigns.clear();
    g_noMatchSet.clear();
    BLOCK_CALLSIGN.setValue("");
    g_paxByAirlineType["KLM"]["B738"] = {"Boeing 737-800 KLM"};
    LiveAircraft& aircraft = waiting({sample(1000, true, 200.0), sample(2000, true, 200.0, 0.01)});
    c.arrange(aircraft);
    gf_creationGate(aircraft);
    EXPECT_TRUE(aircraft.removeFlag) << c.what;
    EXPECT_EQ(aircraft.simState, kNotCreated) << c.what;
  }
  // The aircraft without a livery is remembered as a no-match.
  EXPECT_EQ(g_noMatchSet.size(), 1U);
}

TEST_F(CreationGate, MaxLiveMakesRoomOnlyByRemovingAFartherAircraft) {
  MAX_LIVE.value = 2;
  for (std::uint32_t hex : {0x100001U, 0x100002U}) {
    LiveAircraft& inSim = hcy::test::gf_addLive(hcy::test::gf_record(hex, 1000.0, "AFR" + std::to_string(hex % 10)));
    inSim.simState = kInSimulator;
    inSim.objectId = 100 + hex % 10;
    inSim.lat = g_userPosition.latitude - 0.5;  // 30 nm from the user
    inSim.lon = kBaseLon;
  }
  // The newcomer is 60 nm away: nobody is farther, so it is refused.
  LiveAircraft& far = waiting({sample(1000, true, 200.0), sample(2000, true, 200.0, 0.01)});
  gf_creationGate(far);
  EXPECT_TRUE(far.removeFlag);
  EXPECT_EQ(g_liveAircraft[0].simState, kInSimulator);
  // One nearer than the two in the simulator takes the place of the first
  // of them (later ones replace the candidate only 0.1 nm farther).
  far.removeFlag = false;
  far.samples.front().lat = g_userPosition.latitude - 0.1;
  gf_creationGate(far);
  EXPECT_FALSE(far.removeFlag);
  EXPECT_EQ(far.simState, kCreationRequested);
  EXPECT_EQ(g_liveAircraft[0].simState, kRemoved);
  EXPECT_EQ(g_liveAircraft[1].simState, kInSimulator);
}

TEST_F(CreationGate, UserOnTheGroundKeepsTrafficAwayFromItself) {
  g_userOnGround = true;
  g_userPosition.latitude = kBaseLat;
  COLLISION_USER_GND.value = true;
  LiveAircraft& near = waiting({sample(1000, false, 0.0), sample(1100, false, 0.0, 0.0005)});  // 0 m and 55 m
  gf_creationGate(near);
  EXPECT_EQ(near.samples.size(), 1U);  // the front within 150 m of the user was dropped
  EXPECT_EQ(near.simState, kNotCreated);
}

TEST_F(CreationGate, AGroundAircraftOnTheLowUsersPathIsKeptAway) {
  // The user low (500 ft above the ground) and heading north; the newcomer
  // taxies on the ground to the north. Only one within 1.5 nm and 500 ft of
  // the user's heading line is kept away.
  COLLISION_USER_AIR.value = true;
  g_userPosition.altitudeAboveGround = 500.0;
  g_userPosition.heading = 0.0;
  const double nmOfLon = 1.0 / (60.0 * std::cos(kBaseLat * std::numbers::pi / 180.0));
  struct Case {
    const char* what;
    double userDLat;  // nm south of the newcomer, in degrees
    double userDLon;
    bool keptAway;
  };
  for (const Case& c : {Case{"1 nm ahead", -1.0 / 60.0, 0.0, true}, Case{"1.4 nm ahead", -1.4 / 60.0, 0.0, true},
                        Case{"1.7 nm ahead", -1.7 / 60.0, 0.0, false},
                        Case{"1 nm abeam", 0.0, nmOfLon, false}}) {
    SCOPED_TRACE(c.what);
    g_liveAircraft.clear();
    g_toCreateIds.clear();
    g_userPosition.latitude = kBaseLat + c.userDLat;
    g_userPosition.longitude = kBaseLon + c.userDLon;
    LiveAircraft& aircraft = waiting({sample(1000, false, 12.0), sample(2000, false, 12.0, 0.01)});
    gf_creationGate(aircraft);
    EXPECT_EQ(aircraft.avoidUser, c.keptAway);
    EXPECT_EQ(aircraft.simState, c.keptAway ? kNotCreated : kCreationRequested);
    EXPECT_EQ(aircraft.samples.size(), c.keptAway ? 1U : 2U);
  }
}

TEST_F(CreationGate, ANewcomerWaitsWhileMoreThanTenCreationsAreQueued) {
  g_liveCreateQueue.assign(11, CreateRequest{});
  LiveAircraft& aircraft = waiting({sample(1000, true, 250.0), sample(2000, true, 250.0, 0.01),
                                    sample(3000, true, 250.0, 0.02)});
  gf_creationGate(aircraft);
  EXPECT_EQ(aircraft.simState, kNotCreated);
  EXPECT_EQ(aircraft.samples.size(), 2U);  // the front is dropped, it waits
  g_liveCreateQueue.resize(10);
  g_engineTicks = 2000;  // the new front is due
  gf_creationGate(aircraft);
  EXPECT_EQ(aircraft.simState, kCreationRequested);
  g_liveCreateQueue.clear();
}

TEST_F(CreationGate, RegistrationGivesTypeAirlineAndAMissingCallsign) {
  RegistrationInfo info;
  info.airline = "TRA";
  info.icaoType = "B738";
  info.operatorCode = "KLM";
  info.cargo = true;
  g_dbRegistrations["PHBXB"] = info;
  LiveAircraft& aircraft = waiting({sample(1000, true, 200.0), sample(2000, true, 200.0, 0.01)}, "");
  gf_creationGate(aircraft);
  EXPECT_EQ(aircraft.callsign, "PHBXB");
  EXPECT_EQ(aircraft.airline, "KLM");  // the operator flies it
  EXPECT_TRUE(aircraft.cargo);
}

TEST_F(CreationGate, AirlineComesFromTheCallsignOrIsPrivate) {
  LiveAircraft& airline = waiting({sample(1000, true, 200.0), sample(2000, true, 200.0, 0.01)});
  gf_creationGate(airline);
  EXPECT_EQ(airline.airline, "KLM");
  LiveAircraft& pvt = hcy::test::gf_addLive(hcy::test::gf_record(0x484C13, 1000.0, "N123AB"));
  pvt.samples.assign({sample(1000, true, 200.0), sample(2000, true, 200.0, 0.01)});
  gf_creationGate(pvt);
  EXPECT_EQ(pvt.airline, "PVT");
}

TEST_F(CreationGate, AirborneAttitudeAndHeadingComeFromTheSamples) {
  PositionSample climbing = sample(1000, true, 200.0);
  climbing.verticalSpeed = 3000.0;  // limited to 2400 fpm
  climbing.hasBank = true;
  climbing.bank = 0.1;
  PositionSample east = sample(2000, true, 200.0);
  east.lon += 0.01;
  LiveAircraft& aircraft = waiting({climbing, east});
  gf_creationGate(aircraft);
  ASSERT_EQ(aircraft.simState, kCreationRequested);
  EXPECT_NEAR(aircraft.pitch, -0.05235987755982989 - 4.0 * 2.2 * std::numbers::pi / 180.0, 1e-12);
  EXPECT_DOUBLE_EQ(aircraft.bank, 0.1);
  EXPECT_NEAR(aircraft.heading, std::numbers::pi / 2, 0.01);  // towards the second sample
  EXPECT_DOUBLE_EQ(aircraft.altitude, 3000.0);

  PositionSample descending = sample(1000, true, 200.0);
  descending.verticalSpeed = -5000.0;  // limited to −3000 fpm, then halved
  LiveAircraft& down = hcy::test::gf_addLive(hcy::test::gf_record(0x484C14, 1000.0, "KLM99"));
  down.samples.assign({descending, east});
  gf_creationGate(down);
  EXPECT_NEAR(down.pitch, -0.05235987755982989 + 2.5 * 2.2 * std::numbers::pi / 180.0, 1e-12);
}

class StandPlacement : public CreationGate {
 protected:
  void SetUp() override {
    CreationGate::SetUp();
    {
      std::lock_guard lock(g_parkAirportMutex);
      g_parkAirport.code = "EHAM";
      g_parkAirport.latitude = kBaseLat;
      g_parkAirport.longitude = kBaseLon;
    }
    Stand stand;
    stand.index = 1;
    stand.id = "D4";
    stand.latitude = kBaseLat + 0.0002;  // 22 m north of the reports
    stand.longitude = kBaseLon;
    stand.heading = 1.5;
    stand.radius = 0.0108;  // 20 m: room for a B738's 17.9 m half span
    g_stands = {stand};
  }
};

TEST_F(StandPlacement, StandingNewcomerNearTheParkAirportIsPlacedOnAStand) {
  PositionSample standing = sample(1000, false, 0.0);
  PositionSample still = standing;
  still.stop = true;
  still.dueTick = 2000;
  LiveAircraft& aircraft = waiting({standing, still, still});
  gf_creationGate(aircraft);
  ASSERT_EQ(aircraft.simState, kCreationRequested);
  EXPECT_EQ(aircraft.motionState, kParkedAtStand);
  EXPECT_EQ(aircraft.standId, 1);
  EXPECT_TRUE(g_stands[0].heldByLive);
  ASSERT_EQ(aircraft.samples.size(), 1U);
  EXPECT_TRUE(aircraft.samples.front().stop);
  EXPECT_DOUBLE_EQ(aircraft.lat, g_stands[0].latitude);
  EXPECT_DOUBLE_EQ(aircraft.heading, 1.5);
  EXPECT_DOUBLE_EQ(aircraft.pitch, 0.010471975511965976);
  EXPECT_NE(aircraft.parkedSince, 0);
  EXPECT_THAT(g_twinCheckIds, testing::Contains(0x484C12U));
  // Its creation cancelled before it reached the simulator, the aircraft
  // gives the stand back.
  CreateRequest request;
  request.callsign = aircraft.callsign;
  request.hexid = aircraft.hexId;
  g_liveCreateQueue = {request};
  EXPECT_TRUE(gf_cancelLiveCreation(request.callsign));
  EXPECT_TRUE(g_liveAircraft.empty());
  EXPECT_FALSE(g_stands[0].heldByLive);
}

// A parked aircraft waiting to be created again on its stand, whose record
// the gate refuses (here: one sample left), gives the stand back when its
// record is erased at the end of the tick.
TEST_F(StandPlacement, ARecordTheGateRefusesGivesItsStandBack) {
  PositionSample parked = sample(1000, false, 0.0);
  parked.stop = true;
  LiveAircraft& aircraft = waiting({parked});
  aircraft.motionState = kParkedAtStand;
  aircraft.recreationMark = true;
  aircraft.standId = 1;
  gf_holdStand(g_stands[0], aircraft);
  gf_updateLiveAircraft();
  EXPECT_TRUE(g_liveAircraft.empty());
  EXPECT_FALSE(g_stands[0].heldByLive);
}

TEST_F(StandPlacement, TheUsersReservedStandIsNeverTaken) {
  g_reservedStand = "D4";
  PositionSample standing = sample(1000, false, 0.0);
  PositionSample still = standing;
  still.stop = true;
  LiveAircraft& aircraft = waiting({standing, still});
  gf_creationGate(aircraft);
  EXPECT_TRUE(aircraft.removeFlag);
  EXPECT_FALSE(g_stands[0].heldByLive);  // still free for the user
}

TEST_F(StandPlacement, StandingWithoutAStandWaitsForMovement) {
  g_stands[0].heldByLive = true;  // another aircraft's
  PositionSample standing = sample(1000, false, 0.0);
  PositionSample still = standing;
  still.stop = true;
  LiveAircraft& aircraft = waiting({standing, still, still});
  gf_creationGate(aircraft);
  EXPECT_EQ(aircraft.simState, kNotCreated);
  EXPECT_EQ(aircraft.samples.size(), 2U);
}

TEST_F(CreationGate, CancellingQueuedCreationsErasesTheirRecordsOnly) {
  LiveAircraft& a = waiting({sample(1000, true, 200.0), sample(2000, true, 200.0, 0.01)});
  a.simState = kCreationRequested;
  LiveAircraft& b = hcy::test::gf_addLive(hcy::test::gf_record(0x484C15, 1000.0, "BAW1"));
  b.simState = kCreationRequested;
  CreateRequest ra;
  ra.callsign = "KLM1234";
  ra.hexid = 0x484C12;
  CreateRequest rb;
  rb.callsign = "BAW1";
  rb.hexid = 0x484C15;
  g_liveCreateQueue = {ra, rb};
  EXPECT_TRUE(gf_cancelLiveCreation("KLM1234"));
  ASSERT_EQ(g_liveAircraft.size(), 1U);
  EXPECT_EQ(g_liveAircraft[0].callsign, "BAW1");
  ASSERT_EQ(g_liveCreateQueue.size(), 1U);
  EXPECT_EQ(g_liveCreateQueue.front().callsign, "BAW1");
  EXPECT_FALSE(gf_cancelLiveCreation("KLM1234"));
  EXPECT_FALSE(gf_cancelStaticCreation("BAW1"));
}

}  // namespace
