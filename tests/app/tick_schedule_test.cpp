// The schedule of the main loop, driven pass by pass.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "airports/apf_state.h"
#include "engine/park_airports.h"
#include "airports/parking_state.h"
#include "airports/stands.h"
#include "app/tick_loop.h"
#include "core/window_state.h"
#include "app_fixture.h"
#include "core/parameters.h"
#include "core/replay_clock.h"
#include "engine/sim_client.h"
#include "engine/engine_tick.h"
#include "engine/feed_intake.h"
#include "world/user_position.h"
#include "world/sim_events.h"
#include "engine/sim_requests.h"
#include "feed/rt_client.h"

namespace {

// A stand whose options hold `option` there at every hour of every day.
Stand lf_standHeldAllWeek(std::int32_t id, const char* name, StandOption option) {
  Stand stand{id, name};
  option.hours.set();
  for (std::int32_t day = 1; day <= 7; ++day) {
    option.number = day;
    option.day = day;
    stand.options.push_back(option);
  }
  return stand;
}

using testing::ElementsAre;

// The nav-light events queued so far, as (object id, value).
std::vector<std::pair<std::uint32_t, std::uint32_t>> lf_navLightsSent() {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sent;
  std::lock_guard lock(g_simConnectMutex);
  for (const ClientEventRequest& event : g_clientEventQueue) {
    if (event.eventId == kEvNavLights) {
      sent.emplace_back(event.objectId, event.value);
    }
  }
  return sent;
}

class ScheduleTest : public hcy::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    gf_loadParameters();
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
    // Airborne far from the one listed park airport: a park-airport check
    // then only measures the distance to it.
    g_userPosition.latitude = 52.0;
    g_userPosition.longitude = 4.0;
    // The engine tick takes the user's position afresh from the simulator's
    // last reply every 100 ticks: the reply says the same.
    {
      std::lock_guard lock(g_userSimDataMutex);
      g_userSimData = g_userPosition;
    }
    g_parkAirports = {{"EDDF", "", 50.0333, 8.5706, 0.0}};
  }

  void TearDown() override {
    g_simRunning = false;
    AppTest::TearDown();
  }

  // One 1 Hz pass that brings the count to `count`; whether it checked the
  // park airport.
  static bool pass(int count) {
    g_tickCounter = count - 1;
    return nextPass();
  }

  // The park-airport check measures the distance to the first listed
  // airport: a distance stands for the check.
  static bool nextPass() {
    g_userDataArrived = true;
    for (ParkAirportEntry& entry : g_parkAirports) {
      entry.distance = 0.0;
    }
    EXPECT_TRUE(gf_tick());
    return !g_parkAirports.empty() && g_parkAirports.front().distance > 0.0;
  }
};

TEST_F(ScheduleTest, PassWithoutUserDataOnlyTicksTheEngine) {
  g_tickCounter = 7;
  g_trimToMaxLiveRequest = true;  // served by the 1 Hz work only
  const int ticks = g_engineTicks.load();
  EXPECT_TRUE(gf_tick());
  EXPECT_TRUE(g_trimToMaxLiveRequest.load());
  EXPECT_EQ(g_engineTicks.load(), ticks + 1);
  EXPECT_EQ(g_tickCounter.load(), 7);
}

struct CountCase {
  int count;
  bool every15, every30, every16, every61, every62;
};

class CountJobsTest : public ScheduleTest, public testing::WithParamInterface<CountCase> {};

TEST_P(CountJobsTest, RunTheJobsOfTheirCounts) {
  const CountCase& c = GetParam();
  // A live aircraft on the ground far from the user, with its static twin in
  // the simulator: only the 61-count job takes the twin out.
  LiveAircraft& live = g_liveAircraft[0];
  live.simState = kInSimulator;
  live.onGroundMode = true;
  live.lat = 52.3;
  live.lon = 4.7;
  AircraftRecord& twin = g_staticAircraft[0];
  twin.callsign = "KLM1*";
  twin.simState = kInSimulator;
  twin.objectId = 77;
  // The automatic range puts a user on the ground at 10 nm; the live list
  // file is written afresh.
  g_userOnGround = true;
  LATERAL_RANGE.value = 50;
  std::filesystem::remove("Callsign2ObjectId.txt");
  // A static aircraft on the user's reserved stand: the 15-count job takes
  // it out.
  g_stands.assign(1, Stand{1, "A1"});
  AircraftRecord onReserved;
  onReserved.standId = 1;
  onReserved.simState = kInSimulator;
  onReserved.objectId = 51;
  g_staticAircraft.push_back(onReserved);
  // The range filter of the feed, centred where the user was: the 15-count
  // job centres it on the user again.
  g_trafficClient.centre.store(LatLon{50.0, 8.0});
  const bool parkAirportChecked = pass(c.count);
  EXPECT_EQ(g_tickCounter.load(), c.count);
  EXPECT_EQ(g_staticAircraft.back().simState == kRemoved, c.every15);
  const LatLon centre = g_trafficClient.centre.load();
  EXPECT_EQ(centre.latitude == g_userPosition.latitude && centre.longitude == g_userPosition.longitude, c.every15);
  EXPECT_EQ(LATERAL_RANGE.value == 10, c.every30);
  EXPECT_EQ(parkAirportChecked, c.every16);
  EXPECT_EQ(twin.simState == kRemoved, c.every61);
  EXPECT_EQ(std::filesystem::exists("Callsign2ObjectId.txt"), c.every62);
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
  LOG.value = true;
  g_noMatchSet = {"B738 KLM PHBXA"};
  // A static aircraft from the stand's options, which hold it there at
  // every half hour of the week: a renewal keeps it unless it was told that
  // only parked traffic counts now. (A1 is the user's reserved stand.)
  StandOption option;
  option.airline = "MPH";
  option.type = "B744";
  option.callsign = "MPH5";
  g_stands.assign(1, lf_standHeldAllWeek(1, "B1", option));
  g_staticAircraft[0].airline = "MPH";
  g_staticAircraft[0].icaoType = "B744";
  g_staticAircraft[0].callsign = "MPH5*";
  g_staticAircraft[0].standId = 1;
  g_staticAircraft[0].simState = kInSimulator;
  g_staticAircraft[0].objectId = 52;
  g_parkingBusy = false;

  pass(1200);
  EXPECT_TRUE(logHas("No match found for: "));
  EXPECT_TRUE(logHas("B738 KLM PHBXA"));
  EXPECT_TRUE(g_parkingRenewal.load());
  EXPECT_FALSE(g_parkingBusy.load());  // the first phase comes after that pass's step

  pass(1215);
  EXPECT_TRUE(g_parkingBusy.load());
  EXPECT_TRUE(g_trafficClient.collectIds.load());
  // While the second phase waits, the park airport is not checked.
  EXPECT_FALSE(pass(1216));

  g_parkTrafficOnlyRenewal = true;
  pass(1230);
  // Told that only parked traffic counts now, it goes; RT_PARKTRAFFIC_ONLY
  // itself is off here, so its option brings it back as a new aircraft.
  EXPECT_TRUE(logHas("Parking adjustments: 1 to be removed, 1 to be added"));
  EXPECT_EQ(g_staticAircraft[0].simState, kRemoved);
  EXPECT_FALSE(g_parkingRenewal.load());
  EXPECT_FALSE(g_parkTrafficOnlyRenewal.load());
  EXPECT_TRUE(pass(1232));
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
  EXPECT_FALSE(logHas("Matches at step: "));
  pass(86400);
  EXPECT_TRUE(logHas("Matches at step: "));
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
  EXPECT_FALSE(gf_tick());  // the loop ends on the next pass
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
  g_positionBuffers.second.push_back(PositionUpdate{});  // the frame had not sent them yet
  g_mainLoopActive = true;
  g_liveAircraft[0].simState = kInSimulator;
  g_liveAircraft[0].objectId = 41;
  const int ticks = g_engineTicks.load();
  for (int passes = 0; passes < 1000; ++passes) {
    if (passes == 999) {
      SimEvent removed;  // the simulator took the aircraft out meanwhile
      removed.type = ObjectRemoved;
      removed.objectId = 41;
      gf_pushSimEvent(removed);
    }
    ASSERT_TRUE(gf_tick());
  }
  EXPECT_EQ(g_engineTicks.load(), ticks);  // no engine tick without a flight
  EXPECT_TRUE(g_liveAircraft.empty());     // but the simulator's events are served
  EXPECT_FALSE(g_mainLoopActive);
  EXPECT_TRUE(g_positionBuffers.first.empty());
  EXPECT_TRUE(g_positionBuffers.second.empty());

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

// In the simulator's menus the user may pick another airport: the query box
// follows the position the simulator reports once a second (100 passes),
// not at every pass.
TEST_F(ScheduleTest, PauseRefreshesTheQueryBoxOnceASecond) {
  g_simRunning = false;
  const auto boxTop = [] { return g_trafficClient.liveBox.load().top; };
  const auto passes = [](int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(gf_tick());
    }
  };
  for (const double latitude : {48.0, 51.0}) {
    g_userPosition.latitude = latitude;
    const double before = boxTop();
    passes(99);
    EXPECT_EQ(boxTop(), before) << latitude;
    passes(1);
    EXPECT_GT(boxTop(), latitude) << latitude;
    EXPECT_LT(boxTop(), latitude + 1.0) << latitude;
  }
}

TEST_F(ScheduleTest, PassEndsTheLoopOnAnExit) {
  g_exitInProgress = true;
  g_userDataArrived = true;
  EXPECT_FALSE(gf_tick());
  g_simRunning = false;
  EXPECT_FALSE(gf_tick());
  g_exitInProgress = false;
  g_userClosed = true;
  EXPECT_FALSE(gf_tick());
}

// A restart puts the shift back to 0; the new run's first pass takes it
// from the simulator's clock again, as the first pass of the program does.
TEST_F(ScheduleTest, AfterARestartTheFirstPassTakesTheSimulatorsShiftAgain) {
  const std::int64_t simNow = hcy::systemEpochSeconds() - 3600;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "after the restart");
    g_rtProfessional = true;  // the login of the run
    SIM_TIME.value = true;
    g_simRunning = true;
    g_simEpoch = simNow;  // the simulator's clock, the same in both runs
    pass(1);
    EXPECT_EQ(g_trafficClient.toffset.load(), 60);
    gf_resetRun();  // the restart reset
    EXPECT_EQ(g_trafficClient.toffset.load(), 0);
  }
}

TEST_F(ScheduleTest, TimeShiftFollowsOnlyAJumpOfTheSimulatorClock) {
  g_rtProfessional = true;
  SIM_TIME.value = true;
  const std::int64_t simNow = hcy::systemEpochSeconds() - 3600;
  g_simEpoch = simNow;
  g_lastSimEpoch = 0;  // the first pass takes the shift
  const auto shifts = [] {
    const std::vector<std::string> lines = logLines();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.rfind("Time shift", 0) == 0; });
  };
  pass(1);
  EXPECT_EQ(g_trafficClient.toffset.load(), 60);
  EXPECT_TRUE(logHas("Time shifted 60 minutes"));
  EXPECT_TRUE(g_timeShiftRemovalRequest.load());  // the aircraft go out at the next pass
  g_simEpoch = simNow + 29;
  nextPass();
  EXPECT_EQ(shifts(), 1);
  EXPECT_FALSE(g_timeShiftRemovalRequest.load());
  g_simEpoch = simNow + 29 + 30;
  nextPass();
  EXPECT_EQ(shifts(), 2);
  EXPECT_LT(g_trafficClient.toffset.load(), 60);
  // A simulator clock ahead of ours gives no negative shift.
  g_simEpoch = hcy::systemEpochSeconds() + 7200;
  nextPass();
  EXPECT_EQ(g_trafficClient.toffset.load(), 0);
  EXPECT_TRUE(logHas("Time shift = 0"));
  // A standard account never follows.
  g_rtProfessional = false;
  g_simEpoch = simNow;
  nextPass();
  EXPECT_EQ(shifts(), 3);
  EXPECT_EQ(g_trafficClient.toffset.load(), 0);
}

TEST_F(ScheduleTest, StaticTwinCheckServesOneQueuedIdPerPass) {
  // A stand whose option couples KLM1 with KLM2 on every day at every hour.
  StandOption option;
  option.airline = "KLM";
  option.callsign = "KLM1";
  option.callsign2 = "KLM2";
  g_stands.assign(1, lf_standHeldAllWeek(1, "A1", option));
  g_liveAircraft[0].airline = "KLM";
  // The static aircraft is the live one's earlier self: same registration.
  g_liveAircraft[0].registration = "PHBXA";
  g_staticAircraft[0].registration = "PHBXA";
  g_staticAircraft[0].simState = kInSimulator;
  g_staticAircraft[0].objectId = 77;
  g_twinCheckIds = {0x111111, 0x484506};
  pass(1);
  EXPECT_EQ(g_liveAircraft[0].spare, "");
  EXPECT_EQ(g_staticAircraft[0].simState, kInSimulator);
  ASSERT_EQ(g_twinCheckIds.size(), 1U);  // the id without an aircraft was dropped
  nextPass();
  EXPECT_EQ(g_liveAircraft[0].callsignCopy, "KLM1");
  EXPECT_EQ(g_liveAircraft[0].spare, "KLM2");
  EXPECT_EQ(g_staticAircraft[0].simState, kRemoved);
  EXPECT_THAT(g_removeIdQueue, ElementsAre(77U));
  EXPECT_TRUE(g_liveAircraft[0].coupledChecked);
  EXPECT_TRUE(g_twinCheckIds.empty());
}

// A live callsign that ends in an underscore is the static's without it.
TEST_F(ScheduleTest, StaticTwinCheckMatchesACallsignWithoutItsTrailingUnderscore) {
  g_liveAircraft[0].callsign = "KLM1_";
  g_staticAircraft[0].callsignCopy = "KLM1";
  g_staticAircraft[0].simState = kInSimulator;
  g_staticAircraft[0].objectId = 77;
  g_twinCheckIds = {0x484506};
  pass(1);
  EXPECT_EQ(g_staticAircraft[0].simState, kRemoved);
  EXPECT_THAT(g_removeIdQueue, ElementsAre(77U));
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
  // A live aircraft right at the user's position and level.
  LiveAircraft& live = g_liveAircraft[0];
  live.simState = kInSimulator;
  live.lat = g_userPosition.latitude;
  live.lon = g_userPosition.longitude;
  live.altitude = g_userPosition.altitude;
  // The user on the ground: the airborne rule does not run, so an airborne
  // aircraft stays; one on the ground goes.
  g_userOnGround = true;
  live.onGroundMode = false;
  pass(1);
  EXPECT_EQ(live.simState, kInSimulator);
  live.onGroundMode = true;
  nextPass();
  EXPECT_EQ(live.simState, kRemoved);
  // The user airborne: the airborne rule runs.
  g_userOnGround = false;
  live.simState = kInSimulator;
  live.onGroundMode = false;
  nextPass();
  EXPECT_EQ(live.simState, kRemoved);
  // Switched off, neither rule runs.
  COLLISION_USER_AIR.value = false;
  live.simState = kInSimulator;
  nextPass();
  EXPECT_EQ(live.simState, kInSimulator);
}

TEST_F(ScheduleTest, LiveAircraftTaxiingIsCheckedAgainstStaticsOnlyWhenItMoved) {
  COLLISION_LIVE_PARKED_GND.value = true;
  LiveAircraft& live = g_liveAircraft[0];
  live.simState = kInSimulator;
  live.motionState = kOnGround;
  live.onGroundMode = true;
  live.lat = 52.3;
  live.lon = 4.7;
  AircraftRecord& parked = g_staticAircraft[0];
  parked.simState = kInSimulator;
  parked.objectId = 77;
  parked.standLon = 4.7;
  // Switched off: not checked, though it stands right under the live one.
  COLLISION_LIVE_PARKED_GND.value = false;
  parked.standLat = live.lat;
  pass(1);
  EXPECT_EQ(parked.simState, kInSimulator);
  COLLISION_LIVE_PARKED_GND.value = true;
  parked.standLat = 52.4;  // far away: checked, kept
  nextPass();
  EXPECT_EQ(parked.simState, kInSimulator);
  // Under the live aircraft now, but the live one has not moved: not checked.
  parked.standLat = live.lat;
  nextPass();
  EXPECT_EQ(parked.simState, kInSimulator);
  // Moved, but departing: not checked.
  live.lat = 52.31;
  parked.standLat = live.lat;
  live.departure = true;
  nextPass();
  EXPECT_EQ(parked.simState, kInSimulator);
  // Moved and taxiing: checked, and the static aircraft goes.
  live.departure = false;
  live.lat = 52.32;
  parked.standLat = live.lat;
  nextPass();
  EXPECT_EQ(parked.simState, kRemoved);
}

// ---- the window's hand-overs ---------------------------------------------------------

TEST_F(ScheduleTest, TimeShiftRemovalComesBeforeTheRenewalItAsksFor) {
  g_engineTicks = 1;  // no hand-over of the queued creation before the removal
  g_liveAircraft = {hcy::test::liveAircraft("INSIM", kInSimulator, 21),
                    hcy::test::liveAircraft("ASKED", kCreationRequested),
                    hcy::test::liveAircraft("QUEUED", kCreationRequested)};
  g_liveAircraft[2].hexId = 0x400002;
  CreateRequest queued;
  queued.callsign = "QUEUED";
  queued.hexid = 0x400002;
  g_liveCreateQueue = {queued};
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
  ASSERT_EQ(g_liveAircraft.size(), 2U);  // the queued creation is cancelled with its aircraft
  EXPECT_TRUE(g_liveCreateQueue.empty());
  EXPECT_TRUE(g_liveAircraft[1].settleRemoveFlag);  // its creation has gone out already
  EXPECT_FALSE(g_timeShiftRemovalRequest.load());
}

TEST_F(ScheduleTest, WindowRequestsAreServedOnceOnTheNextPass) {
  g_trimToMaxLiveRequest = true;
  g_autoRangeRequest = true;
  g_userOnGround = true;
  LATERAL_RANGE.value = 50;
  MAX_LIVE.value = 1;
  LiveAircraft far = hcy::test::liveAircraft("FAR", kInSimulator, 33);
  far.lat = -60.0;  // the farthest from the user: the one the trim takes out
  g_liveAircraft.push_back(far);
  std::filesystem::create_directories("airports");
  gf_requestParkAirportFromWindow("EHAM", 52.5, 4.75);
  NAV_LIGHTS_WHILE_PARKED.value = false;
  g_staticAircraft[0].simState = kInSimulator;
  g_staticAircraft[0].objectId = 31;
  g_liveAircraft[0].simState = kInSimulator;
  g_liveAircraft[0].motionState = kParkedAtStand;
  g_liveAircraft[0].objectId = 32;
  g_navLightsRequest = true;
  pass(1);
  EXPECT_EQ(g_liveAircraft[1].simState, kRemoved);
  EXPECT_EQ(LATERAL_RANGE.value, 10);
  ASSERT_EQ(g_parkAirports.size(), 2U);
  EXPECT_EQ(g_parkAirports.front().icao, "EHAM");
  EXPECT_EQ(hcy::test::readFile("airports/my_park_airports.txt"), "EHAM\n");
  g_parkAirports.pop_front();
  EXPECT_THAT(lf_navLightsSent(), ElementsAre(std::pair{31U, 0U}, std::pair{32U, 0U}));
  g_liveAircraft[1].simState = kInSimulator;
  LATERAL_RANGE.value = 50;
  nextPass();
  EXPECT_EQ(lf_navLightsSent().size(), 2U);
  EXPECT_EQ(g_liveAircraft[1].simState, kInSimulator);
  EXPECT_EQ(LATERAL_RANGE.value, 50);
  EXPECT_FALSE(gf_isParkAirport("EHAM"));
}

TEST_F(ScheduleTest, ParkedNavLightsGoOnlyToLiveAircraftParkedAtTheirStand) {
  // A live aircraft that taxis or flies keeps its own nav lights; one whose
  // object is gone cannot take the event.
  NAV_LIGHTS_WHILE_PARKED.value = true;
  g_staticAircraft[0].simState = kInSimulator;
  g_staticAircraft[0].objectId = 31;
  g_liveAircraft.clear();
  for (const auto& [objectId, simState, motionState] :
       {std::tuple{32U, kInSimulator, kParkedAtStand}, std::tuple{33U, kInSimulator, kOnGround},
        std::tuple{34U, kInSimulator, kTaxiOut}, std::tuple{35U, kRemoved, kParkedAtStand}}) {
    LiveAircraft live = hcy::test::liveAircraft("KLM1", simState, objectId);
    live.motionState = motionState;
    g_liveAircraft.push_back(live);
  }
  g_navLightsRequest = true;
  pass(1);
  EXPECT_THAT(lf_navLightsSent(), ElementsAre(std::pair{31U, 1U}, std::pair{32U, 1U}));
}

TEST_F(ScheduleTest, WindowRequestsAreServedWhileNoFlightRuns) {
  // In the simulator's menus: a destination typed in the window joins the
  // park airports within a second, not only when a flight runs again.
  g_simRunning = false;
  std::filesystem::create_directories("airports");
  gf_requestParkAirportFromWindow("EHAM", 52.5, 4.75);
  g_timeShiftRemovalRequest = true;
  g_liveAircraft[0].simState = kInSimulator;
  g_liveAircraft[0].objectId = 41;
  for (int passes = 0; passes < 100; ++passes) {
    ASSERT_TRUE(gf_tick());
  }
  ASSERT_FALSE(g_parkAirports.empty());
  EXPECT_EQ(g_parkAirports.front().icao, "EHAM");
  EXPECT_EQ(g_liveAircraft[0].simState, kRemoved);
  EXPECT_FALSE(g_timeShiftRemovalRequest.load());
}

TEST_F(ScheduleTest, LookupRequestIsServedOnce) {
  g_liveAircraft[0].simState = kInSimulator;
  g_liveAircraft[0].lat = 52.3;  // far from the user aircraft: no avoidance takes it out
  g_liveAircraft[0].lon = 4.7;
  CALLSIGN_2_OBJECTID.setValue("KLM1");
  g_lookupCallsignRequest = true;
  pass(1);
  EXPECT_EQ(g_mainWindow.lookupText, "= 41");
  g_mainWindow.setLookupText("");
  nextPass();
  EXPECT_EQ(g_mainWindow.lookupText, "");
}

TEST_F(ScheduleTest, ReReadWaitsWhileStaticParkingIsComputed) {
  std::filesystem::create_directories("airports/my_thirdparty");
  g_rereadReservedStand = true;
  g_parkingBusy = true;
  pass(15);
  EXPECT_NE(infoText(), "park airports and stands are okay");
  EXPECT_TRUE(g_rereadReservedStand.load());
  g_parkingBusy = false;
  pass(30);
  EXPECT_EQ(errorText(), "");
  EXPECT_EQ(infoText(), "park airports and stands are okay");
  EXPECT_FALSE(g_rereadReservedStand.load());
}

}  // namespace
