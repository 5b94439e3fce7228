#include "core/time_text.h"

#include <fmt/format.h>

#include <array>

#include "core/clock.h"
#include "core/log.h"
#include "core/replay_clock.h"

namespace {

constexpr std::array<const char*, 7> lf_shortDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> lf_shortMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string lf_hhmmssOf(std::time_t time) {
  const std::tm calendar = gf_utcCalendar(time);
  return fmt::format("{:02}:{:02}:{:02}", calendar.tm_hour, calendar.tm_min, calendar.tm_sec);
}

}  // namespace

std::tm gf_utcCalendar(std::time_t time) {
  std::tm calendar{};
#ifdef _WIN32
  const bool converted = gmtime_s(&calendar, &time) == 0;
#else
  const bool converted = gmtime_r(&time, &calendar) != nullptr;
#endif
  if (!converted) {
    calendar = std::tm{};
    calendar.tm_mday = 1;
    calendar.tm_year = 70;
    calendar.tm_wday = 4;  // 1 January 1970 was a Thursday
  }
  return calendar;
}

std::string gf_utcTimeText(std::time_t time) {
  // asctime's form; asctime itself shares one buffer between threads.
  const std::tm calendar = gf_utcCalendar(time);
  return fmt::format("{} {} {:2} {:02}:{:02}:{:02} {}", lf_shortDays[calendar.tm_wday], lf_shortMonths[calendar.tm_mon],
                     calendar.tm_mday, calendar.tm_hour, calendar.tm_min, calendar.tm_sec, calendar.tm_year + 1900);
}

std::string gf_hhmmss() { return lf_hhmmssOf(static_cast<std::time_t>(hcy::systemEpochSeconds())); }

std::string gf_clockText() {
  const ClockReading clock = gf_clockEpoch();
  return clock.replay ? "<<< " + lf_hhmmssOf(clock.seconds) : lf_hhmmssOf(clock.seconds);
}

std::string gf_dateText() {
  const std::tm calendar = gf_utcCalendar(static_cast<std::time_t>(hcy::systemEpochSeconds()));
  return fmt::format("{} {:2}, {}", lf_shortMonths[calendar.tm_mon], calendar.tm_mday, calendar.tm_year + 1900);
}

int gf_decodeDay(std::string_view day) {
  for (int weekday = 1; weekday <= 7; ++weekday) {
    if (day == lf_shortDays[weekday % 7]) {
      return weekday;
    }
  }
  gf_log(fmt::format("lf_decodeDay ?  {}", day));
  return 0;
}

const std::string& gf_dayName(int weekday) {
  // Built once, on first use; the guard of a function-local static makes the
  // first use from two threads at once safe.
  static const std::array<std::string, 8> names{"wrong day", "Monday", "Tuesday",  "Wednesday",
                                                "Thursday",  "Friday", "Saturday", "Sunday"};
  return weekday >= 1 && weekday <= 7 ? names[weekday] : names[0];
}

int gf_halfHourSlotNow() { return gf_halfHourSlotOf(gf_clockEpoch().seconds) % 48; }

int gf_halfHourSlotOf(std::time_t time) {
  const std::tm calendar = gf_utcCalendar(time);
  return calendar.tm_hour * 2 + (calendar.tm_min >= 30 ? 1 : 0);
}
