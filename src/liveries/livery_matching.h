// src/liveries: the aircraft data base, registration codes, the livery scan,
// its index and the livery matching. It may include src/core and src/world.
//
// The choice of an installed livery for an AI aircraft: a ladder of steps
// from the most exact (a livery bound to the registration) to the most
// general (any livery of a similar type), stopping at the first step that
// yields a title. MATCHING_DEPTH (1..4) limits how far down it goes. A title
// the simulator has already failed to create is never chosen.
//
// Main-loop thread (the summary also on the exit thread once the loop has
// ended): the tables read here are not written while the main loop runs.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

struct AircraftInfo;
struct Stand;

// Titles the simulator failed to create; the engine appends them, matching
// never chooses one of them. Own copies of the titles, so that they outlive
// a rebuilt livery index.
extern std::vector<std::string> g_uncreatableLiveries;

bool gf_isUncreatableLivery(const std::string& title);
// The not-created list sorted, each entry once, indented by two blanks.
std::vector<std::string> gf_notCreatedLines();
// The one writer of the list: a title the simulator refused, and the
// restart's emptying.
void gf_addUncreatableLivery(std::string_view title);
void gf_forgetUncreatableLiveries();

// Live aircraft matched at steps 1..6 since the process started.
extern std::array<std::atomic<int>, 6> g_matchStepCounts;

// Sets the live aircraft's livery title, or leaves it empty when no livery
// fits, its FSLTL flag from the title, and counts and logs the step.
void gf_matchLivery(AircraftInfo& aircraft);
// The same for a static aircraft on a stand (cargo from the stand unless
// its registration is bound); nothing is counted. True when it has a title.
bool gf_matchLiveryAtStand(AircraftInfo& aircraft, const Stand& stand);
// Logs the matches per step and the titles that could not be created.
void gf_liveryMatchingSummary();
// Room for the special titles and the category model lists; first call only.
void gf_reserveLiveryTables();

// For tests: the tables emptied with their room given back; the next
// gf_reserveLiveryTables reserves again.
void gf_releaseLiveryTables();
