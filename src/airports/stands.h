// The park airport's stands.
//
// Minimal for now: what the engine reads and marks of a stand (identity,
// place, cargo attribute and the mark of a live aircraft holding it). The
// options, adjacency and the other flags come with the stand model. Every
// stand belongs to the main-loop thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Stand {
  std::string id;          // the stand's name in texts and files
  double latitude = 0.0;   // degrees
  double longitude = 0.0;  // degrees
  double heading = 0.0;    // radians, true
  double radius = 0.0;     // nautical miles
  std::int32_t index = 0;  // 1-based position in g_stands; 0 until loaded
  bool cargoChanged = false;  // made a cargo stand by learning
  bool heldByLive = false;    // a live aircraft is assigned to it or parked on it
  bool cargo = false;
};

// The stands of the park airport, in file order; empty when no airport file
// is loaded.
extern std::vector<Stand> g_stands;

// The first stand whose index is `index`; null when there is none.
Stand* gf_standByIndex(std::int32_t index);
