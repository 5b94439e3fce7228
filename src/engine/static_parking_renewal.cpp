/*
 * Brings the parked population up to date without starting again from nothing.
 * gf_parkingAdjustments drives it: it resets lists and stands, counts the parked live aircraft,
 * turns fresh reports and then stand options into candidates, and judges the static aircraft
 * already there against them. Each of these steps works on what the earlier ones left in
 * g_parkCandidates, g_parkedLive, g_keptStatics and g_staticsToRemove, so their order matters. Any
 * surplus is trimmed last. Statics that lose their place are only listed during the review and
 * removed together at the end, while the remaining candidates wait in g_parkCandidates for
 * placement.
 */
#include "engine/static_parking_renewal.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "airports/parking_state.h"
#include "airports/stand_options.h"
#include "airports/stands.h"
#include "engine/static_parking_calc.h"
#include "engine/static_parking_place.h"
#include "core/clock.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/text.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "feed/feed_handover.h"
#include "liveries/aircraft_dbase.h"

namespace {

constexpr std::int64_t kTicksPerMinute = 600000000;  // 100-ns units
// Parked live aircraft that the feed no longer reports are taken for gone
// after this long: heavies turn round more slowly.
constexpr std::int64_t kHeavyParkedMinutes = 180;
constexpr std::int64_t kParkedMinutes = 90;

// Only lists the aircraft, by callsign and stand; gf_removeListedStatics does the removal later,
// so the loops over g_staticAircraft can go on undisturbed.
void lf_giveWay(const AircraftRecord& placed) { gf_listStaticForRemoval(placed.callsign, placed.standId); }

// Compares airline and type only; callers that need the identical aircraft must compare callsigns
// as well.
bool lf_sameAircraft(const ParkCandidate& candidate, const AircraftRecord& placed) {
  return candidate.airline == placed.airline && candidate.type == placed.icaoType;
}

// The newer of a candidate and a static aircraft on the same or a
// neighbouring stand stays; a static aircraft that stays takes the
// candidate's place.
void lf_newerStays(AircraftRecord& placed, std::vector<ParkCandidate>::iterator candidate, WeekSlot now) {
  // The candidate's offset is turned into a week slot to be comparable with parkedSlot. At slot 30
  // an offset of 4 means slot 26: a static aircraft parked since slot 20 gives way, one parked
  // since slot 28 stays.
  const WeekSlot seen = gf_parkingGoBack(now, std::clamp(candidate->offset, 0, kSlotsPerDay - 1));
  if (gf_parkingLater(seen, placed.parkedSlot)) {
    lf_giveWay(placed);
  } else {
    gf_keepStaticInPlaceOf(placed, candidate);
  }
}

// The two kinds are judged differently. An aircraft placed from options is only checked for a
// clash with a reported one, while an aircraft placed from a report must be found again in the new
// report to stay.
void lf_reviewStaticAgainstParkedTraffic(AircraftRecord& placed, bool switched, WeekSlot now) {
  if (placed.parkKind == kFromStandOptions) {
    // On the switch to parked traffic only, gf_parkingAdjustments has already listed these
    // aircraft for removal.
    if (switched || placed.simState != kInSimulator || g_parkCandidates.empty()) {
      return;
    }
    const auto candidate = std::find_if(g_parkCandidates.begin(), g_parkCandidates.end(), [&](const ParkCandidate& c) {
      return c.standIndex == placed.standId || gf_equalsWithStar(c.callsign, placed.callsign);
    });
    if (candidate == g_parkCandidates.end()) {
      return;
    }
    const WeekSlot seen = gf_parkingGoBack(now, std::clamp(candidate->offset, 0, kSlotsPerDay - 1));
    // The same callsign with another airline or type still counts as another aircraft. The static
    // one gives way only when the candidate is both another aircraft and the later one.
    const bool another = !gf_equalsWithStar(candidate->callsign, placed.callsign) || !lf_sameAircraft(*candidate, placed);
    if (gf_parkingLater(seen, placed.parkedSlot) && another) {
      // Takes the record out of the later reviews, which accept only kInSimulator;
      // gf_removeListedStatics accepts kRemoved too and still finds it.
      placed.simState = kRemoved;
      lf_giveWay(placed);
    } else {
      gf_dropParkCandidate(candidate);  // the option review decides on it
    }
    return;
  }
  if (placed.simState != kInSimulator) {
    return;
  }
  // parkedHexId is the id from the report. The record's own hexId is just a running number and
  // would say nothing about live traffic.
  if (g_liveHexIds.count(placed.parkedHexId) != 0) {  // it flies live now
    placed.simState = kRemoved;
    lf_giveWay(placed);
    return;
  }
  // The shown callsign has a '*' that the candidate's may lack, hence the special comparison. The
  // registration counts only when it is not empty, as two missing ones would otherwise match.
  const auto candidate = std::find_if(g_parkCandidates.begin(), g_parkCandidates.end(), [&](const ParkCandidate& c) {
    return gf_equalsWithStar(c.callsign, placed.callsign) || gf_equalsWithStar(c.callsign2, placed.callsign) ||
           (!placed.registration.empty() && c.registration == placed.registration);
  });
  // No longer reported, or reported on another stand. In the second case the candidate stays in
  // the list, so the aircraft can be placed anew where it stands now.
  if (candidate == g_parkCandidates.end() || candidate->standIndex != placed.standId) {
    placed.simState = kRemoved;
    lf_giveWay(placed);
    return;
  }
  // Still on its stand: the static aircraft stays and uses up the candidate, which would otherwise
  // be placed on top of it.
  gf_keepStaticInPlaceOf(placed, candidate);
}

// The first candidate on neighbouring stand j whose wings would touch those
// of the static aircraft; end when none.
std::vector<ParkCandidate>::iterator lf_conflictOnAdjacentStand(std::int32_t j, const AircraftRecord& placed) {
  const Stand* neighbour = gf_standByIndex(j);
  if (neighbour == nullptr) {
    return g_parkCandidates.end();
  }
  const auto candidate = std::find_if(g_parkCandidates.begin(), g_parkCandidates.end(),
                                      [j](const ParkCandidate& c) { return c.standIndex == j; });
  if (candidate == g_parkCandidates.end()) {
    return candidate;
  }
  // Measured between the two stand positions. Half spans of 0.02 and 0.01 NM add up to 0.03, which
  // conflicts at a distance of 0.025 but not at 0.04.
  const double d = gf_distanceNm({placed.standLat, placed.standLon}, {neighbour->latitude, neighbour->longitude});
  return gf_halfWingspanNm(candidate->type) + gf_halfWingspanNm(placed.icaoType) > d ? candidate
                                                                                     : g_parkCandidates.end();
}

// The option must belong to the given weekday; one with number 0 does not count.
bool lf_optionOf(const StandOption& option, const AircraftRecord& placed, std::uint32_t day) {
  return option.number != 0 && option.airline == placed.airline && option.type == placed.icaoType &&
         option.day == static_cast<std::int32_t>(day);
}

// Whether the static aircraft's option still covers the look-back window of
// the latest search, over midnight into the day before.
bool lf_optionStillCovers(const Stand& stand, const AircraftRecord& placed, WeekSlot now) {
  // The larger offset is the window because a search of real options alone leaves the soft one at
  // -1. With 47 half hours at most, the window reaches no further than the day before.
  const int lookBack = std::min(std::max(g_lastRealOffset, g_lastSoftOffset), 47);
  int carry = -1;
  for (const StandOption& option : stand.options) {
    if (lf_optionOf(option, placed, now.weekday()) &&
        testRange(option, static_cast<int>(now.slot()), lookBack, carry)) {
      return true;
    }
  }
  // A carry that is still negative means that no tested option left a part of the window to look
  // up before midnight.
  if (carry < 0) {
    return false;
  }
  // Weekdays run from 1 to 7, so day 1 follows day 7; simply subtracting would give day 0, which
  // no option has.
  const std::uint32_t dayBefore = now.weekday() == 1 ? 7 : now.weekday() - 1;
  for (const StandOption& option : stand.options) {
    int ignored = -1;
    // Goes on from the last slot of the day before with the rest of the window. A further rest can
    // be ignored, since the window is shorter than a day.
    if (lf_optionOf(option, placed, dayBefore) && testRange(option, kSlotsPerDay - 1, carry, ignored)) {
      return true;
    }
  }
  return false;
}

bool lf_listedForRemoval(const AircraftRecord& placed) {
  return std::any_of(g_staticsToRemove.begin(), g_staticsToRemove.end(), [&placed](const StaticRemoval& entry) {
    return entry.shownCallsign == placed.callsign && entry.standIndex == placed.standId;
  });
}

// The first check that applies decides: a live aircraft with the same callsign, a candidate on the
// same stand, a candidate too close on a neighbouring one, and only then the stand's options. Each
// way out after the first two tests either keeps the aircraft or lists it, so it is not counted
// twice.
void lf_reviewOptionStatic(AircraftRecord& placed, WeekSlot now) {
  if (placed.parkKind != kFromStandOptions || placed.simState != kInSimulator) {
    return;
  }
  // Already going (the switch to parked traffic only): it must not be kept
  // and counted as well.
  if (lf_listedForRemoval(placed)) {
    return;
  }
  // Both callsigns are tested in their form without '*', and empty ones are passed over.
  if ((!placed.callsignCopy.empty() && g_liveCallsigns.count(placed.callsignCopy) != 0) ||
      (!placed.spare.empty() && g_liveCallsigns.count(placed.spare) != 0)) {
    lf_giveWay(placed);
    return;
  }
  const auto onStand = std::find_if(g_parkCandidates.begin(), g_parkCandidates.end(),
                                    [&](const ParkCandidate& c) { return c.standIndex == placed.standId; });
  if (onStand != g_parkCandidates.end()) {
    // The same aircraft was found again under one of its two callsigns, so it stays whatever the
    // times say; for a different one the later arrival wins.
    if (lf_sameAircraft(*onStand, placed) &&
        (gf_equalsWithStar(onStand->callsign, placed.callsign) || gf_equalsWithStar(onStand->callsign2, placed.callsign))) {
      gf_keepStaticInPlaceOf(placed, onStand);
    } else {
      lf_newerStays(placed, onStand, now);
    }
    return;
  }
  const Stand* stand = gf_standByIndex(placed.standId);
  if (stand == nullptr) {
    lf_giveWay(placed);
    return;
  }
  for (const std::int32_t j : stand->adjacent) {
    const auto conflict = lf_conflictOnAdjacentStand(j, placed);
    if (conflict != g_parkCandidates.end()) {
      // The aircraft is now either kept or listed, so the search must end here; another neighbour
      // could enter it a second time.
      lf_newerStays(placed, conflict, now);
      return;
    }
  }
  if (lf_optionStillCovers(*stand, placed, now)) {
    gf_keepStatic(placed);
  } else {
    lf_giveWay(placed);
  }
}

void lf_markTakenStands(std::int32_t standIndex) {
  if (Stand* stand = gf_standByIndex(standIndex)) {
    stand->markTaken();
  }
}

}  // namespace

void gf_removeLongParkedLive() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const std::int64_t now = gf_systemClock100ns(hcy::systemNow());
  std::vector<ParkedLiveEntry> parked;
  for (LiveAircraft& live : g_liveAircraft) {
    if (live.motionState != kParkedAtStand || live.simState != kInSimulator) {
      continue;
    }
    // A reported aircraft is listed with 0 minutes and is not removed here, however long it has
    // been parked.
    if (live.atStand) {  // still reported by the feed
      parked.push_back(ParkedLiveEntry{live.callsign, live.standId, 0});
      continue;
    }
    // Whole minutes, and the limit itself is still allowed: at 95 minutes a heavy stays while
    // another aircraft goes, at 90 both stay.
    const std::int64_t minutes = (now - live.parkedSince) / kTicksPerMinute;
    const std::int64_t limit = live.category == kHeavy ? kHeavyParkedMinutes : kParkedMinutes;
    if (!INITIAL_LOAD_ONLY.value && minutes > limit) {
      live.remove();
    } else {
      // With INITIAL_LOAD_ONLY an aircraft over its limit stays and must be listed too, or its
      // stand would look free. The clamp turns a negative time into 0 and keeps a huge one within
      // 32 bits.
      parked.push_back(ParkedLiveEntry{live.callsign, live.standId,
                                       static_cast<std::int32_t>(std::clamp<std::int64_t>(minutes, 0, std::numeric_limits<std::int32_t>::max()))});
    }
  }
  gf_listParkedLive(std::move(parked));
}

void gf_removeParkedLive(std::int64_t n) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  std::vector<const LiveAircraft*> parked;
  for (const LiveAircraft& live : g_liveAircraft) {
    if (live.simState == kInSimulator && live.motionState == kParkedAtStand) {
      parked.push_back(&live);
    }
  }
  // The earliest parkedSince comes first, so the front of the list holds those parked longest.
  std::sort(parked.begin(), parked.end(),
            [](const LiveAircraft* a, const LiveAircraft* b) { return a->parkedSince < b->parkedSince; });
  std::set<std::int32_t> hexIds;
  // A negative n removes none and one that is too large removes all: n = 5 with 3 parked gives 3.
  const auto count = std::min<std::int64_t>(std::max<std::int64_t>(n, 0), static_cast<std::int64_t>(parked.size()));
  for (std::int64_t i = 0; i < count; ++i) {
    hexIds.insert(parked[static_cast<std::size_t>(i)]->hexId);
  }
  for (LiveAircraft& live : g_liveAircraft) {
    if (hexIds.count(live.hexId) != 0) {
      gf_log(fmt::format("live parked {} at {} removed", live.logText(), live.standName()));
      live.remove();
    }
  }
}

void gf_removeListedStatics() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  while (!g_staticsToRemove.empty()) {
    const StaticRemoval entry = gf_takeStaticToRemove();
    // kRemoved has to be accepted because the review sets that state before it lists the aircraft.
    const auto onStand = [&entry](const AircraftRecord& a) {
      return a.standId == entry.standIndex && (a.simState == kInSimulator || a.simState == kRemoved);
    };
    // The listed aircraft itself when it is still there, else the first on
    // its stand.
    auto placed = std::find_if(g_staticAircraft.begin(), g_staticAircraft.end(), [&](const AircraftRecord& a) {
      return onStand(a) && a.callsign == entry.shownCallsign;
    });
    if (placed == g_staticAircraft.end()) {
      placed = std::find_if(g_staticAircraft.begin(), g_staticAircraft.end(), onStand);
    }
    // An entry whose stand has no such aircraft any more is dropped; it has already left the list,
    // so the loop ends.
    if (placed != g_staticAircraft.end()) {
      placed->remove();
    }
  }
  // Candidates are still waiting for placement, so the controls must stay closed beyond this call.
  if (!g_parkCandidates.empty()) {
    gf_disableParkingControls();
  }
}

void gf_parkingAdjustments(bool switchedToParkTrafficOnly) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  // Read once, so that every comparison of this run uses the same slot even if the half hour
  // changes meanwhile.
  const WeekSlot now = gf_logWeekSlotNow();
  gf_refreshLiveIds();
  gf_disableParkingControls();
  g_mainWindow.staticMark = false;
  g_mainWindow.invalidate(MainWindow::statsBand);

  // Entries from the last run would be counted again below. The reserved stands are marked only
  // after all stands have been freed, as the freeing would undo their marks.
  gf_forgetParkingLists();
  gf_freeAllStands();
  gf_switchOnAllOptions();
  gf_markReservedStands();
  if (switchedToParkTrafficOnly) {
    for (const AircraftRecord& placed : g_staticAircraft) {
      if (placed.parkKind == kFromStandOptions && placed.simState == kInSimulator) {
        lf_giveWay(placed);
      }
    }
  }
  const std::int64_t wanted = gf_wantedParkedCount();
  // Fills g_parkedLive, which the comparison with the wanted number and the marking of taken
  // stands below depend on.
  gf_removeLongParkedLive();
  if (!RT_PARKTRAFFIC_ONLY.value && wanted > 0 && static_cast<std::int64_t>(g_parkedLive.size()) > wanted) {
    // 12 parked with 10 wanted gives 2 to remove. The list still holds those two afterwards, so it
    // is emptied and built again.
    const std::int64_t excess = static_cast<std::int64_t>(g_parkedLive.size()) - wanted;
    g_mainWindow.setInfo(fmt::format("Parking adjustments: {} more live ac than wanted", excess), true);
    gf_removeParkedLive(excess);
    gf_forgetParkedLive();
    gf_removeLongParkedLive();
  }
  // Done before any candidate is chosen, so that the stands of live aircraft are already known as
  // taken.
  for (const ParkedLiveEntry& parked : g_parkedLive) {
    lf_markTakenStands(parked.standIndex);
  }

  const bool fetched = gf_fetchParkedTraffic();
  if (fetched) {
    gf_matchParkedTraffic();
    for (AircraftRecord& placed : g_staticAircraft) {
      lf_reviewStaticAgainstParkedTraffic(placed, switchedToParkTrafficOnly, now);
    }
    // Counted after the review, which may have used up or dropped some of the matched candidates.
    const auto fromParked = static_cast<long long>(g_parkCandidates.size());
    gf_log(fmt::format("{} parking position{} from PT", fromParked, gf_pluralS(fromParked)));
    // In this mode the report alone decides: the options, the wanted number and the trimming below
    // do not apply.
    if (RT_PARKTRAFFIC_ONLY.value) {
      g_mainWindow.setInfo(fmt::format("ParkTraffic changes: {} to be removed, {} to be added",
                                       g_staticsToRemove.size(), g_parkCandidates.size()),
                           true);
      gf_removeListedStatics();
      return;
    }
  } else {
    if (RT_PARKTRAFFIC_ONLY.value) {
      return;  // nothing to go by: everything stays as it is
    }
    // Without fresh parked traffic the aircraft placed from it cannot be
    // reviewed: they stay and keep their stands, so that no second aircraft
    // is put on top of them.
    for (const AircraftRecord& placed : g_staticAircraft) {
      if (placed.parkKind == kFromParkedReport && placed.simState == kInSimulator) {
        gf_keepStatic(placed);
      }
    }
  }

  const auto counted = static_cast<int>(g_parkCandidates.size() + g_parkedLive.size() + g_keptStatics.size());
  // The kept aircraft's stands must be marked before the search, or it could choose an option for
  // one of them.
  for (const KeptStatic& kept : g_keptStatics) {
    lf_markTakenStands(kept.standIndex);
  }
  // With 20 wanted and 14 counted, the search has 6 places to fill.
  if (wanted > counted) {
    gf_fillFromOptions(now, wanted, counted);
  }
  // Must follow the search: it compares with the candidates found there and uses the offsets that
  // the search reached.
  for (AircraftRecord& placed : g_staticAircraft) {
    lf_reviewOptionStatic(placed, now);
  }
  // Puts the earliest parked last, where gf_giveUpLastKeptStatic takes it from when there are too
  // many.
  gf_orderKeptStaticsLatestFirst(now);
  gf_replaceLeavingStatics(now);

  // Too many: the candidates seen earliest go first, then the kept statics
  // parked earliest, then the parked live aircraft parked longest.
  std::int64_t excess = static_cast<std::int64_t>(g_parkCandidates.size() + g_parkedLive.size() + g_keptStatics.size()) -
                        wanted;
  const auto candidates = static_cast<std::int64_t>(g_parkCandidates.size());
  // With 5 candidates, 10 live, 8 kept and 20 wanted, the excess is 3 and 2 candidates remain. An
  // excess of 7 would use up all 5 and leave 2 for the loop below; a negative one drops none.
  const std::int64_t droppedCandidates = std::clamp<std::int64_t>(excess, 0, candidates);
  gf_keepLatestCandidates(candidates - droppedCandidates);
  excess -= droppedCandidates;
  while (excess > 0) {
    if (!g_keptStatics.empty()) {
      gf_giveUpLastKeptStatic();
    } else if (!INITIAL_LOAD_ONLY.value && !g_parkedLive.empty()) {
      const std::int32_t standIndex = gf_takeLongestParkedLive().standIndex;
      const auto live = std::find_if(g_liveAircraft.begin(), g_liveAircraft.end(),
                                     [standIndex](const LiveAircraft& l) { return l.standId == standIndex; });
      if (live != g_liveAircraft.end()) {
        live->remove();
      }
    } else {
      // Nothing is left that may go, as parked live aircraft stay with INITIAL_LOAD_ONLY. Without
      // this the loop would not end.
      break;
    }
    --excess;
  }
  gf_orderCandidatesForPlacement();
  g_mainWindow.setInfo(fmt::format("Parking adjustments: {} to be removed, {} to be added", g_staticsToRemove.size(),
                                   g_parkCandidates.size()),
                       true);
  gf_log("");
  // Comes last because it empties g_staticsToRemove, whose size the message above reports.
  gf_removeListedStatics();
}
