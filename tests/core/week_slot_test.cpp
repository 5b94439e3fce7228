#include "core/week_slot.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/replay_clock.h"
#include "core/time_text.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using hcy::test::loggedLines;

constexpr std::time_t kFriday0800 = 1745568000;  // Fri 2025-04-25 08:00:00 UTC

constexpr std::uint32_t kMon = 1, kTue = 2, kWed = 3, kSat = 6, kSun = 7;

TEST(WeekSlot, WeekdayInTheLowWordSlotInTheHighWord) {
  const WeekSlot slot(5, 28);
  EXPECT_EQ(slot.value, (28ULL << 32) + 5);
  EXPECT_EQ(slot.weekday(), 5U);
  EXPECT_EQ(slot.slot(), 28U);
  EXPECT_EQ(WeekSlot{}.weekday(), 0U);  // no valid day
}

class WeekSlotNow : public ::testing::Test {
 protected:
  void TearDown() override {
    g_rtProfessional = false;
    g_timeOffsetActive = false;
    g_replayTime = 0.0;
  }
};

TEST_F(WeekSlotNow, FollowsTheReplayClock) {
  struct Case {
    std::time_t time;
    std::uint32_t weekday;
    std::uint32_t slot;
  };
  g_rtProfessional = true;
  g_timeOffsetActive = true;
  const std::time_t sunday = kFriday0800 + 2 * 86400 - 8 * 3600;  // Sun 2025-04-27 00:00
  for (const Case c : {Case{kFriday0800, 5, 16}, Case{kFriday0800 + 6 * 3600, 5, 28},
                       Case{sunday + 86399, kSun, 47}, Case{sunday + 86400, kMon, 0},
                       Case{sunday + 86400 + 30 * 60, kMon, 1}, Case{sunday - 1, kSat, 47}}) {
    g_replayTime = static_cast<double>(c.time);
    EXPECT_EQ(gf_weekSlotNow(), WeekSlot(c.weekday, c.slot)) << gf_utcTimeText(c.time);
  }
}

TEST_F(WeekSlotNow, SystemTimeWithoutTheReplayClock) {
  g_rtProfessional = true;
  g_timeOffsetActive = true;
  g_replayTime = 0.0;
  const auto expected = [](std::time_t time) {
    std::tm calendar{};
    gmtime_r(&time, &calendar);
    return WeekSlot(calendar.tm_wday == 0 ? 7 : calendar.tm_wday, calendar.tm_hour * 2 + calendar.tm_min / 30);
  };
  const auto before = static_cast<std::time_t>(hcy::systemEpochSeconds());
  const WeekSlot now = gf_weekSlotNow();
  const auto after = static_cast<std::time_t>(hcy::systemEpochSeconds());
  EXPECT_TRUE(now == expected(before) || now == expected(after)) << now.weekday() << " " << now.slot();
}

TEST(WeekSlotDistance, HalfHoursFromTheEarlierToTheLater) {
  struct Case {
    WeekSlot a;
    WeekSlot b;
    int distance;
  };
  for (const Case c : {
           Case{{kSun, 47}, {kMon, 0}, 1},      // the week wraps from Sunday to Monday
           Case{{kMon, 10}, {kMon, 4}, 6},
           Case{{kTue, 0}, {kMon, 47}, 1},
           Case{{kMon, 47}, {kTue, 0}, 1},
           Case{{kSun, 0}, {kMon, 0}, 48},
           Case{{kSat, 47}, {kSun, 0}, 1},
           Case{{kMon, 0}, {kSat, 0}, 240},     // within the week, not 96 across the wrap
           Case{{kWed, 20}, {kWed, 20}, 0},
           Case{{kMon, 0}, {kSun, 47}, 1},
           Case{{kSun, 47}, {kMon, 47}, 48},
       }) {
    EXPECT_EQ(gf_weekSlotDistance(c.a, c.b), c.distance) << c.a.weekday() << "," << c.a.slot() << " to "
                                                         << c.b.weekday() << "," << c.b.slot();
    EXPECT_EQ(gf_weekSlotDistance(c.b, c.a), c.distance) << "reversed";
  }
}

HalfHourSet setOf(std::initializer_list<int> slots) {
  HalfHourSet set;
  for (int slot : slots) {
    set.set(static_cast<std::size_t>(slot));
  }
  return set;
}

class Hours2Bitset : public hcy::test::InTempFolder {};

TEST_F(Hours2Bitset, ReadsListsLikeStoiAndStopsAtTheFirstBadItem) {
  struct Case {
    const char* text;
    HalfHourSet hours;
    const char* error;  // reason in the log line, nullptr for none
  };
  const Case cases[] = {
      {"3,4,47", setOf({3, 4, 47}), nullptr},
      {"", setOf({}), nullptr},
      {"0", setOf({0}), nullptr},
      {"3,4,", setOf({3, 4}), nullptr},  // a trailing comma adds nothing
      {" 7,\t8", setOf({7, 8}), nullptr},
      {"3x,5", setOf({3, 5}), nullptr},  // reading stops at the first non-digit
      {"+5", setOf({5}), nullptr},
      {"3,48,5", setOf({3}), "invalid bitset position"},
      {"-1,4", setOf({}), "invalid bitset position"},
      {"2147483647", setOf({}), "invalid bitset position"},
      {"-2147483648", setOf({}), "invalid bitset position"},
      {"3,,5", setOf({3}), "invalid stoi argument"},
      {",3", setOf({}), "invalid stoi argument"},
      {"3,x4", setOf({3}), "invalid stoi argument"},
      {"1,-", setOf({1}), "invalid stoi argument"},
      {"1,2147483648", setOf({1}), "stoi argument out of range"},
      {"9,-2147483649", setOf({9}), "stoi argument out of range"},
      {"12,99999999999999999999999", setOf({12}), "stoi argument out of range"},
  };
  for (const Case& c : cases) {
    HalfHourSet hours;
    const auto lines = loggedLines([&] { hours = gf_hours2bitset(c.text); });
    EXPECT_EQ(hours, c.hours) << c.text;
    if (c.error) {
      EXPECT_EQ(lines, std::vector<std::string>{std::string("===> exception ") + c.error + " in lf_hours2bitset"})
          << c.text;
    } else {
      EXPECT_TRUE(lines.empty()) << c.text;
    }
  }
}

TEST_F(Hours2Bitset, ReadsBackWhatBitset2HoursWrites) {
  HalfHourSet all;
  all.set();
  for (const HalfHourSet& hours : {setOf({}), setOf({0}), setOf({47}), setOf({0, 23, 24, 47}), all}) {
    EXPECT_EQ(gf_hours2bitset(gf_bitset2hours(hours)), hours) << gf_bitset2hours(hours);
  }
}

TEST(Bitset2Hours, RisingCommaListWithoutBlanks) {
  EXPECT_EQ(gf_bitset2hours(setOf({14, 15, 16})), "14,15,16");
  EXPECT_EQ(gf_bitset2hours(setOf({47, 0, 9})), "0,9,47");
  EXPECT_EQ(gf_bitset2hours(setOf({})), "");
}

}  // namespace
