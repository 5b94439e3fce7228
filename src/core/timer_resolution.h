// The 1 ms system timer resolution, held for a scope: the 1-ms sleeps of the
// loops that pace the program (the main loop, the simulator link's dispatch)
// are then 1 ms. Given back on every way out, exceptions included.
#pragma once

#include <windows.h>
#include <timeapi.h>

class TimerResolution {
 public:
  TimerResolution() { timeBeginPeriod(1); }
  ~TimerResolution() { timeEndPeriod(1); }
  TimerResolution(const TimerResolution&) = delete;
  TimerResolution& operator=(const TimerResolution&) = delete;
};
