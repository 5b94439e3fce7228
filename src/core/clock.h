// The program's one view of time. Every sleep, wait and clock reading goes
// through here, so that tests can run the clock faster: with a time scale of
// 100, a 15 s wait of the start-up costs 150 ms of real time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace hcy {

using SteadyTime = std::chrono::steady_clock::time_point;
using SystemTime = std::chrono::system_clock::time_point;

// Monotonic time, advancing `timeScale` times faster than real time.
SteadyTime steadyNow();

// Wall-clock time (UTC), advancing `timeScale` times faster than real time
// from the moment the scale was set.
SystemTime systemNow();

// Seconds since 1970 of systemNow().
std::int64_t systemEpochSeconds();

// Sleeps for `duration` of program time.
void sleepFor(std::chrono::nanoseconds duration);

// Sleeps for `duration` of program time or until `stop` is requested;
// returns false when it woke because of the stop request.
bool sleepFor(std::chrono::nanoseconds duration, std::stop_token stop);

// Waits on `cv` for at most `duration` of program time until `ready` holds;
// returns the last result of `ready`.
template <typename Predicate>
bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
             std::chrono::nanoseconds duration, Predicate ready);

// Tests only: program time runs `scale` times faster than real time (1 = real
// time). Both clocks continue from their current readings.
void setTimeScale(double scale);
double timeScale();

// Tests only: program time stands still except that each sleepFor moves both
// clocks on by its duration at once, so a paced loop runs exactly as its
// deadlines say, however busy the machine. Off: time runs at the scale again,
// from the current readings.
void setSteppedClock(bool on);

// Tests only: called on the sleeping thread with the duration of each sleep
// of the stepped clock, before the clocks move on by it, so that a test sees
// what a paced loop shows at each of its steps; null for none.
using SteppedSleepObserver = void (*)(std::chrono::nanoseconds duration);
void setSteppedSleepObserver(SteppedSleepObserver observer);

// Tests only: program time is real time again, at scale 1 and not stepped,
// as in a process that never changed it; a test that ran it faster leaves
// the clocks ahead otherwise.
void resetClock();

// Real duration of a span of program time.
std::chrono::nanoseconds realDuration(std::chrono::nanoseconds programDuration);

template <typename Predicate>
bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
             std::chrono::nanoseconds duration, Predicate ready) {
  return cv.wait_for(lock, realDuration(duration), ready);
}

}  // namespace hcy
