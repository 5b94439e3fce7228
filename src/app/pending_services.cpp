// Least bodies of services whose own subsystems are still being written; see
// pending_services.h. One block per subsystem; delete a block when its real
// code lands.
#include "app/pending_services.h"

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "app/run_flags.h"
#include "app/tick_loop.h"
#include "core/data_folders.h"
#include "core/log.h"
#include "core/replay_clock.h"
#include "engine/engine_tick.h"
#include "engine/feed_intake.h"
#include "feed/rt_client.h"
#include "ui/main_window.h"

// ---- the record of calls ------------------------------------------------------

namespace {

// Enough for any test; a long run stops recording rather than grow.
constexpr std::size_t kMaxCalls = 100000;

std::mutex g_callsMutex;
std::vector<std::string> g_calls;  // guarded by g_callsMutex
std::string g_failNext;            // guarded by g_callsMutex
std::vector<std::pair<std::string, std::function<void()>>> g_actions;  // guarded by g_callsMutex

[[maybe_unused]] void lf_enter(std::string name) {
  std::function<void()> action;
  {
    std::lock_guard lock(g_callsMutex);
    if (!g_failNext.empty() && name.rfind(g_failNext, 0) == 0) {
      g_failNext.clear();
      throw std::runtime_error(name + " failed");
    }
    for (const auto& [prefix, registered] : g_actions) {
      if (name.rfind(prefix, 0) == 0) {
        action = registered;
      }
    }
    if (g_calls.size() < kMaxCalls) {
      g_calls.push_back(std::move(name));
    }
  }
  if (action) {
    action();
  }
}

}  // namespace

namespace pending {

std::vector<std::string> calls() {
  std::lock_guard lock(g_callsMutex);
  return g_calls;
}

void clearCalls() {
  std::lock_guard lock(g_callsMutex);
  g_calls.clear();
}

void failNext(std::string name) {
  std::lock_guard lock(g_callsMutex);
  g_failNext = std::move(name);
}

void onCall(std::string name, std::function<void()> action) {
  std::lock_guard lock(g_callsMutex);
  std::erase_if(g_actions, [&name](const auto& entry) { return entry.first == name; });
  if (action) {
    g_actions.emplace_back(std::move(name), std::move(action));
  }
}

}  // namespace pending

// ---- traffic engine: conflicts, flight plans ----------------------------------

// ---- liveries and aircraft data -------------------------------------------------


// ---- airports, stands and static parking ----------------------------------------


