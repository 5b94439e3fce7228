#include "airports/stands.h"

std::vector<Stand> g_stands;

Stand* gf_standByIndex(std::int32_t index) {
  for (Stand& stand : g_stands) {
    if (stand.index == index) {
      return &stand;
    }
  }
  return nullptr;
}
