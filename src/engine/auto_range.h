// The automatic lateral range. While it holds the range at its 10 nm floor
// (the user aircraft on the ground or close to the park airport), the feed
// shows only traffic up to 3000 ft above the park airport.
//
// Minimal for now: the flag alone; gf_autoRange comes with the engine.
#pragma once

#include <atomic>

// AUTO_RANGE on and the lateral range exactly 10 nm. Written by the main
// loop and the window, read by the Traffic Reader.
extern std::atomic<bool> g_rangeAtMinimum;
