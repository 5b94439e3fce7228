/*
 * Holds the queue of static creations and cancels by callsign, dropping each matching request
 * together with the first aircraft record that has its hexid.
 */
#include "engine/interim_static.h"

#include <algorithm>

#include "engine/aircraft_records.h"

// The least form until its own code lands.
std::deque<CreateRequest> g_staticCreateQueue;

// The least form until its own code lands.
bool gf_cancelStaticCreation(const std::string& callsign) {
  bool found = false;
  for (auto request = g_staticCreateQueue.begin(); request != g_staticCreateQueue.end();) {
    if (request->callsign != callsign) {
      ++request;
      continue;
    }
    found = true;
    const std::int32_t hexId = request->hexid;
    const auto record = std::find_if(g_staticAircraft.begin(), g_staticAircraft.end(),
                                     [hexId](const AircraftRecord& a) { return a.hexId == hexId; });
    // The last record fills the gap, so the list's order is not kept.
    if (record != g_staticAircraft.end()) {
      *record = std::move(g_staticAircraft.back());
      g_staticAircraft.pop_back();
    }
    // erase returns the following request, so the scan goes on and also drops duplicates.
    request = g_staticCreateQueue.erase(request);
  }
  return found;
}
