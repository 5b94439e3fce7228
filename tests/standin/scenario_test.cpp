/*
 * Checks how a scenario text becomes data and how an aircraft's state is worked out for a moment
 * between its track points. The track tests build points by hand and compare interpolated
 * position, speed, direction, ground state and roll with values that can be calculated on paper.
 * The file tests feed JSON text to the parser, first a full one to see values and defaults, then
 * faulty ones to see that the error names the place.
 */
#include "standin/scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

using hcy::standin::AccountType;
using hcy::standin::AircraftState;
using hcy::standin::Box;
using hcy::standin::gf_parseScenario;
using hcy::standin::gf_stateAt;
using hcy::standin::Scenario;
using hcy::standin::ScenarioAircraft;
using hcy::standin::ScenarioError;
using hcy::standin::TrackPoint;

namespace {

// Longitude and vertical speed are the same in every point, so movement in these tests runs along
// latitude.
TrackPoint lf_point(double time, double latitude, double altitude, double speed, double track, bool onGround,
                    double heading) {
  return TrackPoint{.time = time,
                    .latitude = latitude,
                    .longitude = -0.45,
                    .altitude = altitude,
                    .groundSpeed = speed,
                    .track = track,
                    .verticalSpeed = 0.0,
                    .onGround = onGround,
                    .heading = heading};
}

// Accelerating from 0 to 200 kt over 100 s covers a quarter of the way in
// the first half of the time; the track and heading turn through north.
TEST(ScenarioTrack, StateBetweenPointsFollowsAnEvenChangeOfSpeed) {
  ScenarioAircraft aircraft;
  // The track direction goes from 350 to 10, which must be taken as a turn of 20 degrees through
  // north and not as 340 the other way.
  aircraft.track = {lf_point(0, 51.0, 1000, 0, 350, true, 170), lf_point(100, 51.1, 3000, 200, 10, false, 190),
                    lf_point(200, 51.2, 3000, 200, 10, false, 190)};
  struct Case {
    double time;
    double latitude, altitude, speed, track, heading;
    bool onGround;
  };
  // Altitude and speed follow the time, while position and direction follow the distance covered.
  // At second 50 the altitude is halfway at 2000 and the speed is 100. The average speed is 50 kt
  // in the first half and 150 in the second, so a quarter of the way is done: latitude 51.0 +
  // 0.025, track 350 + 5, heading 170 + 5.
  const Case cases[] = {
      {0, 51.0, 1000, 0, 350, 170, true},  // at a point: its own values
      {50, 51.025, 2000, 100, 355, 175, false}, {100, 51.1, 3000, 200, 10, 190, false},
      {150, 51.15, 3000, 200, 10, 190, false},  // steady speed: even progress
      {200, 51.2, 3000, 200, 10, 190, false},   // the last point still counts
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.time);
    const std::optional<AircraftState> state = gf_stateAt(aircraft, one.time);
    // The later checks read through the optional, so an absent state has to end the test here.
    ASSERT_TRUE(state);
    EXPECT_NEAR(state->latitude, one.latitude, 1e-9);
    EXPECT_DOUBLE_EQ(state->longitude, -0.45);
    EXPECT_NEAR(state->altitude, one.altitude, 1e-9);
    EXPECT_NEAR(state->groundSpeed, one.speed, 1e-9);
    EXPECT_NEAR(state->track, one.track, 1e-9);
    EXPECT_NEAR(state->heading, one.heading, 1e-9);
    EXPECT_EQ(state->onGround, one.onGround);
  }
  // Outside the first and last point there is no state at all; positions are not extended beyond
  // the track.
  EXPECT_FALSE(gf_stateAt(aircraft, -0.5));
  EXPECT_FALSE(gf_stateAt(aircraft, 200.5));
}

TEST(ScenarioTrack, OnTheGroundOnlyBetweenTwoGroundPoints) {
  ScenarioAircraft aircraft;
  // Touch-down at 10, lift-off at 30.
  aircraft.track = {lf_point(0, 51.0, 200, 140, 270, false, 270), lf_point(10, 51.0, 83, 135, 270, true, 270),
                    lf_point(20, 51.0, 83, 60, 270, true, 270), lf_point(30, 51.0, 83, 150, 270, true, 270),
                    lf_point(40, 51.0, 500, 160, 270, false, 270)};
  // Seconds 5 and 35 lie between an air point and a ground point and count as flying. At 10 and 30
  // the point's own flag applies, and 15 has ground points on both sides.
  const std::pair<double, bool> cases[] = {{5, false}, {10, true}, {15, true}, {30, true}, {35, false}};
  for (const auto& [time, onGround] : cases) {
    // Read without a check for an empty result, since the times lie within the track's 0 to 40
    // seconds.
    EXPECT_EQ(gf_stateAt(aircraft, time)->onGround, onGround) << time;
  }
}

// tan(bank) = speed × turn rate ÷ g: 200 kt turning 1.5°/s is 15.4° of bank,
// right wing down for a right turn.
TEST(ScenarioTrack, RollFollowsTheTurnInTheAirOnly) {
  ScenarioAircraft air;
  // Three legs of 60 seconds at a constant 200 kt: 90 degrees to the right, 90 to the left, then
  // straight on. A turn of 90 degrees in 60 seconds is 1.5 degrees per second.
  air.track = {lf_point(0, 51.0, 3000, 200, 0, false, 0), lf_point(60, 51.01, 3000, 200, 90, false, 90),
               lf_point(120, 51.02, 3000, 200, 0, false, 0), lf_point(180, 51.03, 3000, 200, 0, false, 0)};
  // In metres and radians: 200 kt are 102.9 m/s and the turn rate is 0.02618 rad/s, so the tangent
  // is 102.9 * 0.02618 / 9.80665 = 0.275.
  const double expected =
      std::atan(200 * 1852.0 / 3600.0 * (1.5 * std::numbers::pi / 180.0) / 9.80665) * 180.0 / std::numbers::pi;
  EXPECT_NEAR(gf_stateAt(air, 30)->roll, expected, 1e-9);
  // The same turn to the left gives the same angle with a negative sign.
  EXPECT_NEAR(gf_stateAt(air, 90)->roll, -expected, 1e-9);
  EXPECT_EQ(gf_stateAt(air, 150)->roll, 0.0);
  // The copy keeps the turns and the speed and changes just the ground flag, so a roll of 0 can
  // come from nothing else.
  ScenarioAircraft taxiing = air;
  for (TrackPoint& point : taxiing.track) {
    point.onGround = true;
  }
  EXPECT_EQ(gf_stateAt(taxiing, 30)->roll, 0.0);
}

TEST(ScenarioBox, HoldsItsEdgesAndSpansTheAntimeridianWhenLeftLiesEast) {
  const Box box{.top = 52.0, .bottom = 51.0, .left = -1.0, .right = 1.0};
  // This point and the next are opposite corners, so the four edges belong to the box.
  EXPECT_TRUE(box.contains(51.0, -1.0));
  EXPECT_TRUE(box.contains(52.0, 1.0));
  EXPECT_FALSE(box.contains(52.01, 0.0));
  EXPECT_FALSE(box.contains(51.5, 1.01));
  // A left edge of 178 and a right edge of -178 describe a strip 4 degrees wide across the 180th
  // meridian. A plain left <= longitude <= right test would never hold here.
  const Box across{.top = -16.0, .bottom = -19.0, .left = 178.0, .right = -178.0};
  EXPECT_TRUE(across.contains(-17.0, 179.5));
  EXPECT_TRUE(across.contains(-17.0, -179.5));
  EXPECT_FALSE(across.contains(-17.0, 0.0));
}

TEST(ScenarioFile, ReadsEveryMemberAndFillsTheDefaults) {
  // The four aircraft differ in what they leave out: the first is nearly complete, the second
  // relies on the defaults, the third gives a provider without a source, and the fourth a source
  // without a provider.
  const Scenario scenario = gf_parseScenario(R"({
    "airport": {"icao": "EGLL", "latitude": 51.4775, "longitude": -0.4614, "elevation": 83, "qnh": 1009},
    "startOffset": 240,
    "account": "standard",
    "aircraft": [
      {"hexId": "4074A1", "callsign": "BAW4KX", "type": "A320", "registration": "G-HQZA",
       "origin": "EDDF", "destination": "EGLL", "category": "A5",
       "track": [{"t": 0, "lat": 51.47, "lon": -0.30, "alt": 3200, "gs": 180, "trk": 270, "vs": -950},
                 {"t": 10, "lat": 51.47, "lon": -0.31, "alt": 3100, "gs": 180, "trk": -90,
                  "gnd": true, "hdg": 450}]},
      {"hexId": "4074a2", "type": "B77W", "track": [{"t": 5, "lat": 51.4, "lon": -0.4, "alt": 0, "gs": 0, "trk": 0}]},
      {"hexId": "4074a3", "type": "C172", "provider": "T",
       "track": [{"t": 5, "lat": 51.4, "lon": -0.4, "alt": 900, "gs": 90, "trk": 0}]},
      {"hexId": "4074a4", "type": "A319", "source": "mlat",
       "track": [{"t": 5, "lat": 51.4, "lon": -0.4, "alt": 900, "gs": 90, "trk": 0}]}
    ],
    "parked": [{"hexId": "4074b1", "latitude": 51.4692, "longitude": -0.4832, "stand": "531", "type": "B77W",
                "registration": "G-HQZH", "callsign": "BAW11Q", "seen": -2400}]
  })");
  EXPECT_EQ(scenario.airport.icao, "EGLL");
  EXPECT_DOUBLE_EQ(scenario.airport.elevation, 83);
  EXPECT_EQ(scenario.airport.qnh, 1009);
  EXPECT_EQ(scenario.airport.metarStation, "EGLL");  // the airport's own
  EXPECT_DOUBLE_EQ(scenario.startOffset, 240);
  EXPECT_EQ(scenario.account, AccountType::Standard);
  ASSERT_EQ(scenario.aircraft.size(), 4u);
  const ScenarioAircraft& first = scenario.aircraft[0];
  // The hex id keeps the spelling of the file; capitals are not changed.
  EXPECT_EQ(first.hexId, "4074A1");
  EXPECT_EQ(first.callsign, "BAW4KX");
  EXPECT_EQ(first.registration, "G-HQZA");
  EXPECT_EQ(first.origin, "EDDF");
  EXPECT_EQ(first.destination, "EGLL");
  EXPECT_EQ(first.category, "A5");
  ASSERT_EQ(first.track.size(), 2u);
  EXPECT_DOUBLE_EQ(first.track[0].verticalSpeed, -950);
  EXPECT_FALSE(first.track[0].onGround);
  EXPECT_DOUBLE_EQ(first.track[0].heading, 270);  // the track's
  // The file has -90 for the track and 450 for the heading: -90 + 360 = 270 and 450 - 360 = 90.
  EXPECT_DOUBLE_EQ(first.track[1].track, 270);    // angles brought into 0..360
  EXPECT_DOUBLE_EQ(first.track[1].heading, 90);
  EXPECT_TRUE(first.track[1].onGround);
  const ScenarioAircraft& second = scenario.aircraft[1];
  EXPECT_EQ(second.category, "A3");
  EXPECT_EQ(second.provider, "X");
  EXPECT_EQ(second.sourceKind, "adsb_icao");
  // The default kind depends on the provider: T gives flarm, where X gives adsb_icao.
  EXPECT_EQ(scenario.aircraft[2].provider, "T");
  EXPECT_EQ(scenario.aircraft[2].sourceKind, "flarm");  // provider T's own kind
  EXPECT_EQ(scenario.aircraft[3].provider, "X");
  EXPECT_EQ(scenario.aircraft[3].sourceKind, "mlat");
  // An absent callsign is accepted and read as empty text, unlike an absent type, which is an
  // error.
  EXPECT_EQ(second.callsign, "");
  EXPECT_DOUBLE_EQ(second.track[0].verticalSpeed, 0);
  ASSERT_EQ(scenario.parked.size(), 1u);
  EXPECT_EQ(scenario.parked[0].stand, "531");
  EXPECT_EQ(scenario.parked[0].callsign, "BAW11Q");
  // A sighting may lie before second 0, so a negative time is kept as it stands.
  EXPECT_DOUBLE_EQ(scenario.parked[0].seen, -2400);
  // An airport with code and position is enough for a valid scenario; without "account" it is
  // professional.
  EXPECT_EQ(gf_parseScenario(R"({"airport": {"icao": "EGLL", "latitude": 51, "longitude": 0}})").account,
            AccountType::Professional);
}

// Messages locate a fault by its index in the list and add the callsign when there is one, as in
// "aircraft[0] (BAW1) track[1]".
TEST(ScenarioFile, FaultsNameTheirPlace) {
  const std::string airport = R"("airport": {"icao": "EGLL", "latitude": 51.47, "longitude": -0.46})";
  // Wraps aircraft text in an otherwise valid scenario, so the error can come from the aircraft
  // alone.
  const auto withAircraft = [&airport](const std::string& aircraft) {
    return "{" + airport + R"(, "aircraft": [)" + aircraft + "]}";
  };
  const std::string point = R"({"t": 0, "lat": 51.4, "lon": -0.4, "alt": 0, "gs": 0, "trk": 0})";
  struct Case {
    std::string text;
    std::string expected;  // part of the message
  };
  // Some rows pin down rules that are easy to miss. Hex ids that differ just in capitals count as
  // the same aircraft, so 4074a1 and 4074A1 clash. Times must rise strictly, so a repeated 0 is
  // refused. The pressure must be a whole number. A source names the kind without the provider
  // letter in front, which is why "X_adsb" fails.
  const Case cases[] = {
      {"{\"airport\": ", "not valid JSON"},
      {"[]", "must be a JSON object"},
      {"{}", "\"airport\" is missing"},
      {R"({"airport": {"icao": "EGLL", "latitude": 95, "longitude": 0}})", "airport: latitude 95"},
      {R"({"airport": {"icao": "EGLL", "latitude": 51, "longitude": 0, "qnh": 1013.5}})", "\"qnh\" 1013.5"},
      {"{" + airport + R"(, "account": "gold"})", "\"account\" must be"},
      {withAircraft(R"({"hexId": "4074zz", "type": "A320", "track": [)" + point + "]}"),
       "aircraft[0]: \"hexId\" \"4074zz\""},
      {withAircraft(R"({"hexId": "4074a1", "type": "A320", "track": [)" + point + "]}," +
                    R"({"hexId": "4074A1", "type": "A320", "track": [)" + point + "]}"),
       "aircraft[1]: \"hexId\" \"4074A1\" is used twice"},
      {withAircraft(R"({"hexId": "4074a1", "callsign": "BAW1", "track": [)" + point + "]}"),
       "aircraft[0] (BAW1): \"type\" is missing"},
      {withAircraft(R"({"hexId": "4074a1", "type": "A320", "track": []})"), "at least one point"},
      {withAircraft(R"({"hexId": "4074a1", "type": "A320", "provider": "XT", "track": [)" + point + "]}"),
       "\"provider\" \"XT\" is not one capital letter"},
      {withAircraft(R"({"hexId": "4074a1", "type": "A320", "source": "X_adsb", "track": [)" + point + "]}"),
       "\"source\" \"X_adsb\" is not a kind"},
      {withAircraft(R"({"hexId": "4074a1", "callsign": "BAW1", "type": "A320", "track": [)" + point + "," + point +
                    "]}"),
       "aircraft[0] (BAW1) track[1]: \"t\" 0 is not after the previous point's 0"},
      {withAircraft(R"({"hexId": "4074a1", "type": "A320", "track": [{"t": 0, "lat": 51, "lon": 0, "alt": "high",)"
                    R"( "gs": 0, "trk": 0}]})"),
       "track[0]: \"alt\" must be a number"},
      {withAircraft(R"({"hexId": "4074a1", "type": "A320", "track": [{"t": 0, "lat": 51, "lon": 0, "alt": 0,)"
                    R"( "gs": -5, "trk": 0}]})"),
       "\"gs\" -5 is negative"},
      {"{" + airport +
           R"(, "parked": [{"hexId": "4074b1", "latitude": 51.4, "longitude": -0.4, "type": "A320",)"
           R"( "seen": 0}]})",
       "parked[0]: \"stand\" is missing"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.text);
    try {
      gf_parseScenario(one.text);
      // Reached when the faulty text is accepted; without it such a case would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const ScenarioError& error) {
      // Looks for a part of the message, so wording around the expected text may change without
      // breaking the test.
      EXPECT_NE(std::string(error.what()).find(one.expected), std::string::npos) << error.what();
    }
  }
}

}  // namespace
