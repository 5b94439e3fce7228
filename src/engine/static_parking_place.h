// The static parking's placement and limits: turns the candidates of the
// calculation into static AI aircraft, one per call, and keeps the parked
// population of the park airport within the wanted number while live
// aircraft come to their stands. Also removes every static aircraft on
// request, keeps the user's reserved stand free and counts the parked live
// aircraft for the window.
//
// A static aircraft's callsign ends with '*' and its hex id is a running
// number below 10000; live aircraft have hex ids above 10000.
//
// Everything here runs on the main-loop thread.
#pragma once

#include <cstdint>
#include <string>

// The number of the last static aircraft placed: 1 .. 9999, then 1 again.
extern std::int32_t g_staticCounter;

// Places the last candidate of g_parkCandidates: queues its creation, or
// drops it when a live aircraft stands on or next to its stand, its stand is
// gone or no livery fits.
void gf_placeOneStatic();

// Takes every static aircraft out: from the simulator, or out of the
// creation queue, or, when its creation has gone out already, as soon as
// the simulator has created it.
void gf_removeAllStatic();

// Frees the user's reserved stand of a static, else a parked live aircraft.
void gf_clearReservedStand();

// The parked live aircraft; with `show` their mean time parked (hours) goes
// to the window.
int gf_countLiveParked(bool show);

// A live aircraft comes to a stand: 0 when it taxied there (it counts as
// parked already), 1 when it was first seen standing and is being created.
// Removes the longest-parked live aircraft and the earliest-parked static
// one when the parked population exceeds the wanted number.
void gf_limitParkedLive(int arriving);

// The stand's name for log lines: "sid==0?" for index 0, "unknown" when no
// stand has the index, else its id.
std::string gf_standText(std::int32_t standIndex);
