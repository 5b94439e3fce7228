// FinalExit for every reason, the restart countdown and the reader report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "airports/apf_state.h"
#include "airports/stand_options.h"
#include "airports/stands.h"
#include "app/tick_loop.h"
#include "core/window_state.h"
#include "app_fixture.h"
#include "core/control_services.h"
#include "core/parameters.h"
#include "engine/sim_client.h"
#include "engine/creation_removal.h"
#include "engine/engine_tick.h"
#include "engine/feed_intake.h"
#include "engine/sim_requests.h"
#include "feed/rt_client.h"
#include "feed/rt_request.h"
#include "win32_standin.h"
#include "world/aircraft_records.h"
#include "world/user_position.h"

namespace {

// The second line of the livery matching summary.
const std::string kSummaryLine = "Matches at step: ";

using hcy::test::readFile;
using hcy::test::waitUntil;
using namespace std::chrono_literals;

constexpr UINT kStartWorker = WM_APP + 1;
constexpr UINT kEndProgram = WM_APP + 2;

std::vector<UINT> g_posted;  // the messages the exit sent to the window

LRESULT CALLBACK lf_recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kStartWorker || message == kEndProgram) {
    g_posted.push_back(message);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class FinalExitTest : public hcy::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = lf_recordingProc;
    windowClass.lpszClassName = L"FinalExitTestWindow";
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(0, L"FinalExitTestWindow", L"HLCR", WS_CAPTION, 0, 0, 880, 516, nullptr, nullptr,
                              nullptr, nullptr);
    g_mainWindow.hwnd = window_;
    g_posted.clear();
  }

  void TearDown() override {
    AppTest::TearDown();
    g_mainWindow.hwnd = nullptr;
    g_wndProcHwnd = nullptr;
    DestroyWindow(window_);
  }

  // The message the exit sent to the window; 0 when none came.
  static UINT postedMessage() {
    win32_standin::pumpUntil([] { return !g_posted.empty(); }, 5000ms);
    return g_posted.empty() ? 0 : g_posted.front();
  }

  // A run in full swing: aircraft in every sim state, a removal waiting, the
  // simulator link running, flight plans written, a park airport.
  void runInFullSwing() {
    writeParameters({{"SCAN_LIVERIES", "true"}, {"SCAN_AIRPORTS", "true"}, {"DESTINATION", "EHAM"},
                     {"BLOCK_CALLSIGN", "KLM1"}});
    gf_loadParameters();
    using hcy::test::liveAircraft;
    LOG.value = true;
    g_noMatchSet = {"B738 KLM PHBXA"};
    g_liveAircraft = {liveAircraft("INSIM", kInSimulator, 11), liveAircraft("ASKED", kCreationRequested),
                      liveAircraft("WAITING", kNotCreated), liveAircraft("QUEUED", kCreationRequested)};
    g_liveAircraft[3].hexId = 0x400003;
    CreateRequest queued;
    queued.callsign = "QUEUED";
    queued.hexid = 0x400003;
    g_liveCreateQueue = {queued};
    g_staticAircraft.assign(1, AircraftRecord{});
    g_staticAircraft[0].callsign = "STAT1*";
    g_staticAircraft[0].simState = kInSimulator;
    g_staticAircraft[0].objectId = 12;
    g_removeIdQueue = {99};
    g_liveryByHexId[0x400003] = "KLM livery";
    g_ghostCallsigns = {"KLM1_"};
    gf_startSimConnectThread();
    ASSERT_TRUE(gf_createFlightPlanFolder());
    {
      std::lock_guard lock(g_parkAirportMutex);
      g_parkAirport.code = "EHAM";
    }
    g_stands.assign(1, Stand{1, "A1"});
    g_apfLoaded = true;
  }

  static bool hasParkAirport() {
    std::lock_guard lock(g_parkAirportMutex);
    return !g_parkAirport.code.empty();
  }

  HWND window_ = nullptr;
};

struct ReasonCase {
  int reason;
  const char* text;
  bool restart;
};

class ReasonTest : public FinalExitTest, public testing::WithParamInterface<ReasonCase> {};

TEST_P(ReasonTest, RunsItsStepsInOrder) {
  const ReasonCase& c = GetParam();
  runInFullSwing();
  const std::filesystem::path plans = g_dataFolder / "orig_dest";
  if (c.reason == SYSTEM_ERROR) {
    hcy::setTimeScale(4.0);  // its long wait on a clock that the machine's load cannot outrun
  }
  const hcy::SteadyTime start = hcy::steadyNow();
  requestExit(c.reason, 0);
  waitForExits();
  if (c.reason == SYSTEM_ERROR) {
    // The removals get 6 s, not 1, before the simulator link stops.
    EXPECT_GE(hcy::steadyNow() - start, 6s);
  }
  EXPECT_EQ(postedMessage(), c.restart ? kStartWorker : kEndProgram);

  EXPECT_EQ(logCount(std::string("Exiting: ") + c.text), 1);
  // The aircraft go out: in the simulator removed, a creation under way
  // cancelled, one not created left alone; every removal id handed on.
  EXPECT_FALSE(hasParkAirport());
  EXPECT_TRUE(g_stands.empty());
  EXPECT_FALSE(g_apfLoaded);
  EXPECT_TRUE(g_removeIdQueue.empty());
  EXPECT_TRUE(g_liveryByHexId.empty());  // a returning aircraft is matched afresh
  EXPECT_TRUE(g_ghostCallsigns.empty());
  EXPECT_FALSE(g_simConnectThread.joinable());
  EXPECT_FALSE(std::filesystem::exists(plans));
  EXPECT_EQ(logHas("User closed HLCR"), c.reason == USER_CLOSED_SIM);
  EXPECT_EQ(logHas("Prepare for a restart ..."), c.reason == RESTART);
  EXPECT_EQ(g_isRestart, c.restart);

  if (c.restart) {
    // The engine was reset for the new run.
    EXPECT_TRUE(g_liveAircraft.empty());
    EXPECT_TRUE(g_noMatchSet.empty());
    EXPECT_FALSE(logHas("No match found for: "));
    EXPECT_FALSE(hasParkAirport());
    EXPECT_EQ(storedValue("DESTINATION"), "EHAM");
    EXPECT_FALSE(g_exitInProgress.load());
    EXPECT_EQ(g_exitReason.load(), NOT_YET_SET);
    const bool keepScans = c.reason == RESTART_IPP;
    EXPECT_EQ(SCAN_LIVERIES.value, keepScans);
    EXPECT_EQ(storedValue("SCAN_LIVERIES"), keepScans ? "true" : "false");
    EXPECT_EQ(storedValue("SCAN_AIRPORTS"), keepScans ? "true" : "false");
    EXPECT_FALSE(logHas(kSummaryLine));
  } else {
    EXPECT_EQ(logCount(kSummaryLine), 1);
    const std::string exitLog = readFile("Log.txt");
    EXPECT_LT(exitLog.find(kSummaryLine), exitLog.find("No match found for: "));
    EXPECT_TRUE(logHas("No match found for: "));
    EXPECT_TRUE(logHas("B738 KLM PHBXA"));
    EXPECT_EQ(storedValue("DESTINATION"), "");
    EXPECT_EQ(storedValue("BLOCK_CALLSIGN"), "");
    EXPECT_EQ(storedValue("SCAN_LIVERIES"), "true");
    EXPECT_TRUE(g_liveCreateQueue.empty());  // the queued creation is cancelled with its aircraft
    ASSERT_EQ(g_liveAircraft.size(), 3U);
    EXPECT_EQ(g_liveAircraft[0].simState, kRemoved);
    EXPECT_TRUE(g_liveAircraft[1].settleRemoveFlag);  // its creation had gone out already
    EXPECT_EQ(g_liveAircraft[2].simState, kNotCreated);
    EXPECT_FALSE(g_liveAircraft[2].removeFlag);
    // Every removal went to the simulator link (which had no simulator to
    // send them to), the static aircraft's last; a restart's reset empties
    // its queues.
    std::lock_guard lock(g_simConnectMutex);
    EXPECT_THAT(g_simRemoveQueue, testing::ElementsAre(99U, 11U, 12U));
  }
}

INSTANTIATE_TEST_SUITE_P(Reasons, ReasonTest,
                         testing::Values(ReasonCase{NOT_YET_SET, "NOT_YET_SET", false},
                                         ReasonCase{SIM_WAS_CLOSED, "SIM WAS CLOSED", false},
                                         ReasonCase{RESTART, "RESTART", true},
                                         ReasonCase{RESTART_IPP, "RESTART_IPP", true},
                                         ReasonCase{USER_CLOSED_SIM, "USER CLOSED SIM", false},
                                         ReasonCase{SYSTEM_ERROR, "SYSTEM ERROR", false}),
                         [](const testing::TestParamInfo<ReasonCase>& param) {
                           std::string name = param.param.text;
                           std::erase(name, ' ');
                           std::erase(name, '_');
                           return name;
                         });

TEST_F(FinalExitTest, RestartLeavesACleanRunState) {
  gf_loadParameters();
  g_mainWindow.setInfo("something", false);
  g_mainWindow.trafficReaderState = kReaderActive;
  g_mainWindow.rtAuthenticated = true;
  g_trafficClient.qnh = 1030;
  g_engineQnh = 990;
  g_trafficClient.boxRange = 40.0;
  g_weatherClient.metarAirport = "EHAM";
  g_tickCounter = 500;
  g_parkingRenewal = true;
  g_simRunning = true;
  g_userStateKnown = true;
  g_readerError = true;
  g_trimToMaxLiveRequest = true;
  g_blockCallsignChanged = true;
  g_lookupCallsignRequest = true;
  g_simEpoch = 1700000000;  // the simulator's clock of the run that ends
  g_userDataArrived = true;
  g_trafficClient.replayTime = 1700000000.0;  // the last live record's time
  g_userPosition.latitude = 52.0;
  g_twinCheckIds = {0x484506};
  g_wndProcHwnd = window_;  // as the window procedure stored it in the run that ends
  {
    std::lock_guard lock(g_userSimDataMutex);
    g_userSimData.latitude = 52.0;
  }
  requestExit(RESTART, 0);
  waitForExits();
  EXPECT_EQ(infoText(), "");
  EXPECT_EQ(g_mainWindow.trafficReaderState, 3);
  EXPECT_FALSE(g_mainWindow.rtAuthenticated);
  EXPECT_EQ(g_trafficClient.qnh.load(), 1013);
  EXPECT_EQ(g_engineQnh.load(), 1013);
  EXPECT_EQ(g_trafficClient.boxRange, -1.0);
  EXPECT_EQ(g_weatherClient.metarAirport, "");
  EXPECT_EQ(g_tickCounter.load(), 0);
  EXPECT_FALSE(g_parkingRenewal.load());
  EXPECT_FALSE(g_simRunning.load());
  EXPECT_FALSE(g_userStateKnown.load());
  EXPECT_FALSE(g_readerError.load());
  EXPECT_FALSE(g_trimToMaxLiveRequest.load());
  EXPECT_FALSE(g_blockCallsignChanged.load());
  EXPECT_FALSE(g_lookupCallsignRequest.load());
  EXPECT_EQ(g_simEpoch.load(), 0);
  EXPECT_FALSE(g_userDataArrived.load());
  EXPECT_EQ(g_trafficClient.replayTime.load(), 0.0);
  EXPECT_EQ(g_userPosition.latitude, 0.0);
  EXPECT_TRUE(g_twinCheckIds.empty());
  EXPECT_EQ(g_wndProcHwnd.load(), nullptr);
  EXPECT_EQ(g_exitReason.load(), NOT_YET_SET);
  EXPECT_FALSE(g_exitInProgress.load());
  std::lock_guard lock(g_userSimDataMutex);
  EXPECT_EQ(g_userSimData.latitude, 0.0);
}

TEST_F(FinalExitTest, RestartClearsTheExitFlagOnlyOnceTheLinkAndTheEngineAreReset) {
  gf_loadParameters();
  // The link's reset waits for the SimConnect lock: while it waits, a close
  // must still find the exit under way, not start a second FinalExit that
  // walks the live list this one is about to clear.
  std::unique_lock link(g_simConnectMutex);
  requestExit(RESTART, 0);
  const bool cleared = waitUntil([] { return !g_exitInProgress.load(); }, 1000ms);
  EXPECT_FALSE(cleared) << "the exit flag was cleared before the link was reset";
  requestExit(USER_CLOSED_SIM, 0);  // comes to nothing while the exit runs
  link.unlock();
  waitForExits();
  EXPECT_FALSE(g_exitInProgress.load());
  EXPECT_EQ(logCount("Exiting: RESTART"), 1);
  EXPECT_FALSE(logHas("Exiting: USER CLOSED SIM"));
  EXPECT_EQ(postedMessage(), kStartWorker);
}

std::atomic<int> g_closeExits{0};  // exits of closes that a test only counts

// The restart's reset clears the exit request; a close that comes in the
// moment it has is a new exit and keeps its reason, and the restart then
// starts no new run.
TEST_F(FinalExitTest, CloseRightAfterTheRestartsResetKeepsItsReason) {
  gf_loadParameters();
  const auto startExit = g_startExit;
  g_closeExits = 0;
  g_afterRestartReset = [] {
    g_startExit = [](int) { ++g_closeExits; };
    requestExit(USER_CLOSED_SIM, 0);
  };
  requestExit(RESTART, 0);
  waitForExits();
  g_afterRestartReset = nullptr;
  g_startExit = startExit;
  EXPECT_EQ(g_closeExits.load(), 1);
  EXPECT_EQ(g_exitReason.load(), USER_CLOSED_SIM);
  win32_standin::pumpMessages();
  EXPECT_TRUE(g_posted.empty()) << "a new run started beside the close";
}

// A request that `stop` cannot end (the logout's kind) still writes into its
// client until its bound: the restart resets the client only after it.
TEST_F(FinalExitTest, RestartResetsNoClientUnderARequest) {
  gf_loadParameters();
  setenv("HLCR_RT_HOST", downloadServer.baseUrl().c_str(), 1);
  hcy::standin::Reply held;
  held.stall = hcy::standin::untilStopped;
  downloadServer.setDefaultReply(hcy::standin::Route::Deauth, held);
  g_rtLogoutTimeoutMs = 1500;  // real time
  std::atomic<bool> ended{false};
  std::thread request([&ended] {
    CURL* handleSlot = nullptr;
    RequestHandle handle(g_trafficClient, handleSlot, false);
    std::string reply;
    handle.post("/v4/deauth", "GUID=x", reply);
    ended = true;
  });
  ASSERT_TRUE(downloadServer.waitForRequests(hcy::standin::Route::Deauth, 1, 5s));
  requestExit(RESTART, 0);
  waitForExits();
  EXPECT_TRUE(ended.load()) << "the client was reset under a request";
  request.join();
  EXPECT_EQ(postedMessage(), kStartWorker);
}

bool lf_removalQueued() {
  std::lock_guard lock(g_simConnectMutex);
  return !g_simRemoveQueue.empty();
}

// Stands in for the start-up worker and the Traffic Reader: one ends after
// 5 s of the exit's waiting steps and the other after 7 s, counted on the
// exit's own thread, which notes each time whether the aircraft were already
// taken out.
struct RunThreadsEnding {
  static inline std::atomic<bool>* first = nullptr;
  static inline std::atomic<bool>* second = nullptr;
  static inline int steps = 0;
  static inline std::vector<bool> removedAtEnds;

  static void onSleep(std::chrono::nanoseconds duration) {
    if (duration != 100ms || !(first->load() || second->load())) {
      return;
    }
    ++steps;
    if (steps == 50) {
      removedAtEnds.push_back(lf_removalQueued());
      *first = false;
    } else if (steps == 70) {
      removedAtEnds.push_back(lf_removalQueued());
      *second = false;
    }
  }
};

// The parameter: whether the worker ends first.
class RunThreadsEndTest : public FinalExitTest, public testing::WithParamInterface<bool> {};

TEST_P(RunThreadsEndTest, ExitWaitsForBothBeforeTakingAircraftOut) {
  gf_loadParameters();
  // Its removal reaches the simulator link's queue when the aircraft are
  // taken out (no SimConnect thread runs to send it on).
  g_liveAircraft = {hcy::test::liveAircraft("INSIM", kInSimulator, 11)};
  RunThreadsEnding::first = GetParam() ? &g_workerActive : &g_trafficReaderRunning;
  RunThreadsEnding::second = GetParam() ? &g_trafficReaderRunning : &g_workerActive;
  RunThreadsEnding::steps = 0;
  RunThreadsEnding::removedAtEnds.clear();
  g_workerActive = true;
  g_trafficReaderRunning = true;
  hcy::setSteppedClock(true);
  hcy::setSteppedSleepObserver(&RunThreadsEnding::onSleep);
  requestExit(SIM_WAS_CLOSED, 0);
  waitForExits();
  hcy::setSteppedSleepObserver(nullptr);
  hcy::setSteppedClock(false);
  EXPECT_THAT(RunThreadsEnding::removedAtEnds, testing::ElementsAre(false, false));
  {
    std::lock_guard lock(g_simConnectMutex);
    EXPECT_THAT(g_simRemoveQueue, testing::ElementsAre(11U));
  }
  EXPECT_EQ(readFile("Log.txt").find("still running"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Orders, RunThreadsEndTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& order) {
                           return std::string(order.param ? "WorkerFirst" : "ReaderFirst");
                         });

TEST_F(FinalExitTest, GivesUpWaitingForAReaderThatDoesNotEnd) {
  gf_loadParameters();
  g_weatherReaderRunning = true;
  requestExit(USER_CLOSED_SIM, 0);
  waitForExits();
  g_weatherReaderRunning = false;
  EXPECT_TRUE(logHas("===> FinalExit: the Weather Reader is still running after 75 seconds"));
  EXPECT_EQ(postedMessage(), kEndProgram);
}

TEST_F(FinalExitTest, TwoRequestsAtOnceGiveOneExit) {
  gf_loadParameters();
  std::barrier start(2);
  std::thread first([&start] {
    start.arrive_and_wait();
    requestExit(USER_CLOSED_SIM, 0);
  });
  std::thread second([&start] {
    start.arrive_and_wait();
    requestExit(SYSTEM_ERROR, 0);
  });
  first.join();
  second.join();
  waitForExits();
  const std::vector<std::string> lines = logLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.rfind("Exiting: ", 0) == 0; }),
            1);
}

TEST_F(FinalExitTest, ExceptionInsideTheExitStillEndsTheProgram) {
  gf_loadParameters();
  // Leaving the park airport saves what was learned at a third-party
  // airport into a folder of its publisher; a file where the folders
  // belong makes the save throw.
  {
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport.code = "EHAM";
  }
  g_parkApfHeader.publisher = "Example Scenery";
  g_apfLoaded = true;
  g_learnedChanges = 1;
  hcy::test::writeFile(g_learnedThirdpartyFolder, "not a folder");
  requestExit(USER_CLOSED_SIM, 0);
  waitForExits();
  EXPECT_THAT(errorText(), testing::StartsWith("FinalExit: "));
  EXPECT_THAT(errorText(), testing::HasSubstr("Example Scenery"));
  EXPECT_TRUE(logHas("===> FinalExit ended on an error, the program closes"));
  EXPECT_EQ(postedMessage(), kEndProgram);
}

TEST_F(FinalExitTest, CloseInTheLastSecondOfARestartCountdownEndsTheProgram) {
  gf_loadParameters();
  hcy::setTimeScale(10.0);  // each countdown second lasts 100 ms
  requestExit(RESTART, 1);
  ASSERT_TRUE(waitUntil([] { return infoText() == "Restarting after 1 second"; }));
  requestExit(USER_CLOSED_SIM, 0);
  waitForExits();
  EXPECT_EQ(postedMessage(), kEndProgram);
  win32_standin::pumpMessages();
  EXPECT_THAT(g_posted, testing::ElementsAre(kEndProgram));  // no new start-up
  EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM"));
}

// What the window shows at each sleep of the countdown: read on the counting
// thread itself, so no text can come and go between two looks.
std::vector<std::string> g_shownAtSleeps;
void lf_noteShownText(std::chrono::nanoseconds duration) {
  std::lock_guard lock(g_mainWindow.statusMutex);
  g_shownAtSleeps.push_back(g_mainWindow.infoText + " for " +
                            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()) +
                            " ms");
}

TEST_F(FinalExitTest, CountdownShowsTheSecondsLeft) {
  g_shownAtSleeps.clear();
  hcy::setSteppedClock(true);
  hcy::setSteppedSleepObserver(&lf_noteShownText);
  const bool result = gf_restartCountdown(3);
  hcy::setSteppedSleepObserver(nullptr);
  hcy::setSteppedClock(false);
  EXPECT_TRUE(result);
  EXPECT_THAT(g_shownAtSleeps,
              testing::ElementsAre("Restarting after 3 seconds for 1000 ms", "Restarting after 2 seconds for 1000 ms",
                                   "Restarting after 1 second for 1000 ms"));
  const std::vector<std::string> lines = logLines();
  const auto at = std::find(lines.begin(), lines.end(), "Restarting after 3 seconds");
  ASSERT_NE(at, lines.end());
  ASSERT_GE(lines.end() - at, 6);
  EXPECT_TRUE(std::all_of(at + 1, at + 6, [](const std::string& line) { return line.empty(); }));
}

TEST_F(FinalExitTest, CountdownEndsOnAClose) {
  std::atomic<bool> result{true};
  std::thread countdown([&result] { result = gf_restartCountdown(50); });
  ASSERT_TRUE(waitUntil([] { return !infoText().empty(); }));
  g_userClosed = true;
  countdown.join();
  EXPECT_FALSE(result.load());
  EXPECT_TRUE(gf_restartCountdown(0) == false);  // the close is still there
  g_userClosed = false;
  EXPECT_TRUE(gf_restartCountdown(0));
}

TEST_F(FinalExitTest, ReaderStoppedByAnExpiredLoginRestartsTheRun) {
  gf_loadParameters();
  gf_readerStopped("Traffic Reader", true);
  waitForExits();
  EXPECT_TRUE(logHas("The Traffic Reader has stopped with an error"));
  EXPECT_TRUE(logHas("Exiting: RESTART"));
  EXPECT_TRUE(logHas("Restarting after 15 seconds"));
  EXPECT_FALSE(g_readerError.load());
}

TEST_F(FinalExitTest, ReaderStoppedByAnyOtherErrorFlagsIt) {
  gf_readerStopped("Weather Reader", false);
  EXPECT_TRUE(logHas("The Weather Reader has stopped with an error"));
  EXPECT_TRUE(g_readerError.load());
  EXPECT_FALSE(g_exitInProgress.load());
}

TEST_F(FinalExitTest, FinalExitTurnsSimTimeOffUnlessKept) {
  writeParameters({{"SIM_TIME", "true"}, {"TIME_SHIFT_HOURS", "5"}});
  gf_loadParameters();
  requestExit(USER_CLOSED_SIM, 0);
  waitForExits();
  EXPECT_EQ(storedValue("SIM_TIME"), "false");
  EXPECT_EQ(storedValue("TIME_SHIFT_HOURS"), "0");
}

TEST(ExitReasonText, UnknownReasonIsAnError) {
  EXPECT_EQ(gf_exitReasonText(4), "USER CLOSED SIM");
  EXPECT_THROW(gf_exitReasonText(6), std::out_of_range);
  EXPECT_THROW(gf_exitReasonText(-1), std::out_of_range);
}

}  // namespace
