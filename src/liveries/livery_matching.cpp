/*
 * Chooses a livery for one aircraft by trying table look-ups in a fixed order until one leaves a
 * title in aircraft.liveryTitle. That field is both the result and the sign of success: the
 * helpers report a match by testing whether it is empty, so it has to be empty when the ladder
 * starts, and a failed step leaves it empty. Live and stand aircraft share the ladder and differ
 * in the airline steps, the cargo flag and the counting. The chosen title is checked against the
 * uncreatable ones only after the ladder has ended.
 */
#include "liveries/livery_matching.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "world/stands.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/random.h"
#include "core/text.h"
#include "core/thread_role.h"
#include "world/aircraft_categories.h"
#include "world/aircraft_records.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/registration_codes.h"
#include "liveries/registration_lookup.h"
#include "liveries/livery_index.h"
#include "liveries/similar_types.h"

std::vector<std::string> g_uncreatableLiveries;
// Entry 0 belongs to step 1 and entry 5 to step 6; a failed match has no entry.
std::array<std::atomic<int>, 6> g_matchStepCounts{};

namespace {

constexpr int kSpecialChecks = 5;

// The steps of the matching ladder, as the log and the summary number them.
enum MatchStep : int {
  kNoMatch = 0,
  kByRegistration = 1,        // a livery bound to the registration
  kByAirlineType = 2,         // the airline's (or the registration's operator's) livery of the type
  kByAirlineSimilarType = 3,  // the airline's livery of a similar type
  kByGenericAirline = 4,      // the generic airline's livery of the type
  kByType = 5,                // any airline's livery of the type
  kBySimilarType = 6,         // any airline's livery of a similar type
};
constexpr std::string_view kPrivateAirline = "PVT";

bool lf_isSpecial(std::string_view title) {
  return std::find(g_specialLiveries.begin(), g_specialLiveries.end(), title) != g_specialLiveries.end();
}

// The list must not be empty, as the remainder by its size would divide by zero. A single
// candidate is returned without using up a random number.
std::string_view lf_draw(const std::vector<std::string_view>& candidates) {
  return candidates.size() == 1 ? candidates.front() : candidates[g_threadRng() % candidates.size()];
}

// A random candidate, avoiding special liveries: five draws, then the
// candidates that are not special, or none when all of them are.
void lf_pickLivery(AircraftInfo& aircraft, const std::vector<std::string_view>& candidates) {
  if (candidates.empty()) {
    return;
  }
  // This is the first of the five draws; the other four follow failed checks 1 to 4. After the
  // fifth failure no title is drawn, and the candidates are filtered instead.
  std::string_view title = lf_draw(candidates);
  for (int check = 1; check <= kSpecialChecks; ++check) {
    if (g_specialLiveries.empty() || !lf_isSpecial(title)) {
      aircraft.liveryTitle = title;
      return;
    }
    if (check < kSpecialChecks) {
      title = lf_draw(candidates);
    }
  }
  std::vector<std::string_view> ordinary;
  for (const std::string_view candidate : candidates) {
    if (!lf_isSpecial(candidate)) {
      ordinary.push_back(candidate);
    }
  }
  // When all candidates are special the title becomes empty, which the callers read as no match,
  // so the ladder goes on to its next look-up.
  aircraft.liveryTitle = ordinary.empty() ? std::string_view() : lf_draw(ordinary);
}

// A missing airline or type returns false without touching the title. A type that is found can
// still fail, when its liveries are all special.
bool lf_pickFrom(AircraftInfo& aircraft, const std::unordered_map<std::string, TypeTitleViews>& table,
                 const std::string& airline, const std::string& type) {
  const auto byAirline = table.find(airline);
  if (byAirline == table.end()) {
    return false;
  }
  const auto byType = byAirline->second.find(type);
  if (byType == byAirline->second.end()) {
    return false;
  }
  lf_pickLivery(aircraft, byType->second);
  return !aircraft.liveryTitle.empty();
}

// A cargo aircraft takes a passenger livery of the airline when it has no
// cargo livery of the type.
bool lf_matchAirlineType(AircraftInfo& aircraft, const std::string& airline, const std::string& type) {
  if (lf_pickFrom(aircraft, aircraft.cargo ? g_cargoByAirlineType : g_paxByAirlineType, airline, type)) {
    return true;
  }
  if (aircraft.cargo) {
    return lf_pickFrom(aircraft, g_paxByAirlineType, airline, type);
  }
  return false;
}

// Unlike the airline look-up, this one has no passenger fallback: a cargo aircraft finds cargo
// liveries only.
bool lf_matchType(AircraftInfo& aircraft, const std::string& type) {
  const TypeTitleViews& table = aircraft.cargo ? g_cargoByType : g_paxByType;
  if (const auto found = table.find(type); found != table.end()) {
    lf_pickLivery(aircraft, found->second);
  }
  return !aircraft.liveryTitle.empty();
}

// The first variant with an entry decides. If its title is empty the step fails, and the remaining
// variants are not tried.
bool lf_matchByRegistration(AircraftInfo& aircraft) {
  if (aircraft.registration.empty()) {
    return false;
  }
  for (const std::string& variant : gf_registrationVariants(aircraft.registration)) {
    if (const auto found = g_regcodeLiveries.find(variant); found != g_regcodeLiveries.end()) {
      aircraft.liveryTitle = found->second;
      return !aircraft.liveryTitle.empty();
    }
  }
  return false;
}

// The steps after the registration; the step of the match, kNoMatch for
// none. A live aircraft without an airline skips the airline steps; a static
// one looks up the empty airline code there.
MatchStep lf_matchBelowRegistration(AircraftInfo& aircraft, bool live) {
  // Depth 1 passes both blocks below and ends with no match, leaving the registration as the only
  // step. Depth 2 adds the exact type, depth 3 similar types and the wider search for three
  // categories, and depth 4 the generic airline for every category.
  const int depth = MATCHING_DEPTH.value;
  const std::string generic(g_genericAirline);
  const std::string& type = aircraft.icaoType;
  const bool airlineSteps = !live || !aircraft.airline.empty();
  std::string operatorCode;
  if (depth > 1) {
    // A private aircraft tries the generic liveries before its own airline code, already at depth
    // 2. If that fails it goes on through the airline steps like the others.
    if (aircraft.airline == kPrivateAirline && lf_matchAirlineType(aircraft, generic, type)) {
      return kByGenericAirline;
    }
    // The code serves only as a condition: the operator steps run when it is not empty, but the
    // airline they look up comes from gf_airlineOfRegistration.
    operatorCode = gf_operatorOfRegistration(aircraft.registration);
    if (airlineSteps) {
      if (lf_matchAirlineType(aircraft, aircraft.airline, type)) {
        return kByAirlineType;
      }
      if (!operatorCode.empty() &&
          lf_matchAirlineType(aircraft, gf_airlineOfRegistration(aircraft.registration), type)) {
        return kByAirlineType;
      }
    }
  }
  if (depth > 2) {
    if (airlineSteps) {
      // The similar types are tried in the order given and the first hit wins. The aircraft's own
      // airline goes through its whole list before the registration's airline is tried.
      for (const std::string& similar : gf_similarTypesForAirline(aircraft)) {
        if (lf_matchAirlineType(aircraft, aircraft.airline, similar)) {
          return kByAirlineSimilarType;
        }
      }
      if (!operatorCode.empty()) {
        const std::string registrationAirline = gf_airlineOfRegistration(aircraft.registration);
        for (const std::string& similar : gf_similarTypesForAirline(aircraft)) {
          if (lf_matchAirlineType(aircraft, registrationAirline, similar)) {
            return kByAirlineSimilarType;
          }
        }
      }
    }
    if (depth == 4 && lf_matchAirlineType(aircraft, generic, type)) {
      return kByGenericAirline;
    }
    // Only these three categories may take another airline's livery. At depth 3 a light aircraft
    // without a livery of its airline tries the generic airline, then any airline with its type,
    // then any airline with a similar type; an aircraft of another category ends with no match.
    if (aircraft.category == kLight || aircraft.category == kBuzjet || aircraft.category == kRotorcraft) {
      // Private aircraft are left out because they tried the same generic look-up at the start.
      if (aircraft.airline != kPrivateAirline && lf_matchAirlineType(aircraft, generic, type)) {
        return kByGenericAirline;
      }
      if (lf_matchType(aircraft, type)) {
        return kByType;
      }
      for (const std::string& similar : gf_similarTypesOf(type)) {
        if (lf_matchType(aircraft, similar)) {
          return kBySimilarType;
        }
      }
    }
  }
  return kNoMatch;
}

// Empties a title the simulator could not create; true when one is left.
bool lf_keepCreatable(AircraftInfo& aircraft) {
  if (!aircraft.liveryTitle.empty() && gf_isUncreatableLivery(aircraft.liveryTitle)) {
    aircraft.liveryTitle.clear();
  }
  return !aircraft.liveryTitle.empty();
}

void lf_logMatch(const AircraftInfo& aircraft, int step) {
  if (LOG.value) {
    gf_log(fmt::format("          {} ={}= {}", aircraft.logText(), step, aircraft.liveryTitle));
  }
}

}  // namespace

bool gf_isUncreatableLivery(const std::string& title) {
  return std::find(g_uncreatableLiveries.begin(), g_uncreatableLiveries.end(), title) != g_uncreatableLiveries.end();
}

// Works on a copy, so g_notCreatedList keeps its order and its repeats. The sort has to come
// first, since unique removes only neighbouring equals.
std::vector<std::string> gf_notCreatedLines() {
  std::vector<std::string> entries = g_notCreatedList;
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  for (std::string& entry : entries) {
    entry.insert(0, "  ");
  }
  return entries;
}

// Repeats are not filtered out; a title added twice is stored twice, and the look-up stops at the
// first.
void gf_addUncreatableLivery(std::string_view title) { g_uncreatableLiveries.emplace_back(title); }

void gf_forgetUncreatableLiveries() { g_uncreatableLiveries.clear(); }

void gf_matchLivery(AircraftInfo& aircraft) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const MatchStep step = lf_matchByRegistration(aircraft) ? kByRegistration : lf_matchBelowRegistration(aircraft, true);
  // A refused title ends the call without a livery: the ladder is not resumed, nothing is counted,
  // and fsltlLivery keeps its earlier value.
  if (step == kNoMatch || !lf_keepCreatable(aircraft)) {
    return;
  }
  // The check above has excluded kNoMatch, whose 0 would turn into an index far outside the array
  // here.
  ++g_matchStepCounts[static_cast<std::size_t>(step - 1)];
  lf_logMatch(aircraft, step);
  aircraft.fsltlLivery = aircraft.liveryTitle.find("FSLTL_") != std::string::npos;
}

bool gf_matchLiveryAtStand(AircraftInfo& aircraft, const Stand& stand) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  // A title that is already set is kept as it is, without a new search or a check against the
  // uncreatable titles.
  if (!aircraft.liveryTitle.empty()) {
    if (LOG.value) {
      gf_log(fmt::format("          {} =s= {}", aircraft.logText(), aircraft.liveryTitle));
    }
    return true;
  }
  MatchStep step = kByRegistration;
  if (!lf_matchByRegistration(aircraft)) {
    // The ladder reads the cargo flag to choose its tables, so the stand's value must be set
    // before it runs. An aircraft matched by registration keeps its own flag.
    aircraft.cargo = stand.cargo;
    step = lf_matchBelowRegistration(aircraft, false);
  }
  if (step != kNoMatch) {
    if (!lf_keepCreatable(aircraft)) {
      return false;
    }
    lf_logMatch(aircraft, step);
    return true;
  }
  if (LOG.value) {
    gf_log(fmt::format("{:8}: {} no livery match ...", stand.id, aircraft.shortText()));
  }
  return false;
}

void gf_liveryMatchingSummary() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  gf_log(gf_bannerLine(100, -36, true, false, "live traffic livery matching summary"));
  gf_log("Matches at step: ");
  for (std::size_t step = 0; step < g_matchStepCounts.size(); ++step) {
    gf_log(fmt::format("  {}: {}", step + 1, g_matchStepCounts[step].load()));
  }
  if (!g_uncreatableLiveries.empty()) {
    gf_log(fmt::format("\nCould not be created by {}:", "MSFS"));
    for (const std::string& line : gf_notCreatedLines()) {
      gf_log(line);
    }
  }
  gf_log(std::string(100, '*') + "\n");
}

namespace {
bool g_liveryTablesReserved = false;
}  // namespace

void gf_releaseLiveryTables() {
  g_liveryTablesReserved = false;
  for (std::vector<std::string>* list : {&g_genericLightModels, &g_genericBizjetModels, &g_genericHelicopterModels}) {
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<std::string>().swap(*list);
  }
  std::vector<std::string_view>().swap(g_specialLiveries);
}

// Reserves room without adding entries, and the flag turns later calls into no-ops. The lists can
// still grow beyond these sizes.
void gf_reserveLiveryTables() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (g_liveryTablesReserved) {
    return;
  }
  g_liveryTablesReserved = true;
  g_specialLiveries.reserve(4096);
  g_genericLightModels.reserve(64);
  g_genericBizjetModels.reserve(128);
  g_genericHelicopterModels.reserve(32);
}
