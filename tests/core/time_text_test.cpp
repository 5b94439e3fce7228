#include "core/time_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <sstream>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/replay_clock.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using hcy::test::loggedLines;

constexpr std::time_t kFriday0800 = 1745568000;  // Fri 2025-04-25 08:00:00 UTC

// The C library's own conversions, as the reference for ours.
std::string libraryText(std::time_t time, const char* format) {
  std::tm calendar{};
  gmtime_r(&time, &calendar);
  char text[64];
  return std::string(text, std::strftime(text, sizeof text, format, &calendar));
}

TEST(UtcTimeText, CalendarTextWithBlankPaddedDay) {
  EXPECT_EQ(gf_utcTimeText(kFriday0800 + 5 * 60 + 3), "Fri Apr 25 08:05:03 2025");
  EXPECT_EQ(gf_utcTimeText(1743811200), "Sat Apr  5 00:00:00 2025");
  EXPECT_EQ(gf_utcTimeText(0), "Thu Jan  1 00:00:00 1970");
  EXPECT_EQ(gf_utcTimeText(946684799), "Fri Dec 31 23:59:59 1999");
}

TEST(UtcTimeText, AgreesWithAsctimeOverManyDates) {
  // Steps of a prime number of seconds reach every weekday, month and hour.
  for (std::time_t time = 0; time < 4102444800; time += 7919 * 3607) {
    std::tm calendar{};
    gmtime_r(&time, &calendar);
    char reference[32];
    asctime_r(&calendar, reference);
#ifdef _WIN32
    // Microsoft's asctime writes the day with a leading zero; the C
    // standard's form, which ours follows, pads it with a blank.
    if (reference[8] == '0') {
      reference[8] = ' ';
    }
#endif
    EXPECT_EQ(gf_utcTimeText(time) + "\n", reference) << time;
  }
}

TEST(HalfHourSlot, SlotEdgesOfTheDay) {
  struct Case {
    std::time_t time;
    int slot;
  };
  const std::time_t midnight = kFriday0800 - 8 * 3600;
  for (const Case c : {Case{midnight, 0}, Case{midnight + 29 * 60 + 59, 0}, Case{midnight + 30 * 60, 1},
                       Case{midnight + 59 * 60 + 59, 1}, Case{midnight + 3600, 2}, Case{kFriday0800, 16},
                       Case{midnight + 14 * 3600, 28}, Case{midnight + 23 * 3600 + 30 * 60, 47},
                       Case{midnight + 86399, 47}, Case{midnight + 86400, 0}}) {
    EXPECT_EQ(gf_halfHourSlotOf(c.time), c.slot) << gf_utcTimeText(c.time);
  }
}

TEST(DayNames, NamesAndWrongDay) {
  const char* names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  for (int day = 1; day <= 7; ++day) {
    EXPECT_EQ(gf_dayName(day), names[day - 1]);
  }
  for (int day : {0, 8, -1, 100}) {
    EXPECT_EQ(gf_dayName(day), "wrong day") << day;
  }
}

class DecodeDay : public hcy::test::InTempFolder {};

TEST_F(DecodeDay, KnownDaysDecodeWithoutALogLine) {
  const auto lines = loggedLines([] {
    const char* days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int day = 1; day <= 7; ++day) {
      EXPECT_EQ(gf_decodeDay(days[day - 1]), day);
    }
  });
  EXPECT_TRUE(lines.empty());
}

TEST_F(DecodeDay, UnknownTextsLogAndGiveZero) {
  const auto lines = loggedLines([] {
    for (const char* text : {"mon", "Monday", "", "Fri "}) {
      EXPECT_EQ(gf_decodeDay(text), 0) << text;
    }
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"lf_decodeDay ?  mon", "lf_decodeDay ?  Monday", "lf_decodeDay ?  ",
                                             "lf_decodeDay ?  Fri "}));
}

// The clock inputs are globals written by other threads in the program; each
// test sets them and puts them back.
class ClockTexts : public ::testing::Test {
 protected:
  void TearDown() override { setClock(false, false, 0.0); }

  static void setClock(bool professional, bool shift, double replay) {
    g_rtProfessional = professional;
    g_timeOffsetActive = shift;
    g_replayTime = replay;
  }

  // True when `text` is the hh:mm:ss of a system time read while it was made.
  static ::testing::AssertionResult isSystemTime(const std::function<std::string()>& make, const char* format) {
    const auto before = static_cast<std::time_t>(hcy::systemEpochSeconds());
    const std::string text = make();
    const auto after = static_cast<std::time_t>(hcy::systemEpochSeconds());
    for (std::time_t second = before; second <= after; ++second) {
      if (text == libraryText(second, format)) {
        return ::testing::AssertionSuccess();
      }
    }
    return ::testing::AssertionFailure() << "\"" << text << "\" is not the system time "
                                         << libraryText(before, format);
  }
};

TEST_F(ClockTexts, ReplayClockWhenProfessionalWithTimeShiftAndTimestamp) {
  setClock(true, true, static_cast<double>(kFriday0800) + 0.75);
  const ClockReading clock = gf_clockEpoch();
  EXPECT_TRUE(clock.replay);
  EXPECT_EQ(clock.seconds, kFriday0800);  // cut, not rounded
  EXPECT_EQ(gf_clockText(), "<<< 08:00:00");
  EXPECT_EQ(gf_halfHourSlotNow(), 16);
}

TEST_F(ClockTexts, SystemTimeWhenAnyConditionOfTheReplayClockFails) {
  struct Case {
    bool professional;
    bool shift;
    double replay;
  };
  const double replay = static_cast<double>(kFriday0800);
  for (const Case c : {Case{true, true, 0.0}, Case{true, true, 0.9}, Case{false, true, replay},
                       Case{true, false, replay}, Case{false, false, replay}, Case{true, true, std::nan("")},
                       Case{true, true, INFINITY}, Case{true, true, 1e300}}) {
    SCOPED_TRACE(::testing::Message() << c.professional << c.shift << " " << c.replay);
    setClock(c.professional, c.shift, c.replay);
    EXPECT_FALSE(gf_clockEpoch().replay);
    EXPECT_TRUE(isSystemTime(gf_clockText, "%H:%M:%S"));
    const auto before = static_cast<std::time_t>(hcy::systemEpochSeconds());
    const int slot = gf_halfHourSlotNow();
    const auto after = static_cast<std::time_t>(hcy::systemEpochSeconds());
    EXPECT_TRUE(slot == gf_halfHourSlotOf(before) || slot == gf_halfHourSlotOf(after)) << slot;
  }
}

TEST_F(ClockTexts, HhmmssIsAlwaysTheSystemTime) {
  setClock(true, true, static_cast<double>(kFriday0800 + 12 * 3600 + 17));
  const std::string text = gf_hhmmss();
  EXPECT_TRUE(std::regex_match(text, std::regex(R"([0-2]\d:[0-5]\d:[0-6]\d)"))) << text;
  EXPECT_TRUE(isSystemTime(gf_hhmmss, "%H:%M:%S"));
}

TEST_F(ClockTexts, DateTextIsTodaysSystemDate) {
  setClock(true, true, static_cast<double>(kFriday0800 - 40 * 86400));
  const std::string text = gf_dateText();
  EXPECT_TRUE(std::regex_match(text, std::regex(R"([A-Z][a-z]{2} [ 123]\d, \d{4})"))) << text;
#ifdef _WIN32
  // %e (the day padded with a blank) is POSIX's; Microsoft's strftime lacks
  // it, so there the day's blank is compared as the zero of %d.
  const auto zeroPadded = [] {
    std::string date = gf_dateText();
    if (date.size() > 4 && date[4] == ' ') {
      date[4] = '0';
    }
    return date;
  };
  EXPECT_TRUE(isSystemTime(zeroPadded, "%b %d, %Y"));
#else
  EXPECT_TRUE(isSystemTime(gf_dateText, "%b %e, %Y"));
#endif
}

}  // namespace
