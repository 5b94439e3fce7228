#include "airports/interim_conflicts.h"

// The least form until its own code lands.
std::int32_t g_learnedChanges = 0;

// The least form until its own code lands: nearest free stand, no fit test.
std::vector<Stand>::iterator gf_chooseStand(const LatLon& position, const AircraftInfo& /*aircraft*/,
                                            double maxDistance, bool /*byOptions*/) {
  auto choice = g_stands.end();
  double best = 900.0;
  for (auto stand = g_stands.begin(); stand != g_stands.end(); ++stand) {
    if (stand->heldByLive) {
      continue;
    }
    const double d = gf_distanceNm(position, {stand->latitude, stand->longitude});
    if (d <= maxDistance && d < best) {
      best = d;
      choice = stand;
    }
  }
  return choice;
}

// The least form until its own code lands.
void gf_limitParkedLive(int /*arriving*/) {}
