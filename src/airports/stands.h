// The park airport's stands and the stand under the user aircraft.
//
// So far only what the simulator link and the engine need: a stand's
// identity and place, its cargo attribute, the mark of a live aircraft that
// holds it, and the nearest-stand look-up. The options, adjacency and the
// other flags come with the stand model. Everything here belongs to the
// main-loop thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Stand {
  int index = 0;           // 1..n; 0 = none
  std::string id;          // the stand's name in texts and files
  double latitude = 0.0;   // degrees
  double longitude = 0.0;  // degrees
  double heading = 0.0;    // radians, true
  double radius = 0.0;     // nautical miles
  bool cargoChanged = false;  // made a cargo stand by learning
  bool heldByLive = false;    // a live aircraft is assigned to it or parked on it
  bool cargo = false;
  std::vector<std::int32_t> adjacent{};  // indices of the stands whose wings may touch this one's
};

// The stands of the park airport; empty when no airport file is loaded.
extern std::vector<Stand> g_stands;

// The first stand whose index is `index`; null when there is none.
Stand* gf_standByIndex(std::int32_t index);

// The id of the stand nearest to the position within 55 m while the user
// aircraft is on the ground; empty otherwise. The last position and its
// answer are kept, so asking again for the same position costs no search.
std::string gf_nearestStandName(double latitude, double longitude);

// Forgets the kept position and answer (the stands changed, or a restart).
void gf_clearNearestStandCache();
