// Soft options learned for live aircraft whose stand was never observed.
//
// Minimal for now: learning needs the stand model's options, so nothing is
// learned yet.
#pragma once

struct LiveAircraft;

// Learns the stand of an aircraft near the park airport that has none, from
// its position (also when airborne with `notAirborne`). Minimal: no effect.
void gf_learnStand(const LiveAircraft& aircraft, bool notAirborne);
