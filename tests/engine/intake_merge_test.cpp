/*
 * Checks what a further report does to an aircraft that already exists. gf_mergeOrCreateLive()
 * brings callsign, registration and route up to date, and then either adds a sample or, when
 * GUID_CHANGES is on and the callsign or leg has changed, queues the old object for removal and
 * marks the aircraft to be created again. checkNewLeg() and mergeFeedData() are also called
 * directly to see their results. The last tests cover chooseLivery(), which remembers a title per
 * hex id in g_liveryByHexId. GUID_CHANGES has to be set before the merge, because it decides
 * between the two outcomes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "airports/airport_data.h"
#include "core/parameters.h"
#include "world/aircraft_records.h"
#include "engine/creation_removal.h"
#include "engine/engine_tick.h"
#include "engine/feed_intake.h"
#include "liveries/livery_index.h"
#include "liveries/livery_matching.h"
#include "records_fixture.h"
#include "support/log_capture.h"

namespace {

using hcy::test::EngineTest;
using hcy::test::gf_addGroundAircraft;
using hcy::test::gf_addLive;
using hcy::test::gf_record;
using testing::ElementsAre;

// taxiing() and report() belong together: used with the same hex id, they give an aircraft and a
// next report that the thinning lets through, so a missing sample must have another cause.
class IntakeMerge : public EngineTest {
 protected:
  // An aircraft in the simulator, taxiing, with one sample; its next report
  // comes 10 s after its first, 100 m further north.
  LiveAircraft& taxiing(std::uint32_t hexId, const std::string& callsign) {
    LiveAircraft& aircraft = gf_addGroundAircraft(hexId, {hcy::test::gf_sampleAt(52.3, 4.76, 0.0, 0.0)});
    aircraft.callsign = callsign;
    aircraft.samples.front().groundSpeed = 10.0;
    return aircraft;
  }
  static LiveTrafficRecord report(std::uint32_t hexId, const std::string& callsign) {
    // The aircraft's last feed time is 1000. Ten seconds at 10 kt are about 51 m, beyond the 20 m
    // within which a slow straight taxi is thinned.
    LiveTrafficRecord record = gf_record(hexId, 1010.0, callsign);
    const PositionSample at = hcy::test::gf_sampleAt(52.3, 4.76, 0.0, 100.0);
    record.lat = at.lat;
    record.lon = at.lon;
    record.groundSpeed = 10.0;
    record.track = 45.0;
    return record;
  }
};

// ---------------------------------------------------------------------------
// Text fields

TEST_F(IntakeMerge, AWaitingAircraftFillsItsGapsFromTheFeed) {
  LiveTrafficRecord first = gf_record(0x100001, 1000.0, "");
  first.registration = "";
  first.origin = "AMS";
  LiveAircraft& aircraft = gf_addLive(first);
  LiveTrafficRecord next = gf_record(0x100001, 1020.0, "KLM1234");  // beyond the 15-s thinning
  next.registration = "PHBXB";
  // An empty text in a record does not erase a known one: the origin stays AMS.
  next.origin = "";
  next.destination = "LHR";
  next.lat += 0.01;
  gf_mergeOrCreateLive(next);
  EXPECT_EQ(aircraft.callsign, "KLM1234");
  EXPECT_EQ(aircraft.registration, "PHBXB");
  EXPECT_EQ(aircraft.origin, "AMS");
  EXPECT_EQ(aircraft.destination, "LHR");
  EXPECT_EQ(aircraft.samples.size(), 2u);

  LiveTrafficRecord renamed = gf_record(0x100001, 1040.0, "KLM9");
  renamed.registration = "PHXXX";
  renamed.lat += 0.02;
  gf_mergeOrCreateLive(renamed);
  EXPECT_EQ(aircraft.callsign, "KLM1234");  // only empty texts are filled
  EXPECT_EQ(aircraft.registration, "PHBXB");
}

// A callsign ending in "_" is the feed's ghost of a flight already shown.
TEST_F(IntakeMerge, AGhostCallsignOfAFlightInUseTakesNoSample) {
  taxiing(0x100001, "KLM12");
  LiveAircraft& aircraft = taxiing(0x100002, "ABC1");
  // With this off, a new callsign does not lead to a new object. The aircraft still takes over the
  // ghost callsign, but the report adds no sample and does not move the feed time, as KLM12 is
  // already shown by the first aircraft.
  GUID_CHANGES.value = false;
  LiveTrafficRecord record = report(0x100002, "KLM12_");
  gf_mergeOrCreateLive(record);
  EXPECT_EQ(aircraft.callsign, "KLM12_");
  EXPECT_EQ(aircraft.samples.size(), 1u);
  EXPECT_DOUBLE_EQ(aircraft.lastFeedTime, 1000.0);
  EXPECT_EQ(aircraft.simState, kInSimulator);
}

// The other way round: the ghost EZY12_ is shown first and the real callsign arrives on another
// aircraft. The ghost is removed, its callsign is noted in g_ghostCallsigns and its object id is
// queued, while the renamed aircraft keeps its object and takes the sample.
TEST_F(IntakeMerge, ANewCallsignRemovesItsGhost) {
  LiveAircraft& ghost = taxiing(0x100001, "EZY12_");
  LiveAircraft& aircraft = taxiing(0x100002, "ABC1");
  GUID_CHANGES.value = false;
  LiveTrafficRecord record = report(0x100002, "EZY12");
  gf_mergeOrCreateLive(record);
  EXPECT_EQ(aircraft.callsign, "EZY12");
  EXPECT_EQ(aircraft.callsignCopy, "EZY12");
  EXPECT_EQ(aircraft.samples.size(), 2u);  // without GUID_CHANGES the object stays
  EXPECT_EQ(ghost.simState, kRemoved);
  EXPECT_THAT(g_ghostCallsigns, ElementsAre("EZY12_"));
  EXPECT_THAT(g_removeIdQueue, ElementsAre(ghost.objectId));
}

TEST_F(IntakeMerge, ACallsignChangeCreatesTheObjectAgain) {
  LiveAircraft& aircraft = taxiing(0x100002, "ABC1");
  aircraft.heading = 1.25;
  // Makes this aircraft the one being looked up. The old object id is cleared by the change, but
  // the lookup text moves on to the new callsign, whereas a plain remove() empties it.
  g_lookupObjectId = aircraft.objectId;
  GUID_CHANGES.value = true;
  LOG.value = true;
  LiveTrafficRecord record = report(0x100002, "DLH9");
  const auto lines = hcy::test::loggedLines([&] { gf_mergeOrCreateLive(record); });
  EXPECT_EQ(aircraft.simState, kToBeCreatedAgain);
  // The heading is kept apart for the new object, in radians as the aircraft holds it. The old
  // object goes through the removal queue.
  ASSERT_TRUE(aircraft.recreateHeading.has_value());
  EXPECT_DOUBLE_EQ(*aircraft.recreateHeading, 1.25);
  EXPECT_THAT(g_removeIdQueue, ElementsAre(aircraft.objectId));
  // The record's sample is not added; the re-creation starts from where the
  // aircraft is now.
  ASSERT_EQ(aircraft.samples.size(), 2u);
  EXPECT_EQ(aircraft.samples.front().dueTick, g_engineTicks.load() + 1);
  EXPECT_DOUBLE_EQ(aircraft.lastFeedTime, 1000.0);
  EXPECT_EQ(g_lookupObjectId, 0u);
  EXPECT_EQ(CALLSIGN_2_OBJECTID.value(), "DLH9");
  EXPECT_THAT(lines, ElementsAre("          " + aircraft.logText()));
}

TEST_F(IntakeMerge, AParkedAircraftIsCreatedAgainAtItsStand) {
  LiveAircraft& aircraft = taxiing(0x100002, "ABC1");
  aircraft.motionState = kParkedAtStand;
  aircraft.heading = 1.5;
  // A second sample, 100 ticks or one second later, is already waiting when the callsign changes.
  PositionSample later = aircraft.samples.front();
  later.dueTick += 100;
  aircraft.samples.push_back(later);
  GUID_CHANGES.value = true;
  LOG.value = true;
  LiveTrafficRecord record = report(0x100002, "DLH9");
  const auto lines = hcy::test::loggedLines([&] { gf_mergeOrCreateLive(record); });
  EXPECT_EQ(aircraft.simState, kToBeCreatedAgain);
  ASSERT_EQ(aircraft.samples.size(), 2u);
  // Both samples are stops, so the new object stays where it is. The last one takes its track from
  // the aircraft's heading, turned from radians into degrees: 1.5 becomes about 85.9.
  EXPECT_TRUE(aircraft.samples[0].stop);
  EXPECT_TRUE(aircraft.samples[1].stop);
  EXPECT_DOUBLE_EQ(aircraft.samples[1].track, 1.5 * kRadToDeg);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "          " + aircraft.logText());
  // Besides the usual line, a parked aircraft logs its stand. No stand id was set here, which
  // shows as sid==0?.
  EXPECT_THAT(lines[1], testing::StartsWith("sid==0? : DLH9 "));
  EXPECT_THAT(lines[1], testing::EndsWith(" livery change stream.size: 2 !"));
}

TEST_F(IntakeMerge, TheRegistrationAsCallsignIsNoChange) {
  LiveAircraft& aircraft = taxiing(0x100002, "ABC1");
  GUID_CHANGES.value = true;
  // Some reports carry the registration in place of the callsign. Taking that as a change would
  // rename the aircraft and create it again; here ABC1 stays, the object stays and the sample is
  // still added.
  LiveTrafficRecord record = report(0x100002, "PHBXB");  // the aircraft's registration
  gf_mergeOrCreateLive(record);
  EXPECT_EQ(aircraft.callsign, "ABC1");
  EXPECT_EQ(aircraft.simState, kInSimulator);
  EXPECT_EQ(aircraft.samples.size(), 2u);
}

TEST_F(IntakeMerge, NothingIsMergedDuringATakeOffOrLanding) {
  LiveAircraft& aircraft = taxiing(0x100002, "ABC1");
  aircraft.landing = true;
  GUID_CHANGES.value = true;
  LiveTrafficRecord record = report(0x100002, "DLH9");
  record.origin = "FRA";
  record.destination = "MUC";
  // Called directly, so only the merge of the texts is tested. The result is true although nothing
  // is taken over: not the callsign, and not the origin either, though it is empty and would
  // otherwise be filled.
  EXPECT_TRUE(aircraft.mergeFeedData(record));
  EXPECT_EQ(aircraft.callsign, "ABC1");
  EXPECT_EQ(aircraft.origin, "");
}

// ---------------------------------------------------------------------------
// New leg

struct LegCase {
  const char* what;
  const char* origin;
  const char* destination;
  const char* recordOrigin;
  const char* recordDestination;
  bool parkAirport;  // AMS is the park airport
  bool changed;
  const char* originAfter;
  const char* destinationAfter;
};

std::ostream& operator<<(std::ostream& out, const LegCase& c) { return out << c.what; }

class IntakeNewLeg : public IntakeMerge, public testing::WithParamInterface<LegCase> {};

// checkNewLeg() both reports a change and stores the new route, so each case checks the result and
// the two texts. When it returns false the old route must still be there.
TEST_P(IntakeNewLeg, ChangesOfTheRoute) {
  const LegCase& c = GetParam();
  // The route uses the three-letter codes, so iata is the field that matches AMS. The lock ends
  // with this block, before the aircraft is checked.
  if (c.parkAirport) {
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport.code = "EHAM";
    g_parkAirport.iata = "AMS";
  }
  LiveAircraft& aircraft = taxiing(0x100002, "ABC1");
  aircraft.origin = c.origin;
  aircraft.destination = c.destination;
  LiveTrafficRecord record = report(0x100002, "ABC1");
  record.origin = c.recordOrigin;
  record.destination = c.recordDestination;
  EXPECT_EQ(aircraft.checkNewLeg(record), c.changed);
  EXPECT_EQ(aircraft.origin, c.originAfter);
  EXPECT_EQ(aircraft.destination, c.destinationAfter);
}

// Filling an empty route counts as a change; an empty route from the feed erases nothing. AMS-LHR
// followed by LHR-CDG is a new leg, but AMS-CDG is not, as the origin is the same, and even its
// new destination is ignored. LHR-AMS is ignored while AMS is the park airport and accepted
// otherwise.
INSTANTIATE_TEST_SUITE_P(
    Table, IntakeNewLeg,
    testing::Values(LegCase{"route found", "", "", "AMS", "LHR", false, true, "AMS", "LHR"},
                    LegCase{"destination found", "AMS", "", "AMS", "LHR", false, true, "AMS", "LHR"},
                    LegCase{"no route either side", "", "", "", "", false, false, "", ""},
                    LegCase{"route dropped by the feed", "AMS", "LHR", "", "", false, false, "AMS", "LHR"},
                    LegCase{"new leg", "AMS", "LHR", "LHR", "CDG", false, true, "LHR", "CDG"},
                    LegCase{"same origin", "AMS", "LHR", "AMS", "CDG", false, false, "AMS", "LHR"},
                    LegCase{"old leg back to the park airport", "AMS", "LHR", "LHR", "AMS", true, false, "AMS",
                            "LHR"},
                    LegCase{"leg back without park airport", "AMS", "LHR", "LHR", "AMS", false, true, "LHR", "AMS"}));

// A new leg takes the aircraft out of its take-off state: it is on the ground again, the old state
// moves to previousMotionState, and the heading jumps to bearingToNext.
TEST_F(IntakeMerge, ANewLegOnTheGroundTurnsTowardsTheNextPoint) {
  LiveAircraft& aircraft = taxiing(0x100002, "ABC1");
  aircraft.origin = "AMS";
  aircraft.destination = "LHR";
  aircraft.motionState = kTakeOff;
  aircraft.previousMotionState = kOnGround;
  aircraft.heading = 0.3;
  aircraft.bearingToNext = 1.1;
  LiveTrafficRecord record = report(0x100002, "ABC1");
  record.origin = "LHR";
  record.destination = "CDG";
  EXPECT_TRUE(aircraft.checkNewLeg(record));
  EXPECT_EQ(aircraft.motionState, kOnGround);
  EXPECT_EQ(aircraft.previousMotionState, kTakeOff);
  EXPECT_DOUBLE_EQ(aircraft.heading, 1.1);

  // Parked at a stand it stays there.
  aircraft.motionState = kParkedAtStand;
  aircraft.heading = 0.3;
  // The stored route is LHR-CDG by now, so a leg from CDG is new again. The result is true once
  // more, but a parked aircraft keeps its state and heading.
  record.origin = "CDG";
  record.destination = "NCE";
  EXPECT_TRUE(aircraft.checkNewLeg(record));
  EXPECT_EQ(aircraft.motionState, kParkedAtStand);
  EXPECT_DOUBLE_EQ(aircraft.heading, 0.3);
}

TEST_F(IntakeMerge, ANewLegWithGuidChangesCreatesTheObjectAgain) {
  LiveAircraft& aircraft = taxiing(0x100002, "ABC1");
  aircraft.origin = "AMS";
  aircraft.destination = "LHR";
  GUID_CHANGES.value = true;
  LOG.value = false;
  // The callsign is the same as before, so the new leg alone causes the re-creation. The new route
  // is stored as well, so the aircraft comes back with LHR as its origin.
  LiveTrafficRecord record = report(0x100002, "ABC1");
  record.origin = "LHR";
  record.destination = "CDG";
  gf_mergeOrCreateLive(record);
  EXPECT_EQ(aircraft.simState, kToBeCreatedAgain);
  EXPECT_EQ(aircraft.origin, "LHR");
}

// ---------------------------------------------------------------------------
// Livery per hex id

TEST_F(IntakeMerge, TheLiveryOfAHexIdIsRememberedAndReused) {
  static const std::string title = "Boeing 737-800 KLM";
  // A generic livery of the type, which fits an aircraft whose airline is
  // not known yet.
  g_paxByAirlineType["ZZZ"]["B738"] = {title};
  LiveAircraft& first = gf_addLive(gf_record(0x100001, 1000.0));
  EXPECT_TRUE(first.chooseLivery());
  EXPECT_EQ(first.liveryTitle, title);
  // Asked with contains() first, because operator[] on a map would add an empty entry for a
  // missing id.
  ASSERT_TRUE(g_liveryByHexId.contains(0x100001));
  EXPECT_EQ(g_liveryByHexId[0x100001], title);

  // The index changes; the same hex id keeps its livery.
  g_paxByAirlineType["ZZZ"]["B738"] = {"Boeing 737-800 Transavia"};
  LiveAircraft& again = gf_addLive(gf_record(0x100001, 2000.0, "KLM99"));
  EXPECT_TRUE(again.chooseLivery());
  EXPECT_EQ(again.liveryTitle, title);

  // A title already chosen stays.
  again.liveryTitle = "Own title";
  EXPECT_TRUE(again.chooseLivery());
  EXPECT_EQ(again.liveryTitle, "Own title");
}

TEST_F(IntakeMerge, ARememberedLiveryTheSimulatorCouldNotCreateIsForgotten) {
  g_liveryByHexId[0x100001] = "Broken FSLTL_B738";
  g_uncreatableLiveries.push_back("Broken FSLTL_B738");
  LiveAircraft& aircraft = gf_addLive(gf_record(0x100001, 1000.0));
  // The remembered title is on the list of uncreatable liveries, so its entry is erased. The test
  // has not put a livery in the index yet, so nothing replaces it and the call fails with the
  // title left empty.
  EXPECT_FALSE(aircraft.chooseLivery());
  EXPECT_FALSE(g_liveryByHexId.contains(0x100001));
  EXPECT_EQ(aircraft.liveryTitle, "");

  static const std::string working = "FSLTL_B738 KLM";
  g_paxByAirlineType["ZZZ"]["B738"] = {working};
  // The same aircraft can try again once the index has a livery. The new title is remembered in
  // place of the erased one.
  EXPECT_TRUE(aircraft.chooseLivery());
  EXPECT_EQ(g_liveryByHexId[0x100001], working);
  EXPECT_TRUE(aircraft.fsltlLivery);
}

TEST_F(IntakeMerge, ARememberedFsltlLiverySetsTheFlag) {
  g_liveryByHexId[0x100001] = "FSLTL_B738 KLM";
  LiveAircraft& aircraft = gf_addLive(gf_record(0x100001, 1000.0));
  // No livery was added to the index, so the title comes from memory. The flag has to be set on
  // this path too, not only when a livery is newly chosen.
  EXPECT_TRUE(aircraft.chooseLivery());
  EXPECT_TRUE(aircraft.fsltlLivery);
}

}  // namespace
