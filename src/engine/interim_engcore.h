// The least form of what the engine's tick and creation use of the live
// motion, the flight phases, the flight plans and the conflict rules, until
// their own code lands. The member functions are declared in
// engine/aircraft_records.h.
#pragma once

#include <filesystem>

struct LiveAircraft;
struct Stand;

// The aircraft has reached its front sample: it moves on to the next one.
void nextPosMain(LiveAircraft& aircraft);
// Touchdown: the simulator reports the object on the ground.
void onGround(LiveAircraft& aircraft);
// Static aircraft on or next to a stand that a live aircraft takes make way.
void gf_clearStaticsAtStand(LiveAircraft& live, Stand& stand);
// The folder of the AI flight-plan files.
extern std::filesystem::path g_flightPlanFolder;
