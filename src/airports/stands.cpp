#include "airports/stands.h"

#include "core/geometry.h"
#include "engine/sim_client.h"

std::vector<Stand> g_stands;

Stand* gf_standByIndex(std::int32_t index) {
  for (Stand& stand : g_stands) {
    if (stand.index == index) {
      return &stand;
    }
  }
  return nullptr;
}

namespace {

constexpr double kUserStandRadiusNm = 0.029697624190064796;  // 55 m

struct NearestStandCache {
  bool valid = false;
  double latitude = 0.0;
  double longitude = 0.0;
  std::string id;
};
NearestStandCache lf_cache;

}  // namespace

std::string gf_nearestStandName(double latitude, double longitude) {
  if (g_stands.empty() || !g_userOnGround) {
    return {};
  }
  if (lf_cache.valid && lf_cache.latitude == latitude && lf_cache.longitude == longitude) {
    return lf_cache.id;
  }
  const LatLon position{latitude, longitude};
  double best = 900.0;
  std::string found;
  for (const Stand& stand : g_stands) {
    const double d = gf_distanceNm(position, {stand.latitude, stand.longitude});
    if (d <= kUserStandRadiusNm && d < best) {
      best = d;
      found = stand.id;
    }
  }
  lf_cache = {true, latitude, longitude, found};
  return found;
}

void gf_clearNearestStandCache() { lf_cache = {}; }
