/*
 * Static aircraft are made and taken away here, and g_staticAircraft is the state that links the
 * two. A candidate leaves the shared list, is checked against the live aircraft, gets a record and
 * a livery, and is only then queued for creation. Afterwards the record's simState decides how it
 * can go: one in the simulator is removed directly, one still requested is cancelled or flagged.
 * The limit for arriving live aircraft works on the same records and reorders them, so references
 * to them must not be held across that call.
 */
#include "engine/static_parking_place.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "airports/parking_state.h"
#include "airports/stands.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "engine/creation_removal.h"
#include "engine/engine_tick.h"
#include "liveries/livery_matching.h"

std::int32_t g_staticCounter = 0;

namespace {


// Both states are needed: motionState alone would also count an aircraft at its stand that is not
// in the simulator.
bool lf_isParkedLive(const LiveAircraft& live) {
  return live.motionState == kParkedAtStand && live.simState == kInSimulator;
}

// The callsign a candidate is shown with: its own or, when it leaves within
// the next half hour, its coupled one; ghost marks dropped, a '*' last.
std::string lf_shownCallsign(const ParkCandidate& candidate, std::int32_t number) {
  // Without a callsign the airline and the running number make one, so airline "ABC" and number 12
  // give "ABC12*".
  if (candidate.callsign.empty()) {
    return fmt::format("{}{}{}", candidate.airline, number, "*");
  }
  std::string callsign = candidate.stays ? candidate.callsign : candidate.callsign2;
  while (!callsign.empty() && callsign.back() == '_') {
    callsign.pop_back();
  }
  // The empty() test must come first because back() is undefined on an empty string. "AB12__" ends
  // up as "AB12*", "AB12*" stays as it is, and a callsign of underscores alone becomes "*".
  if (callsign.empty() || callsign.back() != '*') {
    callsign = fmt::format("{}{}", callsign, "*");
  }
  return callsign;
}

// The first live aircraft on its way to or parked on the stand or a
// neighbour of it; null when none. `same` tells which.
const LiveAircraft* lf_liveInTheWay(std::int32_t standIndex, bool& same) {
  // An unknown stand has no neighbours to compare, so only the test for the same stand index is
  // left.
  const Stand* stand = gf_standByIndex(standIndex);
  for (const LiveAircraft& live : g_liveAircraft) {
    if (live.motionState != kTaxiToStand && live.motionState != kParkedAtStand) {
      continue;
    }
    if (live.standId == standIndex) {
      same = true;
      return &live;
    }
    // A standId of 0 means that the live aircraft has no stand, so it must not be looked up among
    // the neighbours.
    if (stand != nullptr && live.standId != 0 &&
        std::find(stand->adjacent.begin(), stand->adjacent.end(), live.standId) != stand->adjacent.end()) {
      same = false;
      return &live;
    }
  }
  return nullptr;
}

}  // namespace

std::string gf_standText(std::int32_t standIndex) {
  if (standIndex == 0) {
    return "sid==0?";
  }
  const Stand* stand = gf_standByIndex(standIndex);
  return stand != nullptr ? stand->id : "unknown";
}

void gf_placeOneStatic() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (g_stands.empty() || g_parkCandidates.empty()) {
    return;
  }
  // The candidate is taken off the list before the checks, so every early return below drops it
  // instead of trying it again on the next call.
  const ParkCandidate candidate = gf_takeParkCandidate();

  bool sameStand = false;
  if (const LiveAircraft* live = lf_liveInTheWay(candidate.standIndex, sameStand)) {
    if (LOG.value) {
      if (sameStand) {
        gf_log(fmt::format("{:8}: no static parking for {}, live aircraft {} standing here",
                           gf_standText(candidate.standIndex), candidate.callsign, live->callsign));
      } else {
        gf_log(fmt::format("{:8}: no static parking for {}, live aircraft {} is adjacent at {}, possibly colliding",
                           gf_standText(candidate.standIndex), candidate.callsign, live->callsign,
                           gf_standText(live->standId)));
      }
    }
    return;
  }
  const Stand* stand = gf_standByIndex(candidate.standIndex);
  if (stand == nullptr) {
    gf_logError(fmt::format("stand with id {} not found", gf_standText(candidate.standIndex)));
    return;
  }
  // The simulator link knows a new object by a hex id other than 0, so the
  // numbers start again at 1; they stay below the live ones (ICAO addresses
  // above kLastStaticHexId).
  std::int32_t number = g_staticCounter + 1;
  // The test is >=, so the limit itself is not handed out, and the restart is at 1 rather than 0:
  // after 9999 comes 1.
  if (number >= kLastStaticHexId) {
    number = 1;
  }
  // Stored before the livery is matched, so a candidate that finds no livery uses up its number
  // too.
  g_staticCounter = number;

  TrafficRecord texts;
  texts.airline = candidate.airline;
  texts.icaoType = candidate.type;
  texts.callsign = lf_shownCallsign(candidate, number);
  // These two keep the callsigns without the added '*'. The renewal looks them up among the live
  // callsigns, where the shown form would not match.
  texts.callsignCopy = candidate.callsign;
  texts.spare = candidate.callsign2;
  texts.registration = candidate.registration;
  AircraftInfo info(std::move(texts));
  info.hexId = number;
  // The record has to exist before the livery match, which works on it. It is the last element, so
  // pop_back takes out exactly this one; `placed` is invalid after that, hence the immediate
  // return.
  AircraftRecord& placed = g_staticAircraft.emplace_back(std::move(info), stand->index, stand->latitude,
                                                         stand->longitude, stand->heading, stand->cargo);
  if (!gf_matchLiveryAtStand(placed, *stand)) {
    g_staticAircraft.pop_back();
    return;
  }
  placed.parkKind = candidate.fromOptions;
  // The offset counts half hours back from now, and the clamp keeps it within one day: an offset
  // of 3 at slot 20 gives slot 17, and a negative one counts as now.
  placed.parkedSlot = gf_parkingGoBack(g_nowSlot.load(), std::clamp(candidate.offset, 0, kSlotsPerDay - 1));
  placed.parkedHexId = static_cast<std::uint32_t>(candidate.hexId);
  // Set before the request is queued, because gf_removeAllStatic recognises a waiting record by
  // this state.
  placed.simState = kCreationRequested;
  placed.settleRemoveFlag = false;

  CreateRequest request;
  request.initPosition.Latitude = stand->latitude;
  request.initPosition.Longitude = stand->longitude;
  request.initPosition.Altitude = 0.0;
  request.initPosition.Pitch = 0.0;
  request.initPosition.Bank = 0.0;
  // Stand headings are in radians while the request takes degrees, so pi/2 becomes 90.
  request.initPosition.Heading = stand->heading * kRadToDeg;
  request.initPosition.OnGround = 1;
  request.initPosition.Airspeed = 0;
  // The shown callsign is also the key by which gf_removeAllStatic cancels the request.
  request.callsign = placed.callsign;
  request.title = placed.liveryTitle;
  request.hexid = number;
  gf_queueStaticCreation(std::move(request));
}

void gf_removeAllStatic() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  std::vector<std::string> queued;
  for (AircraftRecord& placed : g_staticAircraft) {
    if (placed.simState == kInSimulator) {
      placed.remove();
    } else if (placed.simState == kCreationRequested) {
      queued.push_back(placed.callsign);
    }
  }
  // Cancelling erases records, so the queued ones are served by callsign
  // after the walk.
  for (const std::string& callsign : queued) {
    if (gf_cancelStaticCreation(callsign)) {
      continue;
    }
    // The request could not be cancelled, so the record stays and is only flagged. The state is
    // tested again to leave alone a record of the same callsign that is in another state.
    for (AircraftRecord& placed : g_staticAircraft) {
      if (placed.callsign == callsign && placed.simState == kCreationRequested) {
        placed.settleRemoveFlag = true;
      }
    }
  }
}

void gf_clearReservedStand() {
  const auto reserved = gf_findStand(g_reservedStand);
  // Index 0 stands for "no stand" here, the same meaning it has in a record's standId.
  const std::int32_t index = reserved != g_stands.end() ? reserved->index : 0;
  if (index == 0) {
    return;  // no stand of that name: nothing stands on it
  }
  // One call removes at most one aircraft; the live ones are looked at only when no static
  // aircraft was found on the stand.
  for (AircraftRecord& placed : g_staticAircraft) {
    if (placed.standId == index && placed.simState == kInSimulator) {
      placed.remove();
      return;
    }
  }
  for (LiveAircraft& live : g_liveAircraft) {
    if (lf_isParkedLive(live) && live.standId == index) {
      live.remove();
      return;
    }
  }
}

int gf_countLiveParked(bool show) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  int count = 0;
  std::int64_t halfHours = 0;
  const WeekSlot now = g_nowSlot.load();
  for (const LiveAircraft& live : g_liveAircraft) {
    if (!lf_isParkedLive(live)) {
      continue;
    }
    ++count;
    if (show) {
      halfHours += gf_weekSlotDistance(now, live.parkedSlot);
    }
  }
  if (show) {
    // Doubling the count turns half hours into hours: two aircraft with 3 and 5 half hours give 8
    // / 4 + 0.5 = 2.5. The test for 0 avoids a division by zero.
    const float mean =
        count > 0 ? static_cast<float>(halfHours) / (2.0F * static_cast<float>(count)) + 0.5F : 0.0F;
    // Redraws only on a change; the exact comparison works because equal sums and counts give the
    // identical float.
    if (mean != g_mainWindow.liveMeanFit) {
      g_mainWindow.liveMeanFit = mean;
      g_mainWindow.invalidate(MainWindow::statsBand);
    }
  }
  return count;
}

void gf_limitParkedLive(int arriving) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (RT_PARKTRAFFIC_ONLY.value) {
    return;
  }
  const int parked = static_cast<int>(std::count_if(g_liveAircraft.begin(), g_liveAircraft.end(), lf_isParkedLive));
  const int wanted = g_mainWindow.maxPark;
  // At most one live aircraft goes per call: with 20 wanted, 20 parked and 1 arriving, 21 exceeds
  // 20 and the longest parked leaves. A wanted number of 0 switches off this part, but not the one
  // for the statics below.
  if (!INITIAL_LOAD_ONLY.value && wanted > 0 && arriving + parked > wanted) {
    // The one parked longest: the earliest parked-since time.
    const LiveAircraft* longest = nullptr;
    for (const LiveAircraft& live : g_liveAircraft) {
      if (lf_isParkedLive(live) && (longest == nullptr || live.parkedSince < longest->parkedSince)) {
        longest = &live;
      }
    }
    if (longest != nullptr) {
      // `longest` points to a const record, so the aircraft is found again by its hex id to be
      // removed.
      const std::int32_t hexId = longest->hexId;
      for (LiveAircraft& live : g_liveAircraft) {
        if (live.hexId == hexId && live.simState == kInSimulator) {
          gf_log(fmt::format("{:}: {:8} max park exceeded, removed", live.standName(), live.callsign));
          live.remove();
          break;
        }
      }
    }
  }
  const auto statics = std::count_if(g_staticAircraft.begin(), g_staticAircraft.end(), [](const AircraftRecord& a) {
    return a.simState == kInSimulator || a.simState == kRemoved;
  });
  // `parked` is the count from before the removal above. With 20 wanted, 15 parked, 6 statics and
  // none arriving, 21 exceeds 20 and one static is due.
  if (statics > 0 && statics + arriving + parked > wanted) {
    // Latest parked first, so that the one parked earliest comes last.
    const WeekSlot now = g_nowSlot.load();
    // This reorders g_staticAircraft itself, so a reference kept from before may then show another
    // aircraft. `now` is read once to keep the comparison consistent during the sort.
    std::sort(g_staticAircraft.begin(), g_staticAircraft.end(), [now](const AircraftRecord& a, const AircraftRecord& b) {
      return gf_parkedAge(now, a.parkedSlot) < gf_parkedAge(now, b.parkedSlot);
    });
    // The list cannot be empty here because statics > 0. If the earliest parked one is already
    // kRemoved, no further one is taken in this call.
    if (g_staticAircraft.back().simState == kInSimulator) {
      g_staticAircraft.back().remove();
    }
  }
}
