#include "airports/interim_conflicts.h"

#include "airports/parking_state.h"

// The least forms until the static parking's own code lands: the first
// candidate is dropped unplaced, and parked live aircraft have no limit.
void gf_placeOneStatic() {
  if (!g_parkCandidates.empty()) {
    g_parkCandidates.erase(g_parkCandidates.begin());
  }
}

void gf_limitParkedLive(int /*arriving*/) {}
