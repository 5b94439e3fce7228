// State shared by the static parking code: the aircraft chosen for stands and
// waiting to be placed, the lists the renewal keeps, the busy flag, the
// user's reserved stand, and the week order in which parking compares week
// slots.
//
// Everything here belongs to the main-loop thread and takes no lock, except
// g_parkingBusy, which the window's painting reads on the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/week_slot.h"
#include "world/aircraft_records.h"

// One aircraft chosen for one stand, waiting to be placed.
struct ParkCandidate {
  std::int32_t hexId = 0;  // parked-traffic hex id, or a staying static's; 0 from the stand options
  ParkKind fromOptions = kFromParkedReport;  // where the aircraft comes from; its placement's parkKind
  std::int32_t standIndex = 0;  // index of its stand in g_stands
  std::int32_t offset = 0;      // half hours before now at which it was seen at the stand
  std::string airline;    // ICAO airline code
  std::string type;       // ICAO type designator
  std::string callsign;   // ATC callsign
  std::string callsign2;  // the coupled callsign; empty when none
  std::string registration;  // tail number; empty when not known
  bool stays = true;  // still there in the half hour after now
};

// A parked live aircraft that the renewal counts as present.
struct ParkedLiveEntry {
  std::string callsign;            // ATC callsign
  std::int32_t standIndex = 0;     // index of its stand in g_stands
  std::int32_t minutesParked = 0;  // minutes since it parked; 0 while the feed still reports it
};

// A static aircraft that stays after the renewal's review.
struct KeptStatic {
  std::string shownCallsign;  // with its '*'
  std::string callsign;       // ATC callsign
  std::string callsign2;      // the coupled callsign; empty when none
  std::string registration;   // tail number; empty when not known
  std::string airline;        // ICAO airline code
  std::string type;           // ICAO type designator
  WeekSlot parkedAt{};        // week slot at which it parked
  std::int32_t standIndex = 0;  // index of its stand in g_stands
  bool leaving = false;       // its option ends in the next half hour
};

// A static aircraft that a calculation decided to remove.
struct StaticRemoval {
  std::string shownCallsign;    // as the static aircraft shows it, with its '*'
  std::int32_t standIndex = 0;  // index of its stand in g_stands
};

// The placement takes the last candidate first.
extern std::vector<ParkCandidate> g_parkCandidates;  // room for 512 from the engine start
extern std::vector<ParkedLiveEntry> g_parkedLive;    // room for 64
extern std::vector<KeptStatic> g_keptStatics;        // room for 256
extern std::vector<StaticRemoval> g_staticsToRemove;  // room for 256

// The live ids of the feed's last hand-over (gf_takeLiveIds); read by the
// static parking and the stand search.
extern std::set<std::string> g_liveCallsigns;
extern std::set<std::uint32_t> g_liveHexIds;
// The ids the feed collected since its last hand-over take the place of
// the last ones.
void gf_keepLiveIds(std::set<std::string> callsigns, std::set<std::uint32_t> hexIds);

// Static parking is being computed or placed.
extern std::atomic<bool> g_parkingBusy;
// Parking starts being computed or placed; the window greys its controls.
void gf_markParkingBusy();
// Parking is placed; the controls may be used again.
void gf_markParkingDone();

// Id of the user's reserved stand; empty = none. Written and read on the
// main-loop thread; set it through gf_setReservedStand so that the window's
// paint can take a copy (gf_reservedStandText) on the GUI thread.
extern std::string g_reservedStand;
void gf_setReservedStand(std::string id);
std::string gf_reservedStandText();

// Lists a static aircraft, by its shown callsign and stand, for removal.
void gf_listStaticForRemoval(std::string shownCallsign, std::int32_t standIndex);
// Takes the last listed removal off the list; the list must not be empty.
StaticRemoval gf_takeStaticToRemove();
// Empties the removal list.
void gf_forgetStaticsToRemove();
// Gives up the last kept static: it goes onto the removal list. The kept
// list must not be empty.
void gf_giveUpLastKeptStatic();
// Adds a candidate for the placement.
void gf_addParkCandidate(ParkCandidate candidate);
// Adds a search's candidates, in their order.
void gf_addParkCandidates(std::span<const ParkCandidate> batch);
// Drops one candidate: a static aircraft in place decides on its stand.
void gf_dropParkCandidate(std::vector<ParkCandidate>::const_iterator candidate);
// Drops every candidate for the stand: a live aircraft has parked there.
void gf_dropCandidatesOnStand(std::int32_t standIndex);
// Keeps the n candidates seen latest (smallest offsets) and drops the rest;
// the list is left latest seen first. A negative n keeps none.
void gf_keepLatestCandidates(std::int64_t n);
// Orders the candidates for the placement, which takes the last first: the
// latest seen (smallest offset) come last.
void gf_orderCandidatesForPlacement();
// Takes the candidate the placement places next (the last) off the list;
// the list must not be empty.
ParkCandidate gf_takeParkCandidate();

// The static aircraft stays on its stand through the renewal.
void gf_keepStatic(const AircraftRecord& placed);
// The static aircraft stays in place of the candidate that the new data put
// on its stand: kept, and the candidate dropped.
void gf_keepStaticInPlaceOf(const AircraftRecord& placed, std::vector<ParkCandidate>::const_iterator candidate);
// Orders the kept statics latest parked first, so that the one parked
// earliest is given up first.
void gf_orderKeptStaticsLatestFirst(WeekSlot now);

// Lists parked live aircraft; the list stays ordered shortest parked first.
void gf_listParkedLive(std::vector<ParkedLiveEntry> entries);
// Takes the longest-parked live aircraft (the last) off the list; the list
// must not be empty.
ParkedLiveEntry gf_takeLongestParkedLive();

// Each empties its list.
void gf_forgetParkCandidates();
void gf_forgetKeptStatics();
void gf_forgetParkedLive();
// Empties the four lists, as a new calculation starts; the busy flag stays.
void gf_forgetParkingLists();

// Gives the lists their room, as the start of a run does.
void gf_reserveParkingLists();

// Before a restart: the lists emptied and the busy flag down (the window's
// controls band repainted when it was up).
void gf_resetParkingLists();

// The week order of the parking: by weekday, then by slot, except that a
// Monday counts as later than a Sunday (the week is seen from the weekend
// into the new week); any other pair of weekdays compares by number.
bool gf_parkingLater(WeekSlot a, WeekSlot b);
// a is not earlier than b in the week order.
inline bool gf_parkingNotEarlier(WeekSlot a, WeekSlot b) { return !gf_parkingLater(b, a); }

// Half hours from `at` back to `now` round the week (0..335). Sorting by it
// gives the parking's week order for every slot of the last day, and, unlike
// that order, it never runs in a circle over three weekdays.
int gf_parkedAge(WeekSlot now, WeekSlot at);

// `slot` moved back n half hours (0 <= n <= 47): below slot 0 the weekday
// steps back once, Monday to Sunday.
WeekSlot gf_parkingGoBack(WeekSlot slot, int n);
