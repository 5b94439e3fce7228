// Time texts, day names and half-hour slots. Every time here is UTC.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// The UTC calendar time of `time`. A time the C library cannot convert gives
// 1970-01-01 00:00:00, so that every field is a valid calendar value.
std::tm gf_utcCalendar(std::time_t time);

// The C library's calendar text without its line end, for example
// "Fri Apr 25 08:05:03 2025" (a blank before a one-digit day). Built from our
// own name tables, so a locale set elsewhere cannot change it.
std::string gf_utcTimeText(std::time_t time);

// "hh:mm:ss" of the system time (never the replayed time).
std::string gf_hhmmss();

// "hh:mm:ss" of the clock of gf_clockEpoch, with "<<< " before it while the
// replayed time is in use.
std::string gf_clockText();

// Today's UTC date as "Apr 25, 2025", the day padded with a blank to two
// characters ("Apr  5, 2025").
std::string gf_dateText();

// "Mon" 1 ... "Sun" 7, exact and case-sensitive; any other text is logged and
// gives 0 (no valid day). Declared here, despite its file-local prefix, so
// that the tests reach it.
int gf_decodeDay(std::string_view day);

// "Monday" for 1 ... "Sunday" for 7, "wrong day" for any other number.
const std::string& gf_dayName(int weekday);

// Half-hour slot 0..47 of the clock of gf_clockEpoch.
int gf_halfHourSlotNow();

// Half-hour slot 0..47 of `time`: hour × 2, plus 1 from minute 30.
int gf_halfHourSlotOf(std::time_t time);
