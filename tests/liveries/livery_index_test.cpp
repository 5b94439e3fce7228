/*
 * Checks the lookup tables made from the livery list, by airline and by type, and the log lines,
 * model lists and settings that follow from them. A test hands its records to lf_buildIndex, which
 * replaces the global list, sorts it and runs the three builders; the test then reads the global
 * tables or asks the lookup functions. The tables are global and outlive a build, so a test that
 * builds twice clears g_liveriesByAirline in between. The last tests run the category summary
 * against check boxes and read the stored setting back from the parameter file; they are left out
 * on Windows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <pugixml.hpp>

#include "core/data_folders.h"
#include "core/parameters.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/liveries_scanned.h"
#include "liveries/livery_index.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#ifndef _WIN32
#include "ui/window_fixture.h"
#include "win32_standin.h"
#endif

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

// Cargo defaults to false, so a record that does not say otherwise is a passenger livery.
LiveryData lf_livery(std::string airline, std::string type, std::string title, bool cargo = false) {
  LiveryData record;
  record.airline = std::move(airline);
  record.type = std::move(type);
  record.title = std::move(title);
  record.cargo = cargo;
  return record;
}

// The three table builders on this (sorted) livery list.
void lf_buildIndex(std::vector<LiveryData> liveries) {
  g_liveries = std::move(liveries);
  // Sorting comes before the builders, because the titles within an airline's type keep the list
  // order: "KLM B738 b" is given ahead of "KLM B738 a" below and still ends up second.
  gf_sortLiveries();
  gf_buildAirlineIndex();
  gf_buildAirlineTypeTables();
  gf_buildTypeTables();
}

// The copies let the matchers compare and print plain strings. The range constructor makes each
// string from its view, a conversion that is explicit and that push_back would refuse.
std::vector<std::string> lf_titles(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}

std::vector<std::string> lf_titles(const std::vector<LiveryCandidate>& candidates) {
  std::vector<std::string> titles;
  for (const LiveryCandidate& candidate : candidates) {
    titles.push_back(candidate.title);
  }
  return titles;
}

class LiveryIndexTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    // These lists decide the category of a type. C172 and PA28 are in none of them, and the
    // category summary counts such types as light.
    g_dbLarge = {"B738", "A320"};
    g_dbHeavy = {"B77W"};
    g_dbBuzjet = {"C25A"};
    g_dbRotorcraft = {"EC35"};
  }
};

TEST_F(LiveryIndexTest, TablesByAirlineAndTypeSplitPassengerAndCargo) {
  lf_buildIndex({lf_livery("KLM", "B738", "KLM B738 b"), lf_livery("KLM", "A320", "KLM A320"),
                 lf_livery("KLM", "B738", "KLM B738 a"), lf_livery("TRA", "B738", "TRA B738"),
                 lf_livery("FDX", "B77W", "FDX B77W", true), lf_livery("KLM", "B77W", "KLM B77W cargo", true),
                 lf_livery("KLM", "B77W", "KLM B77W")});

  ASSERT_EQ(g_liveriesByAirline.size(), 3U);
  const TypeCandidates& klm = g_liveriesByAirline.at("KLM");
  // Five KLM records give three types, B738, A320 and B77W: the passenger and the cargo B77W share
  // one entry here and are parted in the pax and cargo tables.
  EXPECT_EQ(klm.size(), 3U);
  EXPECT_THAT(lf_titles(klm.at("B738")), ElementsAre("KLM B738 a", "KLM B738 b"));  // list order
  // The airline changed while the type stayed: each keeps its own list.
  EXPECT_THAT(lf_titles(g_liveriesByAirline.at("TRA").at("B738")), ElementsAre("TRA B738"));

  EXPECT_THAT(lf_titles(g_paxByType.at("B738")), UnorderedElementsAre("KLM B738 a", "KLM B738 b", "TRA B738"));
  EXPECT_THAT(lf_titles(g_cargoByType.at("B77W")), UnorderedElementsAre("FDX B77W", "KLM B77W cargo"));
  EXPECT_THAT(lf_titles(g_paxByType.at("B77W")), ElementsAre("KLM B77W"));
  EXPECT_THAT(lf_titles(g_cargoByAirlineType.at("KLM").at("B77W")), ElementsAre("KLM B77W cargo"));

  // A type with only cargo liveries is in neither passenger table.
  EXPECT_TRUE(g_cargoByAirlineType.at("FDX").contains("B77W"));
  // An airline without a livery of that kind has no entry, rather than an empty one, so code that
  // reads these tables has to look before it uses at().
  EXPECT_FALSE(g_paxByAirlineType.contains("FDX"));
  EXPECT_FALSE(g_cargoByAirlineType.contains("TRA"));
  EXPECT_EQ(g_cargoByType.count("B738"), 0U);

  // Every view refers to the one stored title.
  const std::string_view stored = gf_findIndexedTitle("TRA B738");
  // Compares addresses, not text. The titles live in the candidates of g_liveriesByAirline, so
  // clearing that table leaves the views in the other tables pointing at destroyed strings.
  EXPECT_EQ(stored.data(), g_liveriesByAirline.at("TRA").at("B738").front().title.data());
  const auto& views = g_paxByType.at("B738");
  EXPECT_THAT(views, Contains(testing::Truly([&](std::string_view v) { return v.data() == stored.data(); })));
  EXPECT_EQ(g_paxByAirlineType.at("TRA").at("B738").front().data(), stored.data());

  // An unknown title gives an empty view, which callers can test for; it is not an error.
  EXPECT_TRUE(gf_findIndexedTitle("TRA B737").empty());
  EXPECT_TRUE(gf_airlineHasType("KLM", "A320"));
  // The answer is false both for a known airline without the type and, on the next line, for an
  // airline that is not in the index.
  EXPECT_FALSE(gf_airlineHasType("TRA", "A320"));
  EXPECT_FALSE(gf_airlineHasType("XXX", "B738"));
  EXPECT_TRUE(gf_typeHasLivery("B77W"));
  EXPECT_FALSE(gf_typeHasLivery("A321"));
}

TEST_F(LiveryIndexTest, AirlineCodesAreCutToThreeCharacters) {
  lf_buildIndex({lf_livery("ZZZ", "C172", "Generic"), lf_livery("ABCD", "B738", "long key"),
                 lf_livery("AB", "B738", "short key")});
  // ABCD loses its fourth character, while AB is shorter than the limit and stays as it is,
  // without padding.
  EXPECT_THAT(gf_indexedAirlineCodes(), UnorderedElementsAre("ZZZ", "ABC", "AB"));
}

TEST_F(LiveryIndexTest, GenericLiveriesAreLoggedTwentyTypesToALine) {
  EXPECT_THAT(hcy::test::loggedLines([] {
                lf_buildIndex({lf_livery("KLM", "B738", "KLM")});
                gf_logGenericLiveries();
              }),
              ElementsAre("No generic liveries"));

  // The KLM entry of the first build must not be carried into the next one.
  g_liveriesByAirline.clear();
  EXPECT_THAT(hcy::test::loggedLines([] {
                // Generic liveries are those of airline ZZZ. Two of them for C172 count as one
                // model, since types are counted and not titles.
                lf_buildIndex({lf_livery("ZZZ", "C172", "one"), lf_livery("ZZZ", "C172", "two")});
                gf_logGenericLiveries();
              }),
              ElementsAre("1 model have a generic livery", "  C172"));

  // The two sides of the line break: 20 types just fill one line, and with 21 the last one, T020,
  // goes to a second line.
  for (const int count : {20, 21}) {
    g_liveriesByAirline.clear();
    std::vector<LiveryData> liveries;
    std::vector<std::string> types;
    for (int n = 0; n < count; ++n) {
      // The zero padding makes text order equal to number order; without it T10 would sort ahead
      // of T2 and the expected lines would not match.
      types.push_back(fmt::format("T{:03}", n));
      liveries.push_back(lf_livery("ZZZ", types.back(), "generic " + types.back()));
    }
    const auto lines = hcy::test::loggedLines([&] {
      lf_buildIndex(liveries);
      gf_logGenericLiveries();
    });
    const std::string first20 = "  " + fmt::format("{}", fmt::join(types.begin(), types.begin() + 20, ","));
    if (count == 20) {
      EXPECT_THAT(lines, ElementsAre("20 models have a generic livery", first20));
    } else {
      EXPECT_THAT(lines, ElementsAre("21 models have a generic livery", first20, "  T020"));
    }
  }
  // Logging the generic liveries stores no model anywhere.
  EXPECT_TRUE(g_genericLightModels.empty());
}

TEST_F(LiveryIndexTest, CategorySummaryCountsAndFillsTheModelLists) {
  lf_buildIndex({lf_livery("ZZZ", "PA28", "PA28 generic"), lf_livery("PVT", "C172", "C172 private"),
                 lf_livery("ABC", "C172", "C172 abc"), lf_livery("FDX", "B77W", "cargo 1", true),
                 lf_livery("UPS", "B77W", "cargo 2", true), lf_livery("NJE", "C25A", "C25A netjets")});
  const auto lines = hcy::test::loggedLines([] {
    gf_categorySummary(kLight);
    gf_categorySummary(kBuzjet);
    gf_categorySummary(kHeavy);
  });
  // Light has three liveries but two types, so C172 is named once, and the types are sorted
  // although PA28 was given first. The cargo part appears only where there are cargo liveries,
  // while a passenger count of 0 is still written out.
  EXPECT_THAT(lines, ElementsAre("Category Light: 3 pax liveries", "  C172,PA28", "Category Buzjets: 1 pax liverie",
                                 "  C25A", "Category Heavy: 0 pax liveries and 2 cargo liveries", "  B77W"));
  // A model gets into this list through its category, whatever its airline: C172 has liveries of
  // PVT and ABC here and none of ZZZ.
  EXPECT_THAT(g_genericLightModels, ElementsAre("C172", "PA28"));
  EXPECT_THAT(g_genericBizjetModels, ElementsAre("C25A"));
  EXPECT_TRUE(g_genericHelicopterModels.empty());
}

TEST_F(LiveryIndexTest, OneLiveryOfAKindHasNoPluralSuffix) {
  lf_buildIndex({lf_livery("KLM", "B738", "pax 1"), lf_livery("KLM", "B738", "pax 2"),
                 lf_livery("FDX", "B738", "cargo", true)});
  EXPECT_THAT(hcy::test::loggedLines([] { gf_categorySummary(kLarge); }),
              ElementsAre("Category Large: 2 pax liveries and 1 cargo liverie", "  B738"));
}

// The category settings and their boxes, in the window stand-in.
#ifndef _WIN32  // the check boxes are read through the Win32 layer
class LiveryCategoryBoxes : public hcy::test::WindowStateTest {
 protected:
  void SetUp() override {
    WindowStateTest::SetUp();
    // A relative path keeps the parameter file under the folder the test runs in. A failed
    // assertion ends SetUp before anything is written, and the test body is then not run.
    ASSERT_TRUE(g_parametersPath.is_relative()) << "run the tests through ctest";
    std::filesystem::create_directories(g_dataFolder);
    const HWND parent = openWindow();
    HELICOPTERS.createWindow(parent, nullptr, 100);
    HIGH_PERF_AIRCRAFT.createWindow(parent, nullptr, 200);
    LIGHT_AIRCRAFT.createWindow(parent, nullptr, 300);
    // Every box starts on, checked and enabled, so a box found off afterwards was switched by the
    // summary.
    for (CheckboxParameter* box : {&HELICOPTERS, &HIGH_PERF_AIRCRAFT, &LIGHT_AIRCRAFT}) {
      box->value = true;
      lf_markAndEnable(*box);
    }
    g_dbLarge = {"B738"};
    g_dbRotorcraft = {"EC35"};
    g_dbHighPerformance = {"F16"};
  }

  // Changes the window alone; the value is read from the parameter and nothing is saved here.
  static void lf_markAndEnable(const CheckboxParameter& box) {
    SendMessageW(box.hwnd, BM_SETCHECK, box.value ? BST_CHECKED : BST_UNCHECKED, 0);
    EnableWindow(box.hwnd, TRUE);
  }

  // Loads the file anew on each call, so the answer is what was saved and not what is in memory. A
  // parameter that is absent gives an empty string, because pugixml lets a null node be read; "(no
  // file)" marks a file that could not be loaded.
  static std::string storedValue(const std::string& key) {
    pugi::xml_document document;
    if (!document.load_file(g_parametersPath.c_str())) {
      return "(no file)";
    }
    return document.select_node(("//parameter[@name='" + key + "']").c_str()).node().attribute("value").value();
  }
};

TEST_F(LiveryCategoryBoxes, NoHelicopterLiverySwitchesHelicoptersOffUntilTheUserSetsIt) {
  // F16 is there as a counterexample: its category has a livery, so its box must stay as it was.
  lf_buildIndex({lf_livery("KLM", "B738", "KLM B738"), lf_livery("ZZZ", "F16", "F16")});
  gf_categorySummary(kRotorcraft);
  gf_categorySummary(kHighPerf);
  EXPECT_THAT(logLines(), testing::IsSupersetOf({"Category Rotorcraft: No livery found",
                                                 "HELICOPTERS temporary switched off because you do not have "
                                                 "Helicopters installed",
                                                 "Category HighPerf: 1 pax liverie"}));
  // Switching off shows in four places that have to agree: the value in memory, the stored
  // setting, and the box being disabled and unchecked.
  EXPECT_FALSE(HELICOPTERS.value);
  EXPECT_EQ(storedValue("HELICOPTERS"), "false");
  EXPECT_FALSE(win32_standin::isEnabled(HELICOPTERS.hwnd));
  EXPECT_FALSE(win32_standin::isChecked(HELICOPTERS.hwnd));
  EXPECT_TRUE(HIGH_PERF_AIRCRAFT.value);
  EXPECT_TRUE(win32_standin::isEnabled(HIGH_PERF_AIRCRAFT.hwnd));

  // Already off: no second line, the box stays disabled.
  gf_categorySummary(kRotorcraft);
  const std::vector<std::string> lines = logLines();
  // The whole log is searched, so the line from the first summary is the one that is counted.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("HELICOPTERS temporary"); }),
            1);
  EXPECT_FALSE(win32_standin::isEnabled(HELICOPTERS.hwnd));

  // A later build with a helicopter livery enables the box; the setting
  // stays off.
  g_liveriesByAirline.clear();
  // These views point into the table cleared just above, so they have to go with it.
  g_paxByType.clear();
  lf_buildIndex({lf_livery("ZZZ", "EC35", "EC35 generic")});
  gf_categorySummary(kRotorcraft);
  EXPECT_TRUE(win32_standin::isEnabled(HELICOPTERS.hwnd));
  EXPECT_FALSE(win32_standin::isChecked(HELICOPTERS.hwnd));
  EXPECT_FALSE(HELICOPTERS.value);
  // The model list is filled from the installed liveries even while the setting is off.
  EXPECT_THAT(g_genericHelicopterModels, ElementsAre("EC35"));
}

TEST_F(LiveryCategoryBoxes, NoLightOrHighPerformanceLiveryGivesTheirOwnLines) {
  // B738 is a large type, which leaves both the light and the high performance category empty.
  lf_buildIndex({lf_livery("KLM", "B738", "KLM B738")});
  gf_categorySummary(kLight);
  gf_categorySummary(kHighPerf);
  EXPECT_THAT(logLines(), testing::IsSupersetOf(
                              {"Category Light: No livery found",
                               "LIGHT_AIRCRAFT temporary switched off because you do not have light aircraft installed",
                               "Category HighPerf: No livery found",
                               "HIGH_PERF_AIRCRAFT temporary switched off because you do not have High Perf aircraft "
                               "installed"}));
  EXPECT_EQ(storedValue("LIGHT_AIRCRAFT"), "false");
  EXPECT_EQ(storedValue("HIGH_PERF_AIRCRAFT"), "false");
  EXPECT_FALSE(win32_standin::isEnabled(LIGHT_AIRCRAFT.hwnd));
}

#endif  // the window tests need the Win32 layer
}  // namespace
