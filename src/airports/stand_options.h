// What the stands learn from live aircraft and what the static parking asks
// of them: observed ("real") and learned ("soft") options, the count of
// learned changes, the half-hour slot at which a stand was last learned for
// each aircraft, and the searches of the options.
//
// Everything here belongs to the main-loop thread and takes no lock.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "airports/parking_state.h"
#include "core/week_slot.h"

struct LiveAircraft;

// Learned changes (options added or extended, radius or cargo learned)
// since the park airport's learned file was last saved.
extern std::int32_t g_learnedChanges;
// Counts one learned change and shows the new count in the window.
void gf_countLearnedChange();
// Forgets the count: the learned file was saved, or the airport changed.
void gf_forgetLearnedChanges();

// (hex id, half-hour slot) of the last learning for each live aircraft.
extern std::vector<std::pair<std::int32_t, std::int32_t>> g_learnedStandSlots;
// Forgets every aircraft's last learning slot (a restart).
void gf_forgetLearnedSlots();

// Records that the aircraft stands at the stand of `standIndex` in slot `w`
// as a real option; true when the model changed (and a change was counted).
// With `track` the aircraft's sightings are followed and the half hours
// between two of them (up to 5 apart, also over midnight) filled in; with
// `forget` its track ends.
bool gf_addRealOption(std::int32_t standIndex, const LiveAircraft& aircraft, bool track, WeekSlot w, bool forget);
// The same for a soft (learned) option; tracks are never forgotten.
bool gf_addSoftOption(std::int32_t standIndex, const LiveAircraft& aircraft, bool track, WeekSlot w);

// Notes w's half-hour slot for the hex id: refused (false) without `force`
// when it was learned within the current or the two half hours before it;
// else the entry is set or appended (true).
bool gf_noteLearnedSlot(WeekSlot w, std::int32_t hexId, bool force);

// The static parking's search: for each free stand, one option (real = 1
// real, 0 soft) that was occupied `offset` half hours before `now`, appended
// to `out` as a candidate; the chosen stand is marked taken. Options whose
// aircraft is already elsewhere (live, parked, placed or chosen) are
// switched off instead.
void gf_searchStands(WeekSlot now, int real, int offset, std::vector<ParkCandidate>& out);

// The kept statics of a coupled flight whose option of today ends in the
// next half hour go: each is listed for removal and comes back as a
// candidate under its coupled callsign, as parked since it came, and leaves
// the kept list. The new candidates and removals follow the kept list's
// order, so it is ordered first.
void gf_replaceLeavingStatics(WeekSlot now);

// Finds the coupled callsign pair of the looked-up live aircraft in the
// options around `now` and writes it into its callsignCopy and spare.
void gf_searchForCoupledCsAroundThisTime(WeekSlot now, LiveAircraft& aircraft);
