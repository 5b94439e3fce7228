#include "core/replay_clock.h"

#include <cmath>

#include "core/clock.h"

std::atomic<bool> g_rtProfessional{false};
std::atomic<bool> g_timeOffsetActive{false};
std::atomic<double> g_replayTime{0.0};

void gf_setReplayTime(double seconds) { g_replayTime.store(seconds); }
void gf_setTimeOffsetActive(bool active) { g_timeOffsetActive = active; }

ClockReading gf_clockEpoch() {
  if (g_rtProfessional.load(std::memory_order_relaxed) && g_timeOffsetActive.load(std::memory_order_relaxed)) {
    const double replay = g_replayTime.load(std::memory_order_relaxed);
    // The timestamp comes from the service; a value that does not fit a
    // whole-second count (not finite, beyond ±2^53 s) is no usable time.
    constexpr double limit = 9007199254740992.0;
    if (std::isfinite(replay) && std::fabs(replay) < limit) {
      const auto seconds = static_cast<std::time_t>(replay);  // cut toward 0
      if (seconds != 0) {
        return {seconds, true};
      }
    }
  }
  return {static_cast<std::time_t>(hcy::systemEpochSeconds()), false};
}
