#include "core/run_flags.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "core/clock.h"
#include "core/window_state.h"

std::atomic<bool> g_exitInProgress{false};
std::atomic<bool> g_userClosed{false};
std::atomic<bool> g_simRunning{false};
std::atomic<bool> g_userDataArrived{false};
std::atomic<bool> g_userStateKnown{false};
std::atomic<bool> g_readerError{false};
std::atomic<bool> g_historyMerged{false};
std::atomic<bool> g_workerActive{false};
bool g_isRestart = false;
bool g_dbaseLoaded = false;
bool g_mainLoopActive = false;

std::atomic<int> g_exitReason{NOT_YET_SET};

std::string_view gf_exitReasonText(int reason) {
  static constexpr std::array<std::string_view, 6> texts = {
      "NOT_YET_SET", "SIM WAS CLOSED", "RESTART", "RESTART_IPP", "USER CLOSED SIM", "SYSTEM ERROR"};
  if (reason < 0 || reason >= static_cast<int>(texts.size())) {
    throw std::out_of_range("no exit reason " + std::to_string(reason));
  }
  return texts[static_cast<std::size_t>(reason)];
}

void requestExit(int reason, int delaySeconds) {
  if (g_exitInProgress.exchange(true)) {
    return;
  }
  g_exitReason = reason;
  try {
    if (g_startExit != nullptr) {
      g_startExit(delaySeconds);
    }
  } catch (...) {
    // No exit thread: a later request must be able to try again.
    g_exitInProgress = false;
    throw;
  }
}

bool gf_exitWanted() { return g_exitInProgress.load() || g_userClosed.load(); }

void gf_sleepUnlessExit(std::chrono::nanoseconds duration) {
  constexpr std::chrono::nanoseconds kStep = std::chrono::milliseconds(100);
  const hcy::SteadyTime end = hcy::steadyNow() + duration;
  while (!gf_exitWanted()) {
    const auto left = end - hcy::steadyNow();
    if (left <= hcy::SteadyTime::duration::zero()) {
      return;
    }
    hcy::sleepFor(std::min(std::chrono::nanoseconds(left), kStep));
  }
}

void gf_clearExitRequest() {
  g_exitReason = NOT_YET_SET;
  g_exitInProgress.exchange(false);
}

void gf_readerStopped(std::string_view readerName, bool restartWanted) {
  g_mainWindow.setInfo(fmt::format("The {} has stopped with an error", readerName), true);
  if (restartWanted) {
    requestExit(RESTART, 15);
  } else {
    g_readerError = true;
  }
}

void gf_clearReaderError() { g_readerError.exchange(false); }
void gf_clearHistoryMerged() { g_historyMerged = false; }
