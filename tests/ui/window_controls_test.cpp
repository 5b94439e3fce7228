// The controls of the main window and the check-box and button commands.
#include <gtest/gtest.h>

#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "airports/apf_state.h"
#include "app/tick_loop.h"
#include "core/window_state.h"
#include "core/run_flags.h"
#include "core/thread_role.h"
#include "world/aircraft_records.h"
#include "engine/engine_housekeeping.h"
#include "feed/rt_client.h"
#include "main_window_fixture.h"

namespace {

using win32_standin::ControlInfo;

LiveAircraft lf_live(const char* callsign, std::int32_t simState, std::int32_t motionState) {
  AircraftInfo info;
  info.callsign = callsign;
  LiveAircraft aircraft(PositionSample{}, std::move(info), 0.0);
  aircraft.simState = static_cast<SimState>(simState);
  aircraft.motionState = static_cast<MotionState>(motionState);
  return aircraft;
}

class ControlsTest : public hcy::test::MainWindowTest {
 protected:
  void TearDown() override {
    g_liveAircraft.clear();
    MainWindowTest::TearDown();
  }

  static bool changed(const std::vector<win32_standin::Invalidation>& list, const RECT& band) {
    return std::any_of(list.begin(), list.end(),
                       [&band](const auto& i) { return !i.wholeClient && sameRect(i.rect, band) && i.erase; });
  }
};

struct Place {
  int id;
  char kind;  // c check box, e edit box, b push button
  int x, y, w, h;
};

// The window's layout, in creation order.
const Place kLayout[] = {
    {32790, 'c', 5, 121, 12, 12},    {32788, 'e', 111, 119, 1200, 16}, {32797, 'c', 5, 149, 12, 12},
    {32798, 'c', 217, 149, 12, 12},  {32800, 'e', 368, 147, 24, 16},   {32799, 'c', 430, 149, 12, 12},
    {32801, 'c', 536, 149, 12, 12},  {32779, 'c', 652, 149, 12, 12},   {32771, 'c', 748, 149, 12, 12},
    {32802, 'c', 5, 177, 12, 12},    {32778, 'c', 652, 177, 12, 12},   {32777, 'c', 748, 177, 12, 12},
    {32808, 'e', 217, 203, 24, 16},  {32809, 'c', 323, 205, 12, 12},   {32810, 'c', 430, 205, 12, 12},
    {32811, 'c', 536, 205, 12, 12},  {32773, 'c', 748, 205, 12, 12},   {32818, 'e', 217, 231, 34, 16},
    {32819, 'c', 323, 233, 12, 12},  {32820, 'e', 455, 231, 50, 16},   {32822, 'c', 652, 205, 12, 12},
    {32859, 'e', 748, 259, 30, 16},  {32834, 'c', 217, 289, 12, 12},   {32833, 'c', 323, 289, 12, 12},
    {32835, 'c', 430, 289, 12, 12},  {32862, 'c', 652, 233, 12, 12},   {32860, 'e', 748, 231, 30, 16},
    {32828, 'e', 217, 259, 100, 16}, {32829, 'b', 323, 257, 70, 20},   {32774, 'e', 460, 259, 95, 16},
    {32863, 'c', 652, 289, 12, 12},  {32861, 'e', 748, 287, 30, 16},   {32865, 'e', 353, 315, 34, 16},
    {32821, 'e', 601, 315, 34, 16},  {32840, 'e', 217, 343, 50, 16},   {32841, 'e', 353, 343, 34, 16},
    {32842, 'e', 566, 343, 50, 16},  {32856, 'c', 652, 317, 12, 12},   {32852, 'c', 5, 373, 12, 12},
    {32854, 'c', 71, 373, 12, 12},   {32851, 'c', 151, 373, 12, 12},   {32848, 'e', 323, 371, 34, 16},
    {32850, 'c', 430, 373, 12, 12},  {32855, 'e', 566, 371, 24, 16},   {32857, 'c', 642, 373, 12, 12},
    {32838, 'b', 758, 341, 90, 20},  {32858, 'b', 758, 369, 90, 20},
};

TEST_F(ControlsTest, TheWindowHasItsFortySevenControlsInPlace) {
  const std::vector<ControlInfo> controls = win32_standin::children(g_mainWindow.hwnd);
  ASSERT_EQ(controls.size(), std::size(kLayout));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const ControlInfo& c = controls[i];
    const Place& p = kLayout[i];
    SCOPED_TRACE(p.id);
    EXPECT_EQ(c.id, p.id);
    EXPECT_EQ(c.rect.left, p.x);
    EXPECT_EQ(c.rect.top, p.y);
    EXPECT_EQ(c.rect.right - c.rect.left, p.w);
    EXPECT_EQ(c.rect.bottom - c.rect.top, p.h);
    EXPECT_TRUE(c.visible);
    if (p.kind == 'c') {
      EXPECT_EQ(c.style & 0xF, static_cast<DWORD>(BS_CHECKBOX));
      EXPECT_TRUE(c.enabled);
    } else if (p.kind == 'b') {
      EXPECT_EQ(c.style & 0xF, static_cast<DWORD>(BS_DEFPUSHBUTTON));
      EXPECT_FALSE(c.enabled);
    } else {
      EXPECT_EQ(c.className, L"Edit");
      EXPECT_FALSE(c.enabled);
      EXPECT_TRUE(c.text.empty());
    }
  }
  EXPECT_TRUE(win32_standin::isChecked(control(AUTO_RANGE)));
  EXPECT_FALSE(win32_standin::isChecked(control(WEEK)));
  EXPECT_EQ(boxText(g_unblockButton), "Unblock");
}

struct ToggleCase {
  const char* name;
  CheckboxParameter* box;
  const char* shownOn;   // info text after turning it on ("" = cleared)
  const char* shownOff;  // after turning it off
};

class ToggleTest : public ControlsTest, public testing::WithParamInterface<ToggleCase> {};

// A click stores and saves the new state and shows its message; the second
// click brings the old state back and clears the message.
TEST_P(ToggleTest, ClickTogglesSavesAndTellsTheUser) {
  const ToggleCase& c = GetParam();
  CheckboxParameter& box = *c.box;
  const bool before = box.value;
  ASSERT_TRUE(click(box));
  EXPECT_EQ(box.value, !before);
  EXPECT_EQ(win32_standin::isChecked(control(box)), !before);
  EXPECT_EQ(storedValue(box.key), before ? "false" : "true");
  EXPECT_EQ(infoText(), before ? c.shownOff : c.shownOn);
  ASSERT_TRUE(click(box));
  EXPECT_EQ(box.value, before);
  EXPECT_EQ(storedValue(box.key), before ? "true" : "false");
  EXPECT_EQ(infoText(), before ? c.shownOn : c.shownOff);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ToggleTest,
    testing::Values(
        ToggleCase{"CollisionUserGround", &COLLISION_USER_GND, "",
                   "Be aware, no collision avoidance with user aircraft on the ground"},
        ToggleCase{"CollisionUserAir", &COLLISION_USER_AIR, "",
                   "Be aware, no collision avoidance with user aircraft in the air"},
        ToggleCase{"CollisionLiveParked", &COLLISION_LIVE_PARKED_GND, "",
                   "Be aware, no collision avoidance with live aircraft vs parked static on the ground"},
        ToggleCase{"Prioritize", &LIG_PRIORITIZE, "Liveries in lower lfolders that are already available will be skipped",
                   ""},
        ToggleCase{"Stub", &SUPPRESS_STUB, "Exclude FSLTL-liveries titles ending with _STUB from scan", ""},
        ToggleCase{"InitialLoadOnly", &INITIAL_LOAD_ONLY,
                   "Initial Load Only: static parked aircraft are generated once, no renewal every 20 minutes", ""},
        ToggleCase{"GuidChanges", &GUID_CHANGES, "",
                   "Be aware, no more livery updates: you miss correct data for Learn, LittleNavMap, etc.."},
        ToggleCase{"Automatic", &LIG_AUTOMATIC, "", "The liveries defined by your lfolder parameters will be scanned"},
        ToggleCase{"ScanAirports", &SCAN_AIRPORTS,
                   "Your airports will be scanned at the next start of HLCR, recommended after you have add/removed "
                   "airports",
                   ""},
        ToggleCase{"Log", &LOG, "", ""}),
    [](const testing::TestParamInfo<ToggleCase>& param) { return param.param.name; });

TEST_F(ControlsTest, AlwaysOnTopRaisesTheWindowWithoutMovingIt) {
  RECT before{};
  GetWindowRect(g_mainWindow.hwnd, &before);
  ASSERT_TRUE(click(ALWAYS_ON_TOP));
  EXPECT_TRUE(win32_standin::isTopmost(g_mainWindow.hwnd));
  EXPECT_EQ(infoText(), "HLCR's window will remain visible");
  RECT after{};
  GetWindowRect(g_mainWindow.hwnd, &after);
  EXPECT_TRUE(sameRect(before, after));
  ASSERT_TRUE(click(ALWAYS_ON_TOP));
  EXPECT_FALSE(win32_standin::isTopmost(g_mainWindow.hwnd));
}

TEST_F(ControlsTest, AutomaticSelectionEnablesThePackageOrderBox) {
  ASSERT_TRUE(click(LIG_AUTOMATIC));  // off
  EXPECT_FALSE(win32_standin::isEnabled(control(AI_PACKAGE_ORDER)));
  ASSERT_TRUE(click(LIG_AUTOMATIC));  // on
  EXPECT_TRUE(win32_standin::isEnabled(control(AI_PACKAGE_ORDER)));
}

TEST_F(ControlsTest, ButtonsRaiseTheirRequests) {
  ASSERT_TRUE(click(g_unblockButton));
  EXPECT_EQ(infoText(), "Nothing to block or unblock...");
  EXPECT_FALSE(g_blockCallsignChanged.load());

  EnableWindow(control(DESTINATION), TRUE);
  ASSERT_TRUE(click(g_rereadButton));
  EXPECT_TRUE(g_rereadReservedStand.load());
  EXPECT_FALSE(win32_standin::isEnabled(control(g_rereadButton)));
  EXPECT_FALSE(win32_standin::isEnabled(control(DESTINATION)));

  ASSERT_TRUE(click(g_flushStaticButton));
  EXPECT_TRUE(g_flushStatic.load());
  EXPECT_EQ(infoText(), "All static parked aircraft will be removed ...");
  EXPECT_FALSE(win32_standin::isEnabled(control(g_flushStaticButton)));
}

TEST_F(ControlsTest, UnblockButtonEndsTheBlockOfTheStoredCallsign) {
  BLOCK_CALLSIGN.set("KLM1234");
  ASSERT_TRUE(click(g_unblockButton));
  EXPECT_EQ(BLOCK_CALLSIGN.value(), "");
  EXPECT_EQ(storedValue("BLOCK_CALLSIGN"), "");
  EXPECT_TRUE(g_blockCallsignChanged.load());
  EXPECT_EQ(infoText(), "no more blocking of live aircraft \"KLM1234\"");
  EXPECT_TRUE(logHas("no more blocking of live aircraft \"KLM1234\""));
  EXPECT_FALSE(win32_standin::isEnabled(control(g_unblockButton)));
}

// AUTO_RANGE is on by default; the range the user set is copied at start-up.
TEST_F(ControlsTest, AutoRangeOffRestoresTheUsersRange) {
  g_userLateralRange = 25;
  gf_setLateralRange(10);  // where the auto range had put it
  g_rangeAtMinimum = true;
  ASSERT_TRUE(click(AUTO_RANGE));  // off
  EXPECT_EQ(LATERAL_RANGE.value.load(), 25);
  EXPECT_EQ(g_lateralRangeNm.load(), 25.0);
  EXPECT_EQ(g_rangeMetres.load(), 56300);
  EXPECT_FALSE(g_rangeAtMinimum.load());
  EXPECT_EQ(boxText(LATERAL_RANGE), "25");
  EXPECT_TRUE(win32_standin::isEnabled(control(LATERAL_RANGE)));
  EXPECT_FALSE(win32_standin::isEnabled(control(AUTO_RANGE_ABOVE_HEIGHT)));
  EXPECT_FALSE(g_autoRangeRequest.load());

  LATERAL_RANGE.value = 30;
  ASSERT_TRUE(click(AUTO_RANGE));  // on: computed by the main loop
  EXPECT_EQ(g_userLateralRange.load(), 30);
  EXPECT_TRUE(g_autoRangeRequest.load());
  EXPECT_TRUE(g_apfSettingsChanged.load());
  EXPECT_FALSE(win32_standin::isEnabled(control(LATERAL_RANGE)));
  EXPECT_TRUE(win32_standin::isEnabled(control(AUTO_RANGE_ABOVE_HEIGHT)));
}

// Switched on and off again before the main loop's next pass: the pass must
// not compute a range the user has just turned off.
TEST_F(ControlsTest, AutoRangeOffWithdrawsTheComputationAskedForWhenItWentOn) {
  ASSERT_TRUE(click(AUTO_RANGE));  // off
  ASSERT_TRUE(click(AUTO_RANGE));  // on: asked of the main loop
  ASSERT_TRUE(g_autoRangeRequest.load());
  ASSERT_TRUE(click(AUTO_RANGE));  // off before the main loop took it
  EXPECT_FALSE(g_autoRangeRequest.load());
}

// The main loop checks AUTO_RANGE and then computes the range; a step that
// had checked just before the user turned it off must not put its range
// over the user's.
TEST_F(ControlsTest, AutoRangeStepUnderWayCannotUndoTurningItOff) {
  g_userLateralRange = 25;
  g_userOnGround = true;  // the automatic range would be 10
  ASSERT_TRUE(click(AUTO_RANGE));  // off
  onMainLoop(gf_autoRange);        // the main loop's step, already decided
  EXPECT_EQ(LATERAL_RANGE.value.load(), 25);
  EXPECT_EQ(g_lateralRangeNm.load(), 25.0);
  EXPECT_FALSE(g_rangeAtMinimum.load());
  g_userOnGround = false;
}

// The range step of the main loop, held where it has found AUTO_RANGE on
// and not yet written its range.
std::binary_semaphore g_rangeStepDecided{0};
std::binary_semaphore g_rangeStepGoesOn{0};

void lf_holdRangeStep() {
  g_rangeStepDecided.release();
  g_rangeStepGoesOn.acquire();
}

// The user turns AUTO_RANGE off while a step of the main loop is between
// its check and its write: the switch cannot set the user's range until
// the step has written its own, so the user's range is the one that stays.
TEST_F(ControlsTest, TurningAutoRangeOffWaitsForTheRangeStepUnderWay) {
  g_userLateralRange = 25;
  gf_setLateralRange(10);  // where the step puts it: no window call from the main loop's thread
  g_userOnGround = true;
  g_autoRangeDecidedHook = &lf_holdRangeStep;
  std::thread mainLoop([] {
    const hcy::ThreadRoleScope role(hcy::ThreadRole::kMainLoop);
    gf_autoRange();
  });
  g_rangeStepDecided.acquire();
  const bool switchCouldSetTheRange = g_rangeMutex.try_lock();
  if (switchCouldSetTheRange) {
    g_rangeMutex.unlock();
  }
  g_rangeStepGoesOn.release();
  const bool clicked = click(AUTO_RANGE);  // off
  mainLoop.join();
  g_autoRangeDecidedHook = nullptr;
  g_userOnGround = false;
  ASSERT_TRUE(clicked);
  EXPECT_FALSE(switchCouldSetTheRange);
  EXPECT_EQ(LATERAL_RANGE.value.load(), 25);
  EXPECT_EQ(g_lateralRangeNm.load(), 25.0);
  EXPECT_FALSE(g_rangeAtMinimum.load());
}

TEST_F(ControlsTest, ParkTrafficOnlyNarrowsTheParkingOptionsForTheNextRenewal) {
  g_apfLoaded = true;
  g_tickCounter = 29;
  ASSERT_TRUE(click(RT_PARKTRAFFIC_ONLY));
  g_apfLoaded = false;
  EXPECT_TRUE(g_parkTrafficOnlyRenewal.load());
  EXPECT_TRUE(g_apfSettingsChanged.load());
  EXPECT_TRUE(g_parkingRenewal.load());
  EXPECT_EQ(infoText(), "HLCR will respond in 1 second ...");
  EXPECT_FALSE(win32_standin::isEnabled(control(PARK_SOFT)));
  EXPECT_EQ(boxText(parking_percentage), "");
}

TEST_F(ControlsTest, ParkingBoxesAskForTheNextRenewalOnlyWithAParkAirportFile) {
  struct Case {
    CheckboxParameter* box;
    bool asksRenewal;  // else only the airport file's settings changed
  };
  for (const Case& c : {Case{&PARK_SOFT, true}, Case{&PARK_FAKE, true}, Case{&WEEK, true}, Case{&LEARN_SOFT, false},
                        Case{&INITIAL_LOAD_ONLY, false}}) {
    SCOPED_TRACE(c.box->key);
    for (const bool loaded : {false, true}) {
      g_apfLoaded = loaded;
      g_apfSettingsChanged = false;
      g_parkingRenewal = false;
      g_tickCounter = 29;
      ASSERT_TRUE(click(*c.box));
      EXPECT_EQ(g_apfSettingsChanged.load(), loaded);
      EXPECT_EQ(g_parkingRenewal.load(), loaded && c.asksRenewal);
      if (loaded && c.asksRenewal) {
        EXPECT_EQ(infoText(), "HLCR will respond in 1 second ...");
      }
    }
  }
  g_apfLoaded = false;
}

TEST_F(ControlsTest, NavLightsAreHandedToTheMainLoop) {
  ASSERT_TRUE(click(NAV_LIGHTS_WHILE_PARKED));
  EXPECT_TRUE(g_navLightsRequest.load());
}

TEST_F(ControlsTest, ScanLiveriesAfterTheSimulatorConnectedOnlyTells) {
  SCAN_LIVERIES.value = false;
  CheckDlgButton(g_mainWindow.hwnd, SCAN_LIVERIES.controlId, BST_UNCHECKED);
  ASSERT_TRUE(click(SCAN_LIVERIES));
  EXPECT_EQ(infoText(),
            "Your liveries will be scanned at the next start of HLCR, recommended after you have add/removed AI "
            "aircraft models/liveries");
  EXPECT_FALSE(g_exitInProgress.load());
}

TEST_F(ControlsTest, SimTimeOffSetsTheShiftToZeroAndFreesTheBoxes) {
  g_simEpoch = 1'700'000'000;
  g_lastSimEpoch = 1'700'000'000;  // followed before: the next pass takes it anew
  g_trafficClient.toffset = 90;
  ASSERT_TRUE(click(SIM_TIME));  // on
  EXPECT_EQ(g_lastSimEpoch.load(), 0);
  EXPECT_FALSE(win32_standin::isEnabled(control(TIME_SHIFT_DAYS)));
  ASSERT_TRUE(click(SIM_TIME));  // off
  EXPECT_EQ(g_trafficClient.toffset.load(), 0);
  EXPECT_EQ(g_lastSimEpoch.load(), 1'700'000'000);
  EXPECT_TRUE(logHas("Time shift = 0"));
  EXPECT_TRUE(g_timeShiftRemovalRequest.load());
  EXPECT_TRUE(win32_standin::isEnabled(control(TIME_SHIFT_MINS)));
  EXPECT_EQ(boxText(TIME_SHIFT_MINS), "");
}

// Notifications of a box the user types in, and ids of no control, toggle
// nothing but still repaint the controls band.
TEST_F(ControlsTest, ACommandOfNoBoxChangesNothingButRepaints) {
  const bool before = LOG.value;
  win32_standin::clearInvalidations();
  SendMessageW(g_mainWindow.hwnd, WM_COMMAND, MAKEWPARAM(AIRPORT_RANGE.controlId, 0x0300), 0);
  SendMessageW(g_mainWindow.hwnd, WM_COMMAND, MAKEWPARAM(12345, 0), 0);
  EXPECT_EQ(LOG.value, before);
  EXPECT_TRUE(changed(win32_standin::invalidations(g_mainWindow.hwnd), MainWindow::controlsBand));
}

TEST_F(ControlsTest, EditBoxesAreColouredLightBlue) {
  const HDC dc = GetDC(control(AIRPORT_RANGE));
  for (const UINT message : {static_cast<UINT>(WM_CTLCOLOREDIT), static_cast<UINT>(WM_CTLCOLORSTATIC)}) {
    SetBkMode(dc, TRANSPARENT);
    const LRESULT brush = SendMessageW(g_mainWindow.hwnd, message, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(control(AIRPORT_RANGE)));
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH)));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetBkColor(dc), colour::lightBlue);
  }
  ReleaseDC(control(AIRPORT_RANGE), dc);
}

TEST_F(ControlsTest, AfterStartWithoutAShiftTheTimeBoxesAreEmptyButEnabled) {
  for (const ParameterControl* box : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
    SetWindowTextW(control(*box), L"0");  // as the boxes were shown before
  }
  gf_enableControlsAfterStart();
  for (const ParameterControl* box : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
    EXPECT_TRUE(win32_standin::isEnabled(control(*box)));
    EXPECT_EQ(boxText(*box), "");
  }
  EXPECT_EQ(boxText(parking_percentage), "30");
  EXPECT_FALSE(win32_standin::isEnabled(control(g_unblockButton)));
  EXPECT_FALSE(win32_standin::isEnabled(control(LATERAL_RANGE)));  // AUTO_RANGE is on
  EXPECT_TRUE(win32_standin::isEnabled(control(AUTO_RANGE_ABOVE_HEIGHT)));
  EXPECT_FALSE(win32_standin::isEnabled(control(LEARN_SOFT)));
  EXPECT_FALSE(win32_standin::isEnabled(control(CALLSIGN_2_OBJECTID)));
}

TEST_F(ControlsTest, AfterStartAStoredShiftIsAppliedQuietly) {
  TIME_SHIFT_HOURS.value = 1;
  TIME_SHIFT_MINS.value = 30;
  BLOCK_CALLSIGN.setValue("DLH4");
  gf_enableControlsAfterStart();
  EXPECT_EQ(g_trafficClient.toffset.load(), 90);
  EXPECT_EQ(g_weatherClient.toffset.load(), 90);
  EXPECT_EQ(boxText(TIME_SHIFT_DAYS), "0");
  EXPECT_EQ(boxText(TIME_SHIFT_HOURS), "1");
  EXPECT_EQ(boxText(TIME_SHIFT_MINS), "30");
  EXPECT_EQ(infoText(), "");
  EXPECT_FALSE(g_timeShiftRemovalRequest.load());
  EXPECT_TRUE(win32_standin::isEnabled(control(g_unblockButton)));
}

TEST_F(ControlsTest, AStandardAccountDisablesTheTimeShift) {
  gf_enableControlsAfterStart();
  gf_enableTimeShiftBoxes(false);
  for (const ParameterControl* box : {static_cast<const ParameterControl*>(&TIME_SHIFT_DAYS),
                                      static_cast<const ParameterControl*>(&SIM_TIME),
                                      static_cast<const ParameterControl*>(&KEEP_SIM_TIME_PAR)}) {
    EXPECT_FALSE(win32_standin::isEnabled(control(*box)));
  }
  EXPECT_FALSE(g_mainWindow.timeShiftAvailable);
  g_mainWindow.timeShiftAvailable = true;
  gf_enableTimeShiftBoxes(true);
  EXPECT_TRUE(win32_standin::isEnabled(control(SIM_TIME)));
}

TEST_F(ControlsTest, RecountShowsTheLiveAircraftThatAreNotParked) {
  g_liveAircraft.push_back(lf_live("A1", kInSimulator, 1));
  g_liveAircraft.push_back(lf_live("A2", kInSimulator, kParkedAtStand));
  g_liveAircraft.push_back(lf_live("A3", kNotCreated, 1));
  win32_standin::clearInvalidations();
  onMainLoop(gf_refreshParkedCounts);
  EXPECT_EQ(g_mainWindow.liveCount.load(), 1);
  EXPECT_TRUE(changed(win32_standin::invalidations(g_mainWindow.hwnd), MainWindow::panelBand));
  win32_standin::clearInvalidations();
  onMainLoop(gf_refreshParkedCounts);
  EXPECT_FALSE(changed(win32_standin::invalidations(g_mainWindow.hwnd), MainWindow::panelBand));
}

}  // namespace
