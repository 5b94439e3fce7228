// The least form of names whose own code has not landed yet.
#pragma once

struct AircraftInfo;
struct Stand;

// Sets the livery title of a static aircraft at a stand; whether it has one
// afterwards.
bool gf_matchLiveryAtStand(AircraftInfo& aircraft, const Stand& stand);
