// Engine services of the creation code, in the least form until their own
// code lands.
#pragma once

#include <string>

// Drops the queued creation of the static aircraft with this callsign and
// its record; false when none was queued.
bool gf_cancelStaticCreation(const std::string& callsign);
