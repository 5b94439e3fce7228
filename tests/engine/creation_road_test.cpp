// The road of a live aircraft from the feed into the simulated simulator and
// out again, with the test playing the SimConnect thread: every engine tick
// is followed by one simulator frame and its dispatch.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "core/thread_role.h"
#include "engine/creation_removal.h"
#include "engine/engine_housekeeping.h"
#include "engine/engine_tick.h"
#include "engine/feed_intake.h"
#include "engine/settle.h"
#include "link_fixture.h"
#include "liveries/livery_index.h"
#include "liveries/livery_matching.h"
#include "records_fixture.h"

using namespace linktest;

namespace {

constexpr double kUserLat = 52.30;
constexpr double kUserLon = 4.76;
constexpr const char* kTitle = "Boeing 737-800 KLM";

class CreationRoad : public OpenLinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    hcy::test::gf_fillTestDataBase();
    g_paxByAirlineType["KLM"]["B738"] = {kTitle};  // the airline of the callsign
    simstandin::UserAircraft user;
    user.position.latitude = kUserLat;
    user.position.longitude = kUserLon;
    user.position.altitude = 9000.0;
    user.onGround = false;
    simstandin::setUser(user);
    ASSERT_NO_FATAL_FAILURE(openSim());
    {
      const hcy::ThreadRoleScope link(hcy::ThreadRole::kSimConnect);
      gf_simSetup();
    }
    pump();
    g_engineTicks = 1;
  }

  // Engine ticks, each followed by one simulator frame.
  static void ticks(int count) {
    for (int i = 0; i < count; ++i) {
      gf_liveTick();
      simstandin::step(1);
      pump();
    }
  }

  // Ticks until `done` holds; false after `limit` ticks.
  static bool ticksUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) {
      ticks(1);
    }
    return done();
  }

  // Three reports of an airborne KLM1234 flying north at 100 kt, 10 s
  // apart, the first falling due at `firstDue`.
  static void feedAirborne(std::int32_t firstDue) {
    for (int i = 0; i < 3; ++i) {
      LiveTrafficRecord record = hcy::test::gf_record(0x484C12, 1000.0 + 10.0 * i);
      record.lat = kUserLat + 0.05 + 0.00463 * i;  // 100 kt for 10 s
      record.lon = kUserLon;
      record.airborne = true;
      record.altitude = 4000.0;
      record.groundSpeed = 100.0;
      record.trueAirspeed = 100.0;
      record.track = 0.0;
      record.dueTick = firstDue + 1000 * i;
      gf_mergeOrCreateLive(record);
    }
    ASSERT_EQ(g_liveAircraft.size(), 1U);
    ASSERT_EQ(g_liveAircraft[0].samples.size(), 3U);
  }

  static std::vector<simstandin::RecordedEvent> eventsNamed(const simstandin::ObjectState& object,
                                                            const std::string& name) {
    std::vector<simstandin::RecordedEvent> found;
    std::copy_if(object.events.begin(), object.events.end(), std::back_inserter(found),
                 [&name](const auto& event) { return event.name == name; });
    return found;
  }
};

TEST_F(CreationRoad, FeedAircraftIsCreatedSettledMovedAndRemoved) {
  feedAirborne(300);
  // Airborne: considered from 100 ticks before its first sample is due.
  ticks(150);
  EXPECT_EQ(g_liveAircraft[0].simState, kNotCreated);
  ticks(60);
  EXPECT_EQ(g_liveAircraft[0].simState, kCreationRequested);
  EXPECT_EQ(g_liveAircraft[0].motionState, kAirborne);

  ASSERT_TRUE(ticksUntil([] { return simstandin::objectByAtcId("KLM1234").has_value(); }, 200));
  const DWORD id = simstandin::objectByAtcId("KLM1234")->objectId;
  EXPECT_EQ(simstandin::object(id)->title, kTitle);
  ASSERT_TRUE(ticksUntil([] { return g_liveAircraft[0].objectId != 0; }, 100));
  EXPECT_EQ(g_liveAircraft[0].objectId, id);
  EXPECT_EQ(g_liveAircraft[0].simState, kCreationRequested);  // settling

  ASSERT_TRUE(ticksUntil([] { return g_liveAircraft[0].simState == kInSimulator; }, 300));
  ticks(2);  // the first configuration goes out with the next frame
  const simstandin::ObjectState settled = *simstandin::object(id);
  const auto toggles = eventsNamed(settled, "ALL_LIGHTS_TOGGLE");
  ASSERT_EQ(toggles.size(), 2U);
  EXPECT_EQ(toggles[1].frame - toggles[0].frame, 50U);
  EXPECT_EQ(eventsNamed(settled, "ENGINE_AUTO_START").size(), 1U);
  EXPECT_EQ(settled.lights & (simstandin::kLightNav | simstandin::kLightBeacon | simstandin::kLightStrobe),
            simstandin::kLightNav | simstandin::kLightBeacon | simstandin::kLightStrobe);
  EXPECT_TRUE(g_lightsToggleList.empty());

  // Once in the simulator it is moved every tick towards its samples.
  const double startLat = simstandin::object(id)->position.latitude;
  ticks(300);
  const simstandin::ObjectState moved = *simstandin::object(id);
  EXPECT_GT(moved.position.latitude, startLat);
  EXPECT_GT(moved.positions.size(), 250U);

  g_liveAircraft[0].remove();
  EXPECT_EQ(g_liveAircraft[0].simState, kRemoved);
  ASSERT_TRUE(ticksUntil([] { return g_liveAircraft.empty(); }, 100));
  EXPECT_TRUE(simstandin::object(id)->removed);
}

TEST_F(CreationRoad, LiveryTheSimulatorRefusesIsListedAndItsAircraftErased) {
  simstandin::setInstalledTitles({"Some other title"});
  feedAirborne(150);
  ASSERT_TRUE(ticksUntil([] { return g_liveAircraft.empty(); }, 400));
  EXPECT_THAT(g_uncreatableLiveries, testing::ElementsAre(kTitle));
  EXPECT_THAT(gf_notCreatedLines(), testing::ElementsAre("  B738 KLM"));
  EXPECT_EQ(gf_infoText(), std::string("KLM1234 \"") + kTitle + "\" could not be created by your Sim!");
  EXPECT_EQ(simstandin::objects().size(), 1U);  // the user aircraft alone
}

TEST_F(CreationRoad, ObjectTheSimulatorRemovesWhileToBeCreatedAgainComesBack) {
  feedAirborne(150);
  ASSERT_TRUE(ticksUntil([] { return g_liveAircraft[0].simState == kInSimulator; }, 800));
  LiveAircraft& aircraft = g_liveAircraft[0];
  const std::uint32_t first = aircraft.objectId;
  aircraft.prepareRecreate();
  g_removeIdQueue.push_back(first);
  EXPECT_EQ(aircraft.simState, kToBeCreatedAgain);
  // Reported removed, it starts again without an object (and the gate may
  // take it up in the same tick).
  ASSERT_TRUE(ticksUntil([] { return g_liveAircraft[0].objectId == 0; }, 100));
  EXPECT_TRUE(g_liveAircraft[0].recreationMark);
  EXPECT_LE(g_liveAircraft[0].simState, kCreationRequested);
  // The gate creates it anew, as a new object.
  ASSERT_TRUE(ticksUntil([first] { return g_liveAircraft[0].objectId != 0 && g_liveAircraft[0].objectId != first; },
                         600));
  EXPECT_TRUE(simstandin::object(first)->removed);
  EXPECT_FALSE(simstandin::object(g_liveAircraft[0].objectId)->removed);
}

}  // namespace
