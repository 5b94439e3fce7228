#include "core/clock.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace hcy {
namespace {

// The anchor pairs a real reading with the program reading at the moment the
// scale last changed; program time = anchor + (real - real anchor) * scale.
struct ClockAnchor {
  double scale = 1.0;
  bool stepped = false;  // program time moves only by sleeps
  std::chrono::steady_clock::time_point realSteady{};
  SteadyTime programSteady{};
  std::chrono::system_clock::time_point realSystem{};
  SystemTime programSystem{};
};

// How often a stoppable sleep looks at its stop token (real time): a stop
// request ends the sleep within this time.
constexpr std::chrono::milliseconds kStopPollInterval{5};

std::mutex g_clockMutex;
ClockAnchor g_anchor;
std::atomic<double> g_scale{1.0};
// False until a test first sets a scale: real time is then read directly.
std::atomic<bool> g_anchored{false};
std::atomic<bool> g_stepped{false};
std::atomic<SteppedSleepObserver> g_steppedSleepObserver{nullptr};

template <typename Clock>
typename Clock::time_point lf_scaled(typename Clock::time_point realAnchor, typename Clock::time_point programAnchor,
                                     typename Clock::time_point realNow, double scale) {
  const auto elapsed = std::chrono::duration<double, std::nano>(realNow - realAnchor) * scale;
  return programAnchor + std::chrono::duration_cast<typename Clock::duration>(elapsed);
}

// Under g_clockMutex: how fast program time runs beside real time.
double lf_anchorScale() { return g_anchor.stepped ? 0.0 : g_anchor.scale; }

// Under g_clockMutex: the anchor moved to now, both clocks continuing from
// their current readings.
void lf_reanchor() {
  if (!g_anchored.load(std::memory_order_relaxed)) {
    g_anchor.realSteady = g_anchor.programSteady = std::chrono::steady_clock::now();
    g_anchor.realSystem = g_anchor.programSystem = std::chrono::system_clock::now();
  }
  const auto realSteady = std::chrono::steady_clock::now();
  const auto realSystem = std::chrono::system_clock::now();
  g_anchor.programSteady = lf_scaled<std::chrono::steady_clock>(g_anchor.realSteady, g_anchor.programSteady,
                                                                realSteady, lf_anchorScale());
  g_anchor.programSystem = lf_scaled<std::chrono::system_clock>(g_anchor.realSystem, g_anchor.programSystem,
                                                                realSystem, lf_anchorScale());
  g_anchor.realSteady = realSteady;
  g_anchor.realSystem = realSystem;
}

// A sleep of the stepped clock: both clocks jump ahead by its duration.
void lf_stepAhead(std::chrono::nanoseconds duration) {
  if (const SteppedSleepObserver observer = g_steppedSleepObserver.load()) {
    observer(duration);
  }
  if (duration.count() > 0) {
    std::lock_guard lock(g_clockMutex);
    g_anchor.programSteady += std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration);
    g_anchor.programSystem += std::chrono::duration_cast<std::chrono::system_clock::duration>(duration);
  }
  std::this_thread::yield();
}

}  // namespace

SteadyTime steadyNow() {
  if (!g_anchored.load(std::memory_order_acquire)) {
    return std::chrono::steady_clock::now();
  }
  std::lock_guard lock(g_clockMutex);
  return lf_scaled<std::chrono::steady_clock>(g_anchor.realSteady, g_anchor.programSteady,
                                              std::chrono::steady_clock::now(), lf_anchorScale());
}

SystemTime systemNow() {
  if (!g_anchored.load(std::memory_order_acquire)) {
    return std::chrono::system_clock::now();
  }
  std::lock_guard lock(g_clockMutex);
  return lf_scaled<std::chrono::system_clock>(g_anchor.realSystem, g_anchor.programSystem,
                                              std::chrono::system_clock::now(), lf_anchorScale());
}

std::int64_t systemEpochSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(systemNow().time_since_epoch()).count();
}

std::chrono::nanoseconds realDuration(std::chrono::nanoseconds programDuration) {
  const double scale = g_scale.load(std::memory_order_relaxed);
  if (scale == 1.0) {
    return programDuration;
  }
  return std::chrono::nanoseconds(static_cast<std::int64_t>(static_cast<double>(programDuration.count()) / scale));
}

void sleepFor(std::chrono::nanoseconds duration) {
  if (g_stepped.load(std::memory_order_acquire)) {
    lf_stepAhead(duration);
    return;
  }
  if (duration.count() > 0) {
    std::this_thread::sleep_for(realDuration(duration));
  }
}

bool sleepFor(std::chrono::nanoseconds duration, std::stop_token stop) {
  if (g_stepped.load(std::memory_order_acquire)) {
    if (!stop.stop_requested()) {
      lf_stepAhead(duration);
    }
    return !stop.stop_requested();
  }
  // The token is read at short intervals instead of being waited on:
  // condition_variable_any's stop-token wait registers a stop_callback, and
  // with mingw-w64's libstdc++ a request that meets the callback's removal
  // can be lost, leaving the stopping thread waiting in join() for ever.
  const auto end = std::chrono::steady_clock::now() + realDuration(duration);
  while (!stop.stop_requested()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) {
      return true;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, kStopPollInterval));
  }
  return false;
}

void setTimeScale(double scale) {
  if (!(scale > 0.0)) {
    scale = 1.0;
  }
  std::lock_guard lock(g_clockMutex);
  lf_reanchor();
  g_anchor.scale = scale;
  g_scale.store(scale, std::memory_order_relaxed);
  g_anchored.store(true, std::memory_order_release);
}

double timeScale() { return g_scale.load(std::memory_order_relaxed); }

void resetClock() {
  std::lock_guard lock(g_clockMutex);
  g_anchor = ClockAnchor{};
  g_scale.store(1.0, std::memory_order_relaxed);
  g_stepped.store(false, std::memory_order_release);
  g_anchored.store(false, std::memory_order_release);
  g_steppedSleepObserver.store(nullptr);
}

void setSteppedClock(bool on) {
  std::lock_guard lock(g_clockMutex);
  lf_reanchor();
  g_anchor.stepped = on;
  g_stepped.store(on, std::memory_order_release);
  g_anchored.store(true, std::memory_order_release);
}

void setSteppedSleepObserver(SteppedSleepObserver observer) { g_steppedSleepObserver.store(observer); }

}  // namespace hcy
