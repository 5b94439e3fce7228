// Housekeeping around the engine tick: the one-time reservation of the
// engine's containers and their reset before a restart, the callsign lookup,
// the MAX_LIVE trim, the live-list file Callsign2ObjectId.txt, the automatic
// lateral range, and the lists of liveries the simulator failed to create
// and of aircraft without a matching livery.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct AircraftInfo;

// Callsign2ObjectId.txt in the working folder.
extern const std::filesystem::path g_liveListPath;

// At the start of every traffic run; reserves the containers (and deletes a
// live list left over) only at the first one of the process.
void gf_initTrafficEngine();
// Before a restart, after the main loop and the SimConnect thread ended.
void gf_resetTrafficEngine();

// For tests: the next gf_initTrafficEngine is the process's first again.
void gf_forgetTrafficEngineInit();

// Shows the object id of the aircraft named in CALLSIGN_2_OBJECTID.
void gf_lookupCallsign();
// Removes the aircraft in the simulator farthest from the user when it lies
// more than 0.1 nm beyond `minimumNm`; true when none was removed.
bool gf_removeFarthestLive(double minimumNm);
// Removes the farthest aircraft until no more than MAX_LIVE are left.
void gf_trimToMaxLive();
// Writes one sorted line per aircraft in the simulator to the live list.
void gf_writeLiveList();
// The lateral range from the user's state: 10 nm on the ground, 100 nm
// above AUTO_RANGE_ABOVE_HEIGHT, 40 nm above AIRPORT_HEIGHT, else by the
// distance to the first park airport.
void gf_autoRange();
// For tests: called by gf_autoRange once it has found AUTO_RANGE on and
// before it writes its range, where the user's switch may meet it; unset in
// the program.
extern void (*g_autoRangeDecidedHook)();

// The simulator refused to create the aircraft's livery: shown, listed and
// never chosen again. The 20th such livery ends the program (user error 81).
void gf_addNotCreatedTitle(const AircraftInfo& aircraft);
// Logs the aircraft without a matching livery (with LOG on).
void gf_logNoMatchList();
// Empties that list: after MATCHING_DEPTH was raised they are tried again.
void gf_clearNoMatchList();
