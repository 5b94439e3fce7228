// Time texts, week slots and half-hour sets. Every time here is UTC.
#pragma once

#include <ctime>
#include <string>

// The C library's calendar text without its line end, for example
// "Fri Apr 25 08:05:03 2025" (a blank before a one-digit day).
std::string gf_utcTimeText(std::time_t time);
