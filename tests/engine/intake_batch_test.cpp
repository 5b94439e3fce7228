/*
 * Follows feed records from the Traffic Reader's batch to the samples of the live aircraft.
 * intakeTrafficBatch() turns report times into due ticks, then either leaves a live batch in the
 * slot g_liveIntake or merges a buffered batch at once. gf_drainLiveIntake() later empties the
 * slot, two records per call. The later tests call gf_mergeOrCreateLive() directly to see which
 * records become a new aircraft, a further sample or nothing. The slot is guarded by g_bufferMutex
 * and takes a live batch only after gf_setBufferAccept(true).
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/run_flags.h"
#include "core/thread_role.h"
#include "world/aircraft_records.h"
#include "engine/engine_tick.h"
#include "engine/feed_intake.h"
#include "feed/rt_client.h"
#include "records_fixture.h"

namespace {

using hcy::test::EngineTest;
using hcy::test::gf_record;
using testing::ElementsAre;

class Intake : public EngineTest {
 protected:
  // As the Traffic Reader hands its batch over.
  static void intake(std::vector<LiveTrafficRecord>& batch, int ageSeconds) {
    // The role is held until the function returns, so the whole intake runs under the reader's
    // role although the test's own thread makes the call.
    const hcy::ThreadRoleScope reader(hcy::ThreadRole::kTrafficReader);
    intakeTrafficBatch(batch, ageSeconds);
  }

  // Copies the due ticks in slot order under the mutex; an empty result means an empty slot. It
  // takes g_bufferMutex itself, so it is called where the test does not already hold the lock.
  static std::vector<std::int32_t> intakeDueTicks() {
    std::vector<std::int32_t> ticks;
    std::lock_guard lock(g_bufferMutex);
    for (const LiveTrafficRecord& record : g_liveIntake) {
      ticks.push_back(record.dueTick);
    }
    return ticks;
  }
};

// ---------------------------------------------------------------------------
// Due ticks and the intake slot

TEST_F(Intake, OneRecordFallsDueAgeSecondsFromNow) {
  g_engineTicks = 1234;
  std::vector<LiveTrafficRecord> batch{gf_record(0x100001, 1700000000.4)};
  intake(batch, 12);  // a buffered batch: merged at once
  EXPECT_TRUE(batch.empty());
  ASSERT_EQ(g_liveAircraft.size(), 1u);
  // There are 100 ticks in a second, so 12 s from now is 1200 ticks on top of the current 1234. A
  // single record is its own median and gets no offset, whatever its report time.
  EXPECT_EQ(g_liveAircraft[0].samples.front().dueTick, 1200 + 1234);
}

TEST_F(Intake, DueTicksFollowTheOffsetFromTheMedianInWholeTenths) {
  g_engineTicks = 500;
  gf_setBufferAccept(true);
  // The batch is out of time order on purpose: the due ticks must come back in batch order, so
  // sorting for the median may not reorder the records. The base of 3500 is the current 500 plus
  // 3000 ticks for the age of a live batch. One tenth of a second is 10 ticks.
  std::vector<LiveTrafficRecord> batch{gf_record(1 + 0x100000, 100.26), gf_record(2 + 0x100000, 99.75),
                                       gf_record(3 + 0x100000, 100.0), gf_record(4 + 0x100000, 99.0)};
  intake(batch, kLiveBatchAgeSeconds);
  // Sorted 99.0, 99.75, 100.0, 100.26: the median is the element at 4 / 2.
  // 0.26 s after it gives trunc(2.6) = 2 tenths; 0.25 s before it trunc(−2.5) = −2.
  EXPECT_THAT(intakeDueTicks(), ElementsAre(3500 + 20, 3500 - 20, 3500, 3500 - 100));
  EXPECT_TRUE(batch.empty());
}

TEST_F(Intake, AReportTimeFarOffItsBatchIsHeldToADay) {
  g_engineTicks = 500;
  gf_setBufferAccept(true);
  constexpr double kDay = 86400.0;
  std::vector<LiveTrafficRecord> batch{gf_record(1 + 0x100000, 100.0), gf_record(2 + 0x100000, 100.0 + 1000.0),
                                       gf_record(3 + 0x100000, 100.0 - 2.0 * kDay),
                                       gf_record(4 + 0x100000, 100.0 + 3.0 * kDay), gf_record(5 + 0x100000, 100.0)};
  intake(batch, kLiveBatchAgeSeconds);
  // The median is 100. 1000 s off is kept as it is; two and three days off are held to one
  // day, 8,640,000 ticks, either way.
  EXPECT_THAT(intakeDueTicks(), ElementsAre(3500, 3500 + 100000, 3500 - 8640000, 3500 + 8640000, 3500));
}

TEST_F(Intake, ALiveBatchWaitsInTheSlotOnlyWhileItIsOpenAndEmpty) {
  std::vector<LiveTrafficRecord> closed{gf_record(0x100001, 10.0)};
  // The slot has not been opened yet, so the batch is dropped, and the caller's vector is emptied
  // all the same.
  intake(closed, kLiveBatchAgeSeconds);
  EXPECT_TRUE(closed.empty());
  EXPECT_TRUE(intakeDueTicks().empty());

  gf_setBufferAccept(true);
  std::vector<LiveTrafficRecord> first{gf_record(0x100001, 10.0), gf_record(0x100002, 10.0)};
  intake(first, kLiveBatchAgeSeconds);
  std::vector<LiveTrafficRecord> second{gf_record(0x100003, 12.0)};
  // The slot still holds the first two records, so the second batch is dropped whole. It neither
  // replaces them nor is added behind them.
  intake(second, kLiveBatchAgeSeconds);
  EXPECT_TRUE(second.empty());
  {
    std::lock_guard lock(g_bufferMutex);
    ASSERT_EQ(g_liveIntake.size(), 2u);
    EXPECT_EQ(g_liveIntake[0].hexId, 0x100001u);
    EXPECT_EQ(g_liveIntake[1].hexId, 0x100002u);
  }
  EXPECT_TRUE(g_liveAircraft.empty());
}

TEST_F(Intake, BufferedBatchesAreMergedAtOnceWhateverTheSlot) {
  std::vector<LiveTrafficRecord> batch{gf_record(0x100001, 10.0, "KLM1"), gf_record(0x100002, 10.0, "KLM2")};
  // An age other than kLiveBatchAgeSeconds marks the batch as buffered. The slot is still closed
  // here, which would have dropped a live batch.
  intake(batch, 0);
  ASSERT_EQ(g_liveAircraft.size(), 2u);
  EXPECT_EQ(g_liveAircraft[0].callsign, "KLM1");
  EXPECT_EQ(g_liveAircraft[1].callsign, "KLM2");
  EXPECT_TRUE(intakeDueTicks().empty());
}

TEST_F(Intake, AnEmptyBatchEndsTheReplayTime) {
  g_trafficClient.replayTime = 1700000000.0;
  std::vector<LiveTrafficRecord> batch;
  intake(batch, kLiveBatchAgeSeconds);
  EXPECT_EQ(g_trafficClient.replayTime.load(), 0.0);
}

TEST_F(Intake, TheTickTakesTwoRecordsFromTheEndOfTheSlot) {
  gf_setBufferAccept(true);
  std::vector<LiveTrafficRecord> batch{gf_record(0x100001, 10.0, "KLM1"), gf_record(0x100002, 10.0, "KLM2"),
                                       gf_record(0x100003, 10.0, "KLM3")};
  intake(batch, kLiveBatchAgeSeconds);
  // Each call takes up to two records, last one first: KLM3 and KLM2 now, KLM1 on the next call.
  // The third call finds the slot empty and changes nothing.
  gf_drainLiveIntake();
  ASSERT_EQ(g_liveAircraft.size(), 2u);
  EXPECT_EQ(g_liveAircraft[0].callsign, "KLM3");
  EXPECT_EQ(g_liveAircraft[1].callsign, "KLM2");
  gf_drainLiveIntake();
  gf_drainLiveIntake();
  ASSERT_EQ(g_liveAircraft.size(), 3u);
  EXPECT_EQ(g_liveAircraft[2].callsign, "KLM1");
  EXPECT_TRUE(intakeDueTicks().empty());
}

// ---------------------------------------------------------------------------
// Finding the aircraft of a record

TEST_F(Intake, ASecondHexIdOfAKnownFlightIsIgnoredUnlessTheTypeDiffers) {
  LiveTrafficRecord first = gf_record(0x100001, 10.0, "KLM1234", "B738");
  gf_mergeOrCreateLive(first);
  // A known flight is recognised by callsign and type together. The same pair under another hex id
  // adds no aircraft, while the same callsign with type B77W does.
  LiveTrafficRecord sameFlight = gf_record(0x100002, 12.0, "KLM1234", "B738");
  gf_mergeOrCreateLive(sameFlight);
  EXPECT_EQ(g_liveAircraft.size(), 1u);
  LiveTrafficRecord otherType = gf_record(0x100003, 12.0, "KLM1234", "B77W");
  gf_mergeOrCreateLive(otherType);
  ASSERT_EQ(g_liveAircraft.size(), 2u);
  EXPECT_EQ(g_liveAircraft[1].hexId, 0x100003);
}

// Two empty callsigns are equal as texts, so without an exception for them the second aircraft
// would be taken for the first and lost.
TEST_F(Intake, RecordsWithoutCallsignAreNotTakenForAKnownFlight) {
  LiveTrafficRecord first = gf_record(0x100001, 10.0, "", "B738");
  gf_mergeOrCreateLive(first);
  LiveTrafficRecord second = gf_record(0x100002, 10.0, "", "B738");
  gf_mergeOrCreateLive(second);
  EXPECT_EQ(g_liveAircraft.size(), 2u);
}

TEST_F(Intake, RecordsOfAnAircraftToBeCreatedAgainOrRemovedAreIgnored) {
  for (const std::int32_t state : {kToBeCreatedAgain, kRemoved}) {
    // Each state starts from a fresh aircraft with one sample, so a sample left by the previous
    // round cannot blur the count.
    g_liveAircraft.clear();
    LiveTrafficRecord first = gf_record(0x100001, 10.0);
    gf_mergeOrCreateLive(first);
    g_liveAircraft[0].simState = static_cast<SimState>(state);
    LiveTrafficRecord later = gf_record(0x100001, 20.0);
    later.lat += 0.01;
    gf_mergeOrCreateLive(later);
    EXPECT_EQ(g_liveAircraft.size(), 1u);
    EXPECT_EQ(g_liveAircraft[0].samples.size(), 1u) << state;
  }
}

// ---------------------------------------------------------------------------
// Acceptance and thinning: a new aircraft whose last sample is `last`, then
// one record `seconds` later.

struct AcceptCase {
  const char* what;
  double lastSpeed;
  double lastTrack;
  double seconds;
  double speed;
  double track;
  bool airborne;
  bool accepted;
};

// GoogleTest prints a parameter through this operator, so a failing case is shown by its name.
std::ostream& operator<<(std::ostream& out, const AcceptCase& c) { return out << c.what; }

class IntakeAcceptance : public Intake, public testing::WithParamInterface<AcceptCase> {};

TEST_P(IntakeAcceptance, RecordsThatAddNothingAreIgnored) {
  const AcceptCase& c = GetParam();
  LiveTrafficRecord first = gf_record(0x100001, 1000.0);
  first.groundSpeed = c.lastSpeed;
  first.track = c.lastTrack;
  first.airborne = c.airborne;
  first.altitude = c.airborne ? 20000.0 : 0.0;
  gf_mergeOrCreateLive(first);
  ASSERT_EQ(g_liveAircraft.size(), 1u);

  LiveTrafficRecord next = gf_record(0x100001, 1000.0 + c.seconds);
  next.groundSpeed = c.speed;
  next.track = c.track;
  next.airborne = c.airborne;
  next.altitude = first.altitude;
  next.lat += 0.01;  // far enough to be a sample of its own
  gf_mergeOrCreateLive(next);
  EXPECT_EQ(g_liveAircraft[0].samples.size(), c.accepted ? 2u : 1u);
  // An ignored record must leave the feed time alone too, not just the samples.
  EXPECT_EQ(g_liveAircraft[0].lastFeedTime, c.accepted ? 1000.0 + c.seconds : 1000.0);
}

// The distance is speed times interval, not the move in position, which is about 1.1 km in each
// case. At 300 kt, 2.9 s is 448 m and 3 s is 463 m, either side of 450. At 10 kt, 3.8 s is 19.5 m
// and 4 s is 20.6 m, either side of 20. A large enough turn is taken sooner: 1.5 degrees when
// fast, 3 when slow. From standing the ten-fold rule does not apply: 3 to 79 kt passes, 80 does
// not.
INSTANTIATE_TEST_SUITE_P(
    Table, IntakeAcceptance,
    testing::Values(AcceptCase{"same time", 10, 90, 0.0, 10, 95, false, false},
                    AcceptCase{"one second later", 10, 90, 1.0, 10, 95, false, false},
                    AcceptCase{"just over a second later", 10, 90, 1.01, 10, 95, false, true},
                    AcceptCase{"ten-fold speed jump", 20, 90, 5.0, 200, 95, false, false},
                    AcceptCase{"nine-fold speed jump", 20, 90, 5.0, 180, 95, false, true},
                    AcceptCase{"ten-fold speed drop", 200, 90, 5.0, 20, 95, true, false},
                    AcceptCase{"from standing to 80 kt", 3, 90, 5.0, 80, 95, false, false},
                    AcceptCase{"from standing to 79 kt", 3, 90, 5.0, 79, 95, false, true},
                    AcceptCase{"from 80 kt to standing", 80, 90, 5.0, 4, 95, true, false},
                    AcceptCase{"straight and fast within 450 m", 300, 90, 2.9, 300, 90.5, true, false},
                    AcceptCase{"straight and fast beyond 450 m", 300, 90, 3.0, 300, 90.5, true, true},
                    AcceptCase{"fast but turning", 300, 90, 2.0, 300, 91.5, true, true},
                    AcceptCase{"standing, within 15 s", 0, 90, 15.0, 0, 90, false, false},
                    AcceptCase{"standing, after 15 s", 0, 90, 15.5, 0, 90, false, true},
                    AcceptCase{"slow straight taxi within 20 m", 10, 90, 3.8, 10, 91.5, false, false},
                    AcceptCase{"slow straight taxi beyond 20 m", 10, 90, 4.0, 10, 91.5, false, true},
                    AcceptCase{"slow taxi turning", 10, 90, 2.0, 10, 93, false, true}));

TEST_F(Intake, NoThinningWhileTheTrackIsBeingExtended) {
  LiveTrafficRecord first = gf_record(0x100001, 1000.0);
  gf_mergeOrCreateLive(first);
  // The next report comes only 5 s after the first, yet with this count set it is taken as a
  // second sample.
  g_liveAircraft[0].holdCount = 3;
  LiveTrafficRecord next = gf_record(0x100001, 1005.0);
  next.lat += 0.01;
  gf_mergeOrCreateLive(next);
  EXPECT_EQ(g_liveAircraft[0].samples.size(), 2u);
}

TEST_F(Intake, AnAircraftNotYetCreatedTakesNoReportThatFailsTheAltitudeTest) {
  {
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport.code = "KDEN";
    g_parkAirport.elevation = 5400.0F;
  }
  LiveTrafficRecord first = gf_record(0x100001, 1000.0);
  first.altitude = 20000.0;
  first.airborne = true;
  first.groundSpeed = 250.0;
  gf_mergeOrCreateLive(first);
  // At 250 kt the 10 s since the first report are about 1.3 km, well past the 450 m thinning, and
  // speed and track are unchanged. What is left to refuse the report is its altitude, 50 above the
  // airport's elevation.
  LiveTrafficRecord low = first;
  low.timestamp = 1010.0;
  low.altitude = 5450.0;
  low.lat += 0.1;
  gf_mergeOrCreateLive(low);
  EXPECT_EQ(g_liveAircraft[0].samples.size(), 1u);
}

TEST_F(Intake, TheTwoHundredAndFirstQueuedSampleRemovesTheAircraft) {
  LiveTrafficRecord first = gf_record(0x100001, 1000.0);
  gf_mergeOrCreateLive(first);
  LiveAircraft& aircraft = g_liveAircraft[0];
  // The first record gave one sample and the loop adds 199, which makes 200. The merge still
  // accepts one more at that size.
  for (int i = 1; i < 200; ++i) {
    PositionSample sample = aircraft.samples.back();
    sample.lat += 0.001;
    aircraft.samples.push_back(sample);
  }
  LiveTrafficRecord next = gf_record(0x100001, 2000.0);
  next.lat = aircraft.samples.back().lat + 0.001;
  gf_mergeOrCreateLive(next);  // the 201st sample is queued
  EXPECT_EQ(aircraft.samples.size(), 201u);
  EXPECT_FALSE(aircraft.removeFlag);
  LiveTrafficRecord last = next;
  last.timestamp = 3000.0;
  last.lat += 0.001;
  // With 201 samples waiting, the next record is not queued. It sets removeFlag instead, so the
  // queue stops growing.
  gf_mergeOrCreateLive(last);
  EXPECT_TRUE(aircraft.removeFlag);
  EXPECT_EQ(aircraft.samples.size(), 201u);
}

}  // namespace
