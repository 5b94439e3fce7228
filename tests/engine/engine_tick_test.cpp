// The engine tick driven by hand against the simulated simulator: the
// order and pacing of its steps, the creation requests it builds, and the
// hand-over of its position updates.
#include <gmock/gmock.h>

#include <chrono>
#include <numbers>
#include <thread>

#include "engine/static_parking_place.h"
#include "airports/parking_state.h"
#include "airports/stand_learning.h"
#include "core/parameters.h"
#include "core/thread_role.h"
#include "engine/creation_removal.h"
#include "engine/engine_tick.h"
#include "engine/settle.h"
#include "engine/feed_intake.h"
#include "link_fixture.h"
#include "records_fixture.h"

using namespace linktest;

namespace {

class EngineTick : public OpenLinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    hcy::test::gf_fillTestDataBase();
    ASSERT_NO_FATAL_FAILURE(openSim());
    simstandin::setCallLog(true);
  }

  // The requests of the engine's own tick, as "101" and "109", in order.
  static std::vector<std::string> requests() {
    std::vector<std::string> ids;
    for (const auto& call : simstandin::calls()) {
      if (call.call == simstandin::Call::RequestDataOnSimObjectType) {
        ids.push_back("101");
      } else if (call.call == simstandin::Call::RequestDataOnSimObject) {
        ids.push_back("109");
      }
    }
    return ids;
  }

  static std::vector<std::string> createdCallsigns() {
    std::vector<std::string> callsigns;
    std::lock_guard lock(g_simConnectMutex);
    for (const CreateRequest& request : g_simCreateQueue) {
      callsigns.push_back(request.callsign);
    }
    g_simCreateQueue.clear();
    return callsigns;
  }

  static CreateRequest request(const char* callsign) {
    CreateRequest r;
    r.callsign = callsign;
    return r;
  }

  // From tick 1: the one creation waiting goes to the SimConnect side at
  // tick 50 and its call fails in the next frame; then the tick at the last
  // moment of its wait for an object.
  static void runToTheEndOfAFailedCreationsWait() {
    g_engineTicks = 1;
    simstandin::failNext(simstandin::Call::AICreateNonATCAircraft);
    while (g_engineTicks.load() <= 50) {
      gf_liveTick();
    }
    {
      const hcy::ThreadRoleScope frame(hcy::ThreadRole::kSimConnect);
      gf_flushSimQueues();
    }
    EXPECT_EQ(g_simFailureCount.load(), 1);
    g_engineTicks = 50 + kIdentifyWaitTicks;
    gf_liveTick();
  }
};

TEST_F(EngineTick, FirstTickOfTheProcessRunsEveryPacedStep) {
  g_removeIdQueue = {150, 151};
  g_liveCreateQueue = {request("LIVE1")};
  gf_liveTick();
  EXPECT_THAT(requests(), testing::ElementsAre("101", "109"));
  EXPECT_THAT(createdCallsigns(), testing::ElementsAre("LIVE1"));
  {
    std::lock_guard lock(g_simConnectMutex);
    EXPECT_THAT(g_simRemoveQueue, testing::ElementsAre(150U));
  }
  EXPECT_EQ(g_engineTicks.load(), 1);
  // Then one removal per 10 ticks, one around-the-user request per 20 and
  // one user request per 100.
  for (int i = 1; i < 100; ++i) {
    gf_liveTick();
  }
  const std::vector<std::string> hundred = requests();
  EXPECT_EQ(std::count(hundred.begin(), hundred.end(), "101"), 5);
  EXPECT_EQ(std::count(hundred.begin(), hundred.end(), "109"), 1);
  {
    std::lock_guard lock(g_simConnectMutex);
    EXPECT_THAT(g_simRemoveQueue, testing::ElementsAre(150U, 151U));
  }
  gf_liveTick();
  const std::vector<std::string> all = requests();
  EXPECT_EQ(std::count(all.begin(), all.end(), "109"), 2);
}

TEST_F(EngineTick, StaticWorkWaitsWhileALiveCreationWaits) {
  g_engineTicks = 1;
  g_liveCreateQueue = {request("LIVE1")};
  g_staticCreateQueue = {request("STAT1*"), request("STAT2*")};
  g_stands.assign(1, Stand{1, "A1"});  // a park airport is loaded
  g_parkCandidates.resize(3);
  for (int i = 1; i < 150; ++i) {
    gf_liveTick();
  }
  // Ticks 50 and 100: the live creation, then a static one and a placement.
  EXPECT_THAT(createdCallsigns(), testing::ElementsAre("LIVE1", "STAT1*"));
  EXPECT_EQ(g_parkCandidates.size(), 2U);
  gf_liveTick();  // tick 150
  EXPECT_THAT(createdCallsigns(), testing::ElementsAre("STAT2*"));
  EXPECT_EQ(g_parkCandidates.size(), 1U);
  for (int i = 0; i < 50; ++i) {
    gf_liveTick();  // tick 200: nothing to create, still a placement
  }
  EXPECT_TRUE(createdCallsigns().empty());
  EXPECT_TRUE(g_parkCandidates.empty());
}

TEST_F(EngineTick, CreationRequestCarriesTheAircraftInDegrees) {
  g_engineTicks = 1;
  LiveAircraft& aircraft = hcy::test::gf_addLive(hcy::test::gf_record(0x484C12, 1000.0));
  aircraft.simState = kCreationRequested;
  aircraft.lat = 52.31;
  aircraft.lon = 4.77;
  aircraft.altitude = 3500.0;
  aircraft.pitch = -0.05;
  aircraft.bank = 0.1;
  aircraft.heading = std::numbers::pi / 2;
  aircraft.liveryTitle = "Boeing 737-800 KLM";
  aircraft.samples.front().dueTick = 1 << 30;
  g_toCreateIds = {0x999999, 0x484C12};  // the last first; one without an aircraft is dropped
  gf_liveTick();
  ASSERT_EQ(g_liveCreateQueue.size(), 1U);
  const CreateRequest& r = g_liveCreateQueue.front();
  EXPECT_EQ(r.callsign, "KLM1234");
  EXPECT_EQ(r.title, "Boeing 737-800 KLM");
  EXPECT_EQ(r.hexid, 0x484C12);
  EXPECT_DOUBLE_EQ(r.initPosition.Latitude, 52.31);
  EXPECT_DOUBLE_EQ(r.initPosition.Altitude, 3500.0);
  EXPECT_NEAR(r.initPosition.Pitch, -0.05 * 57.29577951308232, 1e-12);
  EXPECT_NEAR(r.initPosition.Heading, 90.0, 1e-12);
  EXPECT_EQ(r.initPosition.OnGround, 0U);
  gf_liveTick();
  EXPECT_TRUE(g_toCreateIds.empty());
  EXPECT_EQ(g_liveCreateQueue.size(), 1U);
}

TEST_F(EngineTick, PositionsOfABusyTickAreDroppedAtLowFrameRatesOnly) {
  g_engineTicks = 1;
  LiveAircraft& aircraft = hcy::test::gf_addLive(hcy::test::gf_record(0x484C12, 1000.0));
  aircraft.simState = kInSimulator;
  aircraft.objectId = 120;
  aircraft.samples.front().dueTick = 1 << 30;
  aircraft.lat = 52.0;
  const auto sentLatitudes = [] {
    std::vector<double> latitudes;
    for (const PositionUpdate& update : *g_positionBuffers.send) {
      latitudes.push_back(update.position.latitude);
    }
    return latitudes;
  };

  gf_liveTick();
  EXPECT_THAT(sentLatitudes(), testing::ElementsAre(52.0));
  EXPECT_TRUE(g_positionBuffers.write->empty());

  g_simFrameRate = 30.0F;
  aircraft.lat = 52.1;
  {
    std::lock_guard busy(g_simConnectMutex);  // the frame flush holds the lock
    std::thread tick([] {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kMainLoop);
    gf_updateLiveAircraft();
  });
    tick.join();
  }
  EXPECT_THAT(sentLatitudes(), testing::ElementsAre(52.0));  // this tick's update is lost
  EXPECT_TRUE(g_positionBuffers.write->empty());

  g_simFrameRate = 60.0F;
  aircraft.lat = 52.2;
  std::unique_lock busy(g_simConnectMutex);
  std::thread tick([] {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kMainLoop);
    gf_updateLiveAircraft();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  busy.unlock();  // the tick waited for the lock and hands its update over
  tick.join();
  EXPECT_THAT(sentLatitudes(), testing::ElementsAre(52.2));
}

TEST_F(EngineTick, IntakeTakesTwoRecordsPerTickFromTheEnd) {
  g_engineTicks = 1;
  {
    std::lock_guard lock(g_bufferMutex);
    for (std::uint32_t hex : {0x100001U, 0x100002U, 0x100003U}) {
      LiveTrafficRecord record = hcy::test::gf_record(hex, 1000.0, "KLM" + std::to_string(hex & 0xF));
      record.dueTick = 1 << 30;
      g_liveIntake.push_back(record);
    }
  }
  gf_liveTick();
  ASSERT_EQ(g_liveAircraft.size(), 2U);
  EXPECT_EQ(g_liveAircraft[0].hexId, 0x100003);
  EXPECT_EQ(g_liveAircraft[1].hexId, 0x100002);
  gf_liveTick();
  EXPECT_EQ(g_liveAircraft.size(), 3U);
}

TEST_F(EngineTick, FailedAroundTheUserRequestIsCountedAsAFailure) {
  simstandin::failNext(simstandin::Call::RequestDataOnSimObjectType);
  gf_liveTick();
  EXPECT_EQ(g_simFailureCount.load(), 1);
  // The error-line form of every failed request of the link.
  EXPECT_EQ(gf_countLines("===> SimConnect request ac within range fails"), 1);
}

// A creation the simulator never answers (here its call failed) does not
// keep its record in sim state 1 for the rest of the run: 30 s after the
// request went out the record is dropped, its stand given back, and its
// callsign is free again.
TEST_F(EngineTick, ACreationThatIsNeverIdentifiedEndsAfterItsWait) {
  g_stands.assign(1, Stand{1, "B7"});
  LiveAircraft& aircraft = hcy::test::gf_addLive(hcy::test::gf_record(0x484C21, 1000.0, "KLM21"));
  aircraft.simState = kCreationRequested;
  aircraft.liveryTitle = "Boeing 737-800 KLM";
  aircraft.standId = 1;
  aircraft.samples.front().dueTick = 1 << 30;
  gf_holdStand(g_stands[0], aircraft);
  g_toCreateIds = {0x484C21};
  runToTheEndOfAFailedCreationsWait();
  ASSERT_EQ(g_liveAircraft.size(), 1U);
  EXPECT_EQ(g_liveAircraft[0].simState, kCreationRequested);
  gf_liveTick();
  EXPECT_TRUE(g_liveAircraft.empty());
  EXPECT_FALSE(g_stands[0].heldByLive);
  EXPECT_FALSE(gf_liveCallsignInUse("KLM21_"));
  g_stands.clear();
}

// The same wait for a static aircraft: its creation goes out from the
// static queue, and the tick drops it 30 s later.
TEST_F(EngineTick, AStaticCreationThatIsNeverIdentifiedEndsAfterItsWait) {
  AircraftRecord placed;
  placed.hexId = 10;
  placed.callsign = "STAT10*";
  placed.simState = kCreationRequested;
  g_staticAircraft = {placed};
  CreateRequest creation = request("STAT10*");
  creation.title = "Boeing 737-800 KLM";
  creation.hexid = 10;
  g_staticCreateQueue = {creation};
  runToTheEndOfAFailedCreationsWait();
  ASSERT_EQ(g_staticAircraft.size(), 1U);
  EXPECT_EQ(g_staticAircraft[0].simState, kCreationRequested);
  gf_liveTick();
  EXPECT_TRUE(g_staticAircraft.empty());
}

TEST_F(EngineTick, TheErrorFlagHoldsBackBothRequestsOfTheTick) {
  // After three failed requests the run restarts: the tick asks the
  // simulator for nothing more.
  g_simErrorFlag = true;
  gf_liveTick();
  EXPECT_TRUE(requests().empty());
  g_simErrorFlag = false;
}

TEST_F(EngineTick, FlaggedRecordsAreErasedAtTheEndOfTheTick) {
  hcy::test::gf_addLive(hcy::test::gf_record(0x484C31, 1000.0, "KLM31"));
  hcy::test::gf_addLive(hcy::test::gf_record(0x484C32, 1000.0, "KLM32"));
  for (LiveAircraft& aircraft : g_liveAircraft) {
    aircraft.simState = kRemoved;  // neither moved nor gated: only the flag counts
  }
  g_liveAircraft[1].removeFlag = true;
  gf_liveTick();
  ASSERT_EQ(g_liveAircraft.size(), 1U);
  EXPECT_EQ(g_liveAircraft[0].callsign, "KLM31");
}

}  // namespace
