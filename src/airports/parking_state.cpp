#include "airports/parking_state.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

#include "core/thread_role.h"
#include "core/window_state.h"

std::vector<ParkCandidate> g_parkCandidates;
std::vector<ParkedLiveEntry> g_parkedLive;
std::vector<KeptStatic> g_keptStatics;
std::vector<StaticRemoval> g_staticsToRemove;
std::set<std::string> g_liveCallsigns;
std::set<std::uint32_t> g_liveHexIds;
std::atomic<bool> g_parkingBusy{false};
std::string g_reservedStand;

namespace {
std::mutex g_reservedStandMutex;  // held only around a write or a copy

// By the offset at which the candidates were seen at their stands.
void lf_sortByOffset(bool ascending) {
  std::sort(g_parkCandidates.begin(), g_parkCandidates.end(),
            [ascending](const ParkCandidate& a, const ParkCandidate& b) {
              return ascending ? a.offset < b.offset : a.offset > b.offset;
            });
}

// The slot's place in the week, Monday's first slot 0.
int lf_linearSlot(WeekSlot w) {
  const int day = std::clamp(static_cast<int>(w.weekday()), 1, 7);
  return (day - 1) * kSlotsPerDay + std::min(static_cast<int>(w.slot()), kSlotsPerDay - 1);
}
}  // namespace

void gf_setReservedStand(std::string id) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  std::lock_guard lock(g_reservedStandMutex);
  g_reservedStand = std::move(id);
}

std::string gf_reservedStandText() {
  std::lock_guard lock(g_reservedStandMutex);
  return g_reservedStand;
}

void gf_markParkingBusy() { g_parkingBusy.exchange(true); }

void gf_markParkingDone() { g_parkingBusy.exchange(false); }

void gf_keepLiveIds(std::set<std::string> callsigns, std::set<std::uint32_t> hexIds) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  g_liveCallsigns = std::move(callsigns);
  g_liveHexIds = std::move(hexIds);
}

void gf_reserveParkingLists() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  g_parkCandidates.reserve(512);
  g_parkedLive.reserve(64);
  g_keptStatics.reserve(256);
  g_staticsToRemove.reserve(256);
}

void gf_listStaticForRemoval(std::string shownCallsign, std::int32_t standIndex) {
  g_staticsToRemove.push_back(StaticRemoval{std::move(shownCallsign), standIndex});
}

StaticRemoval gf_takeStaticToRemove() {
  StaticRemoval entry = std::move(g_staticsToRemove.back());
  g_staticsToRemove.pop_back();
  return entry;
}

void gf_forgetStaticsToRemove() { g_staticsToRemove.clear(); }

void gf_giveUpLastKeptStatic() {
  gf_listStaticForRemoval(g_keptStatics.back().shownCallsign, g_keptStatics.back().standIndex);
  g_keptStatics.pop_back();
}

void gf_addParkCandidate(ParkCandidate candidate) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  g_parkCandidates.push_back(std::move(candidate));
}

void gf_addParkCandidates(std::span<const ParkCandidate> batch) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  g_parkCandidates.insert(g_parkCandidates.end(), batch.begin(), batch.end());
}

void gf_dropParkCandidate(std::vector<ParkCandidate>::const_iterator candidate) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  g_parkCandidates.erase(candidate);
}

void gf_dropCandidatesOnStand(std::int32_t standIndex) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  std::erase_if(g_parkCandidates, [standIndex](const ParkCandidate& c) { return c.standIndex == standIndex; });
}

void gf_keepLatestCandidates(std::int64_t n) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  lf_sortByOffset(true);
  const auto kept = static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
  if (g_parkCandidates.size() > kept) {
    g_parkCandidates.erase(g_parkCandidates.begin() + static_cast<std::ptrdiff_t>(kept), g_parkCandidates.end());
  }
}

void gf_orderCandidatesForPlacement() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  lf_sortByOffset(false);
}

ParkCandidate gf_takeParkCandidate() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  ParkCandidate candidate = std::move(g_parkCandidates.back());
  g_parkCandidates.pop_back();
  return candidate;
}

void gf_keepStatic(const AircraftRecord& placed) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  g_keptStatics.push_back(KeptStatic{placed.callsign, placed.callsignCopy, placed.spare, placed.registration,
                                     placed.airline, placed.icaoType, placed.parkedSlot, placed.standId, false});
}

void gf_keepStaticInPlaceOf(const AircraftRecord& placed, std::vector<ParkCandidate>::const_iterator candidate) {
  gf_keepStatic(placed);
  gf_dropParkCandidate(candidate);
}

void gf_orderKeptStaticsLatestFirst(WeekSlot now) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  std::sort(g_keptStatics.begin(), g_keptStatics.end(), [now](const KeptStatic& a, const KeptStatic& b) {
    return gf_parkedAge(now, a.parkedAt) < gf_parkedAge(now, b.parkedAt);
  });
}

void gf_listParkedLive(std::vector<ParkedLiveEntry> entries) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  std::move(entries.begin(), entries.end(), std::back_inserter(g_parkedLive));
  std::sort(g_parkedLive.begin(), g_parkedLive.end(),
            [](const ParkedLiveEntry& a, const ParkedLiveEntry& b) { return a.minutesParked < b.minutesParked; });
}

ParkedLiveEntry gf_takeLongestParkedLive() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  ParkedLiveEntry entry = std::move(g_parkedLive.back());
  g_parkedLive.pop_back();
  return entry;
}

void gf_forgetParkCandidates() { g_parkCandidates.clear(); }

void gf_forgetKeptStatics() { g_keptStatics.clear(); }

void gf_forgetParkedLive() { g_parkedLive.clear(); }

void gf_forgetParkingLists() {
  gf_forgetParkCandidates();
  gf_forgetParkedLive();
  gf_forgetKeptStatics();
  gf_forgetStaticsToRemove();
}

void gf_resetParkingLists() {
  gf_forgetParkingLists();
  if (g_parkingBusy.exchange(false)) {
    g_mainWindow.invalidate(MainWindow::controlsBand);
  }
}

bool gf_parkingLater(WeekSlot a, WeekSlot b) {
  const std::uint32_t dayA = a.weekday();
  const std::uint32_t dayB = b.weekday();
  if (dayA != dayB) {
    if (dayA == 1 && dayB == 7) {
      return true;
    }
    if (dayA == 7 && dayB == 1) {
      return false;
    }
    return dayA > dayB;
  }
  return a.slot() > b.slot();
}

int gf_parkedAge(WeekSlot now, WeekSlot at) {
  return ((lf_linearSlot(now) - lf_linearSlot(at)) % kSlotsPerWeek + kSlotsPerWeek) % kSlotsPerWeek;
}

WeekSlot gf_parkingGoBack(WeekSlot slot, int n) {
  int back = static_cast<int>(slot.slot()) - n;
  std::uint32_t day = slot.weekday();
  if (back < 0) {
    back += kSlotsPerDay;
    day = day == 1 ? 7 : day - 1;
  }
  return WeekSlot{day, static_cast<std::uint32_t>(back)};
}
