/*
 * Turns the feed's batches into samples of live aircraft or into new ones. intakeTrafficBatch, on
 * the Traffic Reader thread, gives each record its due tick; a batch of the live age is then left
 * in g_liveIntake for gf_drainLiveIntake on the main loop, while one of another age is merged at
 * once. Both ways lead to gf_mergeOrCreateLive, which looks for the hex id and either merges the
 * record or passes it through the filters for a new aircraft. A merge can also end in a
 * recreation, when the callsign or the leg has changed.
 */
#include "engine/feed_intake.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "airports/airport_data.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/random.h"
#include "core/replay_clock.h"
#include "core/run_flags.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "engine/conflicts.h"
#include "engine/engine_tick.h"
#include "feed/rt_client.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"
#include "liveries/livery_matching.h"
#include "world/aircraft_categories.h"

// Guards g_liveIntake and the g_mainLoopActive flag that opens it.
std::mutex g_bufferMutex;
std::vector<LiveTrafficRecord> g_liveIntake;
// Outlives the aircraft's record, so a hex id that comes back within the run gets the same livery
// again.
std::unordered_map<std::int32_t, std::string> g_liveryByHexId;

namespace {

// Whole tenths of a second from the median, cut toward zero. A timestamp far
// off the batch's (a broken report) is held to a day's worth, so that the
// tick arithmetic stays within 32 bits.
std::int32_t lf_tenthsFromMedian(double timestamp, double median) {
  // At ten ticks per tenth the limit is 8,640,000 ticks, far below the 32-bit maximum.
  constexpr double kLimit = 864000.0;  // tenths of a second in a day
  // A report 3.27 s before the median gives -32, which the caller turns into 320 ticks earlier.
  const double tenths = std::trunc(10.0 * (timestamp - median));
  // Clamping does not remove a NaN, and converting one to an integer is undefined, so it counts as
  // no offset.
  if (std::isnan(tenths)) {
    return 0;
  }
  return static_cast<std::int32_t>(std::clamp(tenths, -kLimit, kLimit));
}

// Thinning: a report that adds nothing to a straight, steady track.
constexpr double kAirborneThinningNm = gf_metresToNm(450.0);
static_assert(kAirborneThinningNm == 0.2429805615550756);
constexpr double kGroundThinningNm = gf_metresToNm(20.0);
static_assert(kGroundThinningNm == 0.010799136069114472);
constexpr double kGroundThinningMaxSeconds = 15.0;

// The decisions on one record of the aircraft with its hex id.
void lf_mergeIfSameAircraft(LiveAircraft& aircraft, LiveTrafficRecord& record) {
  if (aircraft.simState == kToBeCreatedAgain || aircraft.simState == kRemoved) {
    return;
  }
  const double t = record.timestamp;
  const double last = aircraft.lastFeedTime;
  const double v = record.groundSpeed;
  // Without a waiting sample there is nothing to compare with, and the record goes straight on to
  // the merge.
  if (!aircraft.samples.empty()) {
    const double g = aircraft.samples.back().groundSpeed;
    if (t == last || t - last <= 1.0) {
      return;
    }
    // A ten-fold jump of the ground speed is a bad report, not a change.
    if ((g > 5.0 && v >= 10.0 * g) || (v > 5.0 && g >= 10.0 * v)) {
      return;
    }
    // Near standstill a ratio says little, so a fixed bound takes its place: from 3 a report of 60
    // is accepted and one of 80 refused.
    if ((g <= 5.0 && v >= 80.0) || (v <= 5.0 && g >= 80.0)) {
      return;
    }
    // A positive holdCount turns the thinning off, and reports on a straight track are kept as
    // well.
    if (aircraft.holdCount <= 0) {
      const double trackDifference = std::abs(record.track - aircraft.samples.back().track);
      if (record.airborne && v > 120.0 && trackDifference <= 1.0) {
        // The time needed to fly 450 m at this speed. At 250 knots that is about 3.5 s, and a
        // report no later than that after the last kept one is dropped.
        if (t - last <= kAirborneThinningNm / (v / 3600.0)) {
          return;
        }
      } else if (!record.airborne && v <= 30.0 && trackDifference <= 2.0) {
        // The time to roll 20 m, held to 15 s: about 3.9 s at 10 knots, but 15 s at 2 knots. Zero
        // speed is set apart because it would divide by zero.
        const double limit =
            v == 0.0 ? kGroundThinningMaxSeconds : std::min(kGroundThinningNm / (v / 3600.0), kGroundThinningMaxSeconds);
        if (t - last <= limit) {
          return;
        }
      }
    }
  }
  if (aircraft.simState == kNotCreated && !gf_altitudeTestOk(record)) {
    return;
  }
  // False means that the sample must not be added, as when the aircraft has just been queued for
  // removal to be created again.
  if (!aircraft.mergeFeedData(record)) {
    return;
  }
  // Set only for a kept report, so the thinning measures from that one. At 250 knots with a report
  // every 2 s, the one after 2 s is dropped and the one after 4 s kept; counting from dropped
  // reports would drop them all.
  aircraft.lastFeedTime = t;
  aircraft.addSample(static_cast<const PositionSample&>(record));
}

std::string lf_parkAirportIata() {
  std::lock_guard lock(g_parkAirportMutex);
  return g_parkAirport.code.empty() ? std::string{} : g_parkAirport.iata;
}

}  // namespace

void gf_forgetLiveriesByHexId() { g_liveryByHexId.clear(); }

void gf_setBufferAccept(bool on) {
  std::lock_guard lock(g_bufferMutex);
  // While this is off, intakeTrafficBatch drops live batches. Records already in the intake stay
  // there.
  g_mainLoopActive = on;
}

void intakeTrafficBatch(std::vector<LiveTrafficRecord>& batch, int ageSeconds) {
  hcy::requireThread(hcy::ThreadRole::kTrafficReader);
  if (batch.empty()) {
    gf_setReplayTime(0.0);
    return;
  }
  std::vector<double> times;
  times.reserve(batch.size());
  for (const LiveTrafficRecord& record : batch) {
    times.push_back(record.timestamp);
  }
  std::sort(times.begin(), times.end());
  // The median, unlike a mean, is hardly moved by a few broken timestamps. With an even count it
  // is the upper of the two middle values.
  const double median = times[times.size() / 2];
  // The median report falls due ageSeconds from now. At tick 5000 with an age of 30 the base is
  // 8000, and a report 1.5 s older than the median is due at 7850.
  const std::int32_t base = kTicksPerSecond * ageSeconds + g_engineTicks.load();
  for (LiveTrafficRecord& record : batch) {
    record.dueTick = base + 10 * lf_tenthsFromMedian(record.timestamp, median);
  }
  if (ageSeconds == kLiveBatchAgeSeconds) {
    std::lock_guard lock(g_bufferMutex);
    // A batch is taken only when the one before it has been drained completely; otherwise it is
    // dropped as a whole.
    if (g_mainLoopActive && g_liveIntake.empty()) {
      g_liveIntake = std::move(batch);
    }
  } else {
    // No lock covers g_liveAircraft here, so the main loop must not be working on the records at
    // the same time.
    for (LiveTrafficRecord& record : batch) {
      gf_mergeOrCreateLive(record);
    }
  }
  batch.clear();
}

void gf_drainLiveIntake() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  std::lock_guard lock(g_bufferMutex);
  // Two records per tick spread the work: a batch of 500 takes 250 ticks, or 2.5 s. They are taken
  // from the back, where removal moves no other record.
  for (int taken = 0; taken < 2 && !g_liveIntake.empty(); ++taken) {
    LiveTrafficRecord record = std::move(g_liveIntake.back());
    g_liveIntake.pop_back();
    gf_mergeOrCreateLive(record);
  }
}

void gf_mergeOrCreateLive(LiveTrafficRecord& record) {
  const auto hexId = static_cast<std::int32_t>(record.hexId);
  if (LiveAircraft* aircraft = gf_findByHexId(g_liveAircraft, hexId)) {
    lf_mergeIfSameAircraft(*aircraft, record);
    return;
  }
  // A second hex id for the same flight (the feed mixes sources): the first
  // one seen keeps the aircraft.
  if (!record.callsign.empty()) {
    // Reached only with a callsign, since otherwise two nameless aircraft of one type would pass
    // for the same flight.
    for (const LiveAircraft& aircraft : g_liveAircraft) {
      if (aircraft.callsign == record.callsign && aircraft.icaoType == record.icaoType) {
        return;
      }
    }
  }
  gf_newLiveAircraft(record);
}

// ---------------------------------------------------------------------------
// Text fields

void LiveAircraft::takeRoute(const LiveTrafficRecord& record) {
  // An empty code in the report never wipes out a known one.
  if (!record.origin.empty() && record.origin != origin) {
    origin = record.origin;
  }
  if (!record.destination.empty() && record.destination != destination) {
    destination = record.destination;
  }
}

bool LiveAircraft::checkNewLeg(const LiveTrafficRecord& record) {
  // A report without a route is no new leg: the feed often leaves the codes
  // out for a while.
  bool changed = false;
  // Filling in a missing code counts as a change, even when the other end stays unknown.
  if (destination.empty() && !record.destination.empty()) {
    destination = record.destination;
    changed = true;
  }
  if (origin.empty() && !record.origin.empty()) {
    origin = record.origin;
    changed = true;
  }
  // A new leg needs both ends known and both different. From A-B to B-C is one; from A-B to A-C is
  // not, and the old destination stays.
  if (origin.empty() || destination.empty() || record.origin.empty() || record.destination.empty() ||
      origin == record.origin || destination == record.destination) {
    return changed;
  }
  // Leaving the park airport, a report of the leg back to it is the old
  // leg's, not a new one.
  const std::string parkIata = lf_parkAirportIata();
  if (!parkIata.empty() && origin == parkIata && record.destination == origin) {
    return changed;
  }
  origin = record.origin;
  destination = record.destination;
  // An aircraft taxiing to its stand or parked there keeps its motion state. Another one on the
  // ground goes back to kOnGround, facing its next point.
  if (onGroundMode && motionState != kTaxiToStand && motionState != kParkedAtStand) {
    setMotionState(kOnGround);
    heading = bearingToNext;
  }
  return true;
}

bool LiveAircraft::mergeFeedData(const LiveTrafficRecord& record) {
  // During a departure or a landing the record's texts are ignored, but its position is still
  // used.
  if (departure || landing) {
    return true;
  }
  if (simState == kNotCreated) {
    takeRoute(record);
    if (registration.empty()) {
      registration = record.registration;
    }
    if (callsign.empty()) {
      callsign = record.callsign;
    }
    return true;
  }
  // Relies on the order of the motion states: kTaxiOut and those before it take no new texts. A
  // state added to the enumeration must be placed with this in mind.
  if (simState != kInSimulator || motionState <= kTaxiOut) {
    return true;
  }
  const bool newLeg = checkNewLeg(record);
  bool callsignChanged = false;
  // A report that gives the registration in place of a callsign does not replace the callsign.
  if (!record.callsign.empty() && record.callsign != callsign && record.callsign != registration) {
    callsign = record.callsign;
    callsignCopy = record.callsign;
    spare.clear();
    callsignChanged = true;
    if (callsign.back() == '_') {
      if (gf_liveCallsignInUse(callsign)) {
        return false;
      }
    } else {
      gf_removeGhost(callsign);
    }
  }
  // With GUID_CHANGES off the new texts stay in the record, but the aircraft in the simulator is
  // not replaced.
  if (!(callsignChanged || newLeg) || !GUID_CHANGES.value) {
    return true;
  }
  if (LOG.value) {
    gf_log(fmt::format("          {}", logText()));
  }
  prepareRecreate();
  recreateHeading = heading;
  // The object shown by the lookup is about to go. Its id is cleared, and the new callsign is put
  // in the field so that the user can look it up again.
  if (objectId != 0 && g_lookupObjectId == objectId) {
    g_lookupObjectId = 0;
    g_mainWindow.setLookupText("");
    CALLSIGN_2_OBJECTID.setValue(callsign);
    CALLSIGN_2_OBJECTID.showValue();
  }
  // The id is read after prepareRecreate, which therefore has to leave it in place.
  g_removeIdQueue.push_back(objectId);
  return false;
}

bool LiveAircraft::chooseLivery() {
  if (!liveryTitle.empty()) {
    return true;
  }
  if (const auto remembered = g_liveryByHexId.find(hexId); remembered != g_liveryByHexId.end()) {
    // A livery that has failed since it was remembered is forgotten, and the matching below looks
    // for another.
    if (gf_isUncreatableLivery(remembered->second)) {
      g_liveryByHexId.erase(remembered);
    } else {
      liveryTitle = remembered->second;
      fsltlLivery = liveryTitle.find("FSLTL_") != std::string::npos;
      return true;
    }
  }
  gf_matchLivery(*this);
  // A failed match is not remembered, so the next call tries again.
  if (liveryTitle.empty()) {
    return false;
  }
  g_liveryByHexId[hexId] = liveryTitle;
  return true;
}

// ---------------------------------------------------------------------------
// New live aircraft

namespace {

constexpr double kAltitudeGateCeilingFt = 10000.0;
constexpr double kAltitudeGateBandFt = 120.0;

// Elevation of the park airport, when one is set. The buffered merge runs on
// the Traffic Reader thread, so the airport is read under its lock.
std::optional<double> lf_parkAirportElevation() {
  std::lock_guard lock(g_parkAirportMutex);
  if (g_parkAirport.code.empty()) {
    return std::nullopt;
  }
  return static_cast<double>(g_parkAirport.elevation);
}

}  // namespace

// The base takes over the strings first, so icaoType below is the new object's own. The type must
// be settled before this, since span, category and the values from the tables all follow from it.
AircraftInfo::AircraftInfo(TrafficRecord&& record) : TrafficRecord(std::move(record)) {
  halfSpanNm = gf_halfWingspanNm(icaoType);
  category = static_cast<AircraftCategory>(gf_aircraftCategory(icaoType));
  const CategoryTables& t = kCategoryTables;
  flarePitchTicks = gf_categoryValue(t.flarePitchTicks, category);
  derotationTicks = gf_categoryValue(t.derotationTicks, category);
  rotationTicks = gf_categoryValue(t.rotationTicks, category);
  climbPitchTicks = gf_categoryValue(t.climbPitchTicks, category);
  // The random spread is applied once per aircraft, so two of the same type do not pitch alike.
  rotationPitch = gf_jitter(gf_categoryValue(t.rotationPitchDeg, category), 2.5) * kDegToRad;
  climbPitch = gf_jitter(gf_categoryValue(t.climbPitchDeg, category), 5.0) * kDegToRad;
}

bool gf_altitudeTestOk(const LiveTrafficRecord& record) {
  const double a = record.altitude;
  if (a >= kAltitudeGateCeilingFt || a <= 0.0) {
    return true;
  }
  const double reference = lf_parkAirportElevation().value_or(kNoParkAirportElevationFt);
  // With an elevation of 1000 ft an altitude of 1080 or 1120 is refused and 1121 passes. Altitudes
  // of zero or less, and from 10,000 ft up, have already passed without this comparison.
  return std::abs(a - reference) > kAltitudeGateBandFt;
}

void gf_newLiveAircraft(LiveTrafficRecord& record) {
  // The type is settled before the filters, because the category test depends on it. A refused
  // record leaves nothing behind, so a later report of the same aircraft is judged afresh.
  if (record.icaoType.empty()) {
    record.icaoType = gf_typeOfRegistration(record.registration);
  }
  if (!gf_isKnownModel(record.icaoType)) {
    std::string fromRegistration = gf_typeOfRegistration(record.registration);
    if (fromRegistration.empty()) {
      return;
    }
    record.icaoType = std::move(fromRegistration);
  }
  if (!gf_categoryAllowed(static_cast<std::uint32_t>(gf_aircraftCategory(record.icaoType)))) {
    return;
  }
  if (!gf_altitudeTestOk(record)) {
    return;
  }
  gf_createLiveAircraft(record);
}

void gf_createLiveAircraft(LiveTrafficRecord& record) {
  // Copied before the move below takes the callsign.
  record.callsignCopy = record.callsign;
  record.spare.clear();
  record.coupledChecked = false;
  const PositionSample& sample = record;
  // Moves only the TrafficRecord part. The sample reference still points at the untouched position
  // part, but the record's texts must not be read from here on.
  AircraftInfo info(std::move(static_cast<TrafficRecord&>(record)));
  info.hexId = static_cast<std::int32_t>(record.hexId);
  const CategoryTables& t = kCategoryTables;
  info.taxiTurnRate = gf_categoryValue(t.taxiTurnRate, info.category);
  info.turnRate = info.taxiTurnRate;
  info.maxClimbPerTick = gf_categoryValue(t.maxClimbPerTick, info.category);
  info.taxiInSpeed = gf_categoryValue(t.taxiInSpeed, info.category);
  // May reallocate the vector once the reserved space is used up, so no pointer or reference to a
  // live aircraft may be kept across this call.
  g_liveAircraft.emplace_back(sample, std::move(info), record.timestamp);
}
