#include "airports/stands.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

#include "core/geometry.h"
#include "core/log.h"
#include "core/thread_role.h"
#include "world/aircraft_records.h"
#include "world/user_position.h"
#include "liveries/registration_lookup.h"

std::vector<Stand> g_stands;

namespace {

// Room made for the stands before the first load; a large hub has a few
// hundred.
constexpr std::size_t kStandRoom = 512;

constexpr double kUserStandRadiusNm = gf_metresToNm(55.0);
static_assert(kUserStandRadiusNm == 0.029697624190064796);

// Some feeds mark a repeated flight with a trailing '_'; the options keep the
// callsign without it.
std::string lf_withoutTrailingUnderscore(const std::string& callsign) {
  if (!callsign.empty() && callsign.back() == '_') {
    return callsign.substr(0, callsign.size() - 1);
  }
  return callsign;
}

struct NearestStandCache {
  bool valid = false;
  double latitude = 0.0;
  double longitude = 0.0;
  std::string id;
};
NearestStandCache lf_cache;

}  // namespace

Stand::Stand(std::string standId, std::vector<StandOption> standOptions, StandPlace place, double radiusMetres,
             bool isCargo, bool isRamp, bool isHelipad)
    : options(std::move(standOptions)),
      id(std::move(standId)),
      latitude(place.latitude),
      longitude(place.longitude),
      heading(place.heading),
      radius(radiusMetres * kNmPerMetre),
      cargo(isCargo),
      ramp(isRamp),
      helipad(isHelipad) {
  adjacent.reserve(8);
}

Stand::Stand(std::int32_t standIndex, std::string standId, double lat, double lon, double headingRad,
             double radiusNm)
    : id(std::move(standId)), latitude(lat), longitude(lon), heading(headingRad), radius(radiusNm), index(standIndex) {}

bool Stand::isFreeAt(WeekSlot w) const {
  for (const StandOption& option : options) {
    if (option.number != 0 && option.day == static_cast<std::int32_t>(w.weekday()) && option.hours.test(w.slot())) {
      return false;
    }
  }
  return true;
}

bool Stand::hasRealOptionFor(const std::string& callsignToFind, const AircraftInfo& aircraft) const {
  if (callsignToFind.empty()) {
    return false;
  }
  for (const StandOption& option : options) {
    if (option.number == 0 || option.real == 0) {
      continue;
    }
    if (option.callsign == callsignToFind || option.callsign2 == callsignToFind ||
        (option.airline == aircraft.airline && option.type == aircraft.icaoType)) {
      return true;
    }
  }
  return false;
}

const StandOption* Stand::findRealOptionAround(WeekSlot w, const std::string& registrationToFind) const {
  const std::size_t slot = w.slot();
  const std::size_t before = slot == 0 ? kSlotsPerDay - 1 : slot - 1;
  const std::size_t after = slot == kSlotsPerDay - 1 ? 0 : slot + 1;
  for (const StandOption& option : options) {
    if (option.number == 0 || option.real == 0 || option.day != static_cast<std::int32_t>(w.weekday()) ||
        option.registration != registrationToFind) {
      continue;
    }
    if (option.hours.test(slot) || option.hours.test(before) || option.hours.test(after)) {
      return &option;
    }
  }
  return nullptr;
}

std::int32_t Stand::addOption(const AircraftInfo& aircraft, bool isReal, WeekSlot w, const std::string& callsignSeen,
                              const std::string& registrationSeen) {
  std::string callsignKept = lf_withoutTrailingUnderscore(callsignSeen);
  HalfHourSet hours;
  hours.set(w.slot());
  while (!options.empty() && options.back().number == 0) {
    options.pop_back();
  }
  const std::int32_t number = options.empty() ? 1 : options.back().number + 1;
  std::string airline = aircraft.airline;
  std::string type = aircraft.icaoType;
  if (const std::optional<RegistrationInfo> known = gf_registrationInfo(registrationSeen)) {
    airline = known->operatorCode.empty() ? known->airline : known->operatorCode;
    type = known->icaoType;
  }
  options.push_back(StandOption{std::move(airline), std::move(type), registrationSeen, std::move(callsignKept), {},
                                hours, number, static_cast<std::int32_t>(w.weekday()), 0, isReal ? 1 : 0});
  return number;
}

bool Stand::markSlot(WeekSlot w, std::int32_t optionNumber, const std::string& callsignSeen) {
  const std::string seen = lf_withoutTrailingUnderscore(callsignSeen);
  const auto option = std::find_if(options.begin(), options.end(), [optionNumber](const StandOption& o) {
    return o.number != 0 && o.number == optionNumber;
  });
  if (option == options.end()) {
    return false;
  }
  option->hours.set(w.slot());
  if (!seen.empty()) {
    // The option keeps the first callsign seen and the latest other one.
    if (option->callsign.empty()) {
      option->callsign = seen;
    } else if (seen != option->callsign && seen != option->callsign2) {
      option->callsign2 = seen;
    }
  }
  return true;
}

void Stand::markTaken() {
  taken = true;
  for (const std::int32_t neighbour : adjacent) {
    if (Stand* stand = gf_standByIndex(neighbour)) {
      stand->adjacentBlocked = true;
    }
  }
}

void Stand::holdFor(std::int32_t hexId) {
  heldByLive = true;
  liveHolder = hexId;
}

void Stand::releaseBy(std::int32_t hexId) {
  if (heldByLive && liveHolder == hexId) {
    heldByLive = false;
    liveHolder = 0;
  }
}

void Stand::learnCargo() {
  cargo = true;
  cargoChanged = true;
}

void gf_reserveStands() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  g_stands.reserve(kStandRoom);
}

void gf_forgetStands() {
  g_stands.clear();
  gf_clearNearestStandCache();
}

void gf_numberStands() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  std::int32_t index = 1;
  for (Stand& stand : g_stands) {
    stand.index = index++;
  }
}

void gf_shrinkStands() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  g_stands.shrink_to_fit();
}

void gf_freeAllStands() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  for (Stand& stand : g_stands) {
    stand.taken = false;
    stand.reserved = false;
    stand.adjacentBlocked = false;
  }
}

void gf_switchOnAllOptions() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  for (Stand& stand : g_stands) {
    std::int32_t number = 0;
    for (StandOption& option : stand.options) {
      option.number = ++number;
    }
  }
}

bool gf_markStandReserved(const std::string& id) {
  const auto stand = gf_findStand(id);
  if (stand == g_stands.end()) {
    return false;
  }
  stand->reserved = true;
  return true;
}

void gf_unmarkStandReserved(const std::string& id) {
  if (const auto stand = gf_findStand(id); stand != g_stands.end()) {
    stand->reserved = false;
  }
}

Stand* gf_standByIndex(std::int32_t index) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  for (Stand& stand : g_stands) {
    if (stand.index == index) {
      return &stand;
    }
  }
  return nullptr;
}

std::vector<Stand>::iterator gf_findStand(const std::string& id) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  return std::find_if(g_stands.begin(), g_stands.end(), [&id](const Stand& stand) { return stand.id == id; });
}

bool gf_sameAirlineAndType(const StandOption& a, const StandOption& b) {
  return a.airline == b.airline && a.type == b.type;
}

bool testRange(const StandOption& option, int start, int offset, int& carry) {
  carry = -1;
  try {
    // A start outside the day raises the set's range error, as a direct test would.
    (void)option.hours.test(static_cast<std::size_t>(start));
    const int lowest = std::max(0, start - offset);
    for (int i = start; i >= lowest; --i) {
      if (option.hours.test(static_cast<std::size_t>(i))) {
        return true;
      }
    }
    if (start - offset < 0) {
      carry = std::min(offset - start, 46);
    }
    return false;
  } catch (const std::exception& e) {
    carry = -1;
    gf_logString(fmt::format("{}exception {} in testRange, start: {}, offset: {}", "===> ", e.what(), start, offset));
    return false;
  }
}

std::string gf_nearestStandName(double latitude, double longitude) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  if (g_stands.empty() || !g_userOnGround) {
    return {};
  }
  if (lf_cache.valid && lf_cache.latitude == latitude && lf_cache.longitude == longitude) {
    return lf_cache.id;
  }
  const LatLon position{latitude, longitude};
  double best = 900.0;
  std::string found;
  for (const Stand& stand : g_stands) {
    const double d = gf_distanceNm(position, {stand.latitude, stand.longitude});
    if (d <= kUserStandRadiusNm && d < best) {
      best = d;
      found = stand.id;
    }
  }
  lf_cache = {true, latitude, longitude, found};
  return found;
}

void gf_clearNearestStandCache() { lf_cache = {}; }
