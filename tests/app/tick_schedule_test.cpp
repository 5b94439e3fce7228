// The schedule of the main loop, driven pass by pass.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "airports/apf_state.h"
#include "airports/parking_state.h"
#include "airports/stands.h"
#include "app/tick_loop.h"
#include "app_fixture.h"
#include "core/parameters.h"
#include "core/replay_clock.h"
#include "engine/sim_client.h"
#include "engine/engine_tick.h"
#include "engine/feed_intake.h"
#include "engine/sim_requests.h"
#include "feed/rt_client.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

class ScheduleTest : public hcy::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    lf_loadParameters();
    CALLSIGN_OBJECTIDS.value = true;
    MSFS_2020.value = true;
    AUTO_RANGE.value = true;
    g_reservedStand = "A1";
    g_simRunning = true;
    g_staticAircraft.assign(1, AircraftRecord{});
    g_staticAircraft[0].callsign = "STATIC1";
    LiveAircraft live = hcy::test::liveAircraft("KLM1", kNotCreated, 41);
    live.hexId = 0x484506;
    g_liveAircraft.assign(1, live);
  }

  void TearDown() override {
    g_simRunning = false;
    AppTest::TearDown();
  }

  // One 1 Hz pass that brings the count to `count`; the services it called.
  static std::vector<std::string> pass(int count) {
    g_tickCounter = count - 1;
    return nextPass();
  }

  static std::vector<std::string> nextPass() {
    g_userDataArrived = true;
    pending::clearCalls();
    EXPECT_TRUE(lf_tick());
    return pending::calls();
  }
};

TEST_F(ScheduleTest, PassWithoutUserDataOnlyTicksTheEngine) {
  g_tickCounter = 7;
  pending::clearCalls();
  EXPECT_TRUE(lf_tick());
  EXPECT_THAT(pending::calls(), ElementsAre("gf_liveTick"));
  EXPECT_EQ(g_tickCounter.load(), 7);
}

struct CountCase {
  int count;
  bool every15, every30, every16, every61, every62;
};

class CountJobsTest : public ScheduleTest, public testing::WithParamInterface<CountCase> {};

TEST_P(CountJobsTest, RunTheJobsOfTheirCounts) {
  const CountCase& c = GetParam();
  // A static aircraft on the user's reserved stand: the 15-count job takes
  // it out.
  g_stands.assign(1, Stand{1, "A1"});
  g_staticAircraft[0].standId = 1;
  g_staticAircraft[0].simState = kInSimulator;
  g_staticAircraft[0].objectId = 51;
  const std::vector<std::string> calls = pass(c.count);
  EXPECT_EQ(g_tickCounter.load(), c.count);
  const auto has = [&calls](const std::string& name) {
    return std::find(calls.begin(), calls.end(), name) != calls.end();
  };
  EXPECT_EQ(g_staticAircraft[0].simState == kRemoved, c.every15);
  EXPECT_EQ(has("gf_autoRange"), c.every30);
  EXPECT_EQ(has("gf_checkParkAirport(false)"), c.every16);
  EXPECT_EQ(has("gf_removeStaticTwin(KLM1)"), c.every61);
  EXPECT_EQ(has("gf_writeLiveList"), c.every62);
}

// The 16-, 61- and 62-count jobs are skipped on multiples of 15, not moved.
INSTANTIATE_TEST_SUITE_P(Counts, CountJobsTest,
                         testing::Values(CountCase{240, true, true, false, false, false},
                                         CountCase{256, false, false, true, false, false},
                                         CountCase{244, false, false, false, true, false},
                                         CountCase{248, false, false, false, false, true},
                                         CountCase{915, true, false, false, false, false},
                                         CountCase{930, true, true, false, false, false},
                                         CountCase{976, false, false, true, true, false},
                                         CountCase{992, false, false, true, false, true},
                                         CountCase{31, false, false, false, false, false}),
                         [](const testing::TestParamInfo<CountCase>& param) {
                           return "Count" + std::to_string(param.param.count);
                         });

TEST_F(ScheduleTest, MinutesToTheNextRenewalEveryMinute) {
  for (const auto& [count, minutes] : {std::pair{60, 19}, std::pair{240, 16}, std::pair{1140, 1}, std::pair{1200, 20}}) {
    pass(count);
    EXPECT_EQ(g_mainWindow.renewalMinutes, minutes) << count;
  }
}

TEST_F(ScheduleTest, RenewalEveryTwentyMinutesInTwoPhases) {
  g_apfLoaded = true;
  INITIAL_LOAD_ONLY.value = false;
  {
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport.code = "EHAM";
  }
  // A static aircraft from the stand's options, which hold it there at
  // every half hour of the week: a renewal keeps it unless it was told that
  // only parked traffic counts now. (A1 is the user's reserved stand.)
  Stand stand{1, "B1"};
  for (std::int32_t day = 1; day <= 7; ++day) {
    StandOption option;
    option.airline = "MPH";
    option.type = "B744";
    option.callsign = "MPH5";
    option.hours.set();
    option.number = day;
    option.day = day;
    stand.options.push_back(option);
  }
  g_stands.assign(1, stand);
  g_staticAircraft[0].airline = "MPH";
  g_staticAircraft[0].icaoType = "B744";
  g_staticAircraft[0].callsign = "MPH5*";
  g_staticAircraft[0].standId = 1;
  g_staticAircraft[0].simState = kInSimulator;
  g_staticAircraft[0].objectId = 52;
  g_parkingBusy = false;

  EXPECT_THAT(pass(1200), Contains("gf_logNoMatchList"));
  EXPECT_TRUE(g_parkingRenewal.load());
  EXPECT_FALSE(g_parkingBusy.load());  // the first phase comes after that pass's step

  pass(1215);
  EXPECT_TRUE(g_parkingBusy.load());
  EXPECT_TRUE(g_trafficClient.collectIds.load());
  // While the second phase waits, the park airport is not checked.
  EXPECT_THAT(pass(1216), Not(Contains("gf_checkParkAirport(false)")));

  g_parkTrafficOnlyRenewal = true;
  pass(1230);
  // Told that only parked traffic counts now, it goes; RT_PARKTRAFFIC_ONLY
  // itself is off here, so its option brings it back as a new aircraft.
  EXPECT_TRUE(logHas("Parking adjustments: 1 to be removed, 1 to be added"));
  EXPECT_EQ(g_staticAircraft[0].simState, kRemoved);
  EXPECT_FALSE(g_parkingRenewal.load());
  EXPECT_FALSE(g_parkTrafficOnlyRenewal.load());
  EXPECT_THAT(pass(1232), Contains("gf_checkParkAirport(false)"));
}

TEST_F(ScheduleTest, NoRenewalWithInitialLoadOnly) {
  g_apfLoaded = true;
  INITIAL_LOAD_ONLY.value = true;
  RT_PARKTRAFFIC_ONLY.value = false;
  pass(1200);
  EXPECT_FALSE(g_parkingRenewal.load());
  RT_PARKTRAFFIC_ONLY.value = true;  // parked traffic is always renewed
  pass(2400);
  EXPECT_TRUE(g_parkingRenewal.load());
}

TEST_F(ScheduleTest, DayCountStartsAgainAfterItsJobs) {
  g_liveryByHexId[7] = "title";
  EXPECT_THAT(pass(86400), Contains("gf_liveryMatchingSummary"));
  EXPECT_EQ(g_tickCounter.load(), 0);
  EXPECT_TRUE(g_liveryByHexId.empty());
  nextPass();
  EXPECT_EQ(g_tickCounter.load(), 1);
}

TEST_F(ScheduleTest, ReaderErrorEndsTheRunAtTheThirtyCountJob) {
  g_readerError = true;
  pass(29);
  EXPECT_FALSE(g_exitInProgress.load());
  nextPass();  // count 30
  EXPECT_TRUE(g_exitInProgress.load());
  g_userDataArrived = true;
  EXPECT_FALSE(lf_tick());  // the loop ends on the next pass
  waitForExits();
  EXPECT_TRUE(logHas("Error 1001: RT error"));
  EXPECT_TRUE(logHas("Exiting: SYSTEM ERROR"));
}

TEST_F(ScheduleTest, PendingRematchEmptiesTheNoMatchSet) {
  g_noMatchSet = {"B738 KLM"};
  g_rematchRequest = true;
  pass(29);
  EXPECT_FALSE(g_noMatchSet.empty());
  pass(30);
  EXPECT_TRUE(g_noMatchSet.empty());
  EXPECT_FALSE(g_rematchRequest.load());
}

TEST_F(ScheduleTest, PauseOfTenSecondsLogsItsStartAndEndOnce) {
  g_simRunning = false;
  g_positionBuffers.first.push_back(PositionUpdate{});
  g_mainLoopActive = true;
  pending::clearCalls();
  for (int passes = 0; passes < 1000; ++passes) {
    ASSERT_TRUE(lf_tick());
  }
  EXPECT_EQ(callCount("gf_liveTick"), 0);
  EXPECT_EQ(callCount("gf_drainSimEvents"), 1000);
  EXPECT_EQ(callCount("gf_refreshParkedCounts"), 10);  // about once a second
  EXPECT_FALSE(g_mainLoopActive);
  EXPECT_TRUE(g_positionBuffers.first.empty());

  g_simRunning = true;
  nextPass();
  nextPass();
  const std::vector<std::string> lines = logLines();
  const auto count = [&lines](const std::string& end) {
    return std::count_if(lines.begin(), lines.end(), [&end](const std::string& line) {
      return line.size() > end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
    });
  };
  EXPECT_EQ(count(" Flight not running"), 1);
  EXPECT_EQ(count(" Flight resumed"), 1);
  EXPECT_TRUE(g_mainLoopActive);
}

TEST_F(ScheduleTest, PassEndsTheLoopOnAnExit) {
  g_exitInProgress = true;
  g_userDataArrived = true;
  EXPECT_FALSE(lf_tick());
  g_simRunning = false;
  EXPECT_FALSE(lf_tick());
  g_exitInProgress = false;
  g_userClosed = true;
  EXPECT_FALSE(lf_tick());
}

TEST_F(ScheduleTest, TimeShiftFollowsOnlyAJumpOfTheSimulatorClock) {
  g_rtProfessional = true;
  SIM_TIME.value = true;
  const std::int64_t simNow = hcy::systemEpochSeconds() - 3600;
  g_simEpoch = simNow;
  g_lastSimEpoch = 0;  // the first pass takes the shift
  EXPECT_THAT(pass(1), Contains("gf_setTimeShift(60, false)"));
  g_simEpoch = simNow + 29;
  EXPECT_THAT(nextPass(), Not(Contains(testing::StartsWith("gf_setTimeShift"))));
  g_simEpoch = simNow + 29 + 30;
  EXPECT_THAT(nextPass(), Contains(testing::StartsWith("gf_setTimeShift(")));
  // A simulator clock ahead of ours gives no negative shift.
  g_simEpoch = hcy::systemEpochSeconds() + 7200;
  EXPECT_THAT(nextPass(), Contains("gf_setTimeShift(0, false)"));
  // A standard account never follows.
  g_rtProfessional = false;
  g_simEpoch = simNow;
  EXPECT_THAT(nextPass(), Not(Contains(testing::StartsWith("gf_setTimeShift"))));
}

TEST_F(ScheduleTest, StaticTwinCheckServesOneQueuedIdPerPass) {
  // A stand whose option couples KLM1 with KLM2 on every day at every hour.
  Stand stand{1, "A1"};
  for (std::int32_t day = 1; day <= 7; ++day) {
    StandOption option;
    option.airline = "KLM";
    option.callsign = "KLM1";
    option.callsign2 = "KLM2";
    option.hours.set();
    option.number = day;
    option.day = day;
    stand.options.push_back(option);
  }
  g_stands.assign(1, stand);
  g_liveAircraft[0].airline = "KLM";
  g_twinCheckIds = {0x111111, 0x484506};
  pass(1);
  EXPECT_EQ(g_liveAircraft[0].spare, "");
  ASSERT_EQ(g_twinCheckIds.size(), 1U);  // the id without an aircraft was dropped
  nextPass();
  EXPECT_EQ(g_liveAircraft[0].callsignCopy, "KLM1");
  EXPECT_EQ(g_liveAircraft[0].spare, "KLM2");
  EXPECT_THAT(pending::calls(), Contains("gf_replaceStaticByLive(STATIC1, KLM1, KLM, false)"));
  EXPECT_TRUE(g_liveAircraft[0].coupledChecked);
  EXPECT_TRUE(g_twinCheckIds.empty());
}

TEST_F(ScheduleTest, FlushStaticSwitchesInitialLoadOnlyOnForThisRun) {
  INITIAL_LOAD_ONLY.value = false;
  g_staticAircraft[0].simState = kInSimulator;
  g_staticAircraft[0].objectId = 61;
  g_flushStatic = true;
  pass(1);
  EXPECT_EQ(g_staticAircraft[0].simState, kRemoved);
  EXPECT_THAT(g_removeIdQueue, ElementsAre(61U));
  EXPECT_FALSE(g_flushStatic.load());
  EXPECT_TRUE(INITIAL_LOAD_ONLY.value);
  EXPECT_EQ(storedValue("INITIAL_LOAD_ONLY"), "false");
}

TEST_F(ScheduleTest, BlockedCallsignTakesItsAircraftOut) {
  BLOCK_CALLSIGN.setValue("KLM1");
  g_liveAircraft[0].simState = kCreationRequested;  // not in the simulator yet: left alone
  g_blockCallsignChanged = true;
  pass(1);
  EXPECT_EQ(g_liveAircraft[0].simState, kCreationRequested);
  EXPECT_FALSE(g_liveAircraft[0].settleRemoveFlag);
  g_liveAircraft[0].simState = kInSimulator;
  g_blockCallsignChanged = true;
  nextPass();
  EXPECT_EQ(g_liveAircraft[0].simState, kRemoved);
  EXPECT_THAT(g_removeIdQueue, ElementsAre(41U));
  EXPECT_FALSE(g_blockCallsignChanged.load());
}

TEST_F(ScheduleTest, CollisionRulesFollowTheUsersGroundState) {
  g_userOnGround = true;
  EXPECT_THAT(pass(1), Contains("gf_avoidUserGround"));
  g_userOnGround = false;
  EXPECT_THAT(nextPass(), Contains("gf_avoidUserAir(KLM1)"));
}

TEST_F(ScheduleTest, LiveAircraftTaxiingIsCheckedAgainstStaticsOnlyWhenItMoved) {
  COLLISION_LIVE_PARKED_GND.value = true;
  LiveAircraft& live = g_liveAircraft[0];
  live.simState = 2;
  live.motionState = 2;
  live.onGroundMode = true;
  live.lat = 52.3;
  live.lon = 4.7;
  EXPECT_THAT(pass(1), Contains("avoidParkedStatic(KLM1, STATIC1)"));
  EXPECT_THAT(nextPass(), Not(Contains("avoidParkedStatic(KLM1, STATIC1)")));
  live.lat = 52.31;
  live.departure = true;
  EXPECT_THAT(nextPass(), Not(Contains("avoidParkedStatic(KLM1, STATIC1)")));
}

// ---- the window's hand-overs ---------------------------------------------------------

TEST_F(ScheduleTest, TimeShiftRemovalComesBeforeTheRenewalItAsksFor) {
  g_liveAircraft = {hcy::test::liveAircraft("INSIM", kInSimulator, 21),
                    hcy::test::liveAircraft("ASKED", kCreationRequested)};
  g_staticAircraft[0].simState = kInSimulator;
  g_staticAircraft[0].objectId = 22;
  g_parkingBusy = false;
  g_timeShiftRemovalRequest = true;
  pass(15);
  EXPECT_EQ(g_liveAircraft[0].simState, kRemoved);
  EXPECT_EQ(g_staticAircraft[0].simState, kRemoved);
  EXPECT_THAT(g_removeIdQueue, ElementsAre(21U, 22U));
  // The renewal it asked for began in the same pass: its first phase closed
  // the parking controls.
  EXPECT_TRUE(g_parkingRenewalPhase);
  EXPECT_TRUE(g_parkingBusy.load());
  EXPECT_TRUE(called("gf_cancelLiveCreation(ASKED)"));
  EXPECT_TRUE(g_liveAircraft[1].settleRemoveFlag);  // its creation has gone out already
  EXPECT_FALSE(g_timeShiftRemovalRequest.load());
}

TEST_F(ScheduleTest, WindowRequestsAreServedOnceOnTheNextPass) {
  g_trimToMaxLiveRequest = true;
  g_autoRangeRequest = true;
  gf_requestParkAirportFromWindow("EHAM", 52.5, 4.75);
  NAV_LIGHTS_WHILE_PARKED.value = false;
  g_staticAircraft[0].simState = 2;
  g_staticAircraft[0].objectId = 31;
  g_liveAircraft[0].simState = 2;
  g_liveAircraft[0].motionState = 6;
  g_liveAircraft[0].objectId = 32;
  g_navLightsRequest = true;
  const std::vector<std::string> first = pass(1);
  EXPECT_THAT(first, Contains("gf_trimToMaxLive"));
  EXPECT_THAT(first, Contains("gf_autoRange"));
  EXPECT_THAT(first, Contains("gf_addParkAirportFromWindow(EHAM, 52.5, 4.75)"));
  const auto navLights = [] {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sent;
    std::lock_guard lock(g_simConnectMutex);
    for (const ClientEventRequest& event : g_clientEventQueue) {
      if (event.eventId == kEvNavLights) {
        sent.emplace_back(event.objectId, event.value);
      }
    }
    return sent;
  };
  EXPECT_THAT(navLights(), ElementsAre(std::pair{31U, 0U}, std::pair{32U, 0U}));
  const std::vector<std::string> second = nextPass();
  EXPECT_EQ(navLights().size(), 2U);
  for (const char* service : {"gf_trimToMaxLive", "gf_autoRange"}) {
    EXPECT_THAT(second, Not(Contains(testing::StartsWith(service))));
  }
  EXPECT_THAT(second, Not(Contains(testing::StartsWith("gf_addParkAirportFromWindow"))));
}

TEST_F(ScheduleTest, LookupRequestIsServedOnce) {
  g_lookupCallsignRequest = true;
  EXPECT_THAT(pass(1), Contains("gf_lookupCallsign"));
  EXPECT_THAT(nextPass(), Not(Contains("gf_lookupCallsign")));
}

TEST_F(ScheduleTest, ReReadWaitsWhileStaticParkingIsComputed) {
  g_rereadReservedStand = true;
  g_parkingBusy = true;
  EXPECT_THAT(pass(15), Not(Contains("gf_checkReservedStand(true)")));
  EXPECT_TRUE(g_rereadReservedStand.load());
  g_parkingBusy = false;
  EXPECT_THAT(pass(30), Contains("gf_checkReservedStand(true)"));
  EXPECT_FALSE(g_rereadReservedStand.load());
}

}  // namespace
