// The renewal of the static parked aircraft: the review of the aircraft in
// place, the parked live aircraft, the trimming to the wanted number and the
// aircraft about to leave.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "airports/airport_data.h"
#include "engine/static_parking_calc.h"
#include "airports/parking_state.h"
#include "engine/static_parking_place.h"
#include "engine/static_parking_renewal.h"
#include "core/clock.h"
#include "core/window_state.h"
#include "engine/engine_tick.h"
#include "feed/service_fixture.h"
#include "liveries/livery_index.h"
#include "static_parking_fixture.h"

namespace {

using hcy::test::StaticParkingTest;
using testing::ElementsAre;

// KLM B738s on stand S1 on Wednesday from 08:00 to 08:30 (slots 16, 17).
class Renewal : public StaticParkingTest {
 protected:
  static AircraftRecord& optionStatic(const std::string& callsign, int standIndex, std::uint32_t objectId) {
    AircraftRecord& placed = addStatic(callsign + "*", standIndex, 1, WeekSlot{3, 16}, objectId);
    placed.callsignCopy = callsign;
    return placed;
  }
};

// ---- the parked live aircraft ----------------------------------------------------------

struct ParkedCase {
  int category;
  int minutes;
  bool reported;
  bool initialLoadOnly;
  bool removed;
};

class LongParked : public StaticParkingTest, public testing::WithParamInterface<ParkedCase> {};

TEST_P(LongParked, GoesAfterNinetyMinutesOrThreeHoursForHeavies) {
  const ParkedCase& c = GetParam();
  INITIAL_LOAD_ONLY.value = c.initialLoadOnly;
  makeStands(2);
  LiveAircraft& live = addLive("KLM1", 0x484501, 1, kParkedAtStand, 11);
  live.category = static_cast<AircraftCategory>(c.category);
  live.atStand = c.reported;
  // Half a minute more, so that the whole minutes are exactly c.minutes.
  live.parkedSince = gf_systemClock100ns(hcy::systemNow()) - (c.minutes * 60LL + 30) * 10000000LL;
  gf_removeLongParkedLive();
  EXPECT_EQ(live.simState == kRemoved, c.removed);
  if (c.removed) {
    EXPECT_TRUE(g_parkedLive.empty());
  } else {
    ASSERT_EQ(g_parkedLive.size(), 1U);
    EXPECT_EQ(g_parkedLive[0].standIndex, 1);
    EXPECT_EQ(g_parkedLive[0].minutesParked, c.reported ? 0 : c.minutes);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LongParked,
                         testing::Values(ParkedCase{2, 90, false, false, false}, ParkedCase{2, 91, false, false, true},
                                         ParkedCase{3, 179, false, false, false},
                                         ParkedCase{3, 181, false, false, true},
                                         ParkedCase{2, 500, true, false, false},  // still reported: 0 minutes
                                         ParkedCase{3, 181, false, true, false}));

TEST_F(StaticParkingTest, LongestParkedLiveAircraftAreRemovedFirst) {
  makeStands(3);
  for (int i = 1; i <= 3; ++i) {
    addLive("KLM" + std::to_string(i), 0x484500 + i, i, kParkedAtStand, 10 + i).parkedSince = 1000 - i;
  }
  gf_removeParkedLive(2);
  EXPECT_EQ(g_liveAircraft[0].simState, kInSimulator);
  EXPECT_EQ(g_liveAircraft[1].simState, kRemoved);
  EXPECT_EQ(g_liveAircraft[2].simState, kRemoved);
  const std::vector<std::string> lines = logLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.rfind("live parked KLM", 0) == 0; }),
            2);
}

// ---- the review of the static aircraft ------------------------------------------------

TEST_F(Renewal, StaticWhoseCallsignFliesLiveGoes) {
  makeStands(1);
  addOption(1, {16, 17}, "KLM5");
  optionStatic("KLM5", 1, 21);
  {
    std::lock_guard lock(g_trafficClient.idMutex);
    g_trafficClient.liveCallsigns = {"KLM5"};
  }
  g_nowSlot = WeekSlot{3, 17};
  gf_parkingAdjustments(false);
  EXPECT_EQ(g_staticAircraft[0].simState, kRemoved);
  EXPECT_THAT(g_removeIdQueue, ElementsAre(21U));
}

TEST_F(Renewal, StaticStaysWhileItsOptionCoversTheLookBack) {
  // Its option of today ended three half hours ago; the search of the
  // options reaches back MAX_FIT half hours (the option is a soft one, which
  // this search does not take).
  for (const auto& [maxFit, stays] : {std::pair{3, true}, std::pair{2, false}}) {
    SCOPED_TRACE(maxFit);
    g_stands.clear();
    g_staticAircraft.clear();
    g_removeIdQueue.clear();
    makeStands(1);
    addOption(1, {14, 15, 16, 17}, "KLM5", kNow.weekday(), 0);
    optionStatic("KLM5", 1, 21);
    MAX_FIT.value = maxFit;
    gf_parkingAdjustments(false);
    EXPECT_EQ(g_lastRealOffset, maxFit);
    EXPECT_EQ(g_staticAircraft[0].simState == kInSimulator, stays);
    EXPECT_EQ(g_keptStatics.size(), stays ? 1U : 0U);
  }
  EXPECT_TRUE(logHas("Parking adjustments: 0 to be removed, 0 to be added"));
  EXPECT_TRUE(logHas("Parking adjustments: 1 to be removed, 0 to be added"));
}

TEST_F(Renewal, StaticKeepsItsStandAgainstTheOptionsItShows) {
  makeStands(1);
  addOption(1, {16, 17, 18, 19, 20, 21}, "KLM5");
  optionStatic("KLM5", 1, 21);
  gf_parkingAdjustments(false);
  EXPECT_EQ(g_staticAircraft[0].simState, kInSimulator);
  EXPECT_TRUE(g_parkCandidates.empty());  // its own option found it, and it stays
  ASSERT_EQ(g_keptStatics.size(), 1U);
  EXPECT_EQ(g_keptStatics[0].shownCallsign, "KLM5*");
}

TEST_F(Renewal, WithoutParkedTrafficItsStaticsStayOnTheirStands) {
  makeStands(1);
  addOption(1, {20}, "KLM5");
  addStatic("DLH1*", 1, 0, WeekSlot{3, 18}, 31);
  gf_parkingAdjustments(false);
  EXPECT_EQ(g_staticAircraft[0].simState, kInSimulator);
  EXPECT_TRUE(g_parkCandidates.empty());  // no second aircraft on its stand
  EXPECT_TRUE(logHas("Parking adjustments: 0 to be removed, 0 to be added"));
}

TEST_F(Renewal, OfAStaticAndAnotherAircraftOnItsStandTheNewerStays) {
  // A DLH A320 was on the static's stand at 09:00; the static came at 08:00,
  // at 09:30 or at 09:00 (the same half hour: the one in place stays).
  for (const auto& [parkedSlot, stays] : {std::pair{16U, false}, std::pair{19U, true}, std::pair{18U, true}}) {
    SCOPED_TRACE(parkedSlot);
    g_stands.clear();
    g_staticAircraft.clear();
    g_removeIdQueue.clear();
    makeStands(1);
    StandOption& other = addOption(1, {18}, "DLH1");
    other.airline = "DLH";
    other.type = "A320";
    optionStatic("KLM5", 1, 21).parkedSlot = WeekSlot{3, parkedSlot};
    gf_parkingAdjustments(false);
    EXPECT_EQ(g_staticAircraft[0].simState == kInSimulator, stays);
    EXPECT_EQ(g_keptStatics.size(), stays ? 1U : 0U);
    // The one that gave way is not put on the stand again.
    EXPECT_EQ(candidateStands().empty(), stays);
  }
}

TEST_F(Renewal, OverMidnightTheOptionsOfTheDayBeforeCoverTheLookBack) {
  // 00:30; the static's option of the evening before ended at midnight, its
  // option of today begins at 05:00. The search of the options looks back
  // three half hours, from today's options into the day before.
  for (const std::uint32_t today : {1U, 3U}) {
    SCOPED_TRACE(today);
    const std::uint32_t dayBefore = today == 1 ? 7 : today - 1;
    for (const std::uint32_t optionDay : {dayBefore, today == 1 ? 6U : 1U}) {
      g_stands.clear();
      g_staticAircraft.clear();
      g_removeIdQueue.clear();
      g_nowSlot = WeekSlot{today, 1};
      MAX_FIT.value = 3;
      makeStands(1);
      addOption(1, {10}, "KLM5", static_cast<int>(today), 0);
      addOption(1, {46, 47}, "KLM5", static_cast<int>(optionDay), 0);
      optionStatic("KLM5", 1, 21).parkedSlot = WeekSlot{dayBefore, 46};
      gf_parkingAdjustments(false);
      EXPECT_EQ(g_staticAircraft[0].simState == kInSimulator, optionDay == dayBefore) << optionDay;
    }
  }
}

TEST_F(Renewal, TrimmingToTheWantedNumberDropsTheCandidatesSeenLongestAgo) {
  // Two wanted: the real options of stands 2 and 3 (seen half an hour and an
  // hour ago) fill them, then the static on stand 1 stays by its own soft
  // option, one too many.
  makeStands(10);
  parking_percentage.value = 100;
  CUSTOM_MAX_PARK.value = 2;
  addOption(1, {16, 17, 18, 19, 20}, "KLM5", kNow.weekday(), 0);
  addOption(2, {19}, "KLM6");
  addOption(3, {18}, "KLM7");
  optionStatic("KLM5", 1, 21).parkedSlot = WeekSlot{3, 16};
  gf_parkingAdjustments(false);
  ASSERT_EQ(g_keptStatics.size(), 1U);
  EXPECT_THAT(candidateStands(), ElementsAre(2));
}

// ---- trimming to the wanted number ----------------------------------------------------

struct SurplusCase {
  int wanted;
  bool initialLoadOnly;
  bool lateGoes, earlyGoes, liveGoes;
};

class RenewalSurplus : public Renewal, public testing::WithParamInterface<SurplusCase> {};

TEST_P(RenewalSurplus, TakesEarliestStaticsThenLongestParkedLive) {
  const SurplusCase& c = GetParam();
  makeStands(10);
  INITIAL_LOAD_ONLY.value = c.initialLoadOnly;
  CUSTOM_MAX_PARK.value = c.wanted;
  addLive("KLM1", 0x484501, 1, kParkedAtStand, 40).atStand = true;
  addStatic("LATE*", 2, 0, WeekSlot{3, 19}, 41);
  addStatic("EARLY*", 3, 0, WeekSlot{2, 44}, 42);  // the evening before
  gf_parkingAdjustments(false);
  EXPECT_EQ(g_staticAircraft[0].simState == kRemoved, c.lateGoes);
  EXPECT_EQ(g_staticAircraft[1].simState == kRemoved, c.earlyGoes);
  EXPECT_EQ(g_liveAircraft[0].simState == kRemoved, c.liveGoes);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenewalSurplus,
                         testing::Values(SurplusCase{2, false, false, true, false},
                                         SurplusCase{0, false, true, true, true},
                                         SurplusCase{0, true, true, true, false}));

// ---- aircraft about to leave -----------------------------------------------------------

TEST_F(Renewal, AtTheDaysLastHalfHourTheNextDayDecidesWhetherItLeaves) {
  for (const bool staysOvernight : {true, false}) {
    SCOPED_TRACE(staysOvernight);
    g_stands.clear();
    g_staticAircraft.clear();
    g_parkCandidates.clear();
    makeStands(1);
    g_nowSlot = WeekSlot{3, 47};
    addOption(1, {40, 41, 42, 43, 44, 45, 46, 47}, "KLM5", 3, 1, "KLM6");
    if (staysOvernight) {
      addOption(1, {0, 1, 2}, "KLM5", 4, 1, "KLM6");
    }
    AircraftRecord& placed = optionStatic("KLM5", 1, 51);
    placed.parkedSlot = WeekSlot{3, 40};
    placed.spare = "KLM6";
    gf_parkingAdjustments(false);
    EXPECT_EQ(g_staticAircraft[0].simState == kInSimulator, staysOvernight);
    if (staysOvernight) {
      EXPECT_TRUE(g_parkCandidates.empty());
      continue;
    }
    // Shown again under its coupled callsign, as parked since it came.
    ASSERT_EQ(g_parkCandidates.size(), 1U);
    const ParkCandidate& again = g_parkCandidates[0];
    EXPECT_FALSE(again.stays);
    EXPECT_EQ(again.callsign, "KLM5");
    EXPECT_EQ(again.callsign2, "KLM6");
    EXPECT_EQ(again.offset, 7);
    EXPECT_EQ(again.standIndex, 1);
    EXPECT_TRUE(g_parkingBusy.load());  // the placement follows
    g_paxByType["B738"] = {"Boeing 737-800 KLM"};
    gf_placeOneStatic();
    ASSERT_EQ(g_staticAircraft.size(), 2U);
    EXPECT_EQ(g_staticAircraft[1].callsign, "KLM6*");
    EXPECT_EQ(g_staticAircraft[1].parkedSlot, (WeekSlot{3, 40}));
  }
}

// ---- with the parked traffic of the service --------------------------------------------

class RenewalWithParkedTraffic : public Renewal {
 protected:
  void SetUp() override {
    Renewal::SetUp();
    hcy::setTimeScale(100.0);
    server.start();
    ::setenv("HLCR_RT_HOST", server.baseUrl().c_str(), 1);
    g_trafficClient.guid.store("g-3");
    g_dbModels = {"B738"};
    g_dbLarge = {"B738"};
    makeStands(3);
    {
      std::lock_guard lock(g_parkAirportMutex);
      g_parkAirport = Airport{"EHAM", "AMS", g_stands[1].latitude, g_stands[1].longitude, -11.0F};
    }
    g_nowSlot = gf_weekSlotNow();
  }

  void TearDown() override {
    // A fetch the server held ends with the server; it is joined before the
    // process ends, so that it never writes into a client being destroyed.
    server.stop();
    gf_resetParkedTrafficFetch();
    hcy::setTimeScale(1.0);
    Renewal::TearDown();
  }

  // The service reports one B738 parked on the stand now.
  void reportParked(int standIndex, const std::string& hexId, const std::string& callsign) {
    hcy::standin::ParkedAircraft aircraft;
    aircraft.hexId = hexId;
    aircraft.latitude = g_stands.at(static_cast<std::size_t>(standIndex - 1)).latitude;
    aircraft.longitude = g_stands.at(static_cast<std::size_t>(standIndex - 1)).longitude;
    aircraft.stand = "P" + std::to_string(standIndex);
    aircraft.type = "B738";
    aircraft.registration = "";
    aircraft.callsign = callsign;
    aircraft.seen = hcy::systemEpochSeconds();
    parked_.push_back(aircraft);
  }

  void forgetParked() { parked_.clear(); }

  void answerParked() {
    server.queueReply(hcy::standin::Route::ParkedTraffic,
                      hcy::test::jsonReply(hcy::standin::gf_parkedTrafficReply(hcy::standin::gf_parkedData(parked_))));
  }

  hcy::standin::ServiceStandin server;

 private:
  std::vector<hcy::standin::ParkedAircraft> parked_;
};

TEST_F(RenewalWithParkedTraffic, SwitchingToParkedTrafficOnlyReplacesTheOptionStatics) {
  RT_PARKTRAFFIC_ONLY.value = true;
  addOption(1, {static_cast<int>(g_nowSlot.load().slot())}, "KLM5", static_cast<int>(g_nowSlot.load().weekday()));
  optionStatic("KLM5", 1, 61).parkedSlot = g_nowSlot.load();
  reportParked(3, "4840a1", "TRA1");
  answerParked();
  gf_parkingAdjustments(true);
  EXPECT_EQ(g_staticAircraft[0].simState, kRemoved);
  EXPECT_THAT(g_removeIdQueue, ElementsAre(61U));
  EXPECT_THAT(candidateStands(), ElementsAre(3));
  EXPECT_TRUE(logHas("ParkTraffic changes: 1 to be removed, 1 to be added"));
}

TEST_F(RenewalWithParkedTraffic, AnOptionStaticGivesWayToParkedTrafficSeenAfterItCame) {
  const WeekSlot now = g_nowSlot.load();
  const int slot = static_cast<int>(now.slot());
  const int day = static_cast<int>(now.weekday());
  addOption(1, {slot}, "KLM5", day);
  addOption(2, {slot}, "KLM6", day);
  optionStatic("KLM5", 1, 61).parkedSlot = gf_parkingGoBack(now, 4);  // came two hours ago
  optionStatic("KLM6", 2, 62).parkedSlot = now;                       // came this half hour
  reportParked(1, "4840a1", "TRA1");  // both seen on their stands now
  reportParked(2, "4840a2", "TRA2");
  answerParked();
  gf_parkingAdjustments(false);
  // The older static gives way and the parked traffic is placed on its
  // stand; the candidate on the newer static's stand is left to the option
  // review, which weighs it against the static's own option.
  EXPECT_EQ(g_staticAircraft[0].simState, kRemoved);
  EXPECT_THAT(candidateStands(), ElementsAre(1));
}

TEST_F(RenewalWithParkedTraffic, WithoutAnAnswerTheOptionStaticsStay) {
  RT_PARKTRAFFIC_ONLY.value = true;
  optionStatic("KLM5", 1, 61);
  server.queueReply(hcy::standin::Route::ParkedTraffic,
                    hcy::test::jsonReply(hcy::standin::gf_parkedTrafficReply(hcy::standin::gf_parkedData({}), 500)));
  gf_parkingAdjustments(true);
  EXPECT_EQ(g_staticAircraft[0].simState, kInSimulator);
  EXPECT_TRUE(g_removeIdQueue.empty());
}

TEST_F(RenewalWithParkedTraffic, ParkedTrafficStaticStaysWhileReportedAndGoesWhenItFlies) {
  AircraftRecord& reported = addStatic("TRA1*", 1, 0, g_nowSlot.load(), 71);
  reported.parkedHexId = 0x4840a1;
  reported.callsignCopy = "TRA1";
  AircraftRecord& flying = addStatic("TRA2*", 2, 0, g_nowSlot.load(), 72);
  flying.parkedHexId = 0x4840a2;
  {
    std::lock_guard lock(g_trafficClient.idMutex);
    g_trafficClient.liveHexIds = {0x4840a2};
  }
  reportParked(1, "4840a1", "TRA1");
  answerParked();
  gf_parkingAdjustments(false);
  EXPECT_EQ(g_staticAircraft[0].simState, kInSimulator);
  EXPECT_EQ(g_staticAircraft[1].simState, kRemoved);
  EXPECT_THAT(g_removeIdQueue, ElementsAre(72U));
  EXPECT_TRUE(g_parkCandidates.empty());  // the reported one is the aircraft in place
}

TEST_F(RenewalWithParkedTraffic, FullCalculationTakesTheFetchedParkedTrafficFirst) {
  // Options on stands 1 and 2 now; the service reports aircraft parked on
  // stands 2 and 3. Parked traffic only leaves the options out.
  for (const bool parkTrafficOnly : {false, true}) {
    SCOPED_TRACE(parkTrafficOnly);
    g_parkCandidates.clear();
    for (Stand& stand : g_stands) {
      stand.options.clear();
    }
    RT_PARKTRAFFIC_ONLY.value = parkTrafficOnly;
    parking_percentage.value = 100;
    const WeekSlot now = g_nowSlot.load();
    addOption(1, {static_cast<int>(now.slot())}, "KLM5", static_cast<int>(now.weekday()));
    addOption(2, {static_cast<int>(now.slot())}, "KLM6", static_cast<int>(now.weekday()));
    reportParked(2, "4840a2", "TRA2");
    reportParked(3, "4840a3", "TRA3");
    answerParked();
    gf_calculateStaticParking();
    std::vector<int> stands = candidateStands();
    std::sort(stands.begin(), stands.end());
    const std::vector<int> expected = parkTrafficOnly ? std::vector<int>{2, 3} : std::vector<int>{1, 2, 3};
    EXPECT_EQ(stands, expected);
    for (const ParkCandidate& candidate : g_parkCandidates) {
      if (candidate.standIndex != 1) {
        EXPECT_EQ(candidate.callsign, "TRA" + std::to_string(candidate.standIndex));
        EXPECT_EQ(candidate.fromOptions, 0);
      }
    }
    EXPECT_TRUE(g_parkingBusy.load());  // the placement follows
  }
  EXPECT_TRUE(logHas("2 parking positions from PT"));
  EXPECT_TRUE(logHas("3 positions (100% vs wanted 100%, with Max fit=24 hours)"));
  EXPECT_TRUE(logHas("2 positions from RT parktraffic only"));
}

TEST_F(RenewalWithParkedTraffic, AnOptionStaticWhoseWingsTouchNewerParkedTrafficNextDoorGivesWay) {
  // The service reports a B738 on stand 2 now, 30 m or 100 m from the static
  // on stand 1 (the two half spans make 33 m), which came two hours ago and
  // whose own option covers the half hour the last search looked at.
  for (const auto& [apartDegrees, givesWay] : {std::pair{0.00027, true}, std::pair{0.0009, false}}) {
    SCOPED_TRACE(apartDegrees);
    g_staticAircraft.clear();
    g_removeIdQueue.clear();
    g_stands[1].latitude = g_stands[0].latitude + apartDegrees;
    g_stands[0].adjacent = {2};
    g_stands[1].adjacent = {1};
    const WeekSlot now = g_nowSlot.load();
    g_stands[0].options.clear();
    addOption(1, {static_cast<int>(now.slot())}, "KLM5", static_cast<int>(now.weekday()), 0);
    optionStatic("KLM5", 1, 61).parkedSlot = gf_parkingGoBack(now, 4);
    g_lastRealOffset = 0;
    forgetParked();
    reportParked(2, "4840a2", "TRA2");
    answerParked();
    gf_parkingAdjustments(false);
    EXPECT_EQ(g_staticAircraft[0].simState == kRemoved, givesWay);
    EXPECT_EQ(g_keptStatics.size(), givesWay ? 0U : 1U);
  }
}

}  // namespace
