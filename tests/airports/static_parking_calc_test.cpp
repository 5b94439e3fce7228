// The static parking calculation: the wanted number, the search of the
// options, the parked traffic, the reserved stands and the controls.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "engine/static_parking_calc.h"
#include "core/control_services.h"
#include "core/text.h"
#include "core/window_state.h"
#include "engine/sim_client.h"
#include "world/user_position.h"
#include "engine/engine_tick.h"
#include "static_parking_fixture.h"
#include "support/window_class.h"

namespace {

using hcy::test::registerWindowClass;
using hcy::test::StaticParkingTest;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

// One row of the table below. A custom value of -1 leaves that setting out of force, while 0 is a
// real limit that brings the wanted number down to nothing.
struct WantedCase {
  int stands;
  int percent;
  int customPercent;
  int customMax;
  std::int64_t wanted;
  int shownPercent;
};

// SetUp of the fixture runs before each case and puts the parameters back, so the body only has to
// overwrite the three that the case varies.
class WantedCount : public StaticParkingTest, public testing::WithParamInterface<WantedCase> {};

// The call has to come first, because the two g_mainWindow fields are expected to hold what it
// worked out. The shown percentage follows the number actually wanted: with 40 stands at 30 % and
// a cap of 5, 12 is cut to 5, and 5 of 40 is 12.5 %, shown as 13. Without a cap or custom
// percentage the configured one is shown unchanged.
TEST_P(WantedCount, FollowsStandsPercentageAndCap) {
  const WantedCase& c = GetParam();
  makeStands(c.stands);
  parking_percentage.value = c.percent;
  CUSTOM_PARKING_PERCENTAGE.value = c.customPercent;
  CUSTOM_MAX_PARK.value = c.customMax;
  EXPECT_EQ(gf_wantedParkedCount(), c.wanted);
  EXPECT_EQ(g_mainWindow.maxPark, c.wanted);
  EXPECT_EQ(g_mainWindow.parkPercent, c.shownPercent);
}

// Halves round up, and very small airports still want one aircraft: no stands at 30 % and one
// stand at 0 % both give 1, whereas 20 stands at 0 % give 0. A custom percentage of 0 overrides
// the 80 beside it.
INSTANTIATE_TEST_SUITE_P(Cases, WantedCount,
                         testing::Values(WantedCase{10, 25, -1, -1, 3, 25},  // 2.5 goes up
                                         WantedCase{3, 30, -1, -1, 1, 30}, WantedCase{0, 30, -1, -1, 1, 30},
                                         WantedCase{1, 0, -1, -1, 1, 0}, WantedCase{3, 50, -1, -1, 2, 50},
                                         WantedCase{20, 0, -1, -1, 0, 0},
                                         WantedCase{40, 30, -1, 5, 5, 13},  // 12.5 % shown as 13
                                         WantedCase{4, 80, 0, -1, 0, 0},    // the custom percentage rules
                                         WantedCase{40, 30, -1, 0, 0, 0}));

TEST_F(StaticParkingTest, FullCalculationTakesTheStandsSeenMostRecently) {
  makeStands(10);  // 30 %: three wanted
  // Stands 1 and 2 are occupied now, 3 to 5 half an hour ago, the rest
  // earlier still.
  for (int stand = 1; stand <= 10; ++stand) {
    // The offset is the age in half hours, counted back from slot 20. Stands 1 and 2 get slot 20,
    // stands 3 to 5 slot 19 and the others slot 16, so the search reaches three wanted at offset 1
    // and need not go back as far as 16.
    const int offset = stand <= 2 ? 0 : stand <= 5 ? 1 : 4;
    addOption(stand, {20 - offset});
  }
  // A candidate the last placement left is none of this calculation's.
  g_parkCandidates.push_back(ParkCandidate{0, kFromStandOptions, 7, 0, "KLM", "B738", "KLM9", "", "", false});
  // The calculation has to drop the leftover candidate before it collects its own; otherwise the
  // size check below would see a foreign entry or one stand too few.
  gf_calculateStaticParking();

  // Exactly the one missing of the second half hour's three stands is used.
  ASSERT_EQ(g_parkCandidates.size(), 3U);
  EXPECT_EQ(g_parkCandidates[0].offset, 1);  // the placement takes the last first
  EXPECT_THAT(std::vector<int>({g_parkCandidates[1].standIndex, g_parkCandidates[2].standIndex}),
              UnorderedElementsAre(1, 2));
  // The three stands of offset 1 are equally good, so the test accepts whichever one is picked.
  EXPECT_THAT(g_parkCandidates[0].standIndex, testing::AnyOf(3, 4, 5));
  EXPECT_EQ(g_lastRealOffset, 1);
  // The real options were enough and PARK_FAKE is off, so the soft search leaves its offset at -1.
  EXPECT_EQ(g_lastSoftOffset, -1);
  EXPECT_TRUE(logHas("0 parking positions from PT"));
  // Five are found although three are used, since the whole of offset 1 is counted: two stands
  // from offset 0 plus three. The hours name the end of a half hour, (n + 1) / 2: slot 20 gives
  // 10.5, a MAX_FIT of 47 gives 24 and offset 1 gives 1.
  EXPECT_TRUE(logHas("5 real positions found, Max fit=24 hours, day 3, hh:20 or 10.5 hrs fit: 1 hour"));
  EXPECT_TRUE(logHas("3 positions (30% vs wanted 30%, with Max fit=24 hours)"));
  EXPECT_FALSE(g_mainWindow.staticMark);
  EXPECT_TRUE(g_parkingBusy.load());  // until the placement has used them up
}

// Stand 1 has the single real option; the other nine have soft ones, half an hour old. With three
// wanted, the first run stops at one. PARK_FAKE alone changes before the second run, while
// PARK_SOFT stays off, and at least two of the three candidates must then be soft.
TEST_F(StaticParkingTest, SoftOptionsFillUpOnlyWhenAllowed) {
  makeStands(10);
  addOption(1, {20});
  for (int stand = 2; stand <= 10; ++stand) {
    // The final 0 marks the option as not real; the callsign and day are given only to reach that
    // argument.
    addOption(stand, {19}, "", kNow.weekday(), 0);
  }
  gf_calculateStaticParking();
  EXPECT_EQ(g_parkCandidates.size(), 1U);  // short of the three wanted
  EXPECT_FALSE(g_mainWindow.staticMark);

  PARK_FAKE.value = true;
  gf_calculateStaticParking();
  EXPECT_EQ(g_parkCandidates.size(), 3U);
  EXPECT_TRUE(g_mainWindow.staticMark);
  EXPECT_EQ(g_lastSoftOffset, 1);
}

// The options lie one and two half hours before slot 20, so a limit of 0 excludes both. The last
// offset tried is then 0, which differs from the -1 of a search that never ran.
TEST_F(StaticParkingTest, MaxFitZeroSearchesOnlyTheCurrentHalfHour) {
  makeStands(4);
  MAX_FIT.value = 0;
  addOption(1, {19});
  addOption(2, {18});
  gf_calculateStaticParking();
  EXPECT_TRUE(g_parkCandidates.empty());
  EXPECT_EQ(g_lastRealOffset, 0);
  EXPECT_TRUE(logHas("no parking positions found"));
}

// Each stand has a current option, so it is the custom percentage of 0 that leaves the list empty.
// With no candidates there is no placement to end the busy state, and the calculation must do so
// itself.
TEST_F(StaticParkingTest, NothingWantedEndsWithTheControlsOpen) {
  makeStands(4);
  for (int stand = 1; stand <= 4; ++stand) {
    addOption(stand, {20});
  }
  CUSTOM_PARKING_PERCENTAGE.value = 0;
  // Busy and 3 minutes are set beforehand so that the values checked below can only come from the
  // calculation. They match what gf_enableParkingControls leaves behind in the controls test.
  g_parkingBusy = true;
  g_mainWindow.renewalMinutes = 3;
  gf_calculateStaticParking();
  EXPECT_TRUE(g_parkCandidates.empty());
  EXPECT_TRUE(logHas("no parking positions found"));
  EXPECT_FALSE(g_parkingBusy.load());
  EXPECT_EQ(g_mainWindow.renewalMinutes, 19);
}

// All six stands are wanted and have a current option, so a stand missing from the candidates was
// held back by its reservation. One is reserved by name and the other by the user's position on
// the ground; both must end with the same reserved flag.
TEST_F(StaticParkingTest, ReservedStandAndTheStandUnderTheUserStayEmpty) {
  makeStands(6);
  parking_percentage.value = 100;
  for (int stand = 1; stand <= 6; ++stand) {
    addOption(stand, {20});
  }
  g_reservedStand = "S2";
  g_userOnGround = true;
  g_userPosition.latitude = g_stands[4].latitude;  // S5
  g_userPosition.longitude = g_stands[4].longitude;
  gf_calculateStaticParking();
  EXPECT_THAT(candidateStands(), UnorderedElementsAre(1, 3, 4, 6));
  EXPECT_TRUE(g_stands[1].reserved);
  EXPECT_TRUE(g_stands[4].reserved);
}

// ---- the parked traffic ---------------------------------------------------------------

class ParkedTrafficMatch : public StaticParkingTest {
 protected:
  // A parked report on the stand, `age` half hours old.
  static ParkedTrafficRecord& report(const std::string& callsign, std::uint32_t hexId, int standIndex, int age,
                                     const std::string& registration = "") {
    // Stand numbers start at 1 and the vector at 0, hence the subtraction below. The stands must
    // be made first, or at() throws.
    ParkedTrafficRecord& record = g_trafficClient.parkedRecords.emplace_back();
    record.icaoType = "B738";
    record.callsign = callsign;
    record.registration = registration;
    record.hexId = hexId;
    record.fit = age;
    // The reported name never equals a stand's own, "P1" against "S1", so a match in these tests
    // has to come from the position.
    record.stand = "P" + std::to_string(standIndex);
    const Stand& stand = g_stands.at(static_cast<std::size_t>(standIndex - 1));
    // The shift goes towards the next stand but stays under half of the 0.0009 degree spacing. The
    // report is outside the 20 m radius, yet its own stand is about 33 m away and the next about
    // 67 m.
    record.latitude = stand.latitude + 0.0003;  // about 33 m off
    record.longitude = stand.longitude;
    return record;
  }
};

// With 100 % wanted on ten stands the number is no limit, so each report that drops out does so
// for its own reason. Live traffic excludes a report by any one of three keys: hex id, callsign
// with a trailing underscore, or registration. KLM1 and N123AB remain, and an age of 5 half hours
// does not rule the latter out.
TEST_F(ParkedTrafficMatch, UsableReportsBecomeCandidatesOnTheirStands) {
  makeStands(10);
  parking_percentage.value = 100;
  g_liveHexIds = {0x400002};
  g_liveCallsigns = {"KLM3_"};
  addLive("TRA4", 0x500004, 0, kTaxiOut).registration = "PH-XRA";
  report("KLM1", 0x400001, 1, 2);
  report("KLM2", 0x400002, 2, 0);           // flies live
  report("KLM3", 0x400003, 3, 0);           // its ghost flies live
  report("TRA9", 0x400004, 4, 0, "PH-XRA");  // the live aircraft's registration
  report("", 0x400005, 5, 0);               // no callsign: never used
  report("N123AB", 0x400006, 6, 5);
  ParkedTrafficRecord& far = report("KLM7", 0x400007, 7, 0);
  far.latitude += 0.01;  // a kilometre from any stand
  gf_matchParkedTraffic();

  ASSERT_EQ(g_parkCandidates.size(), 2U);
  const ParkCandidate& first = g_parkCandidates[0];
  EXPECT_EQ(first.standIndex, 1);
  EXPECT_EQ(first.hexId, 0x400001);
  // The report's age is carried over as the candidate's offset.
  EXPECT_EQ(first.offset, 2);
  EXPECT_EQ(first.fromOptions, 0);
  EXPECT_EQ(first.airline, "KLM");  // from the callsign
  EXPECT_TRUE(first.stays);
  EXPECT_EQ(g_parkCandidates[1].airline, "PVT");
  EXPECT_EQ(g_parkCandidates[1].standIndex, 6);
  EXPECT_TRUE(g_stands[0].taken);
  EXPECT_TRUE(logHas(
      fmt::format("          [P7        :   400007 KLM7                  ===> could not find a stand for PT's {}]",
                  gf_latLonText(far.latitude, far.longitude))));
}

// Three runs over the same five reports. The first stops at 30 % of ten stands. The second ignores
// the wanted number because parked traffic is the sole source. The third switches that off again
// with the cap still at 0, so nothing is taken.
TEST_F(ParkedTrafficMatch, WantedNumberLimitsAllButParkTrafficOnly) {
  makeStands(10);  // three wanted
  for (int i = 1; i <= 5; ++i) {
    report("KLM" + std::to_string(i), 0x400000 + i, i, 0);
  }
  gf_matchParkedTraffic();
  EXPECT_EQ(g_parkCandidates.size(), 3U);

  // The marks and candidates of the previous run are cleared so that the stands are free again and
  // the size counts this run alone.
  for (Stand& stand : g_stands) {
    stand.taken = false;
    stand.adjacentBlocked = false;
  }
  g_parkCandidates.clear();
  RT_PARKTRAFFIC_ONLY.value = true;
  CUSTOM_MAX_PARK.value = 0;  // nothing wanted, yet every report is used
  gf_matchParkedTraffic();
  EXPECT_EQ(g_parkCandidates.size(), 5U);

  g_parkCandidates.clear();
  RT_PARKTRAFFIC_ONLY.value = false;
  for (Stand& stand : g_stands) {
    stand.taken = false;
  }
  gf_matchParkedTraffic();
  EXPECT_TRUE(g_parkCandidates.empty());
}

// A report of age 1 seen from slot 20 dates from slot 19. The static aircraft parked in slot 18 is
// older and gives way, the one of slot 20 is newer and stays, and the one of slot 19 is a tie,
// which goes to the report. Those that give way are marked removed and also listed for removal.
TEST_F(ParkedTrafficMatch, StaticAircraftGivesWayToANewerReportOrStays) {
  makeStands(10);
  parking_percentage.value = 100;
  // Parked at 09:00, at 10:00 and at 09:30; all three stands now reported
  // taken by another aircraft, seen at 09:30.
  addStatic("DLH1*", 1, 0, WeekSlot{3, 18}, 71).parkedHexId = 0x3c0001;
  addStatic("DLH2*", 2, 0, WeekSlot{3, 20}, 72).parkedHexId = 0x3c0002;
  addStatic("DLH3*", 3, 0, WeekSlot{3, 19}, 73).parkedHexId = 0x3c0003;
  report("KLM1", 0x400001, 1, 1);
  report("KLM2", 0x400002, 2, 1);
  report("KLM3", 0x400003, 3, 1);
  gf_matchParkedTraffic();

  ASSERT_EQ(g_parkCandidates.size(), 3U);
  EXPECT_EQ(g_parkCandidates[0].callsign, "KLM1");
  EXPECT_EQ(g_staticAircraft[0].simState, kRemoved);
  // Seen in the half hour it came: the report is the newer one.
  EXPECT_EQ(g_parkCandidates[2].callsign, "KLM3");
  EXPECT_EQ(g_staticAircraft[2].simState, kRemoved);
  ASSERT_EQ(g_staticsToRemove.size(), 2U);
  EXPECT_EQ(g_staticsToRemove[0].shownCallsign, "DLH1*");
  EXPECT_EQ(g_staticsToRemove[1].shownCallsign, "DLH3*");
  // The younger static aircraft stays, represented by its own hex id.
  const ParkCandidate& kept = g_parkCandidates[1];
  // The kept aircraft goes into the candidates without the asterisk of its static callsign, and
  // its offset is 20 - 20 = 0, from its own parking slot instead of the report's.
  EXPECT_EQ(kept.callsign, "DLH2");
  EXPECT_EQ(kept.hexId, 0x3c0002);
  EXPECT_EQ(kept.standIndex, 2);
  EXPECT_EQ(kept.offset, 0);
  EXPECT_EQ(g_staticAircraft[1].simState, kInSimulator);
}

// Both aircraft parked in slot 20 and the reports date from slot 19, so by age alone the aircraft
// would keep their stands. One is already removed, the other is still being created but flagged
// for removal, and either state takes it out of the comparison.
TEST_F(ParkedTrafficMatch, StaticAircraftOnItsWayOutDecidesNothing) {
  makeStands(10);
  parking_percentage.value = 100;
  addStatic("DLH1*", 1, 0, WeekSlot{3, 20}, 71).simState = kRemoved;
  AircraftRecord& sent = addStatic("DLH2*", 2, 0, WeekSlot{3, 20}, 0);
  sent.simState = kCreationRequested;
  sent.settleRemoveFlag = true;
  report("KLM1", 0x400001, 1, 1);
  report("KLM2", 0x400002, 2, 1);
  gf_matchParkedTraffic();
  // The reports take both stands; neither aircraft is put back or listed.
  ASSERT_THAT(candidateStands(), ElementsAre(1, 2));
  EXPECT_EQ(g_parkCandidates[0].callsign, "KLM1");
  EXPECT_EQ(g_parkCandidates[1].callsign, "KLM2");
  EXPECT_TRUE(g_staticsToRemove.empty());
}

TEST_F(ParkedTrafficMatch, FullCalculationTakesOutTheStaticAircraftThatGaveWay) {
  makeStands(10);
  addStatic("DLH1*", 1, 0, WeekSlot{3, 18}, 71).parkedHexId = 0x3c0001;
  report("KLM1", 0x400001, 1, 1);
  // The parked traffic cannot be fetched here, so the full calculation is
  // given the list of aircraft that gave way by the match itself.
  gf_matchParkedTraffic();
  // Only the candidates are cleared. The removal list must survive into the calculation, which
  // empties it and queues the simulator object id, here 71.
  g_parkCandidates.clear();
  gf_calculateStaticParking();
  EXPECT_TRUE(g_staticsToRemove.empty());
  EXPECT_THAT(g_removeIdQueue, ElementsAre(71U));
}

// Half wingspans are in nautical miles: 0.03 is about 56 m, so two side by side need about 111 m.
// The first report takes its stand and thereby blocks the second, although 100 % is wanted. The
// radius is raised to the same 0.03, so the aircraft is no wider than its own stand.
TEST_F(ParkedTrafficMatch, NeighbourWithTooWideAWingBlocksTheReport) {
  makeStands(10);
  parking_percentage.value = 100;
  g_stands[0].adjacent = {2};
  g_stands[1].adjacent = {1};
  g_dbHalfWingspans["B738"] = 0.03;  // together wider than the 100 m between the stands
  g_stands[0].radius = 0.03;
  g_stands[1].radius = 0.03;
  report("KLM1", 0x400001, 1, 0);
  report("KLM2", 0x400002, 2, 0);
  gf_matchParkedTraffic();
  EXPECT_THAT(candidateStands(), ElementsAre(1));
}

// ---- the controls ---------------------------------------------------------------------

TEST_F(StaticParkingTest, ParkingControlsCloseAndOpen) {
  // A window with the parking controls and two that the parking leaves alone.
  static const ATOM registered = registerWindowClass(L"HalcyraParkingControls", DefWindowProcW);
  // The static keeps the registration to once per process, as a window class name can be
  // registered only once.
  ASSERT_NE(registered, 0);
  const HWND window = CreateWindowExW(0, L"HalcyraParkingControls", L"HLCR", WS_CAPTION, 0, 0, 880, 516, nullptr,
                                      nullptr, nullptr, nullptr);
  // The functions under test take no window argument; they find the controls through this global.
  g_wndProcHwnd = window;
  const std::vector<const ParameterControl*> parkingOptions = {&parking_percentage, &INITIAL_LOAD_ONLY, &PARK_FAKE,
                                                               &PARK_SOFT,          &MAX_FIT_FL,        &WEEK};
  const std::vector<const ParameterControl*> alwaysOpened = {&CUSTOM_MAX_PARK, &RT_PARKTRAFFIC_ONLY,
                                                             &g_flushStaticButton, &g_rereadButton};
  const std::vector<const ParameterControl*> others = {&MAX_LIVE, &g_unblockButton};
  std::vector<HWND> controls;
  for (const auto* list : {&parkingOptions, &alwaysOpened, &others}) {
    for (const ParameterControl* control : *list) {
      // For a child window the menu argument carries the control id, which GetDlgItem looks up
      // later. The buttons start out enabled.
      CreateWindowExW(0, L"button", L"", WS_CHILD | WS_VISIBLE, 0, 0, 12, 12, window,
                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(control->controlId)), nullptr, nullptr);
    }
  }
  const auto enabled = [window](const ParameterControl* control) {
    return IsWindowEnabled(GetDlgItem(window, control->controlId)) != FALSE;
  };

  // The second pass starts from the controls the first one opened, so the closing is tested from
  // an enabled state both times.
  for (const bool parkTrafficOnly : {false, true}) {
    SCOPED_TRACE(parkTrafficOnly);
    RT_PARKTRAFFIC_ONLY.value = parkTrafficOnly;
    gf_disableParkingControls();
    EXPECT_TRUE(g_parkingBusy.load());
    for (const auto* list : {&parkingOptions, &alwaysOpened}) {
      for (const ParameterControl* control : *list) {
        EXPECT_FALSE(enabled(control)) << control->controlId;
      }
    }
    for (const ParameterControl* control : others) {
      EXPECT_TRUE(enabled(control)) << control->controlId;
    }
    gf_enableParkingControls();
    EXPECT_FALSE(g_parkingBusy.load());
    EXPECT_EQ(g_mainWindow.renewalMinutes, 19);
    for (const ParameterControl* control : alwaysOpened) {
      EXPECT_TRUE(enabled(control)) << control->controlId;
    }
    // With parked traffic only the parking options have nothing to act on.
    for (const ParameterControl* control : parkingOptions) {
      EXPECT_EQ(enabled(control), !parkTrafficOnly) << control->controlId;
    }
  }
  // The global is reset before the window goes, so that no later code is left with a destroyed
  // handle.
  g_wndProcHwnd = nullptr;
  DestroyWindow(window);
}

// Slot 20 is logged as 10.5 hours, the end of the half hour from 10:00. An empty line sets the
// entry apart, and just the end of the entry is compared.
TEST_F(StaticParkingTest, WeekSlotIsLoggedWithItsDayAndHours) {
  EXPECT_EQ(gf_logWeekSlotNow(), kNow);
  const std::vector<std::string> lines = logLines();
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_THAT(lines.back(), testing::EndsWith(" (utc) It is day 3 (Wednesday), 10.5 hours"));
}

}  // namespace
