// Services of other subsystems that the start-up, the main loop and the exit
// call, with their final names and signatures, while their own code is still
// being written. Each block belongs to one subsystem and goes away whole when
// that subsystem's real code lands: a name defined twice then fails to link.
//
// Every body does the least the life cycle needs (most do nothing), and
// records its call, so that the life cycle's own decisions can be checked.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "airports/airport_data.h"
#include "core/week_slot.h"
#include "engine/aircraft_records.h"

// ---- the record of calls ------------------------------------------------------

namespace pending {

// The names of the services called so far, in order ("gf_scanLiveries").
std::vector<std::string> calls();
void clearCalls();
// The next call of the service with this name throws std::runtime_error
// with the text "<name> failed"; an empty name throws nowhere.
void failNext(std::string name);
// Every later call of a service whose recorded name starts with `name` runs
// `action` after it was recorded (an empty action removes it).
void onCall(std::string name, std::function<void()> action);

}  // namespace pending

// ---- traffic engine: tick, creation, conflicts, flight plans ------------------

void gf_initTrafficEngine();
void gf_resetTrafficEngine();
void gf_liveTick();
void gf_lookupCallsign();
void gf_trimToMaxLive();
void gf_writeLiveList();
void gf_autoRange();
void gf_logNoMatchList();
void gf_drainSimEvents();
// Drops the queued live creations of a callsign; true when one was found.
bool gf_cancelLiveCreation(const std::string& callsign);
void gf_avoidUserGround();
bool gf_avoidUserAir(LiveAircraft& aircraft);
// LiveAircraft::avoidParkedStatic, as a free function until the conflict
// rules add it to the record: takes the live or the static aircraft out when
// they come too close on the ground; true when one was taken out.
bool gf_avoidParkedStatic(LiveAircraft& live, AircraftRecord& staticAircraft);
bool gf_replaceStaticByLive(AircraftRecord& staticAircraft, LiveAircraft& live, const std::string& shortCallsign,
                            bool onGround);
void gf_removeStaticTwin(LiveAircraft& live);
// The AI flight-plan folder orig_dest in the application-data folder.
bool gf_createFlightPlanFolder();
bool gf_removeFlightPlanFolder();

// ---- liveries and aircraft data -------------------------------------------------

bool gf_readDbase();
void gf_scanLiveries();
void gf_reserveLiveryTables();
void gf_liveryMatchingSummary();

// ---- airports, stands and static parking ----------------------------------------

bool lf_readMyParkAirports();
void gf_checkParkAirport(bool go);
void gf_clearReservedStand();
bool gf_checkReservedStand(bool apply, std::string& message);
void gf_parkingAdjustments(bool switchedToParkTrafficOnly);
void gf_disableParkingControls();
void gf_removeAllStatic();
void gf_clearParkAirport();
void gf_addParkAirportFromWindow(const std::string& code, double latitude, double longitude);

// ---- main window and controls ---------------------------------------------------

void gf_enableControlsAfterStart();
void gf_enableTimeShiftBoxes(bool enable);
void gf_setTimeShift(int minutes, bool quiet);
void gf_setDestination(const std::string& code, double latitude, double longitude);
void gf_refreshParkedCounts();
