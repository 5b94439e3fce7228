// The stand model: options, their growth from live aircraft, and the
// searches of the static parking.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "airports/parking_state.h"
#include "airports/stand_options.h"
#include "airports/stands.h"
#include "core/parameters.h"
#include "core/random.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "world/user_position.h"
#include "feed/feed_handover.h"
#include "liveries/aircraft_dbase.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

// Exercises Stand and the functions that work on g_stands: options grow from live aircraft, and
// searches turn options into park candidates. An aircraft and a WeekSlot become an option, and a
// track under the aircraft's hex id remembers its last slot there. A search looks at a slot some
// half hours back, marks the stand it uses as taken and its neighbours as blocked, and appends to
// the caller's list. An option numbered 0 is switched off and ignored. The lists and settings are
// global, so the fixture resets them around each test.
constexpr std::int32_t kHexId = 0x484506;

// The hex id is the same for each aircraft built here, whatever its callsign, so two of them share
// one track on a stand.
LiveAircraft lf_aircraft(const char* callsign = "KLM1234", const char* registration = "PH-BXA") {
  AircraftInfo info;
  info.airline = "KLM";
  info.icaoType = "B738";
  info.callsign = callsign;
  info.registration = registration;
  info.hexId = kHexId;
  return LiveAircraft(PositionSample{}, std::move(info), 0.0);
}

// Airline and type are those of lf_aircraft, so an option made here matches that aircraft even
// without a callsign. It is real unless the last argument says otherwise.
StandOption lf_option(std::int32_t number, std::int32_t day, std::vector<int> slots, const char* callsign = "",
                      const char* callsign2 = "", std::int32_t real = 1) {
  StandOption option;
  option.airline = "KLM";
  option.type = "B738";
  option.callsign = callsign;
  option.callsign2 = callsign2;
  for (int slot : slots) {
    option.hours.set(static_cast<std::size_t>(slot));
  }
  option.number = number;
  option.day = day;
  option.real = real;
  return option;
}

// Reads the bits from slot 0 upwards, so expected lists have to be in ascending order.
std::vector<int> lf_slots(const StandOption& option) {
  std::vector<int> slots;
  for (int i = 0; i < kSlotsPerDay; ++i) {
    if (option.hours.test(static_cast<std::size_t>(i))) {
      slots.push_back(i);
    }
  }
  return slots;
}

class StandModel : public testing::Test {
 protected:
  void SetUp() override { lf_reset(); }
  void TearDown() override { lf_reset(); }

  static void lf_reset() {
    g_stands.clear();
    // The stand last found under the user is remembered apart from g_stands, so clearing the list
    // alone would leave it behind.
    gf_clearNearestStandCache();
    g_userOnGround = false;
    g_learnedChanges = 0;
    g_mainWindow.learnedChanges = 0;
    g_learnedStandSlots.clear();
    g_parkCandidates.clear();
    g_parkedLive.clear();
    g_staticAircraft.clear();
    g_liveCallsigns.clear();
    g_dbRegistrations.clear();
    g_dbHalfWingspans.clear();
    WEEK.value = false;
    HELICOPTERS.value = false;
  }

  // Stands 1..n, 100 m apart along a meridian, without options.
  static void lf_makeStands(int n) {
    // Indexes start at 1, one more than the position in g_stands; adjacent lists and standId use
    // the index. A degree of latitude is about 111 km, which makes 0.0009 the 100 m.
    for (int i = 1; i <= n; ++i) {
      g_stands.emplace_back(i, "S" + std::to_string(i), 52.0 + i * 0.0009, 4.0, 0.0, 0.01);
    }
  }
};

// A calculation or renewal of the static parking starts over: no stand is
// taken, reserved or blocked, and every option is switched on again.
TEST_F(StandModel, AParkingRunStartsFromFreeStandsWithEveryOptionSwitchedOn) {
  lf_makeStands(3);
  for (Stand& stand : g_stands) {
    stand.taken = true;
    stand.reserved = true;
    stand.adjacentBlocked = true;
    // Switched-off options stand on both sides of a live one, and on two weekdays, so neither
    // position nor day may matter.
    stand.options = {lf_option(0, 1, {5}), lf_option(2, 1, {6}), lf_option(0, 2, {7})};
  }
  gf_freeAllStands();
  gf_switchOnAllOptions();
  for (const Stand& stand : g_stands) {
    SCOPED_TRACE(stand.id);
    EXPECT_FALSE(stand.taken);
    EXPECT_FALSE(stand.reserved);
    EXPECT_FALSE(stand.adjacentBlocked);
    std::vector<std::int32_t> numbers;
    for (const StandOption& option : stand.options) {
      numbers.push_back(option.number);
    }
    // The numbers follow the position: 0, 2, 0 become 1, 2, 3.
    EXPECT_THAT(numbers, testing::ElementsAre(1, 2, 3));
  }
}

// The stand under the user is kept for a position asked again; once the
// stands are forgotten, a new airport's stand at the same place is found.
TEST_F(StandModel, ForgottenStandsAreNotNamedAsTheStandUnderTheUser) {
  g_userOnGround = true;
  lf_makeStands(1);
  // Copied, because the stand it comes from is gone after gf_forgetStands.
  const double latitude = g_stands[0].latitude;
  // This first question is what makes the stand remembered. Without it the last check could not
  // tell a stale name from a fresh search.
  ASSERT_EQ(gf_nearestStandName(latitude, 4.0), "S1");
  gf_forgetStands();
  EXPECT_TRUE(g_stands.empty());
  g_stands.emplace_back(1, "T1", latitude, 4.0, 0.0, 0.01);
  EXPECT_EQ(gf_nearestStandName(latitude, 4.0), "T1");
}

TEST_F(StandModel, AddOptionNumbersAfterTheLastSwitchedOnOption) {
  Stand stand{1, "A1"};
  const LiveAircraft aircraft = lf_aircraft();
  // The trailing underscore of the callsign is dropped before it is stored, and the second
  // callsign stays empty until another flight is seen.
  EXPECT_EQ(stand.addOption(aircraft, true, WeekSlot{3, 20}, "KLM1234_", "PH-BXA"), 1);
  const StandOption& first = stand.options[0];
  EXPECT_EQ(first.callsign, "KLM1234");
  EXPECT_EQ(first.callsign2, "");
  EXPECT_EQ(first.day, 3);
  EXPECT_EQ(lf_slots(first), std::vector<int>{20});
  EXPECT_EQ(first.fromFile, 0);
  EXPECT_EQ(first.real, 1);
  EXPECT_EQ(first.airline, "KLM");

  // Together with the first option the numbers now run 1, 2, 0, 0. The last one switched on is 2,
  // so the new option becomes 3 and takes the place right behind it.
  stand.options.push_back(lf_option(2, 3, {1}));
  stand.options.push_back(lf_option(0, 3, {2}));
  stand.options.push_back(lf_option(0, 3, {3}));
  EXPECT_EQ(stand.addOption(aircraft, false, WeekSlot{4, 0}, "", ""), 3);
  ASSERT_EQ(stand.options.size(), 3U);  // the two switched-off options at the end are gone
  EXPECT_EQ(stand.options[2].real, 0);
}

TEST_F(StandModel, AddOptionTakesAirlineAndTypeOfAKnownRegistration) {
  g_dbRegistrations["PH-BXA"] = RegistrationInfo{"KLM", "B739", "MPH", false};
  g_dbRegistrations["PH-EXA"] = RegistrationInfo{"KLC", "E190", "", false};
  Stand stand{1, "A1"};
  // The registration passed in decides, not the aircraft's: lf_aircraft() is PH-BXA in all three
  // calls, yet the second option gets the data of PH-EXA.
  stand.addOption(lf_aircraft(), true, WeekSlot{1, 0}, "KLM1", "PH-BXA");
  stand.addOption(lf_aircraft(), true, WeekSlot{1, 0}, "KLM2", "PH-EXA");
  stand.addOption(lf_aircraft(), true, WeekSlot{1, 0}, "KLM3", "PH-ZZZ");
  EXPECT_EQ(stand.options[0].airline, "MPH");  // the operator first
  EXPECT_EQ(stand.options[0].type, "B739");
  EXPECT_EQ(stand.options[1].airline, "KLC");
  EXPECT_EQ(stand.options[1].type, "E190");
  EXPECT_EQ(stand.options[2].airline, "KLM");  // unknown: the aircraft's own
  EXPECT_EQ(stand.options[2].type, "B738");
}

TEST_F(StandModel, MarkSlotKeepsTheFirstAndTheLatestOtherCallsign) {
  Stand stand{1, "A1"};
  stand.options.push_back(lf_option(1, 2, {}));
  EXPECT_TRUE(stand.markSlot(WeekSlot{2, 5}, 1, "A"));
  // B becomes the second callsign and C then replaces it. The empty callsign and the repeated A
  // change neither, though their slots 8 and 9 are still set.
  EXPECT_TRUE(stand.markSlot(WeekSlot{2, 6}, 1, "B_"));
  EXPECT_TRUE(stand.markSlot(WeekSlot{2, 7}, 1, "C"));
  EXPECT_TRUE(stand.markSlot(WeekSlot{2, 8}, 1, ""));
  EXPECT_TRUE(stand.markSlot(WeekSlot{2, 9}, 1, "A"));
  EXPECT_EQ(stand.options[0].callsign, "A");
  EXPECT_EQ(stand.options[0].callsign2, "C");
  EXPECT_EQ(lf_slots(stand.options[0]), (std::vector<int>{5, 6, 7, 8, 9}));
  // There is no option numbered 2, which is reported by false, while a slot past the day's last,
  // 47, throws.
  EXPECT_FALSE(stand.markSlot(WeekSlot{2, 10}, 2, "A"));
  EXPECT_THROW(stand.markSlot(WeekSlot{2, 48}, 1, "A"), std::out_of_range);
  stand.options[0].number = 0;
  // Asking for number 0 must not match the option that was just switched off.
  EXPECT_FALSE(stand.markSlot(WeekSlot{2, 10}, 0, "A"));
}

TEST_F(StandModel, QueriesIgnoreSwitchedOffOptions) {
  Stand stand{1, "A1"};
  // The stand gets one real option and one soft one on the same weekday, so each query below can
  // be tried against both kinds.
  stand.options.push_back(lf_option(1, 2, {10}, "KLM1", "KLM2"));
  stand.options.back().registration = "PH-BXA";
  stand.options.push_back(lf_option(2, 2, {47}, "", "", 0));
  stand.options.back().registration = "PH-BXB";
  const LiveAircraft aircraft = lf_aircraft();
  EXPECT_FALSE(stand.isFreeAt(WeekSlot{2, 10}));
  EXPECT_TRUE(stand.isFreeAt(WeekSlot{3, 10}));
  EXPECT_FALSE(stand.isFreeAt(WeekSlot{2, 47}));  // soft options occupy too
  // The second callsign counts as much as the first.
  EXPECT_TRUE(stand.hasRealOptionFor("KLM2", aircraft));
  EXPECT_TRUE(stand.hasRealOptionFor("XXX9", aircraft));  // same airline and type
  // An empty callsign finds nothing, although airline and type would match.
  EXPECT_FALSE(stand.hasRealOptionFor("", aircraft));
  // Around a slot means one half hour to either side: 11 still reaches the option's 10, while 12
  // on the next line does not.
  EXPECT_NE(stand.findRealOptionAround(WeekSlot{2, 11}, "PH-BXA"), nullptr);
  EXPECT_EQ(stand.findRealOptionAround(WeekSlot{2, 12}, "PH-BXA"), nullptr);
  // Slot 0 does reach 47, as the test after this one shows, so the null comes from the option
  // being soft.
  EXPECT_EQ(stand.findRealOptionAround(WeekSlot{2, 0}, "PH-BXB"), nullptr);  // soft
  stand.options[0].number = 0;
  // The slot is still set in the option; the number 0 alone frees the stand.
  EXPECT_TRUE(stand.isFreeAt(WeekSlot{2, 10}));
  EXPECT_EQ(stand.findRealOptionAround(WeekSlot{2, 10}, "PH-BXA"), nullptr);
}

TEST_F(StandModel, TheHalfHoursAroundASlotWrapWithinTheDay) {
  Stand stand{1, "A1"};
  stand.options.push_back(lf_option(1, 2, {47}));
  stand.options.back().registration = "PH-BXA";
  stand.options.push_back(lf_option(2, 2, {46}));
  stand.options.back().registration = "PH-BXB";
  stand.options.push_back(lf_option(3, 2, {0}));
  stand.options.back().registration = "PH-BXC";
  // Around slot 0 lie 47 and 1. The 47 is that of the same weekday, so the match is the evening at
  // the end of the day and not the one before it.
  EXPECT_EQ(stand.findRealOptionAround(WeekSlot{2, 0}, "PH-BXA"), &stand.options[0]);  // 47 is before 0
  // 46 is two half hours from 0, out of reach even with the wrap.
  EXPECT_EQ(stand.findRealOptionAround(WeekSlot{2, 0}, "PH-BXB"), nullptr);
  EXPECT_EQ(stand.findRealOptionAround(WeekSlot{2, 47}, "PH-BXC"), &stand.options[2]);  // 0 is after 47
  EXPECT_EQ(stand.findRealOptionAround(WeekSlot{2, 1}, "PH-BXA"), nullptr);
}

TEST_F(StandModel, RealOptionOfAnArrivalIsRecordedOncePerHalfHour) {
  lf_makeStands(1);
  const LiveAircraft aircraft = lf_aircraft();
  EXPECT_TRUE(gf_addRealOption(1, aircraft, false, WeekSlot{2, 20}, false));
  EXPECT_EQ(g_learnedChanges, 1);
  EXPECT_EQ(g_mainWindow.learnedChanges, 1);
  // The track stores the slot just recorded, so the repeat below can be recognised as the same
  // half hour. It returns false and leaves the counters alone.
  EXPECT_EQ(g_stands[0].realTracks.at(kHexId).slot, (WeekSlot{2, 20}));
  EXPECT_FALSE(gf_addRealOption(1, aircraft, false, WeekSlot{2, 20}, false));
  EXPECT_EQ(g_learnedChanges, 1);
  // The next half hour extends the same option.
  EXPECT_TRUE(gf_addRealOption(1, aircraft, false, WeekSlot{2, 21}, false));
  // The count of options is asserted since a second option for slot 21 would satisfy the return
  // value and the counter just as well.
  ASSERT_EQ(g_stands[0].options.size(), 1U);
  EXPECT_EQ(lf_slots(g_stands[0].options[0]), (std::vector<int>{20, 21}));
  EXPECT_EQ(g_learnedChanges, 2);
}

TEST_F(StandModel, RealOptionNeedsARegistrationACallsignAndAKnownStand) {
  lf_makeStands(1);
  // Each call lacks one thing: the registration, the callsign, and a stand with that index.
  EXPECT_FALSE(gf_addRealOption(1, lf_aircraft("KLM1", ""), false, WeekSlot{2, 20}, false));
  EXPECT_FALSE(gf_addRealOption(1, lf_aircraft("", "PH-BXA"), false, WeekSlot{2, 20}, false));
  EXPECT_FALSE(gf_addRealOption(9, lf_aircraft(), false, WeekSlot{2, 20}, false));
  EXPECT_TRUE(g_stands[0].options.empty());
  EXPECT_EQ(g_learnedChanges, 0);
  // Soft options need only the stands.
  EXPECT_TRUE(gf_addSoftOption(1, lf_aircraft("", ""), false, WeekSlot{2, 20}));
  EXPECT_EQ(g_stands[0].options[0].real, 0);
}

TEST_F(StandModel, OptionsOfTheAirportFileAreNeverExtended) {
  lf_makeStands(1);
  g_stands[0].options.push_back(lf_option(1, 2, {20}));
  g_stands[0].options[0].registration = "PH-BXA";
  g_stands[0].options[0].fromFile = 1;
  // The registration fits and 21 follows 20 directly, yet the option keeps the slots it came with
  // and the call reports false.
  EXPECT_FALSE(gf_addRealOption(1, lf_aircraft(), true, WeekSlot{2, 21}, false));
  EXPECT_EQ(lf_slots(g_stands[0].options[0]), std::vector<int>{20});
}

// A tracked aircraft seen again some half hours later.
struct GapCase {
  const char* name;
  WeekSlot first;
  WeekSlot again;
  std::vector<int> slotsOfDay;  // the slots of again's weekday in its option afterwards
  // Equal to again when the gap was filled, and still equal to first when it was too long.
  WeekSlot trackAfter;
};

class TrackGap : public StandModel, public testing::WithParamInterface<GapCase> {};

TEST_P(TrackGap, FillsOnlyShortGaps) {
  const GapCase& c = GetParam();
  lf_makeStands(1);
  const LiveAircraft aircraft = lf_aircraft();
  // Prepares an option for the weekday of each sighting. When both fall on one weekday the second
  // is removed again, so that back() is the option of again's weekday in every case.
  g_stands[0].options.push_back(lf_option(1, static_cast<std::int32_t>(c.first.weekday()),
                                          {static_cast<int>(c.first.slot())}));
  g_stands[0].options[0].registration = "PH-BXA";
  g_stands[0].options.push_back(lf_option(2, static_cast<std::int32_t>(c.again.weekday()), {}));
  g_stands[0].options[1].registration = "PH-BXA";
  if (c.first.weekday() == c.again.weekday()) {
    g_stands[0].options.pop_back();
  }
  // Put in by hand, so the call below meets a tracked aircraft without a first sighting having
  // run. The change counter thus starts at 0.
  g_stands[0].realTracks[kHexId] = StandTrack{c.first, 1};
  EXPECT_TRUE(gf_addRealOption(1, aircraft, true, c.again, false));
  const StandOption& today = g_stands[0].options.back();
  EXPECT_EQ(lf_slots(today), c.slotsOfDay);
  EXPECT_EQ(g_stands[0].realTracks.at(kHexId).slot, c.trackAfter);
  // One call counts as one change, however many slots it filled.
  EXPECT_EQ(g_learnedChanges, 1);
}

// Gaps of three and five half hours are filled. After seven just the new slot 27 is set and the
// track stays at 20; the exact limit between five and seven is not pinned here. From Sunday 46 to
// Monday 1 is three half hours, and Monday's option gets 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackGap,
    testing::Values(GapCase{"ThreeLater", {2, 20}, {2, 23}, {20, 21, 22, 23}, {2, 23}},
                    GapCase{"FiveLater", {2, 20}, {2, 25}, {20, 21, 22, 23, 24, 25}, {2, 25}},
                    GapCase{"SevenLaterOnlyTheNewSlot", {2, 20}, {2, 27}, {20, 27}, {2, 20}},
                    GapCase{"OverMidnight", {7, 46}, {1, 1}, {0, 1}, {1, 1}}),
    [](const testing::TestParamInfo<GapCase>& param) { return param.param.name; });

TEST_F(StandModel, OverMidnightTheEveningGoesToThePreviousDaysOption) {
  lf_makeStands(1);
  g_stands[0].options.push_back(lf_option(1, 3, {45}));
  g_stands[0].options.push_back(lf_option(2, 4, {}));
  for (StandOption& option : g_stands[0].options) {
    option.registration = "PH-BXA";
  }
  // The last sighting was at 45 on weekday 3. Up to slot 1 of the next day that is four half
  // hours, split at midnight: 46 and 47 go to the first option, 0 and 1 to the second.
  g_stands[0].realTracks[kHexId] = StandTrack{WeekSlot{3, 45}, 1};
  EXPECT_TRUE(gf_addRealOption(1, lf_aircraft(), true, WeekSlot{4, 1}, false));
  EXPECT_EQ(lf_slots(g_stands[0].options[0]), (std::vector<int>{45, 46, 47}));
  // The earlier day's option had no callsign; filling its slots gives it this one too.
  EXPECT_EQ(g_stands[0].options[0].callsign, "KLM1234");
  EXPECT_EQ(lf_slots(g_stands[0].options[1]), (std::vector<int>{0, 1}));
  EXPECT_EQ(g_stands[0].options.size(), 2U);
}

TEST_F(StandModel, LeavingForgetsTheTrack) {
  lf_makeStands(1);
  const LiveAircraft aircraft = lf_aircraft();
  ASSERT_TRUE(gf_addRealOption(1, aircraft, false, WeekSlot{2, 20}, false));
  EXPECT_TRUE(g_stands[0].realTracks.count(kHexId));
  // The last argument says that the aircraft leaves. The gap since 20 is still filled, giving 21
  // and 22, and the track is dropped after that; a later visit then starts without it.
  EXPECT_TRUE(gf_addRealOption(1, aircraft, true, WeekSlot{2, 22}, true));
  EXPECT_EQ(lf_slots(g_stands[0].options[0]), (std::vector<int>{20, 21, 22}));
  EXPECT_FALSE(g_stands[0].realTracks.count(kHexId));
}

TEST_F(StandModel, LearnedSlotIsRefusedWithinThreeHalfHours) {
  // The first note for an id is accepted. From 47, slot 0 is one and slot 1 is two half hours on,
  // both refused; slot 2 is three on and accepted.
  EXPECT_TRUE(gf_noteLearnedSlot(WeekSlot{1, 47}, 7, false));
  EXPECT_FALSE(gf_noteLearnedSlot(WeekSlot{2, 0}, 7, false));  // over midnight
  EXPECT_FALSE(gf_noteLearnedSlot(WeekSlot{2, 1}, 7, false));
  // Refusals leave the note at 47. Had the one at slot 1 moved it, slot 2 would be refused here.
  EXPECT_TRUE(gf_noteLearnedSlot(WeekSlot{2, 2}, 7, false));
  // With true the same slot is accepted again at once, without the waiting time.
  EXPECT_TRUE(gf_noteLearnedSlot(WeekSlot{2, 2}, 7, true));
  // An id keeps one entry, which later slots overwrite.
  EXPECT_EQ(g_learnedStandSlots, (std::vector<std::pair<std::int32_t, std::int32_t>>{{7, 2}}));
}

// testRange: start, offset, bits set; result and carry.
struct RangeCase {
  int start;
  int offset;
  std::vector<int> bits;
  bool found;
  int carry;
};

class TestRange : public testing::TestWithParam<RangeCase> {};

TEST_P(TestRange, LooksBackOverTheDay) {
  const RangeCase& c = GetParam();
  StandOption option = lf_option(1, 1, c.bits);
  // No case expects 99, so a carry that is left unwritten shows up.
  int carry = 99;
  EXPECT_EQ(testRange(option, c.start, c.offset, carry), c.found);
  EXPECT_EQ(carry, c.carry);
}

// From 10 with offset 4 the slots 10 down to 6 are looked at: bit 6 is found, bit 5 is not. In the
// two rows with a positive carry the range passes midnight without a hit; a hit, as with {3, 5,
// {0}}, gives -1. Starts of 48 and -1 lie outside the day and find nothing.
INSTANTIATE_TEST_SUITE_P(Cases, TestRange,
                         testing::Values(RangeCase{3, 5, {}, false, 2}, RangeCase{10, 4, {}, false, -1},
                                         RangeCase{10, 4, {6}, true, -1}, RangeCase{10, 4, {5}, false, -1},
                                         RangeCase{3, 5, {0}, true, -1}, RangeCase{0, 47, {}, false, 46},
                                         RangeCase{48, 1, {}, false, -1}, RangeCase{-1, 1, {}, false, -1}));

// The log is a file in the working folder, so this case gets a folder of its own.
class TestRangeLog : public hcy::test::InTempFolder {};

TEST_F(TestRangeLog, AStartOutsideTheDayIsLogged) {
  StandOption option;
  int carry = 0;
  const auto lines = hcy::test::loggedLines([&] { testRange(option, 48, 2, carry); });
  ASSERT_EQ(lines.size(), 1U);
  // The text between the two ends comes from the exception and may differ between standard
  // libraries, so the line is checked at its start and end.
  EXPECT_THAT(lines[0], testing::StartsWith("===> exception "));
  EXPECT_THAT(lines[0], testing::EndsWith(" in testRange, start: 48, offset: 2"));
}

TEST_F(StandModel, SearchGoesBackOverMidnightAndTakesTheStand) {
  lf_makeStands(2);
  // Names the neighbour by its index, not by its position: 2 is g_stands[1].
  g_stands[0].adjacent = {2};
  g_stands[0].options.push_back(lf_option(1, 7, {47}, "KLM1", "KLM2"));
  g_stands[0].options[0].registration = "PH-BXA";
  g_stands[0].options.push_back(lf_option(2, 1, {0}));  // seen again at midnight: it stays
  std::vector<ParkCandidate> out;
  // Two half hours before Monday slot 1 is Sunday slot 47. The candidate therefore comes from the
  // first option with an offset of 2, although the second holds Monday slot 0, which is nearer.
  gf_searchStands(WeekSlot{1, 1}, 1, 2, out);
  ASSERT_EQ(out.size(), 1U);
  EXPECT_EQ(out[0].standIndex, 1);
  EXPECT_EQ(out[0].offset, 2);
  EXPECT_EQ(out[0].fromOptions, 1);
  // An option holds no hex id, so a candidate made from one has 0.
  EXPECT_EQ(out[0].hexId, 0);
  EXPECT_EQ(out[0].callsign, "KLM1");
  EXPECT_EQ(out[0].callsign2, "KLM2");
  EXPECT_EQ(out[0].registration, "PH-BXA");
  EXPECT_FALSE(out[0].stays);  // slot 2 of Monday is not in the Sunday option
  EXPECT_TRUE(g_stands[0].taken);
  // Blocking the neighbour is what keeps a later search from filling both stands.
  EXPECT_TRUE(g_stands[1].adjacentBlocked);
  // A taken stand is not searched again.
  gf_searchStands(WeekSlot{1, 1}, 1, 2, out);
  EXPECT_EQ(out.size(), 1U);
}

TEST_F(StandModel, StaysWhenTheNextHalfHourIsOccupiedToo) {
  lf_makeStands(2);
  // The slot after the searched one is in the same option here. For the second stand it falls on
  // the next weekday and in another option, and both must count as staying.
  g_stands[0].options.push_back(lf_option(1, 3, {10, 11}, "KLM1", "KLM2"));
  g_stands[1].options.push_back(lf_option(1, 3, {47}, "KLM3", "KLM4"));
  g_stands[1].options.push_back(lf_option(2, 4, {0}));
  std::vector<ParkCandidate> out;
  gf_searchStands(WeekSlot{3, 10}, 1, 0, out);
  ASSERT_EQ(out.size(), 1U);
  EXPECT_TRUE(out[0].stays);
  // The results are appended and the first stand is already taken, so the list grows from one to
  // two.
  gf_searchStands(WeekSlot{3, 47}, 1, 0, out);
  ASSERT_EQ(out.size(), 2U);
  EXPECT_TRUE(out[1].stays);  // Thursday 00:00 holds the same airline and type
}

TEST_F(StandModel, SearchRespectsKindWeekHelipadsAndBlockedStands) {
  lf_makeStands(4);
  g_stands[0].options.push_back(lf_option(1, 2, {5}, "", "", 0));  // soft
  g_stands[1].options.push_back(lf_option(1, 5, {5}));             // another weekday
  g_stands[2].options.push_back(lf_option(1, 2, {5}));
  g_stands[2].helipad = true;
  g_stands[3].options.push_back(lf_option(1, 2, {5}));
  g_stands[3].adjacentBlocked = true;
  std::vector<ParkCandidate> out;
  // None of the four qualifies: the first option is soft, the second is for another weekday, the
  // third stand is a helipad with HELICOPTERS off and the fourth is blocked.
  gf_searchStands(WeekSlot{2, 5}, 1, 0, out);
  EXPECT_TRUE(out.empty());
  // The second argument picks the kind of option: 1 for real, 0 for soft, so now the first stand
  // is found.
  gf_searchStands(WeekSlot{2, 5}, 0, 0, out);
  ASSERT_EQ(out.size(), 1U);
  EXPECT_EQ(out[0].standIndex, 1);

  out.clear();
  // WEEK makes the weekday irrelevant and brings in stand 2, HELICOPTERS brings in stand 3. Stand
  // 4 remains blocked, as no setting lifts that.
  WEEK.value = true;
  HELICOPTERS.value = true;
  gf_searchStands(WeekSlot{2, 5}, 1, 0, out);
  ASSERT_EQ(out.size(), 2U);
  EXPECT_EQ(out[0].standIndex, 2);
  EXPECT_EQ(out[1].standIndex, 3);
}

TEST_F(StandModel, SearchSwitchesOffOptionsWhoseAircraftIsElsewhere) {
  lf_makeStands(6);
  // All six begin with the same option, so what happens to a stand follows from the one detail
  // changed below. Stand 5 is left as it is and is the single one to be used.
  for (Stand& stand : g_stands) {
    stand.options.push_back(lf_option(1, 2, {5}));
  }
  g_stands[0].options[0].callsign = "KLM1";  // flies live (as KLM1_)
  g_stands[5].options[0].callsign = "KLM5";
  g_stands[5].options[0].callsign2 = "KLM6";  // its coupled flight flies live
  // One live callsign carries a trailing underscore and the options do not; the comparison has to
  // look past it, as it does past the star on the static aircraft below.
  g_liveCallsigns = {"KLM1_", "KLM6"};
  g_stands[1].options[0].callsign2 = "KLM2";  // parked live
  g_parkedLive.push_back(ParkedLiveEntry{"KLM2", 9, 10});
  g_stands[2].options[0].registration = "PH-BXC";  // already a candidate
  g_parkCandidates.push_back(ParkCandidate{0, kFromStandOptions, 9, 0, "KLM", "B738", "", "", "PH-BXC", true});
  g_stands[3].options[0].callsign = "KLM4";  // stands as a static from the parked traffic
  AircraftRecord placed;
  placed.callsign = "KLM4*";
  placed.parkKind = kFromParkedReport;
  placed.simState = kInSimulator;
  g_staticAircraft.push_back(placed);
  std::vector<ParkCandidate> out;
  gf_searchStands(WeekSlot{2, 5}, 1, 0, out);
  ASSERT_EQ(out.size(), 1U);
  EXPECT_EQ(out[0].standIndex, 5);
  // These are positions, so 4 is missing because stand 5 did get its aircraft. A stand that loses
  // its option must not stay taken.
  for (int i : {0, 1, 2, 3, 5}) {
    EXPECT_EQ(g_stands[i].options[0].number, 0) << i;
    EXPECT_FALSE(g_stands[i].taken) << i;
  }
  // Switched off stays off: the next search finds nothing there either.
  g_liveCallsigns.clear();
  g_parkedLive.clear();
  out.clear();
  // The live and parked lists are empty now, so the number 0 alone keeps these stands out. Stand 5
  // does not come back either, since it is still taken.
  gf_searchStands(WeekSlot{2, 5}, 1, 0, out);
  EXPECT_TRUE(out.empty());
}

// One airframe seen on two stands at the searched time (a tow, a stand
// change the options kept): the first stand in the search takes it, the
// second one's option is switched off, by registration or by callsign.
TEST_F(StandModel, OneSearchPutsAnAirframeOnOneStandOnly) {
  lf_makeStands(4);
  g_stands[0].options.push_back(lf_option(1, 2, {5}, "KLM1"));
  g_stands[0].options[0].registration = "PH-BXA";
  // The callsign differs from that of stand 1, so this pair can be matched by registration only.
  g_stands[1].options.push_back(lf_option(1, 2, {5}, "KLM9"));
  g_stands[1].options[0].registration = "PH-BXA";  // the same registration
  // The shared DLH5 is the second callsign here and the first on stand 4. Airline and type are
  // equal on all four stands and do not make them one airframe, or stand 3 would be lost too.
  g_stands[2].options.push_back(lf_option(1, 2, {5}, "DLH4", "DLH5"));
  g_stands[3].options.push_back(lf_option(1, 2, {5}, "DLH5"));  // the same callsign
  std::vector<ParkCandidate> out;
  gf_searchStands(WeekSlot{2, 5}, 1, 0, out);
  ASSERT_EQ(out.size(), 2U);
  EXPECT_EQ(out[0].standIndex, 1);
  EXPECT_EQ(out[1].standIndex, 3);
  EXPECT_EQ(g_stands[1].options[0].number, 0);
  EXPECT_EQ(g_stands[3].options[0].number, 0);
  EXPECT_FALSE(g_stands[1].taken);
  EXPECT_FALSE(g_stands[3].taken);
}

TEST_F(StandModel, SearchKeepsTheOptionThatAStaticAircraftShows) {
  lf_makeStands(1);
  // All three options hold the searched slot, so each of them could be shown. The static aircraft
  // on this stand carries KLM2 and settles it.
  g_stands[0].options.push_back(lf_option(1, 2, {5}, "KLM1"));
  g_stands[0].options.push_back(lf_option(2, 2, {5}, "KLM2"));
  g_stands[0].options.push_back(lf_option(3, 2, {5}, "KLM3"));
  AircraftRecord placed;
  placed.callsign = "KLM2*";
  placed.airline = "KLM";
  placed.icaoType = "B738";
  placed.standId = 1;
  placed.parkKind = kFromStandOptions;
  placed.simState = kInSimulator;
  g_staticAircraft.push_back(placed);
  // Repeated in case the pick among equal options is drawn at random: a single round could give
  // KLM2 by luck.
  for (int round = 0; round < 5; ++round) {
    // The search marks the stand as taken, so without this the second round would find nothing.
    g_stands[0].taken = false;
    std::vector<ParkCandidate> out;
    gf_searchStands(WeekSlot{2, 5}, 1, 0, out);
    ASSERT_EQ(out.size(), 1U);
    EXPECT_EQ(out[0].callsign, "KLM2");
  }
}

TEST_F(StandModel, SearchSkipsAStandWhoseNeighbourCarriesTooWideAWing) {
  lf_makeStands(2);
  g_stands[0].adjacent = {2};
  g_stands[0].options.push_back(lf_option(1, 2, {5}));
  // Half wingspans in metres, turned into nautical miles.
  g_dbHalfWingspans = {{"A388", 40.0 / 1852}, {"B738", 17.9 / 1852}};
  AircraftRecord placed;
  placed.icaoType = "A388";
  placed.standId = 2;
  placed.simState = kInSimulator;
  // Stand 2 itself is 100 m away, but the wide aircraft's own position is what is measured. Half
  // spans of 40 m and 17.9 m add up to 57.9 m, far more than the gap.
  placed.standLat = g_stands[0].latitude + 0.0001;  // about 11 m away
  placed.standLon = g_stands[0].longitude;
  g_staticAircraft.push_back(placed);
  std::vector<ParkCandidate> out;
  gf_searchStands(WeekSlot{2, 5}, 1, 0, out);
  EXPECT_TRUE(out.empty());
  g_staticAircraft[0].simState = kCreationRequested;  // not yet in the simulator
  // The same stand is found now, which also shows that the skip before neither took it nor
  // switched its option off.
  gf_searchStands(WeekSlot{2, 5}, 1, 0, out);
  EXPECT_EQ(out.size(), 1U);
}

TEST_F(StandModel, CoupledCallsignsAreFoundWithinTheWindowOfTheDay) {
  lf_makeStands(1);
  g_stands[0].options.push_back(lf_option(1, 4, {19}, "KLM1", "KLM2"));
  // Same flight one half hour later with another coupled callsign, so the result tells which of
  // the two options was used.
  g_stands[0].options.push_back(lf_option(2, 4, {20}, "KLM1", "KLM3"));
  LiveAircraft heavy = lf_aircraft("KLM1_");
  heavy.category = kHeavy;
  // From slot 5 the heavy aircraft reaches the option at 19, 14 half hours ahead. The callsign
  // without its underscore goes to callsignCopy and the coupled one to spare.
  gf_searchForCoupledCsAroundThisTime(WeekSlot{4, 5}, heavy);
  EXPECT_EQ(heavy.callsignCopy, "KLM1");
  EXPECT_EQ(heavy.spare, "KLM2");

  LiveAircraft large = lf_aircraft("KLM1");
  // For this aircraft the window ends ten half hours ahead, short of 19, so spare stays empty.
  gf_searchForCoupledCsAroundThisTime(WeekSlot{4, 5}, large);  // slots 0..15
  EXPECT_EQ(large.spare, "");
  gf_searchForCoupledCsAroundThisTime(WeekSlot{5, 19}, large);  // another weekday
  EXPECT_EQ(large.spare, "");
  // Weekday and slot now match the first option exactly, so the differing airline is the reason
  // that nothing is found.
  large.airline = "MPH";
  gf_searchForCoupledCsAroundThisTime(WeekSlot{4, 19}, large);
  EXPECT_EQ(large.spare, "");
}

TEST(ParkingOrder, MondayFollowsSunday) {
  // Sunday to Monday is the step where comparing weekday numbers would give the wrong order.
  EXPECT_TRUE(gf_parkingLater(WeekSlot{1, 0}, WeekSlot{7, 47}));
  EXPECT_FALSE(gf_parkingLater(WeekSlot{7, 47}, WeekSlot{1, 0}));
  EXPECT_TRUE(gf_parkingLater(WeekSlot{6, 0}, WeekSlot{1, 47}));  // within the week by number
  EXPECT_TRUE(gf_parkingLater(WeekSlot{3, 11}, WeekSlot{3, 10}));
  // Equal slots are not later, but they are not earlier either, as the next line shows.
  EXPECT_FALSE(gf_parkingLater(WeekSlot{3, 10}, WeekSlot{3, 10}));
  EXPECT_TRUE(gf_parkingNotEarlier(WeekSlot{3, 10}, WeekSlot{3, 10}));
  // 1 - 2 is -1, and a day has 48 slots, so it becomes 47 of the day before; from Monday that is
  // weekday 7.
  EXPECT_EQ(gf_parkingGoBack(WeekSlot{1, 1}, 2), (WeekSlot{7, 47}));
  EXPECT_EQ(gf_parkingGoBack(WeekSlot{4, 10}, 3), (WeekSlot{4, 7}));
  // The longest step tried: 0 - 47 + 48 gives slot 1, still just one day back.
  EXPECT_EQ(gf_parkingGoBack(WeekSlot{4, 0}, 47), (WeekSlot{3, 1}));
}

}  // namespace
