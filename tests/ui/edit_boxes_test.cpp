// Values typed into the window's edit boxes, taking effect on Enter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "airports/airport_data.h"
#include "airports/apf_state.h"
#include "engine/park_airports.h"
#include "app/startup.h"
#include "app/tick_loop.h"
#include "core/window_state.h"
#include "feed/rt_client.h"
#include "main_window_fixture.h"
#include "ui/edit_boxes.h"

namespace {

class EditBoxTest : public hcy::test::MainWindowTest {
 protected:
  void TearDown() override {
    g_apfLoaded = false;
    MainWindowTest::TearDown();
  }

  static bool logStartsWith(const std::string& start) {
    const std::vector<std::string> lines = logLines();
    return std::any_of(lines.begin(), lines.end(), [&start](const std::string& l) { return l.rfind(start, 0) == 0; });
  }
};

struct IntCase {
  const char* name;
  const char* typed;
  int value;      // in force afterwards
  const char* stored;
  const char* info;
  const char* logged;  // a log line that starts so; "" = none expected
};

class IntBoxTest : public EditBoxTest, public testing::WithParamInterface<IntCase> {};

// AIRPORT_RANGE: 20 nm by default, 8..30.
TEST_P(IntBoxTest, TypedTextBecomesTheValueInForce) {
  const IntCase& c = GetParam();
  enter(AIRPORT_RANGE, c.typed);
  EXPECT_EQ(AIRPORT_RANGE.value.load(), c.value);
  EXPECT_EQ(storedValue("AIRPORT_RANGE"), c.stored);
  EXPECT_EQ(boxText(AIRPORT_RANGE), std::to_string(c.value));  // what is in force, also after a rejection
  EXPECT_EQ(infoText(), c.info);
  if (*c.logged != '\0') {
    EXPECT_TRUE(logStartsWith(c.logged)) << c.logged;
  }
  EXPECT_EQ(win32_standin::beepCount(control(AIRPORT_RANGE)), 0);  // Enter never reaches the box
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntBoxTest,
    testing::Values(IntCase{"TrailingLetters", "12abc", 12, "12", "The new AIRPORT_RANGE is 12", ""},
                    IntCase{"LeadingBlanks", "  25", 25, "25", "The new AIRPORT_RANGE is 25", ""},
                    IntCase{"Clamped", "99", 30, "30", "The new AIRPORT_RANGE is 30", ""},
                    IntCase{"NoNumber", "abc", 20, "20", "invalid input: abc", "invalid input: abc"},
                    IntCase{"BeyondInt", "99999999999", 20, "20", "", "===> procesTbInt exception "},
                    IntCase{"Same", "20", 20, "20", "Same AIRPORT_RANGE value 20, no changes made",
                            "Same AIRPORT_RANGE value 20, no changes made"}),
    [](const testing::TestParamInfo<IntCase>& param) { return param.param.name; });

TEST_F(EditBoxTest, EmptiedBoxGoesBackToItsDefault) {
  AIRPORT_RANGE.value = 12;
  AIRPORT_RANGE.save();
  enter(AIRPORT_RANGE, "");
  EXPECT_EQ(AIRPORT_RANGE.value.load(), 20);
  EXPECT_EQ(storedValue("AIRPORT_RANGE"), "20");
}

TEST_F(EditBoxTest, TextThatIsNotUtf16IsLoggedAndTheValueStays) {
  const HWND box = control(AIRPORT_RANGE);
  EnableWindow(box, TRUE);
  const wchar_t lone[] = {static_cast<wchar_t>(0xD800), L'1', 0};
  SetWindowTextW(box, lone);
  win32_standin::pressEnter(box);
  EXPECT_EQ(AIRPORT_RANGE.value.load(), 20);
  EXPECT_EQ(boxText(AIRPORT_RANGE), "20");
  EXPECT_TRUE(logStartsWith("Invalid UTF-16"));
}

TEST_F(EditBoxTest, MatchingDepthRaisedAsksForARematch) {
  MATCHING_DEPTH.value = 2;
  enter(MATCHING_DEPTH, "200");
  EXPECT_EQ(MATCHING_DEPTH.value.load(), 4);
  EXPECT_EQ(infoText(), "The new MATCHING_DEPTH is 4");
  EXPECT_TRUE(g_rematchRequest.exchange(false));
  enter(MATCHING_DEPTH, "4");
  EXPECT_EQ(infoText(), "Same MATCHING_DEPTH value 4, no changes made");
  EXPECT_FALSE(g_rematchRequest.load());
  enter(MATCHING_DEPTH, "1");  // lowered: no rematch
  EXPECT_FALSE(g_rematchRequest.load());
}

TEST_F(EditBoxTest, EmptiedParkingBoxesAskForAParkingResponse) {
  g_apfLoaded = true;
  g_tickCounter = 30;
  parking_percentage.value = 30;
  enter(parking_percentage, "");
  EXPECT_EQ(parking_percentage.value.load(), 0);
  EXPECT_NE(storedValue("parking_percentage"), "0");  // held in memory only
  EXPECT_EQ(infoText(), "HLCR will respond in 15 seconds ...");
  EXPECT_TRUE(g_parkingRenewal.exchange(false));
  enter(parking_percentage, "55");  // a number typed is not saved either
  EXPECT_EQ(parking_percentage.value.load(), 55);
  EXPECT_NE(storedValue("parking_percentage"), "55");
  EXPECT_TRUE(g_parkingRenewal.exchange(false));
  CUSTOM_MAX_PARK.value = 40;
  CUSTOM_MAX_PARK.save();
  enter(CUSTOM_MAX_PARK, "");
  EXPECT_EQ(CUSTOM_MAX_PARK.value.load(), -1);
  EXPECT_EQ(storedValue("CUSTOM_MAX_PARK"), "-1");
  EXPECT_TRUE(g_parkingRenewal.load());
  EXPECT_TRUE(g_apfSettingsChanged.load());
}

TEST_F(EditBoxTest, ParkingResponseNeedsAParkAirportFileAndCountsToTheNextBoundary) {
  gf_parkingWillRespond();
  EXPECT_FALSE(g_parkingRenewal.load());
  g_apfLoaded = true;
  g_tickCounter = 29;
  gf_parkingWillRespond();
  EXPECT_EQ(infoText(), "HLCR will respond in 1 second ...");
  EXPECT_TRUE(g_parkingRenewal.exchange(false));
  INITIAL_LOAD_ONLY.value = true;
  gf_parkingWillRespond();
  EXPECT_EQ(infoText(), "");
  EXPECT_FALSE(g_parkingRenewal.load());
}

TEST_F(EditBoxTest, LateralRangeSetsTheQueryRange) {
  enter(LATERAL_RANGE, "25");
  EXPECT_EQ(g_lateralRangeNm.load(), 25.0);
  EXPECT_EQ(g_rangeMetres.load(), 56300);
  EXPECT_EQ(storedValue("LATERAL_RANGE"), "25");
  EXPECT_FALSE(g_rangeAtMinimum.load());
  // With the automatic range on, 10 nm is the range at its minimum.
  AUTO_RANGE.value = true;
  enter(LATERAL_RANGE, "10");
  EXPECT_TRUE(g_rangeAtMinimum.load());
  enter(LATERAL_RANGE, "11");
  EXPECT_FALSE(g_rangeAtMinimum.load());
}

TEST_F(EditBoxTest, MaxLiveTrimsOnTheMainLoopAndIsKeptAsTheUsersOwn) {
  enter(MAX_LIVE, "50");
  EXPECT_TRUE(g_trimToMaxLiveRequest.exchange(false));
  EXPECT_EQ(g_userMaxLive.load(), 50);
  g_apfLoaded = true;  // a park airport's own value is not the user's
  enter(MAX_LIVE, "20");
  EXPECT_EQ(g_userMaxLive.load(), 50);
  EXPECT_TRUE(g_apfSettingsChanged.load());
}

TEST_F(EditBoxTest, TimeShiftOfThirtyDaysIsHeldAtFourWeeks) {
  enter(TIME_SHIFT_DAYS, "28");  // exactly the limit
  EXPECT_EQ(g_trafficClient.toffset.load(), 40320);
  EXPECT_FALSE(logHas("Time shifting is limited to 4 weeks"));
  g_timeShiftRemovalRequest = false;
  gf_setTimeShift(0, true);
  enter(TIME_SHIFT_DAYS, "30");
  EXPECT_EQ(g_trafficClient.toffset.load(), 40320);
  EXPECT_EQ(g_weatherClient.toffset.load(), 40320);
  EXPECT_EQ(storedValue("TIME_SHIFT_DAYS"), "28");
  EXPECT_EQ(storedValue("TIME_SHIFT_HOURS"), "0");
  EXPECT_EQ(infoText(), "Time shifted 40320 minutes");
  EXPECT_TRUE(g_timeShiftRemovalRequest.exchange(false));  // the aircraft go out on the main loop
  // An emptied hours box beside 28 days names the shift in force: nothing
  // to say, nothing to do.
  enter(TIME_SHIFT_HOURS, "");
  EXPECT_FALSE(logHas("Time shifting is limited to 4 weeks"));
  EXPECT_FALSE(g_timeShiftRemovalRequest.load());
  // Hours on top of 28 days would pass the limit: the shift stays what it
  // is, and so do the aircraft.
  enter(TIME_SHIFT_HOURS, "5");
  EXPECT_TRUE(logHas("Time shifting is limited to 4 weeks"));
  EXPECT_EQ(g_trafficClient.toffset.load(), 40320);
  EXPECT_EQ(boxText(TIME_SHIFT_HOURS), "0");
  EXPECT_EQ(storedValue("TIME_SHIFT_HOURS"), "0");
  EXPECT_FALSE(g_timeShiftRemovalRequest.load());
  EXPECT_EQ(infoText(), "The new TIME_SHIFT_HOURS is 5");
}

TEST_F(EditBoxTest, OneMinuteHasNoPluralAndZeroEmptiesTheBoxes) {
  enter(TIME_SHIFT_MINS, "1");
  EXPECT_EQ(infoText(), "Time shifted 1 minute");
  g_timeShiftRemovalRequest = false;
  gf_setTimeShift(0, true);
  EXPECT_EQ(infoText(), "Time shift = 0");
  EXPECT_EQ(boxText(TIME_SHIFT_MINS), "");
  EXPECT_FALSE(g_timeShiftRemovalRequest.load());  // quiet
  EXPECT_EQ(g_trafficClient.toffset.load(), 0);
}

// The boxes show nothing while the shift is 0; Enter there must not take
// every aircraft out for an unchanged shift.
TEST_F(EditBoxTest, EnterInAnEmptyTimeBoxWithoutAShiftChangesNothing) {
  enter(TIME_SHIFT_HOURS, "");
  EXPECT_FALSE(g_timeShiftRemovalRequest.load());
  EXPECT_EQ(g_trafficClient.toffset.load(), 0);
}

struct FitCase {
  const char* name;
  const char* typed;
  float hours;
  int halfHours;
};

class MaxFitTest : public EditBoxTest, public testing::WithParamInterface<FitCase> {};

TEST_P(MaxFitTest, HoursLandOnTheNearestHalfHour) {
  const FitCase& c = GetParam();
  g_apfLoaded = true;
  enter(MAX_FIT_FL, c.typed);
  EXPECT_EQ(MAX_FIT_FL.value.load(), c.hours);
  EXPECT_EQ(MAX_FIT.value.load(), c.halfHours);
  EXPECT_EQ(storedValue("MAX_FIT"), std::to_string(c.halfHours));
}

INSTANTIATE_TEST_SUITE_P(Cases, MaxFitTest,
                         testing::Values(FitCase{"BelowRange", "0.2", 0.5F, 0}, FitCase{"AboveRange", "24.3", 24.0F, 47},
                                         FitCase{"RoundsUp", "10.3", 10.5F, 20},
                                         FitCase{"RoundsDown", "10.2", 10.0F, 19}, FitCase{"Empty", "", 24.0F, 47}),
                         [](const testing::TestParamInfo<FitCase>& param) { return param.param.name; });

TEST_F(EditBoxTest, MaxFitOnlyActsWithAParkAirportFileAndRefusesNonNumbers) {
  enter(MAX_FIT_FL, "10");
  EXPECT_EQ(MAX_FIT.value.load(), 47);
  EXPECT_EQ(boxText(MAX_FIT_FL), "10");  // left as typed
  g_apfLoaded = true;
  enter(MAX_FIT_FL, "nan");
  EXPECT_EQ(MAX_FIT.value.load(), 47);
  EXPECT_TRUE(logStartsWith("procesTbFloat exception "));
  enter(MAX_FIT_FL, "12");
  EXPECT_EQ(infoText(), "HLCR will respond in 15 seconds ...");
  EXPECT_EQ(boxText(MAX_FIT_FL), "12");
}

TEST_F(EditBoxTest, BlockCallsignChecksAndStoresCapitals) {
  enter(BLOCK_CALLSIGN, "abc");
  EXPECT_EQ(infoText(), "callsign \"abc\" is not valid");
  EXPECT_EQ(BLOCK_CALLSIGN.value(), "");
  enter(BLOCK_CALLSIGN, "klm123456");  // 9 characters
  EXPECT_EQ(infoText(), "callsign \"klm123456\" is not valid");
  EXPECT_EQ(BLOCK_CALLSIGN.value(), "");
  enter(BLOCK_CALLSIGN, "klm1234");
  EXPECT_EQ(BLOCK_CALLSIGN.value(), "KLM1234");
  EXPECT_EQ(storedValue("BLOCK_CALLSIGN"), "KLM1234");
  EXPECT_EQ(boxText(BLOCK_CALLSIGN), "KLM1234");
  EXPECT_TRUE(win32_standin::isEnabled(control(g_unblockButton)));
  EXPECT_TRUE(logHas("live aircraft with callsign \"KLM1234\" will be blocked"));
  EXPECT_TRUE(g_blockCallsignChanged.exchange(false));
  enter(BLOCK_CALLSIGN, "KLM1234");
  EXPECT_EQ(infoText(), "callsign \"KLM1234\" was already set ...");
  EXPECT_FALSE(g_blockCallsignChanged.load());
  enter(BLOCK_CALLSIGN, "");
  EXPECT_EQ(BLOCK_CALLSIGN.value(), "");
  EXPECT_EQ(infoText(), "no more blocking of live aircraft \"KLM1234\"");
  EXPECT_TRUE(g_blockCallsignChanged.load());
}

// Characters, not bytes: "ÄÖÜ" is 3 characters in 6 bytes, "ÄÖÜÅÆØ12" 8 in 14.
TEST_F(EditBoxTest, CallsignAndDestinationLengthsCountCharacters) {
  enter(BLOCK_CALLSIGN, "\u00c4\u00d6\u00dc");
  EXPECT_EQ(infoText(), "callsign \"\u00c4\u00d6\u00dc\" is not valid");
  enter(BLOCK_CALLSIGN, "\u00c4\u00d6\u00dc\u00c5\u00c6\u00d812");
  EXPECT_EQ(BLOCK_CALLSIGN.value(), "\u00c4\u00d6\u00dc\u00c5\u00c6\u00d812");
  enter(DESTINATION, "\u00c4\u00d6\u00dcX");  // 4 characters: looked up, and unknown
  EXPECT_EQ(infoText(), "destination \"\u00c4\u00d6\u00dcX\" is unknown ...");
  enter(DESTINATION, "\u00c4\u00d6");  // 2 characters in 4 bytes
  EXPECT_EQ(infoText(), "destination \"\u00c4\u00d6\" is not valid");
}

TEST_F(EditBoxTest, DestinationIsLookedUpAndHandedToTheMainLoop) {
  g_airports = {Airport{"EHAM", "AMS", 52.3, 4.76, -11.0F}};
  EnableWindow(control(g_rereadButton), TRUE);
  enter(DESTINATION, "EHA");
  EXPECT_EQ(infoText(), "destination \"EHA\" is not valid");
  enter(DESTINATION, "EHAMX");
  EXPECT_EQ(infoText(), "destination \"EHAMX\" is not valid");
  enter(DESTINATION, "zzzz");
  EXPECT_EQ(infoText(), "destination \"ZZZZ\" is unknown ...");
  EXPECT_EQ(boxText(DESTINATION), "");
  enter(DESTINATION, "eham");
  EXPECT_EQ(DESTINATION.value(), "EHAM");
  EXPECT_EQ(storedValue("DESTINATION"), "EHAM");
  EXPECT_EQ(infoText(), "New destination: EHAM");
  EXPECT_FALSE(win32_standin::isEnabled(control(g_rereadButton)));
  // Not on the GUI thread: the park-airport list belongs to the main loop,
  // whose next pass puts the destination first.
  g_parkAirports = {ParkAirportEntry{"EDDF", "", 50.03, 8.57, 0.0}};
  EXPECT_EQ(g_parkAirports.front().icao, "EDDF");
  onMainLoop(gf_tickWork);
  ASSERT_EQ(g_parkAirports.size(), 2U);
  EXPECT_EQ(g_parkAirports.front().icao, "EHAM");
  EXPECT_DOUBLE_EQ(g_parkAirports.front().latitude, 52.3);
  enter(DESTINATION, "EHAM");
  EXPECT_EQ(infoText(), "destination \"EHAM\" was already set ...");
  enter(DESTINATION, "");
  EXPECT_EQ(DESTINATION.value(), "");
  EXPECT_EQ(storedValue("DESTINATION"), "EHAM");  // emptied in memory only
  EXPECT_EQ(infoText(), "destination set to empty");
  EXPECT_TRUE(win32_standin::isEnabled(control(g_rereadButton)));
}

TEST_F(EditBoxTest, ADrivesRootKeepsItsSeparator) {
  // Q:\ is the root of drive Q, Q: its current folder; trailing
  // separators go only from a longer path.
  enter(ALL_INSTALL_PATH, "Q:\\");
  EXPECT_EQ(infoText(), "This install path does not exist: Q:\\");
  enter(ALL_INSTALL_PATH, "Q:\\Sim\\\\");
  EXPECT_EQ(infoText(), "This install path does not exist: Q:\\Sim");
}

TEST_F(EditBoxTest, CallsignToLookUpIsAskedForInCapitals) {
  enter(CALLSIGN_2_OBJECTID, " klm12 ");
  EXPECT_EQ(CALLSIGN_2_OBJECTID.value(), "KLM12");
  EXPECT_EQ(boxText(CALLSIGN_2_OBJECTID), "KLM12");
  EXPECT_TRUE(g_lookupCallsignRequest.exchange(false));
  EXPECT_NE(storedValue("CALLSIGN_2_OBJECTID"), "KLM12");
  enter(CALLSIGN_2_OBJECTID, "");
  EXPECT_EQ(CALLSIGN_2_OBJECTID.value(), "");
  EXPECT_FALSE(g_lookupCallsignRequest.load());
}

TEST_F(EditBoxTest, TypingOtherKeysReachesTheBox) {
  const HWND box = control(AIRPORT_HEIGHT);
  EnableWindow(box, TRUE);
  win32_standin::typeText(box, std::string_view("123"));
  EXPECT_EQ(boxText(AIRPORT_HEIGHT), "123");
  EXPECT_EQ(AIRPORT_HEIGHT.value.load(), 18000);  // nothing until Enter
}

}  // namespace
