// The edit boxes of the main window: a typed value takes effect when Enter
// is pressed in its box. Also the time shift, the parking response message
// and the destination, which other commands and the main loop use as well.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/parameters.h"

// The subclass procedure of the edit box with this id (null for an id that
// is no edit box of the window).
WNDPROC gf_editBoxProcedure(std::uint16_t controlId);

// Enter in an int box / the MAX_FIT_FL box: true when the box's text became
// the setting's value (an empty box included). The box shows the value in
// force afterwards in every case.
bool procesTbInt(IntEditParameter& setting);
bool procesTbFloat(FloatEditParameter& setting);

// The trimmed UTF-8 text of a control; empty when it cannot be read.
std::string gf_controlText(std::uint16_t controlId);

// The longest time shift: 28 days, what the service keeps.
inline constexpr int kMaxTimeShiftMinutes = 40320;

// Sets the time shift (minutes, at most 4 weeks) for both service clients
// and the three boxes. Unless quiet, every live and static aircraft goes out
// at the main loop's next pass, followed by a parking renewal. Any thread.
void gf_setTimeShift(int minutes, bool quiet);
// Writes the minutes into the three time-shift settings (saved) and boxes.
void gf_splitTimeShift(int minutes);
// With a park airport file loaded: asks for a parking renewal and tells when
// it comes.
void gf_parkingWillRespond();

// Stores and saves DESTINATION, shows it and makes it the first park
// airport. Called by the start-up worker before the main loop runs; the
// window's own entry hands the park airport to the main loop instead.
void gf_setDestination(const std::string& code, double latitude, double longitude);

// Stops blocking the callsign of BLOCK_CALLSIGN (the "Unblock" button and an
// emptied box).
void gf_unblockCallsign();
