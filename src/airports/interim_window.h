// The least form of airport and parking names the window reads, until their
// own code lands.
#pragma once

#include <atomic>

// RT_traffic_week of the park airport's file; 0 when absent.
extern std::atomic<int> g_rtTrafficWeek;
// TBLO entries written by the last add-on airport scan.
extern std::atomic<int> g_tbloCount;
// The add-on airport scan linked or generated at least one airport file.
extern std::atomic<bool> g_airportScanSucceeded;

// Parked live aircraft; with `show` also the window's mean fit.
int gf_countLiveParked(bool show);
// Static parked aircraft; with `show` also the window's mean fit.
int gf_countStaticParked(bool show);
