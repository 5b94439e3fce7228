/*
 * Feeds single parked-aircraft entries through TrafficClient::processLine and checks the record
 * that comes out, or that none does. An entry is built from a ParkedAircraft, placed in the
 * client's parkedElement, and the result is read back from parkedRecords. The outcome also depends
 * on global model tables, category settings and the reserved stand, which must be set before the
 * entry is parsed. The last tests work on hand-made records without a client: they check which
 * ones survive the age limit and the merge by stand and callsign.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "airports/parking_state.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/time_text.h"
#include "feed/parked_cleanup.h"
#include "feed/rt_client.h"
#include "liveries/aircraft_dbase.h"
#include "support/rt_replies.h"
#include "support/temp_folder.h"

namespace {

using hcy::test::rt::gf_parkedEntry;
using hcy::test::rt::json;
using hcy::test::rt::ParkedAircraft;
namespace parked = hcy::test::rt::parked;
using testing::HasSubstr;
using testing::Not;

// Fills the global tables with a small, known set before each test, so an expected type or airline
// can be traced to one line of SetUp. The log is opened here as well because several tests read
// Log.txt to tell a quiet skip from an exception.
class ParkedParseTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    gf_openLog();
    // A type must be in this set to be accepted: B788 is left out, and the skip test relies on
    // that.
    g_dbModels = {"B77W", "B744", "B763", "A388", "B738", "C172", "R44", "F16"};
    g_dbHeavy = {"B77W", "B744", "B763", "A388"};
    g_dbLarge = {"B738"};
    g_dbRotorcraft = {"R44"};
    g_dbHighPerformance = {"F16"};
    g_dbRegistrations["PH-BVA"] = RegistrationInfo{"KLM", "B77W", "", false};
    // The one row whose third text is filled: a lookup of PH-BFA gives the airline MPH, not KLM.
    g_dbRegistrations["PH-BFA"] = RegistrationInfo{"KLM", "B744", "MPH", true};
    g_dbRegistrations["N123AB"] = RegistrationInfo{"", "C172", "", false};
    // These settings are globals that one test switches off, so they are switched on again for
    // each test.
    LIGHT_AIRCRAFT.value = true;
    HELICOPTERS.value = true;
    HIGH_PERF_AIRCRAFT.value = true;
  }
  void TearDown() override { gf_closeLog(); }

  // Runs one entry through the client and returns its record, or nullopt if the entry was skipped.
  // The key is the aircraft's hex id and is passed apart from the entry, as processLine takes it.
  std::optional<ParkedTrafficRecord> parse(const json& entry, const std::string& key = "4840d6") {
    // Without this, a record from an earlier call in the same test would be taken for the result
    // of a skipped entry.
    client.parkedRecords.clear();
    client.parkedElement = entry;
    client.processLine(key);
    if (client.parkedRecords.empty()) {
      return std::nullopt;
    }
    EXPECT_EQ(client.parkedRecords.size(), 1u);
    return client.parkedRecords.front();
  }

  // Changes made here act on the typed aircraft before it becomes JSON. Tests that need a wrong
  // JSON type or a missing element alter the returned array instead.
  static json entry(const std::function<void(ParkedAircraft&)>& change = {}) {
    ParkedAircraft aircraft;
    if (change) {
      change(aircraft);
    }
    return gf_parkedEntry(aircraft);
  }

  static std::string logText() { return hcy::test::readTextFile("Log.txt"); }

  TrafficClient client;
};

TEST_F(ParkedParseTest, ParkedAircraftIsReadWithTheRegistrationTable) {
  // The key is in capitals here, while other tests use small letters; both must give the id
  // 0x4840d6.
  const auto record = parse(entry(), "4840D6");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->hexId, 0x4840d6u);
  EXPECT_DOUBLE_EQ(record->latitude, 52.3086);
  EXPECT_DOUBLE_EQ(record->longitude, 4.7639);
  EXPECT_EQ(record->stand, "EHAM_D7");
  EXPECT_EQ(record->icaoType, "B77W");
  EXPECT_EQ(record->registration, "PH-BVA");
  EXPECT_EQ(record->airline, "KLM");
  EXPECT_EQ(record->callsign, "KLM605");
  EXPECT_EQ(record->origin, "");
  EXPECT_EQ(record->fit, gf_halfHourSlotOf(1700000000));
  EXPECT_FALSE(record->coupledChecked);
}

TEST_F(ParkedParseTest, SightingTimeGivesTheHalfHourSlot) {
  json floatTime = entry();
  // A half hour begins at 1700001000: the time is cut to whole seconds, not rounded.
  floatTime[parked::seen] = 1700000999.9;
  // 1700001000 is 944445 times 1800, so 1700000999 is the last second of the slot before it.
  // Rounding 1700000999.9 would move the aircraft one slot on, and the next check proves that the
  // two slots differ.
  EXPECT_EQ(parse(floatTime)->fit, gf_halfHourSlotOf(1700000999));
  EXPECT_NE(gf_halfHourSlotOf(1700000999), gf_halfHourSlotOf(1700001000));

  json textTime = entry();
  textTime[parked::seen] = "1700000000";
  EXPECT_FALSE(parse(textTime));
  json noTime = entry();
  // Cuts the array off at the time element, so the entry ends before it.
  noTime.erase(noTime.begin() + parked::seen, noTime.end());
  EXPECT_FALSE(parse(noTime));
  EXPECT_THAT(logText(), HasSubstr("exception in processLine: [json.exception.type_error"));

  // The JSON library would read a boolean as 0 or 1 seconds.
  json booleanTime = entry();
  booleanTime[parked::seen] = true;
  EXPECT_FALSE(parse(booleanTime));
  // The log still holds the messages of the earlier entries, so this looks for the full text that
  // names the boolean.
  EXPECT_THAT(logText(), HasSubstr("exception in processLine: [json.exception.type_error.302] type must be number, but is boolean"));
}

TEST_F(ParkedParseTest, CallsignsAreCleaned) {
  // Eight characters are the longest callsign kept: ABCDEFGH stays, ABCDEFGHI becomes empty. A
  // leading dot is only removed, whereas an @ inside discards the whole callsign, as do the text
  // "null" and 0000012.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0000012", ""}, {"ABCDEFGHI", ""}, {".KLM12", "KLM12"}, {"null", ""},
      {"A@B", ""},     {"KLM605", "KLM605"}, {"ABCDEFGH", "ABCDEFGH"},
  };
  for (const auto& [sent, stored] : cases) {
    SCOPED_TRACE(sent);
    // A registration the table does not hold, so the callsign stays as cleaned.
    const auto record = parse(entry([&sent](ParkedAircraft& a) {
      a.callsign = sent;
      a.registration = "PH-XYZ";
    }));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->callsign, stored);
  }
}

TEST_F(ParkedParseTest, TypeFixesAndRegistrationLookups) {
  // Each case changes the default aircraft, then lists the expected type, airline, registration
  // and callsign in that order.
  struct Case {
    const char* name;
    std::function<void(ParkedAircraft&)> change;
    std::string type;
    std::string airline;
    std::string registration;
    std::string callsign;
  };
  const std::vector<Case> cases = {
      {"family name fixed", [](ParkedAircraft& a) {
         // Without a usable registration the table cannot supply a type, so the B744 in the result
         // can come only from the correction of B747.
         a.type = "B747";
         a.registration = "null";
       }, "B744", "", "", "KLM605"},
      {"B767 fixed", [](ParkedAircraft& a) {
         a.type = "B767";
         a.registration = "";
       }, "B763", "", "", "KLM605"},
      {"A380 fixed", [](ParkedAircraft& a) {
         a.type = "A380";
         a.registration = "D-AIMA";
       }, "A388", "", "D-AIMA", "KLM605"},
      {"table type wins over the fix", [](ParkedAircraft& a) { a.type = "B747"; }, "B77W", "KLM", "PH-BVA", "KLM605"},
      {"operator replaces the airline", [](ParkedAircraft& a) {
         // The sent type "0" is no model; B744 comes from the table row of PH-BFA.
         a.registration = "PH-BFA";
         a.type = "0";
       }, "B744", "MPH", "PH-BFA", "KLM605"},
      {"registration becomes the missing callsign", [](ParkedAircraft& a) { a.callsign = "null"; }, "B77W", "KLM",
       "PH-BVA", "PH-BVA"},
      {"callsign looked up as registration", [](ParkedAircraft& a) {
         // With the registration dropped, the callsign N123AB is tried in the table. It is found,
         // so it supplies the type C172 in place of ZZZZ and also becomes the registration.
         a.registration = "ABCDEFGHIJKLM";  // too long: no registration
         a.callsign = "N123AB";
         a.type = "ZZZZ";
       }, "C172", "", "N123AB", "N123AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = parse(entry(c.change));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->icaoType, c.type);
    EXPECT_EQ(record->airline, c.airline);
    EXPECT_EQ(record->registration, c.registration);
    EXPECT_EQ(record->callsign, c.callsign);
  }
}

TEST_F(ParkedParseTest, EntriesThatCannotBeParkedAreSkipped) {
  // The key is part of the case because two entries fail on the key alone: 2710 is hexadecimal for
  // 10000, and 4840dz has a letter that is no hex digit.
  struct Case {
    const char* name;
    std::string key;
    std::function<void(json&)> change;
  };
  const std::vector<Case> cases = {
      {"static number as key", "2710", [](json&) {}},
      {"key not hexadecimal", "4840dz", [](json&) {}},
      {"unknown type", "4840d6", [](json& e) {
         // PH-NEW is not in the table, so the lookup cannot replace the unusable type with a known
         // one.
         e[parked::type] = "B788";
         e[parked::registration] = "PH-NEW";
       }},
      {"no type", "4840d6", [](json& e) {
         e[parked::type] = "ZZZZ";
         e[parked::registration] = "PH-NEW";
       }},
      {"stand not a text", "4840d6", [](json& e) { e[parked::stand] = 7; }},
      {"no-position area", "4840d6", [](json& e) {
         e[parked::latitude] = 0.0;
         e[parked::longitude] = 0.0;
       }},
      {"empty stand while no stand is reserved", "4840d6", [](json& e) { e[parked::stand] = ""; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json e = entry();
    c.change(e);
    EXPECT_FALSE(parse(e, c.key));
  }
  // Exceptions are logged with the word processLine, so its absence shows that these entries were
  // turned down by checks and not by a throw.
  EXPECT_THAT(logText(), Not(HasSubstr("processLine")));
}

TEST_F(ParkedParseTest, CategoriesFollowTheirSettings) {
  // The registration is emptied because the default one, PH-BVA, would turn each type into B77W.
  auto ofType = [](const char* type) {
    return entry([type](ParkedAircraft& a) {
      a.type = type;
      a.registration = "";
    });
  };
  EXPECT_TRUE(parse(ofType("C172")));
  EXPECT_TRUE(parse(ofType("R44")));
  EXPECT_TRUE(parse(ofType("F16")));
  LIGHT_AIRCRAFT.value = false;
  HELICOPTERS.value = false;
  HIGH_PERF_AIRCRAFT.value = false;
  // C172 is in none of the category sets filled by SetUp, yet it is dropped, while the B738 and
  // B763 below stay because they count as large and heavy.
  EXPECT_FALSE(parse(ofType("C172")));
  EXPECT_FALSE(parse(ofType("R44")));
  EXPECT_FALSE(parse(ofType("F16")));
  EXPECT_TRUE(parse(ofType("B738")));
  EXPECT_TRUE(parse(ofType("B763")));
}

// The service names stands "ICAO_stand"; the reserved stand is the
// airport's own name.
TEST_F(ParkedParseTest, TheUsersReservedStandStaysFree) {
  g_reservedStand = "D7";
  EXPECT_FALSE(parse(entry()));  // "EHAM_D7"
  EXPECT_FALSE(parse(entry([](ParkedAircraft& a) { a.stand = "D7"; })));
  EXPECT_TRUE(parse(entry([](ParkedAircraft& a) { a.stand = "EHAM_D8"; })));
  // D7L begins with the reserved name but is another stand, so the names must match in full.
  EXPECT_TRUE(parse(entry([](ParkedAircraft& a) { a.stand = "EHAM_D7L"; })));
  g_reservedStand = "V_2";  // an underscore of the stand's own
  EXPECT_FALSE(parse(entry([](ParkedAircraft& a) { a.stand = "V_2"; })));
  // The name is compared both as sent and without its airport part. Cutting at the first
  // underscore alone would turn a plain V_2 into 2 and miss the match.
  EXPECT_FALSE(parse(entry([](ParkedAircraft& a) { a.stand = "EHAM_V_2"; })));
  g_reservedStand.clear();
  // A report without a stand name still equals the empty name of the stand
  // under the user aircraft (none here) and is skipped.
  EXPECT_FALSE(parse(entry([](ParkedAircraft& a) { a.stand = ""; })));
}

// --- Cleaning the list ---------------------------------------------------------

ParkedTrafficRecord parkedRecord(int age, const std::string& stand, const std::string& callsign) {
  // The age goes into fit, the field both cleanup steps are judged by here.
  ParkedTrafficRecord record;
  record.fit = age;
  record.stand = stand;
  record.callsign = callsign;
  return record;
}

// Reduces a list to its ages in order, so one comparison shows both which records survived and
// that their order was kept.
std::vector<int> ages(const std::vector<ParkedTrafficRecord>& records) {
  std::vector<int> result;
  for (const auto& record : records) {
    result.push_back(record.fit);
  }
  return result;
}

TEST(ParkedCleanup, RecordsOlderThanMaxFitAreDroppedInOrder) {
  MAX_FIT.value = 5;
  std::vector<ParkedTrafficRecord> records = {parkedRecord(3, "A", ""), parkedRecord(6, "B", ""),
                                              parkedRecord(5, "C", ""), parkedRecord(47, "D", ""),
                                              parkedRecord(0, "E", "")};
  gf_dropOverFit(records);
  // The limit itself is still allowed: with MAX_FIT at 5, age 5 stays and ages 6 and 47 go.
  EXPECT_EQ(ages(records), (std::vector<int>{3, 5, 0}));
}

TEST(ParkedCleanup, YoungestReportOfAStandOrCallsignSurvives) {
  // The merge keeps the first record it meets, so the input must be sorted youngest first. Two
  // empty stands count as the same stand, but two empty callsigns do not count as the same
  // callsign.
  struct Case {
    const char* name;
    std::vector<ParkedTrafficRecord> sorted;  // by age, youngest first
    std::vector<int> kept;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"one stand twice", {parkedRecord(1, "A12", "KLM1"), parkedRecord(3, "A12", "KLM2")}, {1}, true},
      {"two empty stands", {parkedRecord(2, "", "KLM1"), parkedRecord(4, "", "KLM2")}, {2}, true},
      {"one callsign on two stands", {parkedRecord(1, "A1", "KLM1"), parkedRecord(2, "A2", "KLM1")}, {1}, true},
      {"empty callsigns on two stands", {parkedRecord(1, "A1", ""), parkedRecord(2, "A2", "")}, {1, 2}, false},
      {"all different",
       {parkedRecord(0, "A1", "X"), parkedRecord(1, "A2", "Y"), parkedRecord(2, "A3", "Z")},
       {0, 1, 2},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The object collects the kept records and the changed flag across calls, so each case needs a
    // new one.
    gf_mergeParkedRecord merge;
    for (const auto& record : c.sorted) {
      merge(record);
    }
    EXPECT_EQ(ages(merge.merged), c.kept);
    EXPECT_EQ(merge.changed, c.changed);
  }
}

}  // namespace
