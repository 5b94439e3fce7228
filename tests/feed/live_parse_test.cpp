/*
 * Feeds hand-built live traffic entries to a TrafficClient and checks which become records, with
 * what values, and what happens on the side. An entry is a JSON array addressed by the positions
 * in the live namespace; the fixture puts it into client.element, runs processLine and takes the
 * record from client.batch, where a rejected entry leaves nothing. The outcome also depends on
 * globals such as the lateral range, the park airport and the blocked callsign, so these are set
 * before the parse. The altitude rules are tested apart, by calling readAltitude directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "airports/airport_data.h"
#include "airports/apf_state.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "world/sim_events.h"
#include "feed/rt_client.h"
#include "support/rt_replies.h"
#include "support/temp_folder.h"

namespace {

using hcy::test::rt::gf_liveEntry;
using hcy::test::rt::json;
using hcy::test::rt::LiveAircraft;
namespace live = hcy::test::rt::live;
using testing::HasSubstr;
using testing::Not;

// Headings and bank are stored in radians, while the track stays in degrees.
constexpr double kDeg = std::numbers::pi / 180.0;

class LiveParseTest : public hcy::test::InTempFolder {
 protected:
  // The live parse runs on the Traffic Reader.
  const hcy::ThreadRoleScope role_{hcy::ThreadRole::kTrafficReader};

  void SetUp() override {
    gf_openLog();
    // The same position as the unchanged test aircraft, so that a default entry lies in the middle
    // of the range and is accepted.
    client.centre.store({52.3105, 4.7683});
    g_lateralRangeNm = 40.0;
  }
  void TearDown() override { gf_closeLog(); }

  // Parses one entry; the record when it was accepted.
  std::optional<LiveTrafficRecord> parse(const json& entry) {
    // Emptied first, so that a record left by an earlier call is not taken for the result of a
    // rejected entry.
    client.batch.clear();
    client.element = entry;
    client.processLine();
    if (client.batch.empty()) {
      return std::nullopt;
    }
    EXPECT_EQ(client.batch.size(), 1u);
    return client.batch.front();
  }

  // The change works on the typed aircraft before it becomes JSON. Values of a wrong type, such as
  // a text for the latitude, are written into the finished array by the tests. Without a change
  // the function is empty, and calling it would throw.
  static json entry(const std::function<void(LiveAircraft&)>& change = {}) {
    LiveAircraft aircraft;
    if (change) {
      change(aircraft);
    }
    return gf_liveEntry(aircraft);
  }

  static void setParkAirport(double latitude, double longitude, float elevation) {
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{"EHAM", "AMS", latitude, longitude, elevation};
  }

  static std::string logText() { return hcy::test::readTextFile("Log.txt"); }

  // GoogleTest builds a new fixture for each test, so the QNH, the collected ids and the
  // collecting switch start afresh.
  TrafficClient client;
};

TEST_F(LiveParseTest, AirlinerIsReadElementByElement) {
  json e = entry([](LiveAircraft& a) { a.roll = 12.0; });
  e[live::verticalSpeed] = 1500;
  const auto record = parse(e);
  ASSERT_TRUE(record);
  // The hex id arrives as the text "484506" and is read in base 16.
  EXPECT_EQ(record->hexId, 0x484506u);
  EXPECT_EQ(record->icaoType, "B738");
  EXPECT_EQ(record->registration, "PH-BXA");
  EXPECT_EQ(record->callsign, "KLM1001");
  EXPECT_EQ(record->origin, "EHAM");
  EXPECT_EQ(record->destination, "EGLL");
  EXPECT_EQ(record->airline, "");
  EXPECT_EQ(record->callsignCopy, "");
  EXPECT_DOUBLE_EQ(record->lat, 52.3105);
  EXPECT_DOUBLE_EQ(record->lon, 4.7683);
  EXPECT_DOUBLE_EQ(record->altitude, 3000.0);
  EXPECT_TRUE(record->airborne);
  EXPECT_DOUBLE_EQ(record->groundSpeed, 180.0);
  EXPECT_DOUBLE_EQ(record->track, 240.0);
  EXPECT_DOUBLE_EQ(record->verticalSpeed, 1500.0);
  EXPECT_DOUBLE_EQ(record->trueAirspeed, 190.0);
  EXPECT_NEAR(record->heading, 241.0 * kDeg, 1e-12);
  EXPECT_TRUE(record->headingValid);
  EXPECT_TRUE(record->adsbHeading);
  // The feed's roll is positive to the right and the stored bank positive to the left, so 12
  // degrees become -12.
  EXPECT_NEAR(record->bank, -12.0 * kDeg, 1e-12);
  EXPECT_TRUE(record->hasBank);
  EXPECT_DOUBLE_EQ(record->timestamp, 1700000000.25);
  EXPECT_EQ(record->dueTick, 0);
  EXPECT_FALSE(record->stop);
  EXPECT_DOUBLE_EQ(g_replayTime.load(), 1700000000.25);
}

struct Rejection {
  const char* name;
  std::function<void(json&)> change;
};

// Each case spoils an otherwise acceptable entry. Latitude 53.2 is 0.89 degrees or about 53 nm
// north of the centre, beyond the 40 nm set above, and hex 2710 is the refused id 10000. A speed
// of 20 kt counts as on the ground, which needs a park airport nearby.
TEST_F(LiveParseTest, EntriesThatAreNoShowableAircraftAreRejected) {
  const std::vector<Rejection> cases = {
      {"empty category", [](json& e) { e[live::category] = ""; }},
      {"missing category", [](json& e) { e.erase(e.begin() + live::category, e.end()); }},
      {"category the text null", [](json& e) { e[live::category] = nullptr; }},
      {"category B2", [](json& e) { e[live::category] = "B2"; }},
      {"category C1", [](json& e) { e[live::category] = "C1"; }},
      {"type ZZZZ", [](json& e) { e[live::type] = "ZZZZ"; }},
      {"type 0", [](json& e) { e[live::type] = "0"; }},
      {"five-letter type", [](json& e) { e[live::type] = "B7378"; }},
      {"ground vehicle type", [](json& e) { e[live::type] = "GRND"; }},
      {"balloon type", [](json& e) { e[live::type] = "BALL"; }},
      {"no registration, mark F", [](json& e) {
         // Mark F makes the difference: without it, a missing or overlong registration is
         // tolerated as long as there is a callsign.
         e[live::registration] = "null";
         e[live::provider] = "F";
       }},
      {"registration too long, mark F", [](json& e) {
         e[live::registration] = "ABCDEFGHIJKLM";
         e[live::provider] = "F";
       }},
      {"out of range", [](json& e) { e[live::latitude] = 53.2; }},
      {"hex id 10000", [](json& e) { e[live::hexId] = "2710"; }},
      {"hex id not hexadecimal", [](json& e) { e[live::hexId] = "48450g"; }},
      {"no hex id", [](json& e) { e[live::hexId] = nullptr; }},
      {"tow callsign", [](json& e) { e[live::callsign] = "TOW 12"; }},
      {"tug callsign", [](json& e) { e[live::callsign] = "ERARMTR0"; }},
      {"airport callsign", [](json& e) { e[live::callsign] = "AIRPORT1"; }},
      {"neither registration nor callsign", [](json& e) {
         e[live::registration] = "";
         e[live::callsign] = "null";
       }},
      {"callsign only, mark F", [](json& e) {
         e[live::registration] = "";
         e[live::provider] = "F";
       }},
      {"on the ground without park airport", [](json& e) { e[live::groundSpeed] = 20; }},
      {"ground speed as text reads 0: on the ground", [](json& e) { e[live::groundSpeed] = "180"; }},
  };
  for (const Rejection& c : cases) {
    SCOPED_TRACE(c.name);
    json e = entry();
    c.change(e);
    EXPECT_FALSE(parse(e));
  }
  // The rejections must come from the rules themselves, not from an exception that processLine
  // caught, even for the array cut short before its category.
  EXPECT_THAT(logText(), Not(HasSubstr("exception in processLine")));
}

TEST_F(LiveParseTest, ImpossiblePositionOrHeadingIsDroppedWithoutLogLine) {
  // Centre and range are moved so that positions close to 0/0 are in range; otherwise the range
  // rule would reject them before the no-position rule could show its effect.
  client.centre.store({0.0, 0.0});
  g_lateralRangeNm = 100.0;
  const std::vector<Rejection> cases = {
      {"no-position area", [](json& e) {
         e[live::latitude] = 0.0005;
         e[live::longitude] = 0.01;
       }},
      {"latitude above 90", [](json& e) { e[live::latitude] = 90.5; }},
      {"longitude below -180", [](json& e) { e[live::longitude] = -180.5; }},
      {"latitude as text reads 0", [](json& e) {
         e[live::latitude] = "0.0";
         e[live::longitude] = 0.01;
       }},
      {"true heading 361", [](json& e) {
         // This position is accepted at the end of the test, so the heading of 361 alone causes
         // the rejection.
         e[live::latitude] = 0.0005;
         e[live::longitude] = 0.06;
         e[live::heading] = 361.0;
       }},
  };
  for (const Rejection& c : cases) {
    SCOPED_TRACE(c.name);
    json e = entry();
    c.change(e);
    EXPECT_FALSE(parse(e));
  }
  // Just outside the no-position area the entry is traffic.
  json e = entry();
  e[live::latitude] = 0.0005;
  e[live::longitude] = 0.06;
  EXPECT_TRUE(parse(e));
  const std::string log = logText();
  EXPECT_THAT(log, Not(HasSubstr("processLine")));
  EXPECT_THAT(log, Not(HasSubstr("lalo")));
}

TEST_F(LiveParseTest, MalformedEntryIsLoggedAndParsingGoesOn) {
  // An object and a plain text cannot be indexed by position, so the JSON library throws.
  // processLine catches and logs this, and the next good entry is parsed as usual.
  EXPECT_FALSE(parse(json{{"hex", "484506"}}));
  EXPECT_FALSE(parse(json("text")));
  EXPECT_THAT(logText(), HasSubstr("exception in processLine: [json.exception.type_error"));
  EXPECT_TRUE(parse(entry()));
}

TEST_F(LiveParseTest, CallsignAndRegistrationRules) {
  struct Case {
    json registration;
    json callsign;
    const char* mark;
    bool accepted;
    std::string storedRegistration;
    std::string storedCallsign;
  };
  // An unusable callsign or registration is stored empty, and the entry survives on the other one.
  // Twelve characters are the longest registration kept; the one with thirteen is dropped. "TOW"
  // alone is an ordinary callsign, unlike the "TOW 12" rejected above.
  const std::vector<Case> cases = {
      {"PH-BXA", "TOW", "", true, "PH-BXA", "TOW"},
      {"PH-BXA", "AB@C", "", true, "PH-BXA", ""},
      {"PH-BXA", "null", "", true, "PH-BXA", ""},
      {"PH-BXA", nullptr, "F", true, "PH-BXA", ""},
      {"null", "KLM1", "", true, "", "KLM1"},
      {"ABCDEFGHIJKLM", "KLM1", "", true, "", "KLM1"},
      {"ABCDEFGHIJKL", "KLM1", "F", true, "ABCDEFGHIJKL", "KLM1"},
      {7, "KLM1", "", true, "", "KLM1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registration.dump() + " " + c.callsign.dump());
    json e = entry();
    e[live::registration] = c.registration;
    e[live::callsign] = c.callsign;
    e[live::provider] = c.mark;
    const auto record = parse(e);
    ASSERT_EQ(record.has_value(), c.accepted);
    EXPECT_EQ(record->registration, c.storedRegistration);
    EXPECT_EQ(record->callsign, c.storedCallsign);
  }
}

// The timestamp is taken before the rules decide, so the replay clock moves on even when the
// aircraft is not shown.
TEST_F(LiveParseTest, ReplayTimeFollowsEveryEntryAlsoRejectedOnes) {
  json rejected = entry([](LiveAircraft& a) { a.category = "B2"; });
  rejected[live::timestamp] = 1700000123.5;
  EXPECT_FALSE(parse(rejected));
  EXPECT_DOUBLE_EQ(g_replayTime.load(), 1700000123.5);

  // Providers T and F report whole seconds as JSON integers.
  for (const LiveAircraft& aircraft : {hcy::test::rt::gf_flarmAircraft(), hcy::test::rt::gf_providerFAircraft()}) {
    SCOPED_TRACE(aircraft.provider);
    const auto record = parse(gf_liveEntry(aircraft));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->timestamp, 1700000000.0);
    EXPECT_EQ(g_replayTime.load(), 1700000000.0);
  }
  // None of these is a JSON number. The time then reads as 0 and overwrites the earlier value, but
  // the aircraft is still accepted.
  for (const json& time : {json(nullptr), json("1700000300"), json(true)}) {
    SCOPED_TRACE(time.dump());
    json e = entry();
    e[live::timestamp] = time;
    ASSERT_TRUE(parse(e));
    EXPECT_EQ(g_replayTime.load(), 0.0);
  }
}

TEST_F(LiveParseTest, AdsbHeadingTrackAndBank) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    bool headingValid;
    double heading;  // radians
    double track;    // degrees
    bool hasBank;
  };
  // The true heading counts only as a number from 0 to 360 and only from the source kind
  // adsb_icao, bare or behind a capital provider letter. North is stored as a full turn, 2 pi, so
  // that it differs from the 0.0 of a missing heading. A track that is not a number is taken from
  // a valid heading, else it is 0. A roll of -1 means no value, so it gives no bank.
  const std::vector<Case> cases = {
      {"heading 0 is north", [](json& e) {
         e[live::heading] = 0;
         e[live::track] = 0;
       }, true, 2.0 * std::numbers::pi, 360.0, false},
      {"heading 0 beside a track", [](json& e) {
         e[live::heading] = 0.0;
         e[live::track] = 90;
       }, true, 2.0 * std::numbers::pi, 90.0, false},
      // Real ADS-B reports often carry no true heading: the track alone.
      {"heading null, track 0", [](json& e) {
         e[live::heading] = nullptr;
         e[live::track] = 0;
       }, false, 0.0, 0.0, false},
      {"heading as a text", [](json& e) { e[live::heading] = "241.0"; }, false, 0.0, 240.0, false},
      {"heading true", [](json& e) { e[live::heading] = true; }, false, 0.0, 240.0, false},
      {"heading 360", [](json& e) { e[live::heading] = 360.0; }, true, 2.0 * std::numbers::pi, 240.0, false},
      {"negative heading", [](json& e) {
         e[live::heading] = -5.0;
         e[live::track] = 0;
       }, false, 0.0, 0.0, false},
      {"MLAT", [](json& e) {
         e[live::source] = "X_mlat";
         e[live::track] = "n/a";
       }, false, 0.0, 0.0, false},
      {"FLARM", [](json& e) { e[live::source] = "T_flarm"; }, false, 0.0, 240.0, false},
      {"ADS-B of provider F", [](json& e) { e[live::source] = "F_adsb_icao"; }, true, 241.0 * kDeg, 240.0, false},
      {"bare ADS-B kind", [](json& e) { e[live::source] = "adsb_icao"; }, true, 241.0 * kDeg, 240.0, false},
      {"no provider tag: lower case", [](json& e) { e[live::source] = "x_adsb_icao"; }, false, 0.0, 240.0, false},
      {"ADS-B of another kind", [](json& e) { e[live::source] = "X_adsb_icao_nt"; }, false, 0.0, 240.0, false},
      {"heading null", [](json& e) {
         e[live::heading] = nullptr;
         e[live::track] = 90;
       }, false, 0.0, 90.0, false},
      {"track from heading when not a number", [](json& e) {
         e[live::heading] = 90.0;
         e[live::track] = nullptr;
       }, true, 90.0 * kDeg, 90.0, false},
      {"roll -1 is no bank", [](json& e) { e[live::roll] = -1; }, true, 241.0 * kDeg, 240.0, false},
      {"roll null is no bank", [](json& e) { e[live::roll] = nullptr; }, true, 241.0 * kDeg, 240.0, false},
      {"roll -20 banks left", [](json& e) { e[live::roll] = -20.0; }, true, 241.0 * kDeg, 240.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json e = entry();
    c.change(e);
    const auto record = parse(e);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->headingValid, c.headingValid);
    EXPECT_EQ(record->adsbHeading, c.headingValid);
    EXPECT_NEAR(record->heading, c.heading, 1e-9);
    EXPECT_NEAR(record->track, c.track, 1e-9);
    EXPECT_EQ(record->hasBank, c.hasBank);
  }
  // RealTraffic gives a left bank as a negative roll; the simulator counts a
  // left bank positive.
  json left = entry();
  left[live::roll] = -20.0;
  EXPECT_NEAR(parse(left)->bank, 20.0 * kDeg, 1e-12);
  json right = entry();
  right[live::roll] = 15.0;
  EXPECT_NEAR(parse(right)->bank, -15.0 * kDeg, 1e-12);
}

// Most light-aircraft and MLAT reports carry no true airspeed (JSON null):
// the ground speed stands in for it (still air); without a ground speed, a
// typical airspeed for the height.
TEST_F(LiveParseTest, MissingTrueAirspeedFallsBackOnTheGroundSpeed) {
  // Needed because the cases with 12 kt or no ground speed count as on the ground and would be
  // rejected without a park airport.
  setParkAirport(52.3105, 4.7683, -11.0f);  // ground traffic is shown too
  struct Case {
    const char* name;
    json groundSpeed;
    json trueAirspeed;
    double expected;
  };
  const std::vector<Case> cases = {
      {"none", 150.0, nullptr, 150.0},
      {"-1 for none", 150, -1, 150.0},
      {"a text", 95.5, "fast", 95.5},
      {"0 is a value", 150.0, 0, 0.0},
      {"reported", 150.0, 172.0, 172.0},
      {"none, taxiing", 12.0, nullptr, 12.0},
      {"none, no ground speed either: on the ground, 0 ft", nullptr, nullptr, 180.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json e = entry([&c](LiveAircraft& a) { a.trueAirspeed = c.trueAirspeed; });
    e[live::groundSpeed] = c.groundSpeed;
    const auto record = parse(e);
    ASSERT_TRUE(record);
    EXPECT_DOUBLE_EQ(record->trueAirspeed, c.expected);
  }
  // A real MLAT report.
  EXPECT_DOUBLE_EQ(parse(gf_liveEntry(hcy::test::rt::gf_mlatAircraft()))->trueAirspeed, 180.0);
}

TEST_F(LiveParseTest, AltitudeIsCorrectedForQnh) {
  // Each hPa away from 1013 shifts the altitude by 30 ft: 1023 gives 3000 + 10 * 30 = 3300, and
  // 1003 gives 2700.
  client.qnh = 1023;
  EXPECT_DOUBLE_EQ(parse(entry())->altitude, 3300.0);
  client.qnh = 1003;
  EXPECT_DOUBLE_EQ(parse(entry())->altitude, 2700.0);
  // A second altitude stands in for a missing first one.
  json e = entry();
  // As a text the first altitude is not a number, so the second is used. The QNH is still 1003:
  // 4000 - 300 = 3700.
  e[live::altitude] = "3000";
  e[live::altitude2] = 4000;
  EXPECT_DOUBLE_EQ(parse(e)->altitude, 3700.0);
}

// Heights above the field decide with the speed: up to 45 ft an aircraft at 120 kt or less is on
// the ground, up to 90 ft one below 80 kt, up to 120 ft one at 43 kt or less. On the ground means
// altitude 0. For example, 130 ft reported over a field at 10 ft is 120 ft above it, so 43 kt
// gives 0 and 44 kt keeps 130.
TEST(ReadAltitude, GroundRulesNearTheParkAirport) {
  struct Case {
    std::optional<double> ground;  // park airport elevation, ft
    double reported;              // ft
    double groundSpeed;           // kt
    double expected;
  };
  const std::vector<Case> cases = {
      {10.0, 50.0, 100.0, 0.0},      // 40 ft above at take-off speed: still rolling
      {10.0, 50.0, 120.0, 0.0},
      {10.0, 55.0, 120.0, 0.0},      // 45 ft above
      {10.0, 50.0, 121.0, 50.0},     // faster than 120 kt: flying
      {10.0, 101.0, 79.0, 101.0},    // 91 ft above: only the 43-kt rule
      {10.0, 131.0, 40.0, 131.0},    // 121 ft above: no rule
      {10.0, 130.0, 50.0, 130.0},    // 120 ft above at 50 kt: flying
      {10.0, 130.0, 40.0, 0.0},      // 120 ft above at 40 kt: on the ground
      {10.0, 130.0, 43.0, 0.0},
      {10.0, 130.0, 44.0, 130.0},
      {10.0, 100.0, 79.0, 0.0},      // 90 ft above below 80 kt
      {10.0, 100.0, 81.0, 100.0},
      {10.0, 56.0, 121.0, 56.0},     // 46 ft above: no rule
      {10.0, 56.0, 100.0, 56.0},
      // From 14000 ft up no rule looks at the field: Daocheng Yading lies
      // at 14472 ft.
      {14472.0, 14100.0, 200.0, 14100.0},
      {14472.0, 13900.0, 200.0, 0.0},
      {10.0, 5.0, 200.0, 0.0},       // below the airport
      {10.0, 20000.0, 30.0, 0.0},    // 35 kt or less is on the ground at any height
      {std::nullopt, 50.0, 100.0, 50.0},  // without a park airport only the speed rule
      {std::nullopt, 50.0, 35.0, 0.0},
      {10.0, -200.0, 300.0, 0.0},
      {10.0, 14500.0, 36.0, 14500.0},
  };
  TrafficClient client;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reported << " ft at " << c.groundSpeed << " kt");
    // Stored for every case, also when empty, because the client is shared and would otherwise
    // keep the elevation of the case before.
    client.groundElevation.store(c.ground);
    LiveAircraft aircraft;
    aircraft.altitude = c.reported;
    client.element = gf_liveEntry(aircraft);
    PositionSample sample;
    // readAltitude takes the speed from the sample, not from the entry, so the sample must be
    // filled first.
    sample.groundSpeed = c.groundSpeed;
    client.readAltitude(sample);
    EXPECT_DOUBLE_EQ(sample.altitude, c.expected);
  }
}

TEST_F(LiveParseTest, GroundTrafficOnlyNearTheParkAirport) {
  setParkAirport(52.3105, 4.7683, -11.0f);
  auto onGround = [](double northNm) {
    return entry([northNm](LiveAircraft& a) {
      // One degree of latitude is 60 nm. The limit lies between the 4.9 nm and 5.1 nm tried here.
      a.latitude += northNm / 60.0;
      a.groundSpeed = 12.0;
    });
  };
  const auto near = parse(onGround(4.9));
  ASSERT_TRUE(near);
  EXPECT_FALSE(near->airborne);
  // The entry reports 3000 ft, but at 12 kt it is on the ground at any height.
  EXPECT_EQ(near->altitude, 0.0);
  EXPECT_FALSE(near->hasBank);
  EXPECT_FALSE(parse(onGround(5.1)));
}

TEST_F(LiveParseTest, AtMinimumRangeOnlyLowTrafficOverTheParkAirport) {
  setParkAirport(52.3105, 4.7683, 200.0f);
  auto at = [](double altitude) { return entry([altitude](LiveAircraft& a) { a.altitude = altitude; }); };
  // The ceiling is 3000 ft above the field, 200 + 3000 = 3200 ft, and applies only while both
  // flags are set. Clearing either one lets 3201 ft through.
  g_rangeAtMinimum = true;
  g_apfLoaded = true;
  EXPECT_TRUE(parse(at(3200.0)));
  EXPECT_FALSE(parse(at(3201.0)));
  g_apfLoaded = false;
  EXPECT_TRUE(parse(at(3201.0)));
  g_apfLoaded = true;
  g_rangeAtMinimum = false;
  EXPECT_TRUE(parse(at(3201.0)));
}

TEST_F(LiveParseTest, IdsAreCollectedOnlyWhileAskedForAndBeforeTheGroundRule) {
  EXPECT_TRUE(parse(entry()));
  EXPECT_TRUE(client.liveHexIds.empty());

  // From here on ids are gathered as a side effect of parsing. The ground rule comes after the
  // collection, so DLH2AB is kept though it is rejected; the tow callsign is refused earlier and
  // leaves no id. An aircraft without a callsign adds only its hex id.
  client.collectIds = true;
  EXPECT_TRUE(parse(entry()));
  EXPECT_FALSE(parse(entry([](LiveAircraft& a) {
    a.hexId = "3c6444";
    a.callsign = "DLH2AB";
    a.groundSpeed = 10.0;  // on the ground, no park airport: rejected after collection
  })));
  EXPECT_FALSE(parse(entry([](LiveAircraft& a) {
    a.hexId = "3c6445";
    a.callsign = "TOW 1";
  })));
  EXPECT_TRUE(parse(entry([](LiveAircraft& a) {
    a.hexId = "3c6446";
    a.callsign = "null";
  })));
  EXPECT_EQ(client.liveCallsigns, (std::set<std::string>{"DLH2AB", "KLM1001"}));
  EXPECT_EQ(client.liveHexIds, (std::set<std::uint32_t>{0x3c6444, 0x3c6446, 0x484506}));
}

TEST_F(LiveParseTest, BlockedCallsignIsAnnouncedOnceAndSwitchesWithTheSetting) {
  auto flying = [](const std::string& callsign, const std::string& hexId) {
    return entry([&](LiveAircraft& a) {
      a.callsign = callsign;
      a.hexId = hexId;
    });
  };
  // Reads the event queue without emptying it, so the sizes checked below count all events since
  // the start of the test.
  auto blockEvents = [] {
    std::lock_guard lock(g_simEventMutex);
    std::vector<std::int32_t> hexIds;
    for (const SimEvent& event : g_simEvents) {
      EXPECT_EQ(event.type, CallsignBlocked);
      EXPECT_EQ(event.objectId, 0);
      EXPECT_EQ(event.value1, 0.0);
      hexIds.push_back(event.hexid);
    }
    return hexIds;
  };

  BLOCK_CALLSIGN.setValue("ABC123");
  EXPECT_FALSE(parse(flying("ABC123", "400001")));
  EXPECT_EQ(blockEvents(), std::vector<std::int32_t>{0x400001});
  EXPECT_EQ(g_mainWindow.infoText, "Reader: Live aircraft ABC123 blocked");

  // Cleared so that a repeated announcement would show up as new text.
  g_mainWindow.clearInfo();
  EXPECT_FALSE(parse(flying("ABC123", "400001")));
  EXPECT_EQ(g_mainWindow.infoText, "");
  EXPECT_EQ(blockEvents().size(), 1u);

  // The setting holds a new callsign, so ABC123 passes again. The first report of XYZ9 is already
  // rejected, but the window still shows the release of ABC123 and no event is added. The second
  // report brings the announcement and the event.
  BLOCK_CALLSIGN.setValue("XYZ9");
  EXPECT_TRUE(parse(flying("ABC123", "400001")));
  EXPECT_FALSE(parse(flying("XYZ9", "400002")));
  EXPECT_EQ(g_mainWindow.infoText, "Reader: Live aircraft ABC123 no longer blocked");
  EXPECT_EQ(blockEvents().size(), 1u);
  EXPECT_FALSE(parse(flying("XYZ9", "400002")));
  EXPECT_EQ(g_mainWindow.infoText, "Reader: Live aircraft XYZ9 blocked");
  EXPECT_EQ(blockEvents(), (std::vector<std::int32_t>{0x400001, 0x400002}));

  // The window keeps only the latest message, while the log has all three.
  const std::string log = logText();
  EXPECT_THAT(log, HasSubstr("Reader: Live aircraft ABC123 blocked\n"));
  EXPECT_THAT(log, HasSubstr("Reader: Live aircraft ABC123 no longer blocked\n"));
  EXPECT_THAT(log, HasSubstr("Reader: Live aircraft XYZ9 blocked\n"));
}

}  // namespace
