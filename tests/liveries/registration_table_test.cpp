// The data base's registration table: entries added one by one or appended
// and indexed in one go, repeated registrations, and entries set again.
#include "liveries/registration_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "liveries/aircraft_dbase.h"

namespace {

using testing::ElementsAre;

std::vector<std::string> lf_registrations(const RegistrationTable& table) {
  std::vector<std::string> registrations;
  for (std::size_t i = 0; i < table.size(); ++i) {
    registrations.emplace_back(table.entry(i).registration);
  }
  return registrations;
}

TEST(RegistrationTable, AppendedEntriesAreIndexedInOrderAndARepeatIsDropped) {
  RegistrationTable table;
  EXPECT_TRUE(table.tryAdd(RegistrationView{"PH-BXA", "KLM", "B738", "", false}));
  table.append(RegistrationView{"G-EUUA", "BAW", "A320", "SHT", true});
  table.append(RegistrationView{"PH-BXA", "MPH", "B744", "", true});  // in the table already
  table.append(RegistrationView{"N123AB", "", "C172", "", false});
  table.append(RegistrationView{"G-EUUA", "EZY", "A319", "", false});  // appended twice
  std::vector<std::string> repeated;
  table.indexAppended([&repeated](std::string_view registration) { repeated.emplace_back(registration); });
  EXPECT_THAT(repeated, ElementsAre("PH-BXA", "G-EUUA"));
  EXPECT_THAT(lf_registrations(table), ElementsAre("PH-BXA", "G-EUUA", "N123AB"));
  const RegistrationInfo speedbird = table.at("G-EUUA");
  EXPECT_EQ(speedbird.airline, "BAW");
  EXPECT_EQ(speedbird.icaoType, "A320");
  EXPECT_EQ(speedbird.operatorCode, "SHT");
  EXPECT_TRUE(speedbird.cargo);
  EXPECT_EQ(table.at("PH-BXA").airline, "KLM");
  EXPECT_EQ(table.at("N123AB").icaoType, "C172");
  EXPECT_FALSE(table.find("PH-BX"));
  EXPECT_THROW(static_cast<void>(table.at("D-ABCD")), std::out_of_range);
  // Adding one by one goes on after the appended ones.
  EXPECT_FALSE(table.tryAdd(RegistrationView{"N123AB", "", "", "", false}));
  EXPECT_TRUE(table.tryAdd(RegistrationView{"D-E", "PVT", "", "", false}));
  EXPECT_EQ(table.at("D-E").airline, "PVT");
}

TEST(RegistrationTable, ManyEntriesAreFoundWithAndWithoutRoomMadeBeforehand) {
  for (const bool appended : {false, true}) {
    RegistrationTable table;
    for (int i = 0; i < 5000; ++i) {
      const std::string registration = "N" + std::to_string(i * 7919);
      const std::string type = i % 2 == 0 ? "B738" : "A20N";
      if (appended) {
        table.append(RegistrationView{registration, "UAL", type, "", i % 3 == 0});
      } else {
        EXPECT_TRUE(table.tryAdd(RegistrationView{registration, "UAL", type, "", i % 3 == 0}));
      }
    }
    table.indexAppended([](std::string_view registration) { ADD_FAILURE() << registration; });
    ASSERT_EQ(table.size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
      const auto found = table.find("N" + std::to_string(i * 7919));
      ASSERT_TRUE(found) << i << " " << appended;
      EXPECT_EQ(found->icaoType, i % 2 == 0 ? "B738" : "A20N");
      EXPECT_EQ(found->cargo, i % 3 == 0);
    }
  }
}

TEST(RegistrationTable, AnEntrySetAgainTakesTheNewTextsAndClearEmptiesTheTable) {
  RegistrationTable table;
  table["PH-BXA"] = RegistrationInfo{"KLM", "B738", "", false};
  table["PH-BXA"] = RegistrationInfo{"MPH", "B744", "KLM", true};
  table[""] = RegistrationInfo{"ZZZ", "", "", false};
  ASSERT_EQ(table.size(), 2u);
  const RegistrationInfo set = table.at("PH-BXA");
  EXPECT_EQ(set.airline, "MPH");
  EXPECT_EQ(set.icaoType, "B744");
  EXPECT_EQ(set.operatorCode, "KLM");
  EXPECT_TRUE(set.cargo);
  EXPECT_EQ(table.at("").airline, "ZZZ");
  // Codes of the data base have at most six characters; one that does not
  // fit the entry's byte of length is refused, not cut.
  EXPECT_THROW(table.tryAdd(RegistrationView{"G-LONG", std::string(256, 'A'), "", "", false}), std::length_error);
  EXPECT_FALSE(table.find("G-LONG"));
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_FALSE(table.find("PH-BXA"));
}

}  // namespace
