#include "engine/conflicts.h"

#include <fmt/format.h>

#include <cmath>
#include <string_view>

#include "airports/stand_options.h"
#include "airports/stands.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/thread_role.h"
#include "core/week_slot.h"
#include "world/aircraft_records.h"
#include "engine/creation_removal.h"
#include "engine/user_aircraft.h"
#include "world/user_position.h"
#include "liveries/aircraft_dbase.h"

LatLon g_userGroundCheckPos{0.0, 0.0};

namespace {

// Margin on the sum of two half spans: wings closer than 10 % more than
// touching count as touching (15 % against the user aircraft on the ground).
constexpr double kWingMargin = 1.1;
constexpr double kUserGroundMargin = 1.15;

void lf_log(const std::string& text) {
  if (LOG.value) {
    gf_log(text);
  }
}

// The callsign without its last character; an empty one stays empty.
std::string_view lf_shortened(std::string_view callsign) {
  return callsign.empty() ? callsign : callsign.substr(0, callsign.size() - 1);
}

bool lf_endsInUnderscore(std::string_view callsign) { return !callsign.empty() && callsign.back() == '_'; }

// The position of the stand with this index; 0, 0 when the park airport has
// none with it.
LatLon lf_standPosition(std::int32_t index) {
  if (const Stand* stand = gf_standByIndex(index)) {
    return {stand->latitude, stand->longitude};
  }
  return {0.0, 0.0};
}

// Would the wings of the two types touch on stands `a` and `b`?
bool lf_wingsTouch(std::int32_t adjacentIndex, const Stand& stand, const std::string& typeA,
                   const std::string& typeB) {
  const double d = gf_distanceNm(lf_standPosition(adjacentIndex), {stand.latitude, stand.longitude});
  return d <= (gf_halfWingspanNm(typeA) + gf_halfWingspanNm(typeB)) * kWingMargin;
}

LatLon lf_position(const LiveAircraft& aircraft) { return {aircraft.lat, aircraft.lon}; }

// ---- a newcomer first seen standing ----------------------------------------------

// The holder E of stand `s` decides whether the newcomer may have it: true
// when E held the stand (then either E was removed or `admitted` cleared).
bool lf_resolveStandHolder(LiveAircraft& e, std::int32_t s, const std::string& n, bool& admitted) {
  const bool holds = e.standId == s &&
                     (e.motionState == kParkedAtStand || e.motionState == kPushback || e.motionState == kTaxiOut) &&
                     e.simState == kInSimulator;
  if (!holds) {
    return false;
  }
  const std::string name = e.standName();
  if (n == e.callsign) {
    lf_log(fmt::format("{:8}: {:8} ac with same callsign {} wants it, remove existing ... ", name, e.callsign, n));
    e.remove();
  } else if (lf_shortened(n) == e.callsign) {
    admitted = false;  // the newcomer is the ghost of the holder
  } else if (n == lf_shortened(e.callsign)) {
    lf_log(fmt::format("{:8}: {:8} ghost, replace by {}", name, e.callsign, n));
    e.remove();
  } else if (lf_endsInUnderscore(e.callsign) && !lf_endsInUnderscore(n)) {
    lf_log(fmt::format("{:8}: {:8} ghost, replace by {}", name, e.callsign, n));
    e.remove();
  } else if (lf_endsInUnderscore(n) && !lf_endsInUnderscore(e.callsign)) {
    admitted = false;
  } else if (e.atStand) {
    admitted = false;  // the feed still reports the holder standing there
  } else {
    lf_log(fmt::format("{:8}: {:8} removed because another live {} wants the stand ...", name, e.callsign, n));
    e.remove();
  }
  return true;
}

// A live aircraft parked (or pushing back) on adjacent stand A refuses the
// newcomer when their wings would touch; nobody is removed.
bool lf_adjacentHolderCollides(const LiveAircraft& e, std::int32_t a, const LiveAircraft& n, const Stand& s,
                               bool& admitted) {
  if (e.standId != a || (e.motionState != kParkedAtStand && e.motionState != kPushback) ||
      e.simState != kInSimulator || e.callsign == n.callsign) {
    return false;
  }
  if (lf_wingsTouch(a, s, e.icaoType, n.icaoType)) {
    admitted = false;
  }
  return true;
}

// ---- an arriving aircraft --------------------------------------------------------

bool lf_evictStandHolder(LiveAircraft& e, std::int32_t s, const LiveAircraft& n) {
  if (e.standId != s || e.motionState != kParkedAtStand || e.simState != kInSimulator) {
    return false;
  }
  lf_log(fmt::format("{:8}: {:8} removed, {} wants to park there", e.standName(), e.callsign, n.callsign));
  e.remove();
  return true;
}

void lf_evictAdjacentHolder(LiveAircraft& e, std::int32_t a, const LiveAircraft& n, const Stand& s) {
  if (e.standId != a || (e.motionState != kParkedAtStand && e.motionState != kPushback) ||
      e.simState != kInSimulator) {
    return;
  }
  if (lf_wingsTouch(a, s, e.icaoType, n.icaoType)) {
    lf_log(fmt::format("{:8}: {:8} removed by parking {} at adjacent and possibly colliding stand {}", e.standName(),
                       e.callsign, n.callsign, s.id));
    e.remove();
  }
}

// ---- static aircraft making way ---------------------------------------------------

// The static aircraft at index `i` stands on S: it makes way for N. Returns
// true when it was the one on the stand.
bool lf_staticOnStandMakesWay(std::size_t i, const Stand& s, const LiveAircraft& n) {
  AircraftRecord& t = g_staticAircraft[i];
  // One already on its way out no longer stands there: a newer one placed on
  // the same stand must still make way.
  if (t.standId != s.index || t.simState == kRemoved) {
    return false;
  }
  const bool sameAircraft = t.callsignCopy == n.callsign || t.registration == n.registration;
  const std::string text = fmt::format("{:8}: {:8} {} makes way for{} {} {}", s.id, t.callsign, t.registration,
                                       sameAircraft ? " the same live version" : "", n.callsign, n.registration);
  switch (t.simState) {
    case kInSimulator:
      lf_log(text);
      t.remove();
      break;
    case kCreationRequested: {
      // The cancel erases the record: nothing of `t` is used after it.
      const std::string callsign = t.callsign;
      if (gf_cancelStaticCreation(callsign)) {
        lf_log("queued " + text);
      } else {
        t.settleRemoveFlag = true;  // sent already: removed once it settles
      }
      break;
    }
    case kNotCreated:
      // Placed but not yet asked for: it must not appear under the live one.
      t.remove();
      break;
    default:
      break;
  }
  return true;
}

bool lf_staticOnAdjacentStandMakesWay(AircraftRecord& t, std::int32_t a, const Stand& s, const LiveAircraft& n) {
  if (t.standId != a || t.simState != kInSimulator || !lf_wingsTouch(a, s, t.icaoType, n.icaoType)) {
    return false;
  }
  lf_log(fmt::format("{:8}: {:8} removed by {} parking at adjacent stand {}", t.standName(), t.callsign, n.callsign,
                     s.id));
  t.remove();
  return true;
}

}  // namespace

// ---- stands ------------------------------------------------------------------------

bool gf_admitNewcomerAtStand(LiveAircraft& newcomer, const Stand& stand) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  bool admitted = true;
  for (LiveAircraft& e : g_liveAircraft) {
    if (&e != &newcomer && lf_resolveStandHolder(e, stand.index, newcomer.callsign, admitted)) {
      break;
    }
  }
  if (admitted) {
    for (const std::int32_t a : stand.adjacent) {
      for (const LiveAircraft& e : g_liveAircraft) {
        if (&e != &newcomer && lf_adjacentHolderCollides(e, a, newcomer, stand, admitted)) {
          break;
        }
      }
      if (!admitted) {
        break;
      }
    }
  }
  if (admitted) {
    gf_clearStaticsAtStand(newcomer, stand);
  } else {
    newcomer.removeFlag = true;  // never created
  }
  return admitted;
}

void gf_clearStandForArrival(LiveAircraft& arriving, const Stand& stand) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  for (LiveAircraft& e : g_liveAircraft) {
    if (&e != &arriving && lf_evictStandHolder(e, stand.index, arriving)) {
      break;
    }
  }
  for (const std::int32_t a : stand.adjacent) {
    for (LiveAircraft& e : g_liveAircraft) {
      if (&e != &arriving) {
        lf_evictAdjacentHolder(e, a, arriving, stand);
      }
    }
  }
  gf_clearStaticsAtStand(arriving, stand);
}

void gf_clearStaticsAtStand(const LiveAircraft& live, const Stand& stand) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  for (std::size_t i = 0; i < g_staticAircraft.size(); ++i) {
    if (lf_staticOnStandMakesWay(i, stand, live)) {
      break;
    }
  }
  for (const std::int32_t a : stand.adjacent) {
    for (AircraftRecord& t : g_staticAircraft) {
      if (lf_staticOnAdjacentStandMakesWay(t, a, stand, live)) {
        break;
      }
    }
  }
}

// ---- duplicates ------------------------------------------------------------------

void gf_removeGhost(const std::string& callsign) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const std::string ghost = callsign + "_";
  for (LiveAircraft& aircraft : g_liveAircraft) {
    if (aircraft.callsign != ghost || aircraft.simState == kRemoved) {
      continue;
    }
    if (aircraft.motionState == kParkedAtStand) {
      lf_log(fmt::format("{:8}: {:8} is a ghost and will be removed, continue with {}", aircraft.standName(),
                         aircraft.callsign, callsign));
    } else {
      lf_log(fmt::format("          {:8} is a ghost and will be removed, continue with {}", aircraft.callsign,
                         callsign));
    }
    g_ghostCallsigns.push_back(ghost);
    aircraft.remove();
    return;
  }
}

bool gf_replaceStaticByLive(AircraftRecord& t, LiveAircraft& live, const std::string& shortCallsign, bool onGround) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (t.simState != kInSimulator) {
    return false;
  }
  const char* where = onGround ? "on ground" : "airborne";
  if (t.parkKind == kFromParkedReport && t.parkedHexId == static_cast<std::uint32_t>(live.hexId)) {
    lf_log(fmt::format("{:8}: {:8} removed, new {} {} has same hexid", t.standName(), t.callsign, where,
                       live.callsign));
    return true;
  }
  if (!live.registration.empty() && live.registration == t.registration) {
    lf_log(fmt::format("{:8}: {:8} {} removed, new {} {} has same regcode {}", t.standName(), t.callsign,
                       t.registration, where, live.callsign, live.registration));
    return true;
  }
  const auto isTwinText = [&t](const std::string& text) { return text == t.callsignCopy || text == t.spare; };
  const bool coupled = isTwinText(live.callsign) || (!live.spare.empty() && isTwinText(live.spare)) ||
                       (lf_endsInUnderscore(live.callsign) && isTwinText(shortCallsign));
  if (coupled) {
    lf_log(fmt::format("{:8}: {:8} \"{} {}\" removed, new {} {} \"{} {}\" has {} callsign", t.standName(), t.callsign,
                       t.callsignCopy, t.spare, where, live.callsign, live.callsignCopy, live.spare,
                       live.callsign == t.callsignCopy ? "same" : "coupled"));
    return true;
  }
  return false;
}

void gf_checkStaticTwin() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (g_twinCheckIds.empty() || g_liveAircraft.empty()) {
    return;
  }
  LiveAircraft* live = gf_findByHexId(g_liveAircraft, static_cast<std::int32_t>(g_twinCheckIds.front()));
  if (live != nullptr) {
    if (!live->coupledChecked) {
      gf_searchForCoupledCsAroundThisTime(g_nowSlot.load(), *live);
      live->coupledChecked = true;
    }
    if (!live->callsign.empty()) {
      const std::string shortCallsign = live->callsign.substr(0, live->callsign.size() - 1);
      for (AircraftRecord& staticAircraft : g_staticAircraft) {
        if (gf_replaceStaticByLive(staticAircraft, *live, shortCallsign, live->onGroundMode)) {
          staticAircraft.remove();
          break;
        }
      }
    }
  }
  g_twinCheckIds.pop_front();
}

void gf_removeStaticTwin(LiveAircraft& live) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (!live.onGroundMode || live.simState != kInSimulator) {
    return;
  }
  const std::string starred = live.callsign + "*";
  for (AircraftRecord& t : g_staticAircraft) {
    const bool twin = t.callsign == starred || (!live.registration.empty() && t.registration == live.registration);
    if (twin && t.simState == kInSimulator) {
      t.remove();
      return;
    }
  }
}

// ---- collisions --------------------------------------------------------------------

bool LiveAircraft::avoidParkedStatic(AircraftRecord& t) {
  if (t.simState != kInSimulator ||
      gf_distanceNm(lf_position(*this), {t.standLat, t.standLon}) > (halfSpanNm + t.halfSpanNm) * kWingMargin) {
    return false;
  }
  lf_log(fmt::format("{:8}: {:8} removed for collision avoidance with live {}", t.standName(), t.callsign, callsign));
  t.remove();
  return true;
}

bool gf_avoidUserAir(LiveAircraft& live) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (live.simState != kInSimulator) {
    return false;
  }
  const LatLon user = gf_userLatLon();
  const double d = gf_distanceNm(user, lf_position(live));
  const double bearingToLive = gf_initialBearing(user, lf_position(live));
  bool collides = false;
  if (!live.onGroundMode) {
    // Within 4 nm, 1000 ft of level and 700 ft of its heading line.
    const double off = std::sin(std::abs(gf_angleDifference(live.heading, bearingToLive))) * d * kFeetPerNm;
    collides = d <= 4.0 && std::abs(live.altitude - g_userPosition.altitude) < 1000.0 && off <= 700.0;
  } else {
    // The user on short final or rolling out: traffic on the runway ahead
    // or behind, within 50 ft of the user's heading line.
    const double off =
        std::sin(std::abs(gf_angleDifference(bearingToLive, g_userPosition.heading))) * d * kFeetPerNm;
    collides = g_userPosition.altitudeAboveGround < 500.0 && d <= 1.0 && off <= 50.0;
  }
  if (collides) {
    live.remove();
  }
  return collides;
}

void gf_avoidUserGround() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const double u = g_userHalfSpanNm.value();  // the last one known, also after a restart
  const LatLon user = gf_userLatLon();
  for (LiveAircraft& live : g_liveAircraft) {
    if (live.onGroundMode && live.simState == kInSimulator &&
        gf_distanceNm(user, lf_position(live)) <= (u + live.halfSpanNm) * kUserGroundMargin) {
      live.remove();
      return;
    }
  }
  if (user.latitude == g_userGroundCheckPos.latitude && user.longitude == g_userGroundCheckPos.longitude) {
    return;
  }
  g_userGroundCheckPos = user;
  for (AircraftRecord& t : g_staticAircraft) {
    if (t.simState == kInSimulator &&
        gf_distanceNm(user, {t.standLat, t.standLon}) <= (u + t.halfSpanNm) * kWingMargin) {
      t.remove();
      return;
    }
  }
}
