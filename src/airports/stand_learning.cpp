#include "airports/stand_learning.h"

#include <gsl/narrow>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "airports/airport_data.h"
#include "airports/learned_airport_files.h"
#include "airports/stand_options.h"
#include "core/parameters.h"
#include "core/random.h"
#include "core/thread_role.h"
#include "world/aircraft_categories.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"

namespace {

// Design values in metres, kept in nautical miles (metres / 1852).
constexpr double kFitToleranceNm = gf_metresToNm(1.8);  // half span minus stand radius
static_assert(kFitToleranceNm == 0.0009719222462203025);
constexpr double kTooSmallWithinNm = gf_metresToNm(20.0);
static_assert(kTooSmallWithinNm == 0.010799136069114472);
constexpr double kByOptionsWithinNm = gf_metresToNm(85.0);
static_assert(kByOptionsWithinNm == 0.0458963282937365);
constexpr double kRadiusMarginNm = gf_metresToNm(1.0);  // below the half span
static_assert(kRadiusMarginNm == 0.0005399568034557236);
constexpr double kSmallHalfSpanNm = gf_metresToNm(17.8F);  // as a single-precision span holds 17.8 m
static_assert(kSmallHalfSpanNm == 0.009611230689557531);
constexpr double kSmallSizeStepNm = gf_metresToNm(14.0);
static_assert(kSmallSizeStepNm == 0.00755939524838013);
constexpr double kLargeSizeStepNm = gf_metresToNm(21.0);
static_assert(kLargeSizeStepNm == 0.011339092872570195);
constexpr double kNoDistance = 900.0;
constexpr double kLearningRadiusNm = 5.0;
constexpr double kLearningMaxHeightFt = 2500.0;
constexpr std::size_t kMaxStandsForNextSlot = 10;

struct LearnCandidate {
  std::string standId;
  std::int32_t sizeClass = 0;
  std::int32_t score = 0;
};

bool lf_fits(const Stand& stand, const AircraftInfo& aircraft) {
  return aircraft.halfSpanNm - stand.radius <= kFitToleranceNm;
}

// Which stands a pass of the search looks at. A helicopter's ramp stands
// are all ramp stands, cargo ones too; an aeroplane's ramp search keeps to
// the passenger ramps.
enum class Kinds { gate, ramp, anyRamp, cargo, anyButHelipad, helipad };

bool lf_ofKind(const Stand& stand, Kinds kinds) {
  switch (kinds) {
    case Kinds::gate:
      return !stand.cargo && !stand.helipad && !stand.ramp;
    case Kinds::ramp:
      return !stand.cargo && !stand.helipad && stand.ramp;
    case Kinds::anyRamp:
      return !stand.helipad && stand.ramp;
    case Kinds::cargo:
      return stand.cargo && !stand.helipad;
    case Kinds::anyButHelipad:
      return !stand.helipad;
    case Kinds::helipad:
      return stand.helipad;
  }
  return false;
}

struct Pass {
  Kinds kinds;
  bool mustFit;
  bool mustBeFree;
  bool stepSize;  // size class in steps of 14 / 21 m; else the plain nm difference (a fallback)
  bool scoreTest;
};

// Adds the stands of one pass; true when it added any.
bool lf_runPass(const Pass& pass, WeekSlot w, const AircraftInfo& aircraft, std::vector<LearnCandidate>& candidates) {
  const double step = aircraft.halfSpanNm <= kSmallHalfSpanNm ? kSmallSizeStepNm : kLargeSizeStepNm;
  std::int32_t bestSize = 100;
  std::int32_t bestScore = 0;
  bool added = false;
  for (const Stand& stand : g_stands) {
    if (!lf_ofKind(stand, pass.kinds) || (pass.mustFit && !lf_fits(stand, aircraft)) ||
        (pass.mustBeFree && !stand.isFreeAt(w))) {
      continue;
    }
    const auto size = static_cast<std::int32_t>(pass.stepSize ? std::lround((stand.radius - aircraft.halfSpanNm) / step)
                                                              : std::lround(std::fabs(aircraft.halfSpanNm - stand.radius)));
    const std::int32_t score = stand.hasRealOptionFor(aircraft.callsign, aircraft) ? 1 : 0;
    if (size > bestSize || (pass.scoreTest && score < bestScore)) {
      continue;
    }
    candidates.push_back(LearnCandidate{stand.id, size, score});
    bestSize = size;
    bestScore = score;
    added = true;
  }
  return added;
}

bool lf_runSearch(const std::vector<Pass>& passes, WeekSlot w, const AircraftInfo& aircraft,
                  std::vector<LearnCandidate>& candidates) {
  for (const Pass& pass : passes) {
    if (lf_runPass(pass, w, aircraft, candidates)) {
      return true;
    }
  }
  return false;
}

bool lf_gateOrRampSearch(bool gate, WeekSlot w, const AircraftInfo& aircraft, std::vector<LearnCandidate>& candidates) {
  const Kinds kinds = gate ? Kinds::gate : Kinds::ramp;
  return lf_runSearch({{kinds, true, true, true, true}, {kinds, false, true, false, true}}, w, aircraft, candidates);
}

WeekSlot lf_nextSlot(WeekSlot w) {
  if (w.slot() + 1 < kSlotsPerDay) {
    return WeekSlot{w.weekday(), w.slot() + 1};
  }
  return WeekSlot{w.weekday() == 7 ? 1U : w.weekday() + 1, 0};
}

}  // namespace

std::vector<Stand>::iterator gf_chooseStand(const LatLon& position, const AircraftInfo& aircraft,
                                            double maxDistance, bool byOptions) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  double best = kNoDistance;
  double bestByOptions = kNoDistance;
  auto choice = g_stands.end();
  auto tooSmall = g_stands.end();
  auto byOptionsChoice = g_stands.end();
  for (auto stand = g_stands.begin(); stand != g_stands.end(); ++stand) {
    if (stand->heldByLive) {
      continue;
    }
    const double d = gf_distanceNm(position, {stand->latitude, stand->longitude});
    if (d <= maxDistance && d < best) {
      if (lf_fits(*stand, aircraft)) {
        choice = stand;
        best = d;
        byOptions = false;
      } else if (d <= kTooSmallWithinNm) {
        // Scenery often draws stands smaller than the aircraft that use them.
        choice = stand;
        best = d;
        tooSmall = stand;
        byOptions = false;
      }
    } else if (byOptions && d <= kByOptionsWithinNm && d < bestByOptions && lf_fits(*stand, aircraft) &&
               !aircraft.callsign.empty() && stand->hasRealOptionFor(aircraft.callsign, aircraft)) {
      byOptionsChoice = stand;
      bestByOptions = d;
    }
  }
  if (choice == g_stands.end()) {
    choice = byOptionsChoice;
  }
  if (choice == g_stands.end()) {
    return choice;
  }
  if (choice->helipad != (aircraft.category == kRotorcraft)) {
    return g_stands.end();
  }
  if (choice == tooSmall) {
    choice->radiusChanged = true;
    choice->radius = aircraft.halfSpanNm - kRadiusMarginNm;
    gf_countLearnedChange();
  }
  return choice;
}

std::vector<Stand>::iterator gf_searchStandFor(WeekSlot w, const AircraftInfo& aircraft, bool allowNextSlot) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  std::vector<LearnCandidate> candidates;
  candidates.reserve(256);
  if (aircraft.category == kRotorcraft) {
    lf_runSearch({{Kinds::helipad, true, true, true, true},
                  {Kinds::anyRamp, true, true, true, true},
                  {Kinds::helipad, true, false, false, false},
                  {Kinds::anyRamp, true, false, false, false}},
                 w, aircraft, candidates);
  } else if (aircraft.cargo) {
    lf_runSearch({{Kinds::cargo, true, true, true, true},
                  {Kinds::cargo, false, true, false, true},
                  {Kinds::anyButHelipad, true, true, true, true},
                  {Kinds::anyButHelipad, false, true, false, true}},
                 w, aircraft, candidates);
  } else if (aircraft.category == kLight || aircraft.category == kBuzjet || aircraft.airline == "PVT") {
    lf_gateOrRampSearch(false, w, aircraft, candidates);
  } else {
    // US airports park airliners at gates; elsewhere one in ten goes to a
    // remote stand.
    const std::string code = gf_parkAirportCode();
    const bool gate = !code.empty() && code.front() == 'K' ? true : g_threadRng() % 100 >= 10;
    if (!lf_gateOrRampSearch(gate, w, aircraft, candidates)) {
      lf_gateOrRampSearch(!gate, w, aircraft, candidates);
    }
  }
  if (candidates.empty()) {
    if (allowNextSlot && g_stands.size() <= kMaxStandsForNextSlot) {
      return gf_searchStandFor(lf_nextSlot(w), aircraft, false);
    }
    return g_stands.end();
  }
  if (candidates.size() >= 2) {
    std::shuffle(candidates.begin(), candidates.end(), g_threadRng);
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const LearnCandidate& a, const LearnCandidate& b) {
    return a.score != b.score ? a.score > b.score : a.sizeClass < b.sizeClass;
  });
  return gf_findStand(candidates.front().standId);
}

void gf_learnStand(const LiveAircraft& aircraft, bool notAirborne) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const Airport airport = gf_parkAirportCopy();
  if (!LEARN_SOFT.value || !g_learningAllowed || airport.code.empty()) {
    return;
  }
  if (gf_distanceNm({airport.latitude, airport.longitude}, {aircraft.lat, aircraft.lon}) > kLearningRadiusNm) {
    return;
  }
  if ((!notAirborne && aircraft.agl >= kLearningMaxHeightFt) || aircraft.standId != 0) {
    return;
  }
  const WeekSlot w = gf_weekSlotNow();
  const auto slot = static_cast<std::int32_t>(w.slot());
  for (const Stand& stand : g_stands) {
    const auto track = stand.softTracks.find(aircraft.hexId);
    if (track == stand.softTracks.end()) {
      continue;
    }
    if (!(track->second.slot == w) && gf_addSoftOption(stand.index, aircraft, true, w)) {
      const auto entry = std::find_if(g_learnedStandSlots.begin(), g_learnedStandSlots.end(),
                                      [&aircraft](const auto& e) { return e.first == aircraft.hexId; });
      if (entry != g_learnedStandSlots.end()) {
        entry->second = slot;
      } else {
        g_learnedStandSlots.emplace_back(aircraft.hexId, slot);
      }
      return;
    }
    break;
  }
  if (!gf_noteLearnedSlot(w, aircraft.hexId, false)) {
    return;
  }
  for (const Stand& stand : g_stands) {
    if (stand.findRealOptionAround(w, aircraft.registration) != nullptr) {
      return;  // a real option covers the aircraft now
    }
  }
  const auto stand = gf_searchStandFor(w, aircraft, true);
  if (stand == g_stands.end()) {
    return;
  }
  if (!gf_addSoftOption(stand->index, aircraft, false, w)) {
    const auto entry = std::find_if(g_learnedStandSlots.begin(), g_learnedStandSlots.end(),
                                    [&aircraft](const auto& e) { return e.first == aircraft.hexId; });
    if (entry != g_learnedStandSlots.end()) {
      *entry = g_learnedStandSlots.back();
      g_learnedStandSlots.pop_back();
    }
  }
}

int gf_countStaticParked(bool show) {
  std::size_t count = 0;
  std::int64_t halfHours = 0;
  const WeekSlot now = g_nowSlot.load();
  for (const AircraftRecord& aircraft : g_staticAircraft) {
    if (aircraft.simState != kInSimulator && aircraft.simState != kRemoved) {
      continue;
    }
    ++count;
    if (show) {
      halfHours += gf_weekSlotDistance(now, aircraft.parkedSlot);
    }
  }
  if (show && !WEEK.value) {
    // Half hours to the hours of MAX_FIT_FL: a slot counts from its middle.
    const float mean =
        count == 0 ? 0.0F : static_cast<float>(halfHours) / (2.0F * static_cast<float>(count)) + 0.5F;
    if (mean != g_mainWindow.staticMeanFit) {
      g_mainWindow.staticMeanFit = mean;
      g_mainWindow.invalidate(MainWindow::statsBand);
    }
  }
  return gsl::narrow<int>(count);
}
