#include "airports/parking_state.h"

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

WeekSlot gf_parkingGoBack(WeekSlot slot, int n) {
  int back = static_cast<int>(slot.slot()) - n;
  std::uint32_t day = slot.weekday();
  if (back < 0) {
    back += kSlotsPerDay;
    day = day == 1 ? 7 : day - 1;
  }
  return WeekSlot{day, static_cast<std::uint32_t>(back)};
}
