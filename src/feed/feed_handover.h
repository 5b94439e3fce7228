// What the feed hands to the static parking on the start-up worker: the
// live callsigns and hex ids it collected, and the parked traffic around the
// park airport.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "airports/parking_state.h"

// Starts the Traffic Reader's collection of the live ids it parses.
void gf_startLiveIdCollection();
// Ends the collection and moves the ids the Traffic Reader collected since
// the collection began into g_liveCallsigns and g_liveHexIds
// (airports/parking_state.h).
void gf_takeLiveIds();

// The park airport's elevation in feet (none without a park airport), by
// which the feed tells parked from airborne traffic.
void gf_setParkAirportElevation(std::optional<double> feet);

// The parked traffic is fetched off the main loop, whose engine ticks every
// 10 ms: the main loop asks for it ahead of the calculation that needs it
// (the first phase of a renewal, the pass before a park airport's first
// calculation), and the fetch runs meanwhile on a thread of its own. Does
// nothing while a fetch is under way.
void gf_startParkedTrafficFetch();

// The longest the main loop waits for parked traffic it did not ask for
// ahead (only before the loop ticks: the check at its start); real time.
inline constexpr auto kParkedTrafficWait = std::chrono::seconds(3);

// Fills g_trafficClient.parkedRecords with the parked traffic within 3 nm of
// the park airport: each record's fit becomes its age in half hours (0..47),
// reports older than MAX_FIT are dropped unless RT_PARKTRAFFIC_ONLY is set,
// and of several reports of one stand or one callsign the youngest stays.
// Takes the fetch asked for ahead; without one it fetches now, waiting at
// most kParkedTrafficWait. The reply is parsed here, on the main loop, which
// owns the user's own stands that the parse leaves out. False when the
// service refused the request (the list is then empty or stale) or when the
// fetch has not ended yet (the calculation goes without parked traffic, the
// engine does not wait); throws hcy::SysErrorException 400 for a parameter
// fault and 403 when the account has no parked traffic.
bool gf_fetchParkedTraffic();

// The exit, before the traffic client is reset: waits until a fetch under
// way has ended (each is bounded by the request's own time bounds) and
// drops what it fetched.
void gf_resetParkedTrafficFetch();
