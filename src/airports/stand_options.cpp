#include "airports/stand_options.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <string>

#include "airports/stands.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/random.h"
#include "core/text.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "airports/parking_state.h"
#include "liveries/aircraft_dbase.h"

std::int32_t g_learnedChanges = 0;
std::vector<std::pair<std::int32_t, std::int32_t>> g_learnedStandSlots;

namespace {

// The longest gap between two sightings of a tracked aircraft that is still
// filled in: a feed that misses a few reports must not leave holes, but a
// long absence means the aircraft was not there.
constexpr int kMaxFilledGap = 5;

std::uint32_t lf_nextWeekday(std::uint32_t day) { return day == 7 ? 1 : day + 1; }

std::string lf_slotText(WeekSlot w) { return fmt::format("day={} hh={}", w.weekday(), w.slot()); }

StandOption* lf_findOption(Stand& stand, std::int32_t real, std::uint32_t day, const std::string& registration) {
  for (StandOption& option : stand.options) {
    if (option.real == real && option.number != 0 && option.day == static_cast<std::int32_t>(day) &&
        option.registration == registration) {
      return &option;
    }
  }
  return nullptr;
}

// Marks the n - 1 half hours before w, oldest first, then w itself, into the
// option with that number (same day).
void lf_fillMissedSlots(WeekSlot w, const LiveAircraft& aircraft, int n, std::int32_t standIndex,
                        std::int32_t optionNumber) {
  Stand* stand = gf_standByIndex(standIndex);
  if (stand == nullptr) {
    return;
  }
  for (int back = n - 1; back >= 1; --back) {
    if (!stand->markSlot(gf_parkingGoBack(w, back), optionNumber, aircraft.callsign)) {
      break;
    }
  }
  stand->markSlot(w, optionNumber, aircraft.callsign);
}

// The aircraft was last seen on the previous weekday: its half hours after
// that sighting up to 23:30 go into its option of that weekday (a new one
// when it has none there, or only one from the airport file, which is never
// extended), and the new day's half hours before w into `today`, the option
// of w's weekday that already holds w.
void lf_fillMissedSlotsOverMidnight(Stand& stand, const LiveAircraft& aircraft, std::int32_t real, StandTrack& track,
                                    WeekSlot w, StandOption& today) {
  const std::uint32_t previousDay = track.slot.weekday();
  const std::uint32_t firstMissed = track.slot.slot() + 1;
  const std::int32_t todayNumber = today.number;  // `today` may move when options are appended
  if (firstMissed < kSlotsPerDay) {
    StandOption* yesterday = lf_findOption(stand, real, previousDay, aircraft.registration);
    std::int32_t number = 0;
    std::uint32_t from = firstMissed;
    if (yesterday == nullptr || yesterday->fromFile == 1) {
      number = stand.addOption(aircraft, real == 1, WeekSlot{previousDay, firstMissed}, aircraft.callsign,
                               aircraft.registration);
      from = firstMissed + 1;
    } else {
      number = yesterday->number;
    }
    for (std::uint32_t slot = from; slot < kSlotsPerDay; ++slot) {
      stand.markSlot(WeekSlot{previousDay, slot}, number, aircraft.callsign);
    }
  }
  for (std::uint32_t slot = 0; slot <= w.slot(); ++slot) {
    stand.markSlot(WeekSlot{w.weekday(), slot}, todayNumber, aircraft.callsign);
  }
  track = StandTrack{w, todayNumber};
}

// The shared steps of real and soft options; `real` says which.
bool lf_addTrackedOption(std::int32_t standIndex, const LiveAircraft& aircraft, bool track, WeekSlot w, bool forget,
                         std::int32_t real) {
  if (g_stands.empty()) {
    return false;
  }
  if (real == 1 && (aircraft.registration.empty() || aircraft.callsign.empty())) {
    return false;
  }
  Stand* stand = gf_standByIndex(standIndex);
  if (stand == nullptr) {
    return false;
  }
  auto& tracks = real == 1 ? stand->realTracks : stand->softTracks;
  const std::int32_t hexId = aircraft.hexId;
  StandOption* option = lf_findOption(*stand, real, w.weekday(), aircraft.registration);
  if (option == nullptr) {
    const std::int32_t number = stand->addOption(aircraft, real == 1, w, aircraft.callsign, aircraft.registration);
    tracks.emplace(hexId, StandTrack{w, number});
    gf_countLearnedChange();
    return true;
  }
  if (option->hours.test(w.slot())) {
    if (forget && real == 1) {
      tracks.erase(hexId);
    }
    return false;
  }
  if (option->fromFile == 1) {
    return false;  // what the airport file says is never extended
  }
  option->hours.set(w.slot());
  if (!track) {
    if (forget) {
      tracks.erase(hexId);
    }
    gf_countLearnedChange();
    return true;
  }
  const auto entry = tracks.find(hexId);
  if (entry == tracks.end()) {
    if (!forget) {
      tracks.emplace(hexId, StandTrack{w, option->number});
    }
    gf_countLearnedChange();
    return true;
  }
  StandTrack& last = entry->second;
  if (last.slot == w) {
    if (forget) {
      tracks.erase(entry);
    }
    gf_countLearnedChange();
    return true;
  }
  const int lastSlot = static_cast<int>(last.slot.slot());
  const int nowSlot = static_cast<int>(w.slot());
  int gap = 0;
  bool overMidnight = false;
  for (int i = 1; i <= kMaxFilledGap; ++i) {
    if (last.slot.weekday() == w.weekday() && (lastSlot + i) % kSlotsPerDay == nowSlot) {
      gap = i;
      break;
    }
    if (w.weekday() == lf_nextWeekday(last.slot.weekday()) && nowSlot - lastSlot + kSlotsPerDay == i) {
      gap = i;
      overMidnight = true;
      break;
    }
  }
  if (gap != 0) {
    if (overMidnight) {
      lf_fillMissedSlotsOverMidnight(*stand, aircraft, real, last, w, *option);
    } else {
      lf_fillMissedSlots(w, aircraft, gap, stand->index, option->number);
      last.slot = w;
    }
  }
  if (forget) {
    tracks.erase(hexId);
  }
  gf_countLearnedChange();
  return true;
}

bool lf_nonEmptyEqual(const std::string& a, const std::string& b) { return !a.empty() && a == b; }

bool lf_isLiveCallsign(const std::string& callsign) {
  return !callsign.empty() && (g_liveCallsigns.count(callsign) != 0 || g_liveCallsigns.count(callsign + "_") != 0);
}

// The option's aircraft is one of these candidates: a callsign of the one
// is a callsign of the other (the coupled one names the same airframe) or
// the registrations are the same; non-empty texts only.
bool lf_isCandidate(const StandOption& option, const std::vector<ParkCandidate>& candidates) {
  return std::any_of(candidates.begin(), candidates.end(), [&option](const ParkCandidate& candidate) {
    for (const std::string* mine : {&option.callsign, &option.callsign2}) {
      if (lf_nonEmptyEqual(*mine, candidate.callsign) || lf_nonEmptyEqual(*mine, candidate.callsign2)) {
        return true;
      }
    }
    return lf_nonEmptyEqual(option.registration, candidate.registration);
  });
}

// Why an option's aircraft cannot be parked now: it flies live, stands
// parked live, is already a candidate (of an earlier search or of this one,
// `found`: one airframe is never put on two stands), or already stands as a
// static aircraft from the parked traffic.
bool lf_aircraftIsElsewhere(const StandOption& option, const std::vector<ParkCandidate>& found) {
  for (const ParkCandidate& candidate : g_parkCandidates) {
    if (lf_nonEmptyEqual(option.registration, candidate.registration)) {
      return true;
    }
  }
  if (lf_isLiveCallsign(option.callsign) || lf_isLiveCallsign(option.callsign2)) {
    return true;
  }
  if (lf_isCandidate(option, g_parkCandidates) || lf_isCandidate(option, found)) {
    return true;
  }
  for (const ParkedLiveEntry& parked : g_parkedLive) {
    if (lf_nonEmptyEqual(option.callsign, parked.callsign) || lf_nonEmptyEqual(option.callsign2, parked.callsign)) {
      return true;
    }
  }
  for (const AircraftRecord& placed : g_staticAircraft) {
    if (placed.parkKind != kFromParkedReport || placed.simState != kInSimulator) {
      continue;
    }
    if ((!option.callsign.empty() && gf_equalsWithStar(option.callsign, placed.callsign)) ||
        (!option.callsign2.empty() && gf_equalsWithStar(option.callsign2, placed.callsign)) ||
        lf_nonEmptyEqual(option.registration, placed.registration)) {
      return true;
    }
  }
  return false;
}

// A static aircraft on a neighbouring stand whose wings would touch those of
// the option's type here.
bool lf_wingspanConflict(const Stand& stand, const StandOption& option) {
  for (const std::int32_t neighbour : stand.adjacent) {
    const auto placed = std::find_if(g_staticAircraft.begin(), g_staticAircraft.end(), [neighbour](const AircraftRecord& a) {
      return a.standId == neighbour && a.simState == kInSimulator;
    });
    if (placed == g_staticAircraft.end()) {
      continue;
    }
    const double d = gf_distanceNm({placed->standLat, placed->standLon}, {stand.latitude, stand.longitude});
    if (d < gf_halfWingspanNm(placed->icaoType) + gf_halfWingspanNm(option.type)) {
      return true;
    }
  }
  return false;
}

// The option a static aircraft from the options already shows on this stand
// keeps its place across renewals; 0 when none.
std::int32_t lf_optionShownHere(const Stand& stand) {
  for (const AircraftRecord& placed : g_staticAircraft) {
    if (placed.parkKind == kFromParkedReport || placed.standId != stand.index) {
      continue;
    }
    for (const StandOption& option : stand.options) {
      if (option.number == 0) {
        continue;
      }
      const bool sameCallsign = (!option.callsign.empty() && gf_equalsWithStar(option.callsign, placed.callsign)) ||
                                (!option.callsign2.empty() && gf_equalsWithStar(option.callsign2, placed.callsign));
      if (sameCallsign && option.airline == placed.airline && option.type == placed.icaoType) {
        return option.number;
      }
    }
  }
  return 0;
}

bool lf_staysAfter(const Stand& stand, const StandOption& option, WeekSlot now) {
  if (option.callsign2.empty()) {
    return true;
  }
  if (now.slot() + 1 < kSlotsPerDay) {
    return option.hours.test(now.slot() + 1);
  }
  const auto nextDay = static_cast<std::int32_t>(lf_nextWeekday(now.weekday()));
  return std::any_of(stand.options.begin(), stand.options.end(), [&](const StandOption& other) {
    return other.number != 0 && other.day == nextDay && gf_sameAirlineAndType(other, option) && other.hours.test(0);
  });
}

void lf_searchOneStand(Stand& stand, WeekSlot now, WeekSlot searched, int real, int offset,
                       std::vector<ParkCandidate>& out) {
  std::vector<std::int32_t> numbers;
  numbers.reserve(256);
  if ((!stand.helipad || HELICOPTERS.value) && !stand.adjacentBlocked) {
    for (const StandOption& option : stand.options) {
      if (option.number == 0 || option.real != real) {
        continue;
      }
      if (option.day != static_cast<std::int32_t>(searched.weekday()) && !WEEK.value) {
        continue;
      }
      if (!option.hours.test(searched.slot()) || lf_wingspanConflict(stand, option)) {
        continue;
      }
      numbers.push_back(option.number);
    }
  }
  if (numbers.empty()) {
    return;
  }
  std::int32_t chosen = numbers.front();
  if (numbers.size() >= 2) {
    chosen = lf_optionShownHere(stand);
    if (chosen == 0) {
      chosen = numbers[g_threadRng() % numbers.size()];
    }
  }
  const auto found = std::find_if(stand.options.begin(), stand.options.end(),
                                  [chosen](const StandOption& o) { return o.number == chosen; });
  if (found == stand.options.end()) {
    return;
  }
  StandOption& option = *found;
  if (lf_aircraftIsElsewhere(option, out)) {
    option.number = 0;  // until the renewal numbers the options anew
    return;
  }
  out.push_back(ParkCandidate{0, kFromStandOptions, stand.index, offset, option.airline, option.type, option.callsign,
                              option.callsign2, option.registration, lf_staysAfter(stand, option, now)});
  stand.markTaken();
}

// Whether the option's aircraft is gone in the half hour after now: at the
// last half hour of the day the next weekday's options decide.
bool lf_optionLeavesNextHalfHour(const Stand& stand, const StandOption& option, WeekSlot now) {
  if (now.slot() + 1 < static_cast<std::uint32_t>(kSlotsPerDay)) {
    return !option.hours.test(now.slot() + 1);
  }
  const auto nextDay = static_cast<std::int32_t>(lf_nextWeekday(now.weekday()));
  return std::none_of(stand.options.begin(), stand.options.end(), [&](const StandOption& other) {
    return other.number >= 1 && other.day == nextDay && gf_sameAirlineAndType(other, option) && other.hours.test(0);
  });
}

// Marks the kept statics of a coupled flight whose own option of today ends
// in the next half hour.
void lf_markLeavingStatics(WeekSlot now) {
  for (KeptStatic& kept : g_keptStatics) {
    if (kept.callsign2.empty() ||
        (!kept.callsign.empty() && kept.shownCallsign.find(kept.callsign) == std::string::npos)) {
      continue;
    }
    std::string callsign = kept.shownCallsign;
    if (!callsign.empty() && callsign.back() == '*') {
      callsign.pop_back();
    }
    const Stand* stand = gf_standByIndex(kept.standIndex);
    if (stand == nullptr) {
      continue;
    }
    for (const StandOption& option : stand->options) {
      if (option.number > 0 && option.day == static_cast<std::int32_t>(now.weekday()) && option.callsign == callsign &&
          option.airline == kept.airline && option.type == kept.type) {
        kept.leaving = lf_optionLeavesNextHalfHour(*stand, option, now);
        break;
      }
    }
  }
}

}  // namespace

void gf_replaceLeavingStatics(WeekSlot now) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  lf_markLeavingStatics(now);
  for (const KeptStatic& kept : g_keptStatics) {
    if (!kept.leaving) {
      continue;
    }
    const int offset = std::min(gf_parkedAge(now, kept.parkedAt), kSlotsPerDay - 1);
    gf_addParkCandidate(ParkCandidate{0, kFromStandOptions, kept.standIndex, offset, kept.airline, kept.type,
                                      kept.callsign, kept.callsign2, kept.registration, false});
    gf_listStaticForRemoval(kept.shownCallsign, kept.standIndex);
  }
  std::erase_if(g_keptStatics, [](const KeptStatic& kept) { return kept.leaving; });
}

void gf_countLearnedChange() {
  ++g_learnedChanges;
  if (g_mainWindow.learnedChanges != g_learnedChanges) {
    g_mainWindow.learnedChanges = g_learnedChanges;
    g_mainWindow.invalidate(MainWindow::statsBand);
  }
}

void gf_forgetLearnedChanges() { g_learnedChanges = 0; }

void gf_forgetLearnedSlots() { g_learnedStandSlots.clear(); }

bool gf_addRealOption(std::int32_t standIndex, const LiveAircraft& aircraft, bool track, WeekSlot w, bool forget) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  try {
    return lf_addTrackedOption(standIndex, aircraft, track, w, forget, 1);
  } catch (const std::exception& e) {
    gf_logError(fmt::format("Add real option exception, hh_now: {}, {}", w.slot(), e.what()));
    return false;
  }
}

bool gf_addSoftOption(std::int32_t standIndex, const LiveAircraft& aircraft, bool track, WeekSlot w) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  try {
    return lf_addTrackedOption(standIndex, aircraft, track, w, false, 0);
  } catch (const std::exception& e) {
    gf_logError(fmt::format("Add soft option exception, hh_now: {}, {}", w.slot(), e.what()));
    return false;
  }
}

bool gf_noteLearnedSlot(WeekSlot w, std::int32_t hexId, bool force) {
  const auto slot = static_cast<std::int32_t>(w.slot());
  for (auto& entry : g_learnedStandSlots) {
    if (entry.first == hexId) {
      if (!force && (slot - entry.second + 48) % 48 < 3) {
        return false;
      }
      entry.second = slot;
      return true;
    }
  }
  g_learnedStandSlots.emplace_back(hexId, slot);
  return true;
}

void gf_searchStands(WeekSlot now, int real, int offset, std::vector<ParkCandidate>& out) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const WeekSlot searched = gf_parkingGoBack(now, offset);
  try {
    for (Stand& stand : g_stands) {
      if (stand.reserved || stand.taken) {
        continue;
      }
      lf_searchOneStand(stand, now, searched, real, offset, out);
    }
  } catch (const std::exception& e) {
    gf_logError(fmt::format("exception in lf_searchStands, day: {}, offset {}: {}", lf_slotText(now), offset, e.what()));
  }
}

void gf_searchForCoupledCsAroundThisTime(WeekSlot now, LiveAircraft& aircraft) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  try {
    // Heavies turn round more slowly: their coupled flight lies further away.
    const int window = aircraft.category == kHeavy ? 14 : 10;
    const int slot = static_cast<int>(now.slot());
    HalfHourSet mask;
    for (int i = std::max(0, slot - window); i <= std::min(kSlotsPerDay - 1, slot + window); ++i) {
      mask.set(static_cast<std::size_t>(i));
    }
    std::string callsign = aircraft.callsign;
    if (!callsign.empty() && callsign.back() == '_') {
      callsign.pop_back();
    }
    for (const Stand& stand : g_stands) {
      for (const StandOption& option : stand.options) {
        if (option.number == 0 || option.day != static_cast<std::int32_t>(now.weekday()) ||
            (option.hours & mask).none() || option.airline != aircraft.airline || option.callsign2.empty() ||
            (option.callsign != callsign && option.callsign2 != callsign)) {
          continue;
        }
        aircraft.callsignCopy = option.callsign;
        aircraft.spare = option.callsign2;
        return;
      }
    }
  } catch (const std::exception& e) {
    gf_logError(fmt::format("lf_searchForCoupledCsAroundThisTime {}", e.what()));
  }
}
