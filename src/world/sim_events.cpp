/*
 * Producers on several threads append here, one at a time.
 */
#include "world/sim_events.h"

std::mutex g_simEventMutex;
std::vector<SimEvent> g_simEvents;

void gf_pushSimEvent(const SimEvent& event) {
  std::lock_guard lock(g_simEventMutex);
  g_simEvents.push_back(event);
}
