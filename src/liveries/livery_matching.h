// The choice of an installed livery for an aircraft.
//
// Minimal for now: a live aircraft gets the first creatable livery of its
// type (cargo liveries for a cargo aircraft); the full ladder of matching
// steps comes with the livery code.
#pragma once

#include <string>
#include <vector>

struct AircraftInfo;

// Titles the simulator failed to create; the engine appends them, matching
// never chooses one of them. Own copies of the titles.
extern std::vector<std::string> g_uncreatableLiveries;

bool gf_isUncreatableLivery(const std::string& title);

// Sets the live aircraft's livery title, or leaves it empty when no livery
// fits, and its FSLTL flag from the title. Main-loop thread.
void gf_matchLivery(AircraftInfo& aircraft);
