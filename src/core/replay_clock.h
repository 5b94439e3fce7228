// The clock of the week-slot and half-hour functions. While a professional
// account runs a time shift, the parked traffic must follow the shifted
// (replayed) time of the service rather than the wall clock, so the clock is
// then the timestamp of the last live record the feed processed.
#pragma once

#include <atomic>
#include <ctime>

// Set by the service login when the account is professional.
extern std::atomic<bool> g_rtProfessional;
// Set while the user runs a time shift (an offset above 0 minutes); cleared
// by the exit.
extern std::atomic<bool> g_timeOffsetActive;
// The one writer of g_timeOffsetActive.
void gf_setTimeOffsetActive(bool active);
// Timestamp in seconds since 1970 of the last processed live record; written
// by the traffic client, 0 until a record came in.
extern std::atomic<double> g_replayTime;
// The one writer of g_replayTime: the traffic parse (each live entry's
// time), the intake (0 for an empty batch) and the client's reset.
void gf_setReplayTime(double seconds);

struct ClockReading {
  std::time_t seconds = 0;  // whole seconds since 1970, UTC
  bool replay = false;      // true when the replayed time was used
};

// The replay time, cut to whole seconds, when the account is professional, a
// time shift is active and that time is not 0; otherwise the system time.
ClockReading gf_clockEpoch();
