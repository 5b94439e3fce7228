// What the feed hands to the static parking on the start-up worker: the
// live callsigns and hex ids it collected, and the parked traffic around the
// park airport.
#pragma once

#include <cstdint>
#include <set>
#include <string>

// The live ids of the last hand-over; read by the static parking.
extern std::set<std::string> g_liveCallsigns;
extern std::set<std::uint32_t> g_liveHexIds;

// Ends the collection and moves the ids the Traffic Reader collected since
// the collection began into g_liveCallsigns and g_liveHexIds.
void gf_takeLiveIds();

// Fills g_trafficClient.parkedRecords with the parked traffic within 3 nm of
// the park airport: each record's fit becomes its age in half hours (0..47),
// reports older than MAX_FIT are dropped unless RT_PARKTRAFFIC_ONLY is set,
// and of several reports of one stand or one callsign the youngest stays.
// False when the service refused the request (the list is then empty or
// stale); throws hcy::SysErrorException 400 for a parameter fault and 403
// when the account has no parked traffic.
bool gf_fetchParkedTraffic();
