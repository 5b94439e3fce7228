#include "engine/static_parking_calc.h"

#include <fmt/format.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "airports/parking_state.h"
#include "airports/stand_learning.h"
#include "airports/stand_options.h"
#include "airports/stands.h"
#include "engine/static_parking_renewal.h"
#include "core/control_services.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/random.h"
#include "core/text.h"
#include "core/thread_role.h"
#include "core/time_text.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "world/user_position.h"
#include "feed/feed_handover.h"
#include "feed/rt_client.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/registration_lookup.h"

std::int32_t g_lastRealOffset = -1;
std::int32_t g_lastSoftOffset = -1;

namespace {

// 110 m: a parked report lies this close to its stand or is not placed.
constexpr double kParkedReportStandNm = gf_metresToNm(110.0);
static_assert(kParkedReportStandNm == 0.05939524838012959);

// Half hours to the hours of MAX_FIT_FL: a slot counts from its middle.
std::string lf_hoursText(int halfHours) { return gf_formatDecimal(static_cast<float>(halfHours * 0.5 + 0.5)); }

std::size_t lf_takenStands() {
  return static_cast<std::size_t>(std::count_if(g_stands.begin(), g_stands.end(), [](const Stand& s) { return s.taken; }));
}

void lf_enableControl(std::uint16_t controlId, bool enable) {
  const HWND parent = g_wndProcHwnd.load();
  if (parent == nullptr) {
    return;
  }
  if (const HWND control = GetDlgItem(parent, controlId); control != nullptr) {
    EnableWindow(control, enable ? TRUE : FALSE);
  }
}

// Searches one kind of option back from now, offset by offset. The stands
// of every offset before the last go straight into g_parkCandidates; true
// when the taken stands reached `wanted`, and then the last offset's
// candidates are left in `batch` for the caller to share out.
bool lf_searchByOffsets(WeekSlot now, int real, std::int64_t wanted, std::vector<ParkCandidate>& batch) {
  const std::size_t before = lf_takenStands();
  const int maxFit = MAX_FIT.value;
  bool reached = false;
  int offset = 0;
  for (;; ++offset) {
    gf_searchStands(now, real, offset, batch);
    if (static_cast<std::int64_t>(lf_takenStands()) >= wanted) {
      reached = true;
      break;
    }
    gf_addParkCandidates(batch);
    batch.clear();
    if (offset >= maxFit) {
      break;
    }
  }
  if (real == 1) {
    g_lastRealOffset = offset;
    g_lastSoftOffset = -1;
  } else {
    g_lastSoftOffset = offset;
  }
  const std::size_t found = lf_takenStands() - before;
  if (found > 0) {
    const int slot = static_cast<int>(now.slot());
    gf_log(fmt::format("{} {} position{} found, Max fit={} hours{}{}", found, real == 1 ? "real" : "soft",
                       gf_pluralS(static_cast<long long>(found)), lf_hoursText(maxFit),
                       WEEK.value ? std::string(", week") : fmt::format(", day {}", now.weekday()),
                       fmt::format(", hh:{} or {} hrs", slot, lf_hoursText(slot)) +
                           fmt::format(" fit: {} hour", lf_hoursText(offset))));
  }
  g_mainWindow.staticMark = real == 0 && found > 0;
  g_mainWindow.invalidate(MainWindow::statsBand);
  return reached;
}

// A static aircraft from parked traffic on the report's stand: the newer of
// the two stays. True when the aircraft decided (keep tells which way).
bool lf_staticOnParkedStand(AircraftRecord& placed, const ParkedTrafficRecord& report, const Stand& stand, WeekSlot now,
                            bool& keep) {
  if (placed.parkKind == kFromStandOptions || placed.standId != stand.index) {
    return false;
  }
  // One already on its way out (the park airport was left before this
  // calculation) decides nothing: it would give way twice or be put back.
  if (placed.simState == kRemoved || placed.settleRemoveFlag || placed.removeFlag) {
    return false;
  }
  if (gf_equalsWithStar(report.callsign, placed.callsign)) {
    return false;
  }
  const WeekSlot seen = gf_parkingGoBack(now, std::clamp(report.fit, 0, kSlotsPerDay - 1));
  if (gf_parkingNotEarlier(seen, placed.parkedSlot)) {
    placed.simState = kRemoved;
    gf_listStaticForRemoval(placed.callsign, placed.standId);
    keep = false;
    return true;
  }
  std::string callsign = placed.callsign;
  if (!callsign.empty()) {
    callsign.pop_back();  // its '*'
  }
  gf_addParkCandidate(ParkCandidate{static_cast<std::int32_t>(placed.parkedHexId), kFromParkedReport, stand.index,
                                    gf_weekSlotDistance(now, placed.parkedSlot), placed.airline, placed.icaoType,
                                    callsign, "", placed.registration, true});
  keep = true;
  return true;
}

bool lf_flyingLive(const ParkedTrafficRecord& report) {
  if (report.callsign.empty() || g_liveHexIds.count(report.hexId) != 0 || g_liveCallsigns.count(report.callsign) != 0 ||
      g_liveCallsigns.count(report.callsign + "_") != 0) {
    return true;
  }
  const std::string ghost = report.callsign + "_";
  return std::any_of(g_liveAircraft.begin(), g_liveAircraft.end(), [&](const LiveAircraft& live) {
    return static_cast<std::uint32_t>(live.hexId) == report.hexId || live.callsign == report.callsign ||
           live.callsign == ghost || (!report.registration.empty() && live.registration == report.registration);
  });
}

// Wings that would touch those of a candidate on a neighbouring stand.
bool lf_neighbourConflict(const Stand& stand, const std::string& type) {
  for (const std::int32_t neighbourIndex : stand.adjacent) {
    const Stand* neighbour = gf_standByIndex(neighbourIndex);
    if (neighbour == nullptr) {
      continue;
    }
    const auto candidate = std::find_if(g_parkCandidates.begin(), g_parkCandidates.end(),
                                        [neighbourIndex](const ParkCandidate& c) { return c.standIndex == neighbourIndex; });
    if (candidate == g_parkCandidates.end()) {
      continue;
    }
    const double d = gf_distanceNm({stand.latitude, stand.longitude}, {neighbour->latitude, neighbour->longitude});
    if (d < gf_halfWingspanNm(candidate->type) + gf_halfWingspanNm(type)) {
      return true;
    }
  }
  return false;
}

void lf_matchParkedRecord(const ParkedTrafficRecord& report, std::int64_t wanted, WeekSlot now) {
  if (!RT_PARKTRAFFIC_ONLY.value && static_cast<std::int64_t>(g_parkCandidates.size()) >= wanted) {
    return;
  }
  if (lf_flyingLive(report)) {
    return;
  }
  bool cargo = false;
  if (!report.registration.empty()) {
    if (const auto known = gf_registrationInfo(report.registration)) {
      cargo = known->cargo;
    }
  }
  TrafficRecord texts = report;
  AircraftInfo info(std::move(texts));
  if (info.airline.empty() && !info.airlineFromCallsign()) {
    info.airline = "PVT";
  }
  info.cargo = cargo;
  info.hexId = static_cast<std::int32_t>(report.hexId);
  const auto found = gf_chooseStand({report.latitude, report.longitude}, info, kParkedReportStandNm, false);
  if (found == g_stands.end()) {
    gf_logIndented(fmt::format("[{:10}: {:8x} {:8} {:12} ===> could not find a stand for PT's {}]", report.stand,
                               report.hexId, report.callsign, report.registration,
                               gf_latLonText(report.latitude, report.longitude)));
    return;
  }
  Stand& stand = *found;
  if (stand.reserved || stand.taken) {
    return;
  }
  if (stand.adjacentBlocked && lf_neighbourConflict(stand, info.icaoType)) {
    return;
  }
  for (AircraftRecord& placed : g_staticAircraft) {
    bool keep = false;
    if (lf_staticOnParkedStand(placed, report, stand, now, keep)) {
      if (keep) {
        return;
      }
      break;
    }
  }
  gf_addParkCandidate(ParkCandidate{info.hexId, kFromParkedReport, stand.index, report.fit, info.airline, info.icaoType,
                                    info.callsign, "", info.registration, true});
  stand.markTaken();
}

}  // namespace

std::int64_t gf_wantedParkedCount() {
  const std::int64_t percent =
      CUSTOM_PARKING_PERCENTAGE.value >= 0 ? CUSTOM_PARKING_PERCENTAGE.value : parking_percentage.value;
  const auto stands = static_cast<std::int64_t>(g_stands.size());
  std::int64_t wanted = 0;
  if (stands <= 1 || (stands <= 3 && percent < 50)) {
    wanted = 1;
  } else {
    wanted = std::llround(static_cast<double>(stands * percent) / 100.0);
  }
  if (CUSTOM_MAX_PARK.value == -1) {
    g_mainWindow.parkPercent = static_cast<int>(percent);
  } else {
    wanted = std::min<std::int64_t>(CUSTOM_MAX_PARK.value, wanted);
    g_mainWindow.parkPercent =
        stands == 0 ? 0 : static_cast<int>(std::llround(static_cast<double>(wanted * 100) / static_cast<double>(stands)));
  }
  g_mainWindow.maxPark = static_cast<int>(wanted);
  g_mainWindow.invalidate(MainWindow::statsBand);
  return wanted;
}

void gf_fillFromOptions(WeekSlot now, std::int64_t wanted, int counted) {
  std::int64_t added = 0;
  const auto search = [&](int real) {
    std::vector<ParkCandidate> batch;
    batch.reserve(512);
    const std::size_t before = g_parkCandidates.size();
    const bool reached = lf_searchByOffsets(now, real, wanted, batch);
    added += static_cast<std::int64_t>(g_parkCandidates.size() - before);
    if (!reached) {
      return;
    }
    const std::int64_t missing = wanted - counted - added;
    auto take = static_cast<std::int64_t>(batch.size());
    if (take > missing) {
      // The last offset found more stands than are missing: a fair draw of
      // which of them are used.
      std::shuffle(batch.begin(), batch.end(), g_threadRng);
      take = std::max<std::int64_t>(missing, 0);
    }
    gf_addParkCandidates(std::span(batch).first(static_cast<std::size_t>(take)));
    added += take;
  };
  search(1);
  if (counted + added < wanted && (PARK_SOFT.value || PARK_FAKE.value)) {
    search(0);
  }
}

void gf_matchParkedTraffic() {
  const std::int64_t wanted = gf_wantedParkedCount();
  if (wanted <= 0 && !RT_PARKTRAFFIC_ONLY.value) {
    return;
  }
  const WeekSlot now = g_nowSlot.load();
  for (const ParkedTrafficRecord& report : g_trafficClient.parkedRecords) {
    lf_matchParkedRecord(report, wanted, now);
  }
}

void gf_markReservedStands() {
  if (!g_reservedStand.empty()) {
    gf_markStandReserved(g_reservedStand);
  }
  const std::string underUser = gf_nearestStandName(g_userPosition.latitude, g_userPosition.longitude);
  if (!underUser.empty() && underUser != g_reservedStand) {
    gf_markStandReserved(underUser);
  }
}

void gf_refreshLiveIds() { gf_takeLiveIds(); }

WeekSlot gf_logWeekSlotNow() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const WeekSlot now = g_nowSlot.load();
  const auto day = static_cast<int>(now.weekday());
  gf_log("");
  gf_log(fmt::format("{} (utc) It is day {} ({}), {} hours", gf_clockText(), day, gf_dayName(day),
                     lf_hoursText(static_cast<int>(now.slot()))));
  return now;
}

void gf_disableParkingControls() {
  gf_markParkingBusy();
  for (const std::uint16_t id :
       {parking_percentage.controlId, INITIAL_LOAD_ONLY.controlId, PARK_FAKE.controlId, PARK_SOFT.controlId,
        CUSTOM_MAX_PARK.controlId, RT_PARKTRAFFIC_ONLY.controlId, MAX_FIT_FL.controlId, WEEK.controlId,
        g_flushStaticButton.controlId, g_rereadButton.controlId}) {
    lf_enableControl(id, false);
  }
  g_mainWindow.clearInfo();
  g_mainWindow.invalidate(MainWindow::controlsBand);
}

void gf_enableParkingControls() {
  gf_markParkingDone();
  g_mainWindow.renewalMinutes = 19;
  g_mainWindow.invalidate(MainWindow::controlsBand);
  lf_enableControl(CUSTOM_MAX_PARK.controlId, true);
  lf_enableControl(RT_PARKTRAFFIC_ONLY.controlId, true);
  gf_enableParkingOptions();
  lf_enableControl(g_flushStaticButton.controlId, true);
  lf_enableControl(g_rereadButton.controlId, true);
  g_mainWindow.clearInfo();
  g_mainWindow.invalidate(MainWindow::controlsBand);
}

void gf_calculateStaticParking() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const WeekSlot now = gf_logWeekSlotNow();
  g_mainWindow.setInfo("Making changes to airport parking parameters is disabled while static parking takes place ...",
                       false);
  // The removals listed since the last renewal still go.
  gf_forgetParkCandidates();
  gf_forgetKeptStatics();
  gf_forgetParkedLive();
  // No mean fit is known until the new placement is made.
  g_mainWindow.liveMeanFit = -1.0F;
  g_mainWindow.staticMeanFit = -1.0F;
  g_mainWindow.staticMark = false;
  g_mainWindow.invalidate(MainWindow::statsBand);
  gf_refreshLiveIds();
  gf_freeAllStands();
  gf_markReservedStands();
  gf_enableParkingOptions();
  if (gf_fetchParkedTraffic()) {
    gf_matchParkedTraffic();
  }
  if (RT_PARKTRAFFIC_ONLY.value) {
    gf_orderCandidatesForPlacement();
  } else {
    const auto fromParked = static_cast<int>(g_parkCandidates.size());
    gf_log(fmt::format("{} parking position{} from PT", fromParked, gf_pluralS(fromParked)));
    const std::int64_t wanted = gf_wantedParkedCount();
    if (wanted > fromParked) {
      gf_fillFromOptions(now, wanted, fromParked);
    }
    gf_keepLatestCandidates(wanted);
  }
  // Static aircraft that gave way to newer parked traffic are marked removed
  // above; they must leave the simulator too, or they would stand there
  // unmanaged.
  if (!g_staticsToRemove.empty()) {
    gf_removeListedStatics();
  }
  const auto placed = static_cast<std::int64_t>(g_parkCandidates.size());
  const std::int64_t percent =
      g_stands.empty() ? 0 : std::llround(static_cast<double>(placed * 100) / static_cast<double>(g_stands.size()));
  if (placed <= 0) {
    gf_log("no parking positions found");
    gf_enableParkingControls();
    return;
  }
  if (RT_PARKTRAFFIC_ONLY.value) {
    gf_log(fmt::format("{} positions from RT parktraffic only", placed));
  } else {
    gf_log(fmt::format("{} positions ({}% vs wanted {}%, with Max fit={} hours)", placed, percent,
                       parking_percentage.value.load(), lf_hoursText(MAX_FIT.value)));
  }
  gf_log("");
  gf_orderCandidatesForPlacement();
  gf_disableParkingControls();
}
