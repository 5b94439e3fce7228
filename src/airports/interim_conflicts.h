// The least form of the static-parking names the engine calls, until their
// own code lands.
#pragma once

// Places the next static aircraft of the parking candidates.
void gf_placeOneStatic();
// Keeps the parked live aircraft within the wanted number.
void gf_limitParkedLive(int arriving);
