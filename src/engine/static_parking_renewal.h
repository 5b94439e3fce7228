// The renewal of the static parked aircraft: every 20 minutes, and after a
// change of the parking parameters, the aircraft in place are reviewed
// against fresh parked traffic and a fresh search of the stand options. An
// aircraft stays while the new data still puts it, or nothing newer, on its
// stand; it goes when newer data puts another aircraft there, when it now
// flies live, or when its option no longer covers the look-back window.
// Aircraft about to leave are shown again under their coupled callsign.
// Parked live aircraft count towards the wanted number and go after 90
// minutes (180 for heavies).
//
// Everything here runs on the main-loop thread.
#pragma once

#include <cstdint>

// The renewal proper, the second of its two phases. `switchedToParkTrafficOnly`:
// RT_PARKTRAFFIC_ONLY was switched on since the last renewal, so every static
// aircraft from the stand options goes.
void gf_parkingAdjustments(bool switchedToParkTrafficOnly);

// Lists the parked live aircraft in g_parkedLive, shortest parked first, and
// removes those parked too long (unless INITIAL_LOAD_ONLY).
void gf_removeLongParkedLive();

// Removes the n longest-parked live aircraft.
void gf_removeParkedLive(std::int64_t n);

// Carries out g_staticsToRemove.
void gf_removeListedStatics();
