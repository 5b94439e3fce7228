#include "core/time_text.h"

#include <fmt/format.h>

#include <array>

namespace {

constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::tm lf_utcCalendar(std::time_t time) {
  std::tm calendar{};
#ifdef _WIN32
  gmtime_s(&calendar, &time);
#else
  gmtime_r(&time, &calendar);
#endif
  return calendar;
}

}  // namespace

// asctime's form, built by hand: asctime shares one buffer between threads,
// and the Windows C library knows no "%e" for strftime.
std::string gf_utcTimeText(std::time_t time) {
  const std::tm c = lf_utcCalendar(time);
  return fmt::format("{} {} {:2} {:02}:{:02}:{:02} {}", kWeekdays.at(static_cast<std::size_t>(c.tm_wday)),
                     kMonths.at(static_cast<std::size_t>(c.tm_mon)), c.tm_mday, c.tm_hour, c.tm_min, c.tm_sec,
                     c.tm_year + 1900);
}
