/*
 * Checks which livery an aircraft gets, live or parked at a stand, and at which step of the
 * matching ladder it was found. A test first calls install, which builds the index, the model
 * lists and the similar types from its records; bind and special look titles up in that index, so
 * they come after it. matchLive then runs the live matcher and works out the step from the change
 * in the global step counters, while MATCHING_DEPTH limits how far the ladder goes. Matching at a
 * stand climbs the same ladder but leaves those counters alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "airports/stands.h"
#include "core/parameters.h"
#include "core/random.h"
#include "world/aircraft_records.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/registration_codes.h"
#include "liveries/registration_lookup.h"
#include "liveries/liveries_scanned.h"
#include "liveries/livery_index.h"
#include "liveries/livery_matching.h"
#include "liveries/similar_types.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using testing::ElementsAre;

// Airline ZZZ makes a generic livery, one that can serve aircraft of other airlines.
LiveryData lf_livery(std::string airline, std::string type, std::string title, bool cargo = false) {
  LiveryData record;
  record.airline = std::move(airline);
  record.type = std::move(type);
  record.title = std::move(title);
  record.cargo = cargo;
  return record;
}

AircraftInfo lf_aircraft(std::string airline, std::string type, std::string registration = "",
                         bool cargo = false) {
  AircraftInfo aircraft;
  // The callsign is put together before the airline string is moved from.
  aircraft.callsign = airline + "123";
  aircraft.airline = std::move(airline);
  aircraft.icaoType = std::move(type);
  aircraft.registration = std::move(registration);
  // Reads the type from the aircraft, because the parameter has been moved from by now. The
  // category follows from the type lists, so those must be filled before this is called.
  aircraft.category = static_cast<AircraftCategory>(gf_aircraftCategory(aircraft.icaoType));
  aircraft.cargo = cargo;
  return aircraft;
}

class LiveryMatchingTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    // A step with several candidates picks at random; the fixed seed makes a run repeatable.
    g_threadRng.seed(11);
    // Depth 4 opens the ladder up to the generic liveries for airliners; tests of a shallower
    // search lower it themselves.
    MATCHING_DEPTH.value = 4;
    LOG.value = true;
    g_dbLarge = {"B738", "A319", "A320"};
    g_dbBuzjet = {"C25A"};
    g_dbHeavy = {"B77W"};
    g_dbRotorcraft = {"EC35"};
    g_dbHighPerformance = {"F16"};
    // One group of similar types: a KLM A319 without a livery of its own can take the KLM A320.
    g_dbSimilarGroups = {{"A319", "A320"}};
  }

  // The index, its registration codes and similar types from this list.
  static void install(std::vector<LiveryData> liveries) {
    // The order matters: the list is sorted before it is indexed, and the summaries and similar
    // types are worked out from the finished index.
    g_liveries = std::move(liveries);
    gf_sortLiveries();
    gf_buildAirlineIndex();
    gf_buildAirlineTypeTables();
    gf_buildTypeTables();
    // The summaries are run for the model lists they fill, which the last step of the ladder
    // needs. Their log lines are captured here so that they do not mix with the lines a test
    // expects.
    hcy::test::loggedLines([] {
      for (const AircraftCategory category : kAllCategories) {
        gf_categorySummary(category);
      }
      gf_buildSimilarTypes();
    });
  }

  // The title must be in the index already; an unknown one would bind the registration to an empty
  // title.
  static void bind(const std::string& registration, const std::string& title) {
    g_regcodeLiveries[registration] = gf_findIndexedTitle(title);
  }

  static void special(const std::string& title) { g_specialLiveries.push_back(gf_findIndexedTitle(title)); }

  // The title a live aircraft gets, and the step counted for it (0: none).
  static std::pair<std::string, int> matchLive(AircraftInfo aircraft) {
    // The counters are global and run on from match to match, so the step is found from the
    // difference and not from the values themselves.
    std::array<int, 6> before{};
    for (std::size_t n = 0; n < 6; ++n) {
      before[n] = g_matchStepCounts[n].load();
    }
    // The matcher writes into this by-value copy, so the caller's aircraft stays undressed and can
    // be matched again.
    gf_matchLivery(aircraft);
    int step = 0;
    for (std::size_t n = 0; n < 6; ++n) {
      if (g_matchStepCounts[n].load() != before[n]) {
        EXPECT_EQ(step, 0) << "two steps counted";
        // Counter 0 belongs to step 1, so a change at index 3 means step 4. If no counter moves,
        // step stays 0.
        step = static_cast<int>(n) + 1;
      }
    }
    return {aircraft.liveryTitle, step};
  }
};

// One row of the ladder test; the text in what is printed when the row fails. For step 6 the title
// is left empty, as more than one result is right there.
struct LadderCase {
  const char* what;
  int depth;
  AircraftInfo aircraft;
  std::string title;
  int step;
};

TEST_F(LiveryMatchingTest, TheLadderStopsAtTheFirstStepThatYieldsATitleWithinTheDepth) {
  install({lf_livery("KLM", "B738", "KLM B738"), lf_livery("ZZZ", "B738", "Generic B738"),
           lf_livery("KLM", "A320", "KLM A320"), lf_livery("ZZZ", "C172", "Generic C172"),
           lf_livery("ABC", "PA28", "ABC PA28"),
           lf_livery("NJE", "C25A", "NJE C25A"), lf_livery("FDX", "B77W", "FDX B77W cargo", true),
           lf_livery("ADA", "EC35", "ADA EC35"), lf_livery("USAF", "F16", "USAF F16")});
  bind("PHBXA", "KLM B738");
  // Steps are: 1 registration, 2 airline and type, 3 similar type of the airline, 4 generic
  // livery, 5 any livery of the type, 6 an installed light model. Depth and step are different
  // numbers: at depth 3 a light aircraft may get as far as step 6, and a private one finds its
  // generic livery, step 4, at depth 2 already.
  const LadderCase cases[] = {
      {"registration at depth 1", 1, lf_aircraft("TRA", "B738", "PHBXA"), "KLM B738", 1},
      {"depth 1 knows registrations only", 1, lf_aircraft("KLM", "B738", "PHBXB"), "", 0},
      {"airline and type", 2, lf_aircraft("KLM", "B738", "PHBXB"), "KLM B738", 2},
      {"depth 2: no generic livery for an airline without the type", 2, lf_aircraft("TRA", "B738"), "", 0},
      {"depth 2 knows no similar types", 2, lf_aircraft("KLM", "A319"), "", 0},
      {"depth 3: a similar type of the airline", 3, lf_aircraft("KLM", "A319"), "KLM A320", 3},
      {"depth 3: no generic livery of a large type", 3, lf_aircraft("TRA", "B738"), "", 0},
      {"depth 4: a generic livery", 4, lf_aircraft("TRA", "B738"), "Generic B738", 4},
      {"private at depth 2: generic", 2, lf_aircraft("PVT", "C172"), "Generic C172", 4},
      {"light at depth 2: no generic livery", 2, lf_aircraft("XYZ", "C172"), "", 0},
      {"light at depth 3: generic", 3, lf_aircraft("XYZ", "C172"), "Generic C172", 4},
      {"light at depth 3: any livery of the type", 3, lf_aircraft("XYZ", "PA28"), "ABC PA28", 5},
      {"light at depth 3: an installed light model", 3, lf_aircraft("XYZ", "SR22"), "", 6},
      {"business jet: any livery of the type", 3, lf_aircraft("XYZ", "C25A"), "NJE C25A", 5},
      {"helicopter: any livery of the type", 3, lf_aircraft("XYZ", "EC35"), "ADA EC35", 5},
      {"high performance: only its own airline's", 3, lf_aircraft("XYZ", "F16"), "", 0},
      {"cargo business jet: no passenger livery of the type", 4, lf_aircraft("XYZ", "C25A", "", true), "", 0},
      {"heavy cargo without a match", 4, lf_aircraft("UPS", "B77W", "", true), "", 0},
  };
  for (const LadderCase& c : cases) {
    MATCHING_DEPTH.value = c.depth;
    const auto [title, step] = matchLive(c.aircraft);
    EXPECT_EQ(step, c.step) << c.what;
    // SR22 has no livery at all, so one of the installed light models, C172 or PA28, stands in for
    // it. The choice between them is random.
    if (c.step == 6) {
      // One of the installed light models, in a livery of its type.
      EXPECT_THAT(title, testing::AnyOf("Generic C172", "ABC PA28")) << c.what;
    } else {
      EXPECT_EQ(title, c.title) << c.what;
    }
  }
}

TEST_F(LiveryMatchingTest, ACargoAircraftFallsBackToPassengerLiveriesOfItsAirlineOnly) {
  install({lf_livery("KLM", "B738", "KLM B738"), lf_livery("MPH", "B738", "MPH B738 cargo", true),
           lf_livery("ABC", "DR40", "ABC DR40 cargo", true)});
  // KLM has no cargo B738, so its passenger livery is taken, and this still counts as step 2.
  EXPECT_EQ(matchLive(lf_aircraft("KLM", "B738", "", true)), std::make_pair(std::string("KLM B738"), 2));
  // Any livery of the type, for a light freighter: a cargo one.
  MATCHING_DEPTH.value = 3;
  // DR40 is in no type list and so counts as light, which opens step 5 at depth 3.
  EXPECT_EQ(matchLive(lf_aircraft("XYZ", "DR40", "", true)), std::make_pair(std::string("ABC DR40 cargo"), 5));
  EXPECT_EQ(matchLive(lf_aircraft("MPH", "B738", "", true)), std::make_pair(std::string("MPH B738 cargo"), 2));
  // A passenger aircraft never takes a cargo livery of its airline.
  EXPECT_EQ(matchLive(lf_aircraft("MPH", "B738")).second, 0);
}

TEST_F(LiveryMatchingTest, SpecialLiveriesAreAvoidedUnlessBoundToTheRegistration) {
  install({lf_livery("KLM", "B738", "KLM B738 orange"), lf_livery("KLM", "B738", "KLM B738 standard"),
           lf_livery("TRA", "B738", "TRA B738 special"), lf_livery("ZZZ", "B738", "Generic B738")});
  special("KLM B738 orange");
  special("TRA B738 special");
  // Repeated because the choice is random: if the special livery were an equal candidate, thirty
  // standard ones in a row would come up about once in a billion runs.
  for (int n = 0; n < 30; ++n) {
    EXPECT_EQ(matchLive(lf_aircraft("KLM", "B738")).first, "KLM B738 standard");
  }
  // All candidates of the step special: the ladder goes on.
  EXPECT_EQ(matchLive(lf_aircraft("TRA", "B738")), std::make_pair(std::string("Generic B738"), 4));
  bind("PHHZA", "TRA B738 special");
  // A title bound to the registration is taken at step 1 even though it is special; the airline
  // and type step passed over the same title just before.
  EXPECT_EQ(matchLive(lf_aircraft("TRA", "B738", "PHHZA")), std::make_pair(std::string("TRA B738 special"), 1));
}

TEST_F(LiveryMatchingTest, AnUncreatableTitleEndsTheMatchWithoutLiveryCountOrLogLine) {
  install({lf_livery("KLM", "B738", "KLM B738"), lf_livery("ZZZ", "B738", "Generic B738")});
  g_uncreatableLiveries.push_back("KLM B738");
  std::pair<std::string, int> result;
  const auto lines = hcy::test::loggedLines([&] { result = matchLive(lf_aircraft("KLM", "B738")); });
  // The generic B738 is installed and within the depth, yet the ladder does not go on to it: the
  // match ends with an empty title and no step counted.
  EXPECT_EQ(result, std::make_pair(std::string(), 0));
  EXPECT_TRUE(lines.empty());
}

TEST_F(LiveryMatchingTest, WithoutAnAirlineALiveAircraftSkipsTheAirlineStepsAStaticOneUsesTheRegistration) {
  // The registration knows the airline, KLM, and names an operator, so the two matchers differ
  // only in whether they use it when the aircraft has no airline.
  RegistrationInfo entry;
  entry.airline = "KLM";
  entry.icaoType = "B738";
  entry.operatorCode = "TRA";
  g_dbRegistrations["PHHZB"] = entry;
  install({lf_livery("KLM", "B738", "KLM B738"), lf_livery("ZZZ", "B738", "Generic B738")});

  // With an empty airline, steps 2 and 3 are passed over and the generic livery is found at step
  // 4.
  EXPECT_EQ(matchLive(lf_aircraft("", "B738", "PHHZB")), std::make_pair(std::string("Generic B738"), 4));

  AircraftInfo parked = lf_aircraft("", "B738", "PHHZB");
  Stand stand;
  stand.id = "G4";
  EXPECT_TRUE(gf_matchLiveryAtStand(parked, stand));
  EXPECT_EQ(parked.liveryTitle, "KLM B738");
}

TEST_F(LiveryMatchingTest, TheRegistrationsAirlineIsTriedOnlyWhenTheRegistrationNamesAnOperator) {
  // The two entries differ only in the operator code, the third field, which is empty for PHHZC.
  g_dbRegistrations["PHHZB"] = RegistrationInfo{"KLM", "B738", "TRA", false};
  g_dbRegistrations["PHHZC"] = RegistrationInfo{"KLM", "B738", "", false};
  install({lf_livery("KLM", "B738", "KLM B738"), lf_livery("ZZZ", "B738", "Generic B738")});
  // XYZ has no livery, so the registration's KLM is tried in its place, and a hit counts as step 2
  // like one for the aircraft's own airline.
  EXPECT_EQ(matchLive(lf_aircraft("XYZ", "B738", "PHHZB")), std::make_pair(std::string("KLM B738"), 2));
  EXPECT_EQ(matchLive(lf_aircraft("XYZ", "B738", "PHHZC")), std::make_pair(std::string("Generic B738"), 4));
}

TEST_F(LiveryMatchingTest, TheFsltlFlagFollowsTheTitleAsWritten) {
  install({lf_livery("KLM", "B738", "FSLTL_B738 KLM"), lf_livery("TRA", "B738", "fsltl_B738 TRA"),
           lf_livery("MPH", "B738", "FSLTL B738 MPH")});
  AircraftInfo klm = lf_aircraft("KLM", "B738");
  gf_matchLivery(klm);
  EXPECT_TRUE(klm.fsltlLivery);
  AircraftInfo tra = lf_aircraft("TRA", "B738");
  // Set beforehand to show that the matcher also clears the flag; a matcher that could only set it
  // would leave true here.
  tra.fsltlLivery = true;
  gf_matchLivery(tra);
  EXPECT_EQ(tra.liveryTitle, "fsltl_B738 TRA");
  EXPECT_FALSE(tra.fsltlLivery);
  // The package's mark is "FSLTL_", underscore and all.
  AircraftInfo mph = lf_aircraft("MPH", "B738");
  gf_matchLivery(mph);
  EXPECT_EQ(mph.liveryTitle, "FSLTL B738 MPH");
  EXPECT_FALSE(mph.fsltlLivery);
}

TEST_F(LiveryMatchingTest, LiveMatchesAreLoggedWithTheirStep) {
  install({lf_livery("KLM", "B738", "KLM B738")});
  AircraftInfo aircraft = lf_aircraft("KLM", "B738", "PHBXA");
  const auto lines = hcy::test::loggedLines([&] { gf_matchLivery(aircraft); });
  // PHBXA is not bound to a title in this test, so the match comes from airline and type, shown as
  // 2 between the equals signs.
  EXPECT_THAT(lines, ElementsAre("          " + aircraft.logText() + " =2= KLM B738"));
  // LOG silences the line but not the match: the title is still given.
  LOG.value = false;
  AircraftInfo quiet = lf_aircraft("KLM", "B738");
  EXPECT_TRUE(hcy::test::loggedLines([&] { gf_matchLivery(quiet); }).empty());
  EXPECT_EQ(quiet.liveryTitle, "KLM B738");
}

TEST_F(LiveryMatchingTest, StaticMatchingTakesCargoFromTheStandAndCountsNothing) {
  install({lf_livery("KLM", "B738", "KLM B738"), lf_livery("KLM", "B77W", "KLM B77W"),
           lf_livery("MPH", "B77W", "MPH B77W cargo", true)});
  Stand cargoStand;
  cargoStand.id = "F12";
  cargoStand.cargo = true;

  // Built as a passenger aircraft; the cargo mark it has after the match comes from the stand.
  AircraftInfo freighter = lf_aircraft("MPH", "B77W");
  std::vector<std::string> lines = hcy::test::loggedLines([&] { EXPECT_TRUE(gf_matchLiveryAtStand(freighter, cargoStand)); });
  EXPECT_TRUE(freighter.cargo);
  EXPECT_EQ(freighter.liveryTitle, "MPH B77W cargo");
  EXPECT_THAT(lines, ElementsAre("          " + freighter.logText() + " =2= MPH B77W cargo"));

  // Already dressed: kept, with its own line.
  lines = hcy::test::loggedLines([&] { EXPECT_TRUE(gf_matchLiveryAtStand(freighter, cargoStand)); });
  // The s takes the place of the step number when the aircraft came with a title, as no step was
  // searched.
  EXPECT_THAT(lines, ElementsAre("          " + freighter.logText() + " =s= MPH B77W cargo"));

  AircraftInfo stranger = lf_aircraft("XYZ", "B738");
  lines = hcy::test::loggedLines([&] { EXPECT_FALSE(gf_matchLiveryAtStand(stranger, cargoStand)); });
  // The stand's name is padded to eight characters, here F12 and five spaces. No generic B738 is
  // installed, so the ladder runs out.
  EXPECT_THAT(lines, ElementsAre("F12     : " + stranger.shortText() + " no livery match ..."));

  // A title the simulator could not create: false, without that line.
  g_uncreatableLiveries.push_back("KLM B738");
  AircraftInfo klm = lf_aircraft("KLM", "B738");
  Stand paxStand;
  lines = hcy::test::loggedLines([&] { EXPECT_FALSE(gf_matchLiveryAtStand(klm, paxStand)); });
  EXPECT_TRUE(lines.empty());

  // These are the values themselves and not differences as in matchLive, so the counters have to
  // stand at zero when the test starts.
  for (const auto& count : g_matchStepCounts) {
    EXPECT_EQ(count.load(), 0);
  }
}

TEST_F(LiveryMatchingTest, TheSummaryShowsTheCountsSinceStartAndWhatCouldNotBeCreated) {
  install({lf_livery("KLM", "B738", "KLM B738")});
  // Turns off the lines for single matches; the summary below is written all the same.
  LOG.value = false;
  AircraftInfo first = lf_aircraft("KLM", "B738");
  AircraftInfo second = lf_aircraft("KLM", "B738");
  gf_matchLivery(first);
  gf_matchLivery(second);
  // Two runs of 31 stars and the 38 characters between them, spaces included, make 100, the width
  // of the closing line.
  const std::string stars(31, '*');
  const std::vector<std::string> head = {"",
                                         stars + " live traffic livery matching summary " + stars,
                                         "Matches at step: ",
                                         "  1: 0",
                                         "  2: 2",
                                         "  3: 0",
                                         "  4: 0",
                                         "  5: 0",
                                         "  6: 0"};
  std::vector<std::string> expected = head;
  expected.push_back(std::string(100, '*'));
  expected.push_back("");
  EXPECT_EQ(hcy::test::loggedLines([] { gf_liveryMatchingSummary(); }), expected);

  g_uncreatableLiveries = {"Broken B738"};
  g_notCreatedList = {"B738 KLM", "A320 TRA", "B738 KLM"};
  expected = head;
  // The names come from g_notCreatedList, sorted and with the repeated B738 KLM shown once.
  // "Broken B738" is in g_uncreatableLiveries alone and does not appear.
  for (const char* line : {"", "Could not be created by MSFS:", "  A320 TRA", "  B738 KLM"}) {
    expected.emplace_back(line);
  }
  expected.push_back(std::string(100, '*'));
  expected.push_back("");
  // The counts are never reset.
  EXPECT_EQ(hcy::test::loggedLines([] { gf_liveryMatchingSummary(); }), expected);
}

TEST_F(LiveryMatchingTest, TablesGetTheirRoomOnTheFirstCallOnly) {
  gf_reserveLiveryTables();
  EXPECT_GE(g_specialLiveries.capacity(), 4096U);
  EXPECT_GE(g_genericLightModels.capacity(), 64U);
  EXPECT_GE(g_genericBizjetModels.capacity(), 128U);
  EXPECT_GE(g_genericHelicopterModels.capacity(), 32U);
  // Swapping with an empty temporary gives the memory back, which clear() would not do. The
  // capacity is then 0, so a second reservation would show.
  std::vector<std::string>().swap(g_genericLightModels);
  gf_reserveLiveryTables();
  EXPECT_EQ(g_genericLightModels.capacity(), 0U);
}

}  // namespace
