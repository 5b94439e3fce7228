// The least form of the functions declared in airports/interim_engcore.h,
// until their own code lands.
#include "airports/interim_engcore.h"

#include "airports/stands.h"
#include "engine/aircraft_records.h"

std::vector<ParkCandidate> g_parkCandidates;

void gf_placeOneStatic() {
  if (!g_parkCandidates.empty()) {
    g_parkCandidates.erase(g_parkCandidates.begin());
  }
}

// The search radius is the first distance to beat, so a stand exactly at `radiusNm` still
// qualifies, and of two equally near stands the later one in g_stands wins.
Stand* gf_chooseStand(const LatLon& position, const LiveAircraft&, double radiusNm, bool) {
  Stand* best = nullptr;
  double bestDistance = radiusNm;
  for (Stand& stand : g_stands) {
    const double distance = gf_distanceNm(position, {stand.latitude, stand.longitude});
    if (!stand.heldByLive && distance <= bestDistance) {
      best = &stand;
      bestDistance = distance;
    }
  }
  if (best != nullptr) {
    // Reserved here, so the next call passes this stand over.
    best->heldByLive = true;
  }
  return best;
}

void gf_limitParkedLive(bool) {}
