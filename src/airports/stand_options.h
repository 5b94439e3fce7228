// What the stands learn from live aircraft: observed ("real") options and
// the half-hour slot at which a stand was last learned for each aircraft.
//
// Minimal for now: the stand options themselves come with the stand model,
// so no option is added yet; the learned-slot table is complete.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/week_slot.h"

struct LiveAircraft;

// (hex id, half-hour slot) of the last learning for each live aircraft.
extern std::vector<std::pair<std::int32_t, std::int32_t>> g_learnedStandSlots;

// Records that the aircraft stands at the stand of `standIndex` in slot `w`;
// true when the model changed. Minimal: never changes it.
bool gf_addRealOption(std::int32_t standIndex, const LiveAircraft& aircraft, bool track, WeekSlot w, bool forget);

// Notes w's half-hour slot for the hex id: refused (false) without `force`
// when it was learned within the current or the two half hours before it;
// else the entry is set or appended (true).
bool gf_noteLearnedSlot(WeekSlot w, std::int32_t hexId, bool force);
