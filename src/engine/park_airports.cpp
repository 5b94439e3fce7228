/*
 * Keeps the list of airports whose parked aircraft matter and decides which one is the park
 * airport. gf_checkParkAirport is the repeated step: it finishes a pending load, sorts the list by
 * distance, and then either chooses an airport or checks whether the current one must be left.
 * Choosing leads through gf_setParkAirport and gf_loadParkAirport to the static parking
 * calculation; leaving goes through gf_clearParkAirport, which removes the aircraft before
 * gf_unloadParkAirport drops the stands. The first list entry is the candidate in flight and also
 * carries the reserved stand, so the list's order matters as much as its content.
 */
#include "engine/park_airports.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "airports/apf_state.h"
#include "airports/airport_archives.h"
#include "engine/static_parking_calc.h"
#include "engine/static_parking_place.h"
#include "engine/static_parking_renewal.h"
#include "airports/learned_airport_files.h"
#include "engine/park_airport_load.h"
#include "airports/parking_state.h"
#include "airports/stand_learning.h"
#include "airports/stand_options.h"
#include "airports/stands.h"
#include "airports/addon_airport_files.h"
#include "core/geometry.h"
#include "core/control_services.h"
#include "core/run_flags.h"
#include "core/window_state.h"
#include "engine/creation_removal.h"
#include "engine/engine_housekeeping.h"
#include "core/data_folders.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/text.h"
#include "core/text_files.h"
#include "core/thread_role.h"
#include "core/time_text.h"
#include "core/utf.h"
#include "world/aircraft_records.h"
#include "engine/sim_client.h"
#include "world/user_position.h"
#include "feed/feed_handover.h"
#include "feed/rt_client.h"

namespace fs = std::filesystem;

// A std::list, so an entry can be spliced to the front without copying it or invalidating
// iterators to the others.
std::list<ParkAirportEntry> g_parkAirports;

namespace {

// Airports within this distance of the user aircraft on the ground are the
// ones it may stand at.
constexpr double kOnAirportNm = 5.0;
// Start value of the search for the closest airport. It lies above kOnAirportNm, so the 5 nm limit
// is the one that decides.
constexpr double kNoAirportNm = 100.0;
constexpr std::size_t kManyParkAirports = 3000;

// Set when an airport has been chosen but its file is still to be loaded; the next
// gf_checkParkAirport does the load before anything else.
bool g_loadPending = false;
// The user position at the last sort. The list is sorted again only when the position differs from
// it.
std::optional<LatLon> g_lastPosition;

auto lf_listed(const std::string& code) {
  return std::find_if(g_parkAirports.begin(), g_parkAirports.end(),
                      [&](const ParkAirportEntry& entry) { return entry.icao == code; });
}

// Guards the uses of the first entry's stand: that stand means something for the loaded stands
// only while the entry is the park airport itself.
bool lf_firstIsParkAirport() {
  const std::string code = gf_parkAirportCode();
  return !code.empty() && !g_parkAirports.empty() && g_parkAirports.front().icao == code;
}

std::string lf_listFileName() { return gf_pathToUtf8(g_myParkAirportsPath.filename()); }

// Notepad saves UTF-8 with a byte order mark; it is no part of a code. The
// reader and the writer both drop it, and the writer never writes one: a
// mark left on a line would make the line's code unknown. An older writer
// sorted such a first line down the file, so every line is cleaned.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string lf_withoutByteOrderMark(std::string line) {
  if (line.starts_with(kByteOrderMark)) {
    line.erase(0, kByteOrderMark.size());
  }
  return line;
}

// Appends the file's airports to the list. Only an unknown code turns the result false; a missing
// file, a line with more than two fields and a repeated code are logged and leave it as it was.
// For a repeated code the first line wins, together with its stand.
void lf_readListFile(bool& result) {
  std::ifstream in;
  if (!gf_openInputFile(in, g_myParkAirportsPath)) {
    gf_logString(gf_pathToUtf8(g_myParkAirportsPath) + " not found");
    return;
  }
  const std::string fileName = lf_listFileName();
  for (std::string line : gf_readLinesToList(in)) {
    line = lf_withoutByteOrderMark(std::move(line));
    const std::vector<std::string> fields = gf_splitBy(line);
    if (fields.empty()) {
      continue;
    }
    if (fields.size() > 2) {
      gf_logError(fmt::format("{}:{} wrong syntax, skipped", fileName, line));
      continue;
    }
    const std::optional<Airport> airport = gf_findAirport(fields[0]);
    if (!airport) {
      g_mainWindow.setInfo(fmt::format("airport {} is unknown", fields[0]), true);
      result = false;
      continue;
    }
    if (gf_isParkAirport(fields[0])) {
      gf_logError(fmt::format("{}:{} double, skipped", fileName, fields[0]));
      continue;
    }
    g_parkAirports.push_back({fields[0], fields.size() == 2 ? fields[1] : "", airport->latitude, airport->longitude, 0.0});
  }
}

// Each file name without its extension is tried as an airport code. Codes already in the list are
// passed over, so the entry from the list file keeps its stand; names that are no known airport
// are ignored without a message.
void lf_addThirdpartyAirports() {
  int added = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(g_myThirdpartyFolder)) {
    if (!entry.is_regular_file()) {
      continue;
    }
    const std::string stem = gf_pathToUtf8(entry.path().stem());
    if (gf_isParkAirport(stem)) {
      continue;
    }
    if (const std::optional<Airport> airport = gf_findAirport(stem)) {
      g_parkAirports.push_back({stem, "", airport->latitude, airport->longitude, 0.0});
      ++added;
    }
  }
  if (added > 0) {
    gf_logString(fmt::format("{} park airport{} added from my_thirdparty folder(-s) ", added, gf_pluralS(added)));
  }
}

// The unload also forgets the park airport, which lets the next check choose again.
void lf_showLoadError(const std::string& error) {
  g_mainWindow.setInfo(error, true);
  gf_unloadParkAirport();
}

// With go the load and the calculation run at once. Without it this call only prepares: it sets
// the pending flag, closes the parking controls and starts the gathering of live ids and parked
// traffic, and the next check comes back here with go set.
void lf_loadAndCalculate(bool go) {
  if (go) {
    g_loadPending = false;
    const std::string error = gf_loadParkAirport();
    if (!error.empty()) {
      lf_showLoadError(error);
    } else {
      gf_calculateStaticParking();
    }
    gf_enableControl(DESTINATION, true);
    return;
  }
  g_loadPending = true;
  gf_disableParkingControls();
  gf_startLiveIdCollection();
  gf_startParkedTrafficFetch();  // off the main loop, ready by the next check
}

// Near enough and low enough for the airport's parked aircraft to matter.
bool lf_inSight(double distanceNm) {
  return distanceNm <= AIRPORT_RANGE.value && g_userPosition.altitudeAboveGround <= AIRPORT_HEIGHT.value;
}

// On the ground the airport comes from the position alone: the closest one is taken if it has an
// airport file, and neither the list nor the range limits are asked. In the air only the first
// list entry is a candidate, and it must be in sight.
void lf_chooseParkAirport(const LatLon& position, bool go) {
  if (g_userOnGround.load()) {
    const std::optional<Airport> airport = gf_closestAirport(position);
    if (!airport) {
      g_mainWindow.setInfo("User aircraft on the ground, no airport in sight", true);
      return;
    }
    if (gf_apfAvailable(airport->code)) {
      gf_logString(fmt::format("User aircraft on the ground at {}", airport->code));
      gf_setParkAirport(airport->code);
      lf_loadAndCalculate(go);
    } else {
      g_mainWindow.setInfo(fmt::format("User aircraft on the ground at {}, no airport file found", airport->code),
                           true);
    }
    return;
  }
  gf_enableControl(DESTINATION, true);
  if (g_parkAirports.empty()) {
    return;
  }
  const ParkAirportEntry& first = g_parkAirports.front();
  const double distance = gf_distanceNm(position, {first.latitude, first.longitude});
  // The distance is tested first, because gf_setParkAirport already stores the airport; its false
  // for an unknown code then stops the load.
  if (lf_inSight(distance) && gf_setParkAirport(first.icao)) {
    // Loaded at the next check: the feed first collects the live callsigns
    // the calculation must not park twice. Closing the parking controls
    // empties the status line, so the news is shown after it.
    lf_loadAndCalculate(false);
    g_mainWindow.setInfo(fmt::format("{} in sight at {:.1F} nm", first.icao, distance), true);
  }
}

// On the ground the park airport is kept. In the air it is left when it is out of sight, or when
// another airport heads the list, is in range and is no farther away. With a range of 20 nm, a
// park airport at 12 nm and a first entry at 8 nm, the park airport is cleared now and the next
// check can choose the first entry.
void lf_checkLeaveParkAirport(const LatLon& position) {
  if (g_userOnGround.load()) {
    return;
  }
  const Airport park = gf_parkAirportCopy();
  const double distance = gf_distanceNm(position, {park.latitude, park.longitude});
  if (lf_inSight(distance)) {
    if (g_parkAirports.empty()) {
      return;
    }
    const ParkAirportEntry& first = g_parkAirports.front();
    const double toFirst = gf_distanceNm(position, {first.latitude, first.longitude});
    if (first.icao == park.code || toFirst > AIRPORT_RANGE.value || toFirst > distance) {
      return;
    }
    gf_logString(fmt::format("\n{} {} is in sight ({:.1F} nm), parked aircraft at {} will be removed first",
                             gf_clockText(), first.icao, toFirst, park.label()));
    gf_clearParkAirport();
    return;
  }
  gf_logString(fmt::format("\n{} {} is out of sight ({:.1F} nm), parked aircraft will be removed", gf_clockText(),
                           park.label(), distance));
  gf_clearParkAirport();
}

// The park airport first in the list, with the stand the user stands on.
void lf_noteUserStand(const Airport& park) {
  if (!g_userStateKnown.load()) {
    return;
  }
  const std::string stand = gf_nearestStandName(g_userPosition.latitude, g_userPosition.longitude);
  if (!lf_firstIsParkAirport()) {
    const auto listed = lf_listed(park.code);
    if (listed == g_parkAirports.end()) {
      // Put at the front before gf_addParkAirport is called, because that function writes the
      // front entry to the file.
      g_parkAirports.push_front({park.code, stand, park.latitude, park.longitude, 0.0});
      gf_addParkAirport();
      return;
    }
    // Listed further down: moved up, not listed twice.
    g_parkAirports.splice(g_parkAirports.begin(), g_parkAirports, listed);
  }
  ParkAirportEntry& first = g_parkAirports.front();
  // An empty name, when no stand was found for the user, does not wipe out the stand already
  // stored.
  if (!stand.empty() && stand != first.stand) {
    first.stand = stand;
    gf_addParkAirport();
  }
}

void lf_applyReservedStand() {
  // Reset first, so a reservation from an earlier load does not outlive it when this airport has
  // no stand noted or its stand is not among the loaded ones.
  gf_setReservedStand("");
  if (!lf_firstIsParkAirport() || g_parkAirports.front().stand.empty()) {
    return;
  }
  const std::string& id = g_parkAirports.front().stand;
  if (gf_markStandReserved(id)) {
    gf_setReservedStand(id);
    g_mainWindow.reservedStandFound = true;
  } else {
    g_mainWindow.reservedStandFound = false;
  }
}

// A re-read rebuilds the list in file order; the order the list had (by
// distance, the park airport or the destination first) is put back, so the
// rules on the first entry go on seeing the same airport. Entries new in the
// file follow in file order; known ones keep their distance.
void lf_restoreOrder(const std::list<ParkAirportEntry>& before) {
  std::unordered_map<std::string, std::pair<std::size_t, double>> places;
  std::size_t place = 0;
  for (const ParkAirportEntry& entry : before) {
    places.try_emplace(entry.icao, place++, entry.distance);
  }
  // Entries new in the file all get the place after the last known one. With A, B before and C, B,
  // A read, the places are 2, 1 and 0, and the sort gives A, B, C.
  const auto placeOf = [&](const ParkAirportEntry& entry) {
    const auto known = places.find(entry.icao);
    return known == places.end() ? before.size() : known->second.first;
  };
  for (ParkAirportEntry& entry : g_parkAirports) {
    if (const auto known = places.find(entry.icao); known != places.end()) {
      entry.distance = known->second.second;
    }
  }
  // std::list::sort is stable: the new entries keep their file order.
  g_parkAirports.sort([&](const ParkAirportEntry& a, const ParkAirportEntry& b) { return placeOf(a) < placeOf(b); });
}

}  // namespace

// Rebuilds the whole list, so callers that need the old order must copy it first. False means an
// unknown code or an exception; the entries read up to then stay in the list.
bool gf_readMyParkAirports() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  bool result = true;
  try {
    g_parkAirports.clear();
    lf_readListFile(result);
    // Taken before the third-party airports are added, so the log line and the warning speak of
    // the list file alone.
    const std::size_t count = g_parkAirports.size();
    if (count > 0) {
      gf_logString(
          fmt::format("{} park airport{} read from \"{}\"", count, gf_pluralS(static_cast<long long>(count)), lf_listFileName()));
    }
    if (count > kManyParkAirports) {
      g_mainWindow.setInfo(fmt::format("Warning: There are a lot of airports ({}) in {}, that will cost HLCR much "
                                       "cpu time, and may give stutters",
                                       count, lf_listFileName()),
                           true);
    }
    lf_addThirdpartyAirports();
  } catch (const std::exception& e) {
    gf_logError(fmt::format("lf_readMyParkAirports {}", e.what()));
    result = false;
  }
  return result;
}

// True for any airport in the list, not just for the one currently set as the park airport.
bool gf_isParkAirport(const std::string& code) {
  return lf_listed(code) != g_parkAirports.end();
}

// Writes the front entry into the list file. A line with the same code is replaced: for EDDF at
// stand A12, "EDDF,A10" becomes "EDDF,A12". Otherwise a line is added, and a missing file is
// created.
void gf_addParkAirport() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (g_parkAirports.empty()) {
    return;
  }
  const ParkAirportEntry& entry = g_parkAirports.front();
  const std::string fileName = lf_listFileName();
  const std::string line = entry.stand.empty() ? entry.icao : entry.icao + "," + entry.stand;

  std::vector<std::string> lines;
  std::string change;  // logged once the file holds it
  std::ifstream in;
  if (gf_openInputFile(in, g_myParkAirportsPath)) {
    lines = gf_readLines(in);
    // Closed before the same path is written below.
    in.close();
    for (std::string& existing : lines) {
      existing = lf_withoutByteOrderMark(std::move(existing));
    }
    const auto same = std::find_if(lines.begin(), lines.end(), [&](const std::string& existing) {
      const std::vector<std::string> fields = gf_splitBy(existing);
      return !fields.empty() && fields.front() == entry.icao;
    });
    if (same != lines.end()) {
      *same = entry.icao + "," + entry.stand;
      change = fmt::format("{}:{},{} updated stand", fileName, entry.icao, entry.stand);
    } else {
      lines.push_back(line);
      change = fmt::format("{}:{} new entry", fileName, line);
    }
  } else {
    lines.push_back(line);
    change = fmt::format("{} created with {}", fileName, line);
  }
  // The file is kept in alphabetical order without repeated lines; the order by distance exists
  // only in memory.
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  if (gf_writeLines(lines, g_myParkAirportsPath)) {
    gf_logString(change);
  }
}

// An airport already listed only moves to the front and the file stays untouched. A new one is
// also written to the file, with no stand yet.
void gf_addParkAirportFromWindow(const std::string& code, double latitude, double longitude) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const auto listed = lf_listed(code);
  if (listed != g_parkAirports.end()) {
    g_parkAirports.splice(g_parkAirports.begin(), g_parkAirports, listed);
    return;
  }
  g_parkAirports.push_front({code, "", latitude, longitude, 0.0});
  gf_addParkAirport();
}

// One call does one stage: a pending load ends the call, and without a usable user position
// nothing is chosen or left. With go, an airport chosen on the ground is loaded in this same call
// instead of the next.
void gf_checkParkAirport(bool go) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  if (g_parkingBusy.load() && g_parkCandidates.empty()) {
    // The placement has used up its candidates.
    gf_enableParkingControls();
    g_mainWindow.clearInfo();
    gf_countStaticParked(true);
    gf_countLiveParked(true);
  }
  if (g_loadPending) {
    g_mainWindow.clearInfo();
    lf_loadAndCalculate(true);
    return;
  }
  const LatLon position = gf_userLatLon();
  if (!gf_hasPosition(position)) {
    return;
  }
  if (!g_parkAirports.empty()) {
    if (!g_lastPosition || g_lastPosition->latitude != position.latitude ||
        g_lastPosition->longitude != position.longitude) {
      g_lastPosition = position;
      // With a destination set the list is not sorted, so the airport placed at the front stays
      // there whatever its distance.
      if (DESTINATION.value().empty()) {
        for (ParkAirportEntry& entry : g_parkAirports) {
          entry.distance = gf_distanceNm({entry.latitude, entry.longitude}, position);
        }
        // std::list::sort is stable: equal distances keep their order.
        g_parkAirports.sort(
            [](const ParkAirportEntry& a, const ParkAirportEntry& b) { return a.distance < b.distance; });
      }
    } else {
      // An entry pushed to the front starts with distance 0.0; this gives it a real one even while
      // the user aircraft stands still.
      ParkAirportEntry& first = g_parkAirports.front();
      first.distance = gf_distanceNm({first.latitude, first.longitude}, position);
    }
  }
  if (!gf_parkAirportCode().empty()) {
    lf_checkLeaveParkAirport(position);
  } else {
    lf_chooseParkAirport(position, go);
  }
}

std::optional<Airport> gf_closestAirport(const LatLon& position) {
  double best = kNoAirportNm;
  const Airport* closest = nullptr;
  const Airport* neighbour = nullptr;
  for (const Airport& airport : g_airports) {
    const double d = gf_distanceNm(position, {airport.latitude, airport.longitude});
    if (d <= kOnAirportNm && d < best) {
      neighbour = closest;
      closest = &airport;
      best = d;
    }
  }
  if (closest == nullptr) {
    return std::nullopt;
  }
  if (neighbour == nullptr) {
    return *closest;
  }
  gf_logString(fmt::format("Airport {} is closest, neighbour is {}", closest->code, neighbour->code));
  std::string closestStand;
  std::string neighbourStand;
  const double toClosest =
      gf_readDestApfForClosestStand(*closest, position.latitude, position.longitude, closestStand);
  const double toNeighbour =
      gf_readDestApfForClosestStand(*neighbour, position.latitude, position.longitude, neighbourStand);
  // A tie goes to the closest airport. That includes 100 against 100, when neither file yields a
  // stand.
  if (toClosest <= toNeighbour) {
    return *closest;
  }
  gf_logString(fmt::format("Airport {} is closest, but stand {} at neighbouring airport {} is closest at {:.0F} "
                           "meters ...",
                           closest->code, neighbourStand, neighbour->code, toNeighbour * kMetresPerNm));
  return *neighbour;
}

// An unknown code returns false and leaves the current park airport as it was.
bool gf_setParkAirport(const std::string& code) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const std::optional<Airport> airport = gf_findAirport(code);
  if (!airport) {
    return false;
  }
  gf_storeParkAirport(*airport);
  gf_logString(fmt::format("The park airport is {}", airport->label()));
  return true;
}

// Loads the stands of the airport set by gf_setParkAirport; an empty text means success. The old
// stands go first, so a failed load does not leave those of another airport behind.
std::string gf_loadParkAirport() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  gf_forgetStands();
  const Airport park = gf_parkAirportCopy();
  std::string error;
  // The header belongs to this load: without a file the window shows no
  // name of an airport loaded before.
  ApfHeader header;
  ApfQuality quality;
  const std::string path = gf_findApfPath(park.code);
  if (path.empty()) {
    error = fmt::format("{} not found", park.code);
  } else {
    try {
      error = gf_readApf(path, header, quality);
    } catch (const hcy::UserErrorException& e) {
      // A broken airport file is a message and the next check chooses again;
      // it must not end the main loop's work.
      error = e.what();
      // gf_unloadParkAirport saves learned data only for an airport marked as loaded, so a load
      // broken off here is not written back.
      gf_forgetApfLoaded();
    }
  }
  gf_keepParkApf(header, quality);
  if (!path.empty() && error.empty()) {
    // Learning that was on but is not allowed at this airport is switched off, and that counts as
    // a changed setting, which the unload later saves.
    if (gf_decideLearningAllowed()) {
      gf_enableControl(LEARN_SOFT, true);
    } else if (LEARN_SOFT.value) {
      LEARN_SOFT.value = false;
      gf_showMark(LEARN_SOFT);
      gf_enableControl(LEARN_SOFT, false);
      gf_noteApfSettingsChanged();
    }
    // Must come before lf_applyReservedStand, which reads the stand this call may have just put
    // into the first entry.
    lf_noteUserStand(park);
    gf_shrinkStands();
    lf_applyReservedStand();
  }
  // In all cases, also when no file was found.
  g_mainWindow.airportOk = error.empty();
  // Reads the header that gf_keepParkApf stored above; after a failed search it is the empty one
  // of this load.
  g_mainWindow.setAirportNameText(g_parkApfHeader.airport_name);
  gf_forgetLearnedChanges();
  return error;
}

void gf_unloadParkAirport() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  // Saving comes first, while the stands and the park airport are still there; the calls below
  // forget both.
  if (g_apfLoaded.load() && (g_apfSettingsChanged.load() || g_learnedChanges > 0)) {
    gf_saveLearnedApf();
    gf_forgetLearnedChanges();
  }
  // A load asked for by the last check goes with the airport: a restart
  // must not try to load an airport nobody chose.
  g_loadPending = false;
  gf_forgetApfHandmade();
  gf_forgetApfLoaded();
  gf_enableControl(g_flushStaticButton, false);
  gf_enableControl(parking_percentage, false);
  gf_setRtTrafficWeek(0);
  gf_forgetParkAirport();
  gf_setParkAirportElevation(std::nullopt);
  if (g_mainWindow.learnedChanges != 0) {
    g_mainWindow.learnedChanges = 0;
    g_mainWindow.invalidate(MainWindow::statsBand);
  }
  gf_forgetStaticsToRemove();
  gf_forgetParkCandidates();
  gf_forgetStands();
  g_mainWindow.airportOk = false;
  g_mainWindow.setAirportNameText("");
  g_mainWindow.setAirportFolderText("");
  g_mainWindow.handmade = false;
  g_mainWindow.invalidate(MainWindow::wholeWindow);
}

// The order matters: candidates go first so no further one is placed, then the static and the
// standing live aircraft, and the unload last, because it drops the stands the aircraft refer to.
void gf_clearParkAirport() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  gf_forgetParkCandidates();
  gf_removeAllStatic();
  // By index, without stepping on after a cancel: the cancel erases the
  // record and moves the last one into its place.
  for (std::size_t i = 0; i < g_liveAircraft.size();) {
    LiveAircraft& aircraft = g_liveAircraft[i];
    // The range test relies on the order of the motion states: whatever is declared from kPushback
    // to kTakeOff counts as standing at the airport. Aircraft in other states, apart from those
    // parked at a stand, are kept.
    const bool standing = aircraft.motionState == kParkedAtStand ||
                          (aircraft.motionState >= kPushback && aircraft.motionState <= kTakeOff);
    if (!standing) {
      ++i;
      continue;
    }
    aircraft.forgetStand();
    if (aircraft.simState == kInSimulator) {
      aircraft.remove();
    } else if (aircraft.simState == kCreationRequested) {
      // A copy, since a successful cancel may erase the record the callsign lives in.
      const std::string callsign = aircraft.callsign;
      const std::size_t before = g_liveAircraft.size();
      // Three outcomes. A refused cancel marks the aircraft for removal later. A cancel that
      // shortened the list leaves i alone: with 5 aircraft and i at 2, index 2 now holds the
      // former last one, which still has to be looked at. A cancel that left the length unchanged
      // steps on.
      if (!gf_cancelLiveCreation(callsign)) {
        aircraft.settleRemoveFlag = true;
      } else if (g_liveAircraft.size() < before) {
        continue;
      }
    }
    ++i;
  }
  gf_unloadParkAirport();
  // Puts the user's own limit back if the current one differs, and trims the live aircraft to it.
  if (MAX_LIVE.value != g_userMaxLive.load()) {
    MAX_LIVE.value = g_userMaxLive.load();
    gf_trimToMaxLive();
  }
}

// Reads the list file again and, with apply, takes over a changed reserved stand without reloading
// the airport. It returns false when the read reports a problem, and the reservation is then left
// as it is.
bool gf_checkReservedStand(bool apply, std::string& message) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const std::list<ParkAirportEntry> before = g_parkAirports;
  const bool read = gf_readMyParkAirports();
  // Done even after a failed read, because the list has been rebuilt by then and the checks go on
  // using its first entry.
  lf_restoreOrder(before);
  if (!read) {
    return false;
  }
  // Left alone while a placement is running, and when the first entry's stand belongs to an
  // airport other than the loaded one.
  if (apply && g_userStateKnown.load() && !g_parkingBusy.load() && lf_firstIsParkAirport()) {
    std::string userStand;
    {
      std::lock_guard lock(g_mainWindow.statusMutex);
      userStand = g_mainWindow.userStandText;
    }
    const std::string wanted = g_parkAirports.front().stand;
    // A change is taken over only while the window shows no stand for the user. A stand deleted
    // from the file does not cancel the reservation, since an empty wish is skipped.
    if (userStand.empty() && !wanted.empty() && wanted != g_reservedStand) {
      const std::string old = g_reservedStand;
      // The old stand is released first, so two stands are not held at once.
      if (!old.empty()) {
        gf_unmarkStandReserved(old);
      }
      gf_setReservedStand(wanted);
      gf_clearReservedStand();
      g_mainWindow.reservedStandFound = gf_markStandReserved(wanted);
      g_mainWindow.invalidate(MainWindow::wholeWindow);
      message = fmt::format("reserved stand changed from \"{}\" to \"{}\"", old, wanted);
    }
  }
  if (message.empty()) {
    message = "park airports and stands are okay";
  }
  return true;
}

// Without a last position the next check sorts the list again even if the user aircraft has not
// moved.
void gf_resetParkAirportCheck() {
  g_loadPending = false;
  g_lastPosition.reset();
}

// Empties the state without saving: unlike gf_unloadParkAirport it does not write learned changes,
// so they are lost unless saved before.
void gf_resetParkAirports() {
  gf_forgetParkAirport();
  g_parkAirports.clear();
  gf_resetParkingLists();
  gf_forgetLearnedSlots();
  gf_forgetStands();
  gf_forgetLearnedChanges();
}
