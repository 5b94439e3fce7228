// The least form of static-parking and add-on scan names the window shows,
// until their own code lands.
#pragma once

#include <atomic>

extern std::atomic<int> g_tbloCount;
extern std::atomic<bool> g_airportScanSucceeded;

