#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/random.h"
#include "world/aircraft_records.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/registration_codes.h"
#include "liveries/registration_lookup.h"
#include "liveries/liveries_scanned.h"
#include "liveries/livery_index.h"
#include "liveries/similar_types.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

LiveryData lf_livery(std::string airline, std::string type) {
  LiveryData record;
  record.title = airline + " " + type;
  record.airline = std::move(airline);
  record.type = std::move(type);
  return record;
}

AircraftInfo lf_aircraft(std::string airline, std::string type) {
  AircraftInfo aircraft;
  aircraft.airline = std::move(airline);
  aircraft.icaoType = std::move(type);
  return aircraft;
}

class SimilarTypesTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    g_threadRng.seed(7);
    g_dbLarge = {"A319", "A320", "A321", "B737", "B738"};
    g_dbHeavy = {"B77W"};
    g_dbSimilarGroups = {{"A319", "A320", "A321"}, {"B737", "B738"}};
  }

  static std::vector<std::string> build(std::vector<LiveryData> liveries) {
    g_liveries = std::move(liveries);
    gf_sortLiveries();
    gf_buildAirlineIndex();
    gf_buildAirlineTypeTables();
    gf_buildTypeTables();
    return hcy::test::loggedLines([] { gf_buildSimilarTypes(); });
  }
};

TEST_F(SimilarTypesTest, ListsOnlyOtherMembersThatHaveLiveries) {
  const auto lines = build({lf_livery("KLM", "A320"), lf_livery("BAW", "A321"), lf_livery("TRA", "B738")});
  EXPECT_THAT(lines, ElementsAre("4 similar model definitions"));
  EXPECT_THAT(g_similarByType.at("A319"), ElementsAre("A320", "A321"));
  EXPECT_THAT(g_similarByType.at("A320"), ElementsAre("A321"));
  EXPECT_THAT(g_similarByType.at("A321"), ElementsAre("A320"));
  EXPECT_THAT(g_similarByType.at("B737"), ElementsAre("B738"));
  // B738's only other member has no livery.
  EXPECT_FALSE(g_similarByType.contains("B738"));

  // Per airline: the types it lacks, with the similar ones it has.
  ASSERT_TRUE(g_similarByAirlineType.contains("KLM"));
  EXPECT_EQ(g_similarByAirlineType.at("KLM").size(), 2U);
  EXPECT_THAT(g_similarByAirlineType.at("KLM").at("A319"), ElementsAre("A320"));
  EXPECT_THAT(g_similarByAirlineType.at("KLM").at("A321"), ElementsAre("A320"));
  EXPECT_THAT(g_similarByAirlineType.at("BAW").at("A320"), ElementsAre("A321"));
  EXPECT_THAT(g_similarByAirlineType.at("TRA").at("B737"), ElementsAre("B738"));
  EXPECT_FALSE(g_similarByAirlineType.at("TRA").contains("A319"));

  EXPECT_THAT(gf_similarTypesForAirline(lf_aircraft("KLM", "A319")), ElementsAre("A320"));
  EXPECT_THAT(gf_similarTypesForAirline(lf_aircraft("KLM", "A320")), IsEmpty());
  EXPECT_THAT(gf_similarTypesForAirline(lf_aircraft("XXX", "A319")), IsEmpty());
}

TEST_F(SimilarTypesTest, ATypeInTwoGroupsKeepsTheListThatSortsFirst) {
  g_dbSimilarGroups = {{"A320", "B738"}, {"A319", "A320"}};
  build({lf_livery("KLM", "A319"), lf_livery("KLM", "B738")});
  // "A320,A319" sorts before "A320,B738".
  EXPECT_THAT(g_similarByType.at("A320"), ElementsAre("A319"));
}

TEST_F(SimilarTypesTest, QueriesShuffleTheStoredListInPlace) {
  g_dbSimilarGroups = {{"A318", "A319", "A320", "A321", "A20N", "A21N"}};
  build({lf_livery("KLM", "A319"), lf_livery("KLM", "A320"), lf_livery("KLM", "A321"), lf_livery("KLM", "A20N"),
         lf_livery("KLM", "A21N")});
  const std::vector<std::string>& first = gf_similarTypesOf("A318");
  EXPECT_EQ(&first, &g_similarByType.at("A318"));
  EXPECT_THAT(first, UnorderedElementsAre("A319", "A320", "A321", "A20N", "A21N"));
  bool reordered = false;
  const std::vector<std::string> before = first;
  for (int n = 0; n < 20 && !reordered; ++n) {
    reordered = gf_similarTypesOf("A318") != before;
  }
  EXPECT_TRUE(reordered);
  const std::vector<std::string>& forAirline = gf_similarTypesForAirline(lf_aircraft("KLM", "A318"));
  EXPECT_EQ(&forAirline, &g_similarByAirlineType.at("KLM").at("A318"));
  EXPECT_THAT(forAirline, UnorderedElementsAre("A319", "A320", "A321", "A20N", "A21N"));
}

TEST_F(SimilarTypesTest, WithoutAGroupALightTypeGetsOneInstalledLightModel) {
  build({lf_livery("ZZZ", "C172"), lf_livery("ZZZ", "PA28")});
  g_genericLightModels = {"C172", "PA28"};
  for (int n = 0; n < 10; ++n) {
    const std::vector<std::string>& picked = gf_similarTypesOf("DR40");
    EXPECT_EQ(&picked, &g_pickedTypeList);
    ASSERT_EQ(picked.size(), 1U);
    EXPECT_THAT(picked.front(), testing::AnyOf("C172", "PA28"));
  }
  // A large type without a group, and a light one with no light model
  // installed, get nothing.
  EXPECT_EQ(&gf_similarTypesOf("B77W"), &g_emptyTypeList);
  g_genericLightModels.clear();
  EXPECT_EQ(&gf_similarTypesOf("DR40"), &g_emptyTypeList);
  EXPECT_TRUE(g_emptyTypeList.empty());
}

TEST_F(SimilarTypesTest, WithoutAGroupEachSmallCategoryDrawsFromItsOwnInstalledModels) {
  g_dbBuzjet = {"C25A", "C56X"};
  g_dbRotorcraft = {"EC35", "R44"};
  g_dbHighPerformance = {"F16", "F18"};
  g_genericLightModels = {"C172"};
  g_genericBizjetModels = {"C56X"};
  g_genericHelicopterModels = {"EC35"};
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"DR40", {"C172"}},  // light
      {"C25A", {"C56X"}},  // business jet
      {"R44", {"EC35"}},   // helicopter
      {"F18", {}},         // high performance: no generic model
  };
  for (const auto& [type, similar] : cases) {
    EXPECT_EQ(gf_similarTypesOf(type), similar) << type;
  }
}

TEST_F(SimilarTypesTest, AnAirlineGetsNoSimilarListForATypeItHasItself) {
  build({lf_livery("KLM", "A320"), lf_livery("KLM", "A321")});
  EXPECT_THAT(g_similarByAirlineType.at("KLM").at("A319"), UnorderedElementsAre("A320", "A321"));
  EXPECT_FALSE(g_similarByAirlineType.at("KLM").contains("A320"));
  EXPECT_FALSE(g_similarByAirlineType.at("KLM").contains("A321"));
  EXPECT_THAT(gf_similarTypesForAirline(lf_aircraft("KLM", "A320")), IsEmpty());
}

TEST_F(SimilarTypesTest, ARebuildForgetsTheListsOfTheOldLiveries) {
  build({lf_livery("KLM", "A320")});
  EXPECT_TRUE(g_similarByType.contains("A319"));
  g_liveriesByAirline.clear();
  g_paxByAirlineType.clear();
  g_paxByType.clear();
  build({lf_livery("KLM", "B737")});
  EXPECT_FALSE(g_similarByType.contains("A319"));
  EXPECT_FALSE(g_similarByAirlineType.at("KLM").contains("A319"));
  EXPECT_THAT(g_similarByType.at("B738"), ElementsAre("B737"));
}

}  // namespace
