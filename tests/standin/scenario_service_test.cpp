/*
 * Checks the service that answers form-encoded traffic, weather and login requests out of a
 * scenario. The fixture's ask() splits a body into fields, passes them to the service with a fixed
 * time and parses the JSON reply, so expected positions can be worked out by hand. A clock links
 * epoch time to scenario seconds, and the toffset field moves a request back by whole minutes.
 * Later tests put the same service behind an HTTP server and run it on the scenario file from the
 * source tree.
 */
#include "standin/scenario_service.h"

#include "standin/form_body.h"
#include "standin/service_replies.h"
#include "standin/service_standin.h"
#include "source_tree.h"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <httplib.h>

#include <cmath>
#include <memory>
#include <string>

namespace live = hcy::standin::live;
namespace parked = hcy::standin::parked;
using hcy::standin::AccountType;
using hcy::standin::CapturedRequest;
using hcy::standin::json;
using hcy::standin::Reply;
using hcy::standin::Route;
using hcy::standin::Scenario;
using hcy::standin::ScenarioAircraft;
using hcy::standin::ScenarioClock;
using hcy::standin::ScenarioParked;
using hcy::standin::ScenarioService;
using hcy::standin::TrackPoint;

namespace {

constexpr double kStart = 1700000000.0;  // epoch of the scenario's start offset
// The scenario is already 100 seconds in when the clock shows kStart, so second = epoch - kStart +
// 100. For kNow that is 70 + 100 = 170.
constexpr double kStartOffset = 100.0;
constexpr double kNow = kStart + 70.0;  // scenario second 170
// The GUID that a login returns; traffic and weather requests must send it back or get status 401.
const std::string kGuid = hcy::standin::standinGuid;
// Edges in degrees, in the form the requests carry them. The tests place aircraft on both sides of
// these edges.
const std::string kBox = "top=51.60&bottom=51.30&left=-0.60&right=-0.30";

// Every point gets a climb rate of -500, also those on the ground, which lets a test see that the
// service reports 0 for a standing aircraft.
TrackPoint lf_point(double time, double latitude, double longitude, double altitude, double speed, bool onGround) {
  return TrackPoint{.time = time,
                    .latitude = latitude,
                    .longitude = longitude,
                    .altitude = altitude,
                    .groundSpeed = speed,
                    .track = 0.0,
                    .verticalSpeed = -500.0,
                    .onGround = onGround,
                    .heading = 0.0};
}

ScenarioAircraft lf_aircraft(std::string hexId, std::string callsign, std::vector<TrackPoint> track) {
  ScenarioAircraft aircraft;
  aircraft.hexId = std::move(hexId);
  aircraft.callsign = std::move(callsign);
  aircraft.type = "A320";
  // Uses the member because the parameter has been moved from by now. TST1 gets EI-TST1.
  aircraft.registration = "EI-" + aircraft.callsign;
  aircraft.origin = "EIDW";
  aircraft.destination = "EGLL";
  aircraft.category = "A3";
  aircraft.track = std::move(track);
  return aircraft;
}

// An arrival flying north at a steady speed through the box, one aircraft
// standing on the ground in it, one that turns up at second 160 and one far
// away; two parked aircraft in the box (one seen only at second 150) and one
// outside it.
Scenario lf_scenario() {
  Scenario scenario;
  scenario.airport = {
      .icao = "EGLL", .latitude = 51.47, .longitude = -0.45, .elevation = 83, .qnh = 1020, .metarStation = "EGLL"};
  scenario.startOffset = kStartOffset;
  // The first track is consistent with its speed: 0.2 degrees of latitude are 12 nm, and 12 nm in
  // 300 seconds are 144 kt. Progress is therefore even, and positions follow from simple
  // proportion.
  scenario.aircraft = {
      lf_aircraft("4ca001", "TST1",
                  {lf_point(0, 51.40, -0.45, 3000, 144, false), lf_point(300, 51.60, -0.45, 500, 144, false)}),
      lf_aircraft("4ca002", "TST2",
                  {lf_point(100, 51.47, -0.45, 83, 0, true), lf_point(400, 51.47, -0.45, 83, 0, true)}),
      lf_aircraft("4ca003", "TST3",
                  {lf_point(160, 51.45, -0.40, 2000, 0, false), lf_point(500, 51.45, -0.40, 2000, 0, false)}),
      lf_aircraft("4ca004", "TST4",
                  {lf_point(0, 52.50, 1.00, 9000, 0, false), lf_point(900, 52.50, 1.00, 9000, 0, false)}),
  };
  // The seen times 50 and 150 lie on either side of second 110, so a one-minute shift from second
  // 170 hides the second aircraft. The third was seen at second 0, so nothing but its position
  // keeps it out.
  scenario.parked = {
      ScenarioParked{.hexId = "4cb001",
                     .latitude = 51.4692,
                     .longitude = -0.4832,
                     .stand = "531",
                     .type = "B77W",
                     .registration = "G-HQZH",
                     .callsign = "BAW11Q",
                     .seen = 50},
      ScenarioParked{.hexId = "4cb002",
                     .latitude = 51.4700,
                     .longitude = -0.4400,
                     .stand = "232",
                     .type = "A321",
                     .registration = "D-AQZC",
                     .callsign = "DLH7QZ",
                     .seen = 150},
      ScenarioParked{.hexId = "4cb003",
                     .latitude = 52.3000,
                     .longitude = 4.7600,
                     .stand = "D7",
                     .type = "B738",
                     .registration = "PH-QZK",
                     .callsign = "KLM58Z",
                     .seen = 0},
  };
  return scenario;
}

class ScenarioServiceTest : public ::testing::Test {
 protected:
  // The limits 5 and 7 differ from each other and from the default of 2000, so a reply with the
  // wrong one is noticed.
  ScenarioService service_{
      lf_scenario(), ScenarioClock{.startEpoch = kStart, .startOffset = kStartOffset}, {.rrl = 5, .wrrl = 7}};

  // The JSON reply to a form body, as the client receives it.
  json ask(Route route, const std::string& body, double now = kNow) const {
    // Carries the body both raw and split into fields.
    CapturedRequest request;
    request.route = route;
    request.body = body;
    request.fields = hcy::standin::gf_splitFormBody(body);
    const Reply reply = service_.answer(route, request, now);
    // Service faults travel as "status" inside the JSON, so the HTTP status is 200 even for
    // refused requests.
    EXPECT_EQ(reply.httpStatus, 200);
    return json::parse(reply.body);
  }

  // toffset counts minutes back from kNow; the box can be replaced to narrow the area.
  json location(int toffset = 0, const std::string& box = kBox) const {
    return ask(Route::LocationTraffic,
               fmt::format("GUID={}&{}&querytype=locationtraffic&toffset={}", kGuid, box, toffset));
  }
};

// At second 170 the arrival has covered 170/300 of its track, which puts it at latitude 51.5133,
// still inside the box's top edge of 51.60.
TEST_F(ScenarioServiceTest, LocationTrafficHoldsTheAircraftInTheBoxAtTheRequestTime) {
  const json reply = location();
  EXPECT_EQ(reply["status"], 200);
  EXPECT_EQ(reply["rrl"], 5);
  const json& data = reply["data"];
  // TST3 turned up at second 160, TST4 is outside the box.
  ASSERT_EQ(data.size(), 3u) << data.dump();
  const json& arrival = data.at("4ca001");
  // The entry is an array read by position, so its length is checked before the individual fields.
  ASSERT_EQ(arrival.size(), live::size);
  EXPECT_EQ(arrival[live::hexId], "4ca001");
  EXPECT_NEAR(arrival[live::latitude].get<double>(), 51.40 + 0.2 * 170.0 / 300.0, 1e-9);
  EXPECT_NEAR(arrival[live::longitude].get<double>(), -0.45, 1e-12);
  // The transponder's pressure altitude: 7 hPa above standard is 210 ft.
  const double altitude = 3000.0 - 2500.0 * 170.0 / 300.0;
  // Worked through: the altitude at second 170 is 3000 - 1416.67 = 1583.33 ft, and the reported
  // pressure altitude is 1373.33 ft.
  EXPECT_NEAR(arrival[live::altitude].get<double>(), altitude - 210.0, 1e-9);
  EXPECT_NEAR(arrival[live::altitude2].get<double>(), altitude, 1e-9);
  EXPECT_EQ(arrival[live::groundSpeed], 144.0);
  EXPECT_EQ(arrival[live::verticalSpeed], -500.0);
  // An ADS-B entry keeps the request time as it is, without rounding to whole seconds.
  EXPECT_EQ(arrival[live::timestamp], kNow);
  EXPECT_EQ(arrival[live::type], "A320");
  EXPECT_EQ(arrival[live::registration], "EI-TST1");
  EXPECT_EQ(arrival[live::callsign], "TST1");
  EXPECT_EQ(arrival[live::origin], "EIDW");
  EXPECT_EQ(arrival[live::destination], "EGLL");
  EXPECT_EQ(arrival[live::provider], "X");
  // Put together from the provider letter and the source kind: "X" and "adsb_icao".
  EXPECT_EQ(arrival[live::source], "X_adsb_icao");
  EXPECT_EQ(arrival[live::trueAirspeed], 144.0);
  EXPECT_EQ(arrival[live::category], "A3");
  // The client takes these only as JSON floats.
  EXPECT_TRUE(arrival[live::latitude].is_number_float());
  EXPECT_TRUE(arrival[live::longitude].is_number_float());
  EXPECT_TRUE(arrival[live::timestamp].is_number_float());
  // A surface report carries no altitude and no climb.
  EXPECT_EQ(data.at("4ca002")[live::altitude2], nullptr);
  const json& standing = data.at("4ca002");
  // The track says 83 ft and -500, so both zeros come from the service's handling of aircraft on
  // the ground.
  EXPECT_EQ(standing[live::altitude], 0.0);
  EXPECT_EQ(standing[live::verticalSpeed], 0.0);
  EXPECT_TRUE(data.contains("4ca003"));
  // A box that holds only the aircraft on the ground.
  const json small = location(0, "top=51.48&bottom=51.46&left=-0.46&right=-0.44")["data"];
  // The arrival at 51.513 is north of this box and TST3 at 51.45 is south of it, which leaves the
  // standing aircraft.
  ASSERT_EQ(small.size(), 1u);
  EXPECT_TRUE(small.contains("4ca002"));
}

// Each aircraft comes as its provider reports it: FLARM (provider T) in
// whole seconds without airspeed, roll, heading or second altitude; MLAT
// without airspeed, roll or heading; ADS-B with all of them.
TEST_F(ScenarioServiceTest, EntriesAreReportedAsTheirProviderReportsThem) {
  Scenario mixed = lf_scenario();
  // Aircraft 0 and 2 change their source while aircraft 1 keeps the ADS-B default, so one reply
  // holds the three kinds side by side.
  mixed.aircraft[0].sourceKind = "mlat";
  mixed.aircraft[2].provider = "T";
  mixed.aircraft[2].sourceKind = "flarm";
  // Takes over the fixture's clock, so kNow means second 170 here too.
  const ScenarioService service(mixed, service_.clock(), {.rrl = 5, .wrrl = 7});
  CapturedRequest request;
  request.fields = hcy::standin::gf_splitFormBody(
      fmt::format("GUID={}&{}&querytype=locationtraffic&toffset=0", kGuid, kBox));
  // The extra 0.75 seconds give the time a fraction; with a whole number the rounding of FLARM
  // times would not show.
  const json data = json::parse(service.answer(Route::LocationTraffic, request, kNow + 0.75).body)["data"];
  const json& mlat = data.at("4ca001");
  EXPECT_EQ(mlat[live::source], "X_mlat");
  EXPECT_TRUE(mlat[live::timestamp].is_number_float());
  // The second altitude is what separates MLAT from FLARM here: both lack airspeed, roll and
  // heading.
  EXPECT_TRUE(mlat[live::altitude2].is_number());
  for (const std::size_t index : {live::trueAirspeed, live::roll, live::heading}) {
    EXPECT_EQ(mlat[index], nullptr) << index;
  }
  const json& flarm = data.at("4ca003");
  EXPECT_EQ(flarm[live::provider], "T");
  EXPECT_EQ(flarm[live::source], "T_flarm");
  // The JSON type matters as well as the value: 1700000070.75 must come out as the integer
  // 1700000070, not as 1700000070.0.
  ASSERT_TRUE(flarm[live::timestamp].is_number_integer());
  EXPECT_EQ(flarm[live::timestamp], static_cast<std::int64_t>(std::floor(kNow + 0.75)));
  for (const std::size_t index : {live::altitude2, live::trueAirspeed, live::roll, live::heading}) {
    EXPECT_EQ(flarm[index], nullptr) << index;
  }
  const json& adsb = data.at("4ca002");
  EXPECT_EQ(adsb[live::source], "X_adsb_icao");
  // This aircraft stands on the ground, so heading and airspeed are numbers even at speed 0.
  EXPECT_TRUE(adsb[live::heading].is_number());
  EXPECT_TRUE(adsb[live::trueAirspeed].is_number());
}

TEST_F(ScenarioServiceTest, TimeShiftAsksForEarlierTraffic) {
  // TST3's track starts at second 160, so 110 is before its first point and two aircraft remain.
  const json data = location(1)["data"];  // one minute back: scenario second 110
  ASSERT_EQ(data.size(), 2u) << data.dump();
  EXPECT_FALSE(data.contains("4ca003"));
  // 110/300 of the way gives latitude 51.4733, and the timestamp moves back with the position.
  EXPECT_NEAR(data["4ca001"][live::latitude].get<double>(), 51.40 + 0.2 * 110.0 / 300.0, 1e-9);
  EXPECT_EQ(data["4ca001"][live::timestamp], kNow - 60.0);
  // Two hours back the scenario had not begun.
  EXPECT_TRUE(location(120)["data"].empty());
  // Nor has it anything left long after its end.
  EXPECT_TRUE(ask(Route::LocationTraffic, fmt::format("GUID={}&{}&querytype=locationtraffic&toffset=0", kGuid, kBox),
                  kNow + 3600.0)["data"]
                  .empty());
}

// The client merges buffer_4 first and buffer_0 last, so buffer_0 is the
// newest: each buffer is buffertime seconds older than the one before.
TEST_F(ScenarioServiceTest, BufferedTrafficGoesBackInStepsFromTheNewest) {
  // The querytype is the same as for plain location traffic; the route is what selects the
  // buffered form.
  const json reply =
      ask(Route::BufferedTraffic,
          fmt::format("GUID={}&{}&querytype=locationtraffic&toffset=0&buffercount=5&buffertime=6", kGuid, kBox));
  EXPECT_EQ(reply["status"], 200);
  EXPECT_EQ(reply["rrl"], 5);
  const json& data = reply["data"];
  ASSERT_EQ(data.size(), 5u) << data.dump();
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const json& buffer = data.at("buffer_" + std::to_string(k));
    // Buffers 0 to 4 stand for the seconds 170, 164, 158, 152 and 146. TST2's track starts at 100,
    // so it is in all five.
    const double time = 170.0 - 6.0 * k;
    EXPECT_EQ(buffer["4ca001"][live::timestamp], kNow - 6.0 * k);
    EXPECT_NEAR(buffer["4ca001"][live::latitude].get<double>(), 51.40 + 0.2 * time / 300.0, 1e-9);
    EXPECT_TRUE(buffer.contains("4ca002"));
    // At 170 and 164 only; 158 and before it was not there yet.
    EXPECT_EQ(buffer.contains("4ca003"), k <= 1);
  }
  // Asked for two buffers 30 s apart, with a time shift.
  const json shifted = ask(
      Route::BufferedTraffic,
      fmt::format("GUID={}&{}&querytype=locationtraffic&toffset=1&buffercount=2&buffertime=30", kGuid, kBox))["data"];
  // The shift applies before the steps: buffer_0 is at 110 and buffer_1 at 110 - 30 = 80.
  ASSERT_EQ(shifted.size(), 2u);
  EXPECT_EQ(shifted["buffer_0"]["4ca001"][live::timestamp], kNow - 60.0);
  EXPECT_EQ(shifted["buffer_1"]["4ca001"][live::timestamp], kNow - 90.0);
}

// A parked aircraft has a single sighting time and no end. Once the request time has reached it,
// the aircraft stays in the reply as long as it lies in the box.
TEST_F(ScenarioServiceTest, ParkedTrafficIsWhatWasSeenInTheBoxByThen) {
  // Checks the status on the way, so the callers below deal with the data alone.
  const auto parkedAt = [this](int toffset) {
    const json reply =
        ask(Route::ParkedTraffic, fmt::format("GUID={}&{}&querytype=parkedtraffic&toffset={}", kGuid, kBox, toffset));
    EXPECT_EQ(reply["status"], 200);
    return reply["data"];
  };
  const json now = parkedAt(0);
  ASSERT_EQ(now.size(), 2u) << now.dump();
  const json& entry = now.at("4cb001");
  // Parked entries have their own field order and length, so the parked indices must be used here,
  // not the live ones.
  ASSERT_EQ(entry.size(), parked::size);
  EXPECT_EQ(entry[parked::latitude], 51.4692);
  EXPECT_EQ(entry[parked::longitude], -0.4832);
  // The scenario holds just "531"; the service puts the airport's code in front.
  EXPECT_EQ(entry[parked::stand], "EGLL_531");
  EXPECT_EQ(entry[parked::type], "B77W");
  EXPECT_EQ(entry[parked::registration], "G-HQZH");
  EXPECT_EQ(entry[parked::callsign], "BAW11Q");
  // Seen at scenario second 50, 50 s before the start offset's epoch.
  EXPECT_TRUE(entry[parked::seen].is_number_integer());
  // Second 50 minus the offset of 100 is -50, so the epoch is 1700000000 - 50 = 1699999950.
  EXPECT_EQ(entry[parked::seen], static_cast<std::int64_t>(kStart) - 50);
  EXPECT_TRUE(now.contains("4cb002"));
  // At scenario second 110 the second one had not been seen yet.
  const json earlier = parkedAt(1);
  ASSERT_EQ(earlier.size(), 1u);
  EXPECT_TRUE(earlier.contains("4cb001"));
}

// The scenario's airport supplies the pressure and the station name, and its account type decides
// the "type" number of a login.
TEST_F(ScenarioServiceTest, WeatherAndLoginComeFromTheScenario) {
  const json weather =
      ask(Route::Weather,
          fmt::format("GUID={}&querytype=locwx&toffset=0&lat=51.4713&lon=-0.4880&alt=93&airports=EGLL", kGuid));
  EXPECT_EQ(weather["status"], 200);
  EXPECT_EQ(weather["data"]["QNH"], 1020);
  // The weather limit has a field of its own, wrrl, next to the traffic limit rrl.
  EXPECT_EQ(weather["wrrl"], 7);
  EXPECT_EQ(weather["data"]["ICAO"], "EGLL");
  // Without "maxcount" the nearest station alone, as one object; with it, a list.
  const json metar = ask(Route::NearestMetar, fmt::format("GUID={}&toffset=0&lat=51.4713&lon=-0.4880", kGuid));
  EXPECT_EQ(metar["status"], 200);
  // Asserted before the index by name, because the shape changes with maxcount: here an object,
  // below an array.
  ASSERT_TRUE(metar["data"].is_object());
  EXPECT_EQ(metar["data"]["ICAO"], "EGLL");
  const json metars =
      ask(Route::NearestMetar, fmt::format("GUID={}&toffset=0&lat=51.4713&lon=-0.4880&maxcount=3", kGuid));
  ASSERT_TRUE(metars["data"].is_array());
  EXPECT_EQ(metars["data"][0]["ICAO"], "EGLL");
  // A maxcount that is not a number is refused, not treated as if it were left out.
  EXPECT_EQ(ask(Route::NearestMetar, fmt::format("GUID={}&toffset=0&lat=51.4&lon=-0.4&maxcount=many", kGuid))["status"],
            400);

  // On demand, the service's reply for missing weather data.
  const ScenarioService noWeather(lf_scenario(), service_.clock(), {.placeholderWeather = true});
  CapturedRequest weatherRequest;
  weatherRequest.fields = hcy::standin::gf_splitFormBody(
      fmt::format("GUID={}&querytype=locwx&toffset=0&lat=51.4713&lon=-0.4880&alt=93&airports=EGLL", kGuid));
  // The scenario is unchanged with its pressure of 1020, so UNKN and 1013 come from the
  // placeholderWeather option.
  const json placeholder = json::parse(noWeather.answer(Route::Weather, weatherRequest, kNow).body);
  EXPECT_EQ(placeholder["data"]["ICAO"], "UNKN");
  EXPECT_EQ(placeholder["data"]["QNH"], 1013);

  // A login sends a licence and no GUID; the GUID is what it gets back for the later requests.
  const json login = ask(Route::Auth, "license=ABC-123&software=HLCR_10.9.4");
  EXPECT_EQ(login["status"], 200);
  EXPECT_EQ(login["GUID"], kGuid);
  // The scenario sets no account, and the default is the professional one, reported as 2. The
  // standard account further down is reported as 1.
  EXPECT_EQ(login["type"], 2);
  EXPECT_EQ(login["rrl"], 5);
  EXPECT_EQ(login["wrrl"], 7);
  // Compared with gf_epochNow() because the expiry has to lie ahead of the current time, while
  // kNow is a fixed moment chosen for the tests.
  EXPECT_GT(login["expiry"].get<std::int64_t>(), static_cast<std::int64_t>(hcy::standin::gf_epochNow()));
  Scenario standard = lf_scenario();
  standard.account = AccountType::Standard;
  // Built without limits, so the login reply shows the default pace.
  const ScenarioService standardService(standard, service_.clock());
  CapturedRequest request;
  request.fields = hcy::standin::gf_splitFormBody("license=ABC-123&software=HLCR_10.9.4");
  const json standardLogin = json::parse(standardService.answer(Route::Auth, request, kNow).body);
  EXPECT_EQ(standardLogin["type"], 1);
  EXPECT_EQ(standardLogin["rrl"], 2000);  // the service's own pace

  EXPECT_EQ(ask(Route::Deauth, "GUID=" + kGuid)["status"], 200);
}

// Three statuses are told apart: 404 for a login without a usable licence, 401 for a wrong or
// absent GUID, and 400 for a request whose fields are missing or malformed.
TEST_F(ScenarioServiceTest, FaultyRequestsGetTheServiceStatus) {
  const std::string traffic = "querytype=locationtraffic&toffset=0";
  struct Case {
    Route route;
    std::string body;
    int status;
  };
  // The box rows cover a missing edge, a word, trailing text ("51.6x"), a top below the bottom,
  // and a latitude beyond 90. Further rows show that toffset must be whole, that buffercount
  // starts at 1, and that buffertime must be given and not be negative. The last row has
  // acceptable fields, so the route alone causes its 400.
  const Case cases[] = {
      {Route::Auth, "software=HLCR_10.9.4", 404},
      {Route::Auth, "license=&software=HLCR_10.9.4", 404},
      {Route::LocationTraffic, "GUID=other&" + kBox + "&" + traffic, 401},
      {Route::LocationTraffic, kBox + "&" + traffic, 401},
      {Route::Weather, "querytype=locwx&toffset=0&lat=51.4&lon=-0.4&alt=0&airports=EGLL", 401},
      {Route::ParkedTraffic, "GUID=" + kGuid + "&" + kBox, 400},  // no toffset
      {Route::LocationTraffic, "GUID=" + kGuid + "&top=51.6&bottom=51.3&left=-0.6&" + traffic, 400},
      {Route::LocationTraffic, "GUID=" + kGuid + "&top=north&bottom=51.3&left=-0.6&right=-0.3&" + traffic, 400},
      {Route::LocationTraffic, "GUID=" + kGuid + "&top=51.6x&bottom=51.3&left=-0.6&right=-0.3&" + traffic, 400},
      {Route::LocationTraffic, "GUID=" + kGuid + "&top=51.3&bottom=51.6&left=-0.6&right=-0.3&" + traffic, 400},
      {Route::LocationTraffic, "GUID=" + kGuid + "&top=91&bottom=51.6&left=-0.6&right=-0.3&" + traffic, 400},
      {Route::LocationTraffic, "GUID=" + kGuid + "&" + kBox + "&querytype=locationtraffic&toffset=1.5", 400},
      {Route::BufferedTraffic, "GUID=" + kGuid + "&" + kBox + "&" + traffic + "&buffercount=0&buffertime=6", 400},
      {Route::BufferedTraffic, "GUID=" + kGuid + "&" + kBox + "&" + traffic + "&buffercount=5&buffertime=-6", 400},
      {Route::BufferedTraffic, "GUID=" + kGuid + "&" + kBox + "&" + traffic + "&buffercount=5", 400},
      {Route::NearestMetar, "GUID=" + kGuid + "&toffset=0&lat=north&lon=-0.4", 400},
      {Route::Weather, "GUID=" + kGuid + "&querytype=locwx&toffset=0&lat=51.4&lon=-0.4&airports=EGLL", 400},
      {Route::UnknownTraffic, "GUID=" + kGuid + "&" + kBox + "&querytype=flighttraffic&toffset=0", 400},
  };
  for (const Case& one : cases) {
    // Names the request body in a failure message, since the rows share the same checks.
    SCOPED_TRACE(one.body);
    const json reply = ask(one.route, one.body);
    EXPECT_EQ(reply["status"], one.status);
    // A refusal carries a text and leaves out "data" altogether, so a client cannot take it for an
    // empty area.
    EXPECT_TRUE(reply["message"].is_string());
    EXPECT_FALSE(reply.contains("data"));
  }
}

// Through the server: the scenario answers once no scripted reply is left.
TEST(ScenarioServer, AnswersOverHttpAfterTheScriptedReplies) {
  hcy::standin::ServiceStandin server;
  // Held by a shared pointer because the server's responders use the service beyond the call that
  // installs them.
  auto service = std::make_shared<const ScenarioService>(
      lf_scenario(), ScenarioClock{.startEpoch = kStart, .startOffset = kStartOffset});
  // The time comes from a function, and a fixed one makes the timestamp in the HTTP reply
  // predictable.
  hcy::standin::gf_serveScenario(server, service, [] { return kNow; });
  // A queued reply is used up by one request: the first post gets 406 and the second one the
  // scenario.
  server.queueReply(Route::LocationTraffic, Reply{.body = hcy::standin::gf_statusReply(406, "busy").dump()});
  std::vector<std::string> observed;
  // Records the route, HTTP status and body size of each exchange. The lambda refers to the local
  // list, which must outlive the requests.
  server.setRequestObserver([&observed](const CapturedRequest& request, int httpStatus, std::string_view body) {
    observed.push_back(fmt::format("{} {} {}", hcy::standin::gf_routeName(request.route), httpStatus, body.size()));
  });
  server.start();
  httplib::Client client(server.baseUrl());
  const std::string body = fmt::format("GUID={}&{}&querytype=locationtraffic&toffset=0", kGuid, kBox);
  // A failed connection gives a null JSON value, so the status comparisons below fail with a
  // message.
  const auto status = [&client, &body] {
    const httplib::Result result = client.Post("/v4/traffic", body, "application/x-www-form-urlencoded");
    return result ? json::parse(result->body) : json();
  };
  EXPECT_EQ(status()["status"], 406);
  const json reply = status();
  EXPECT_EQ(reply["status"], 200);
  EXPECT_EQ(reply["data"].size(), 3u);
  EXPECT_EQ(reply["data"]["4ca001"][live::timestamp], kNow);
  // Without its responder the route falls back to its default reply.
  server.setResponder(Route::LocationTraffic, {});
  EXPECT_TRUE(status()["data"].empty());
  // The server is stopped before the recorded exchanges are read.
  server.stop();
  // One entry for each of the three posts: the queued reply, the scenario's reply and the default
  // reply.
  ASSERT_EQ(observed.size(), 3u);
  // The HTTP status recorded for the queued reply is 200, because its 406 sits in the body.
  EXPECT_EQ(observed[0],
            fmt::format("location traffic 200 {}", hcy::standin::gf_statusReply(406, "busy").dump().size()));
}

// The bundled scenario: traffic on the move around Heathrow as the stand-in
// starts, parked aircraft on the stands.
TEST(BundledScenario, HasTrafficAroundHeathrowAtItsStart) {
  // Found from the source tree, so the result does not depend on the folder the tests run in.
  const std::filesystem::path file = hcy::test::gf_sourceTree() / "tools" / "scenario" / "egll.json";
  const Scenario scenario = hcy::standin::gf_loadScenario(file);
  EXPECT_EQ(scenario.airport.icao, "EGLL");
  EXPECT_GE(scenario.aircraft.size(), 15u);
  // Uses the file's own start offset, so a request at kStart falls on the moment the scenario
  // begins to play.
  const ScenarioService service(scenario, ScenarioClock{.startEpoch = kStart, .startOffset = scenario.startOffset});
  // The box the client asks for around a user at terminal 5 at a range of 10 nm.
  const std::string box = "top=51.64&bottom=51.30&left=-0.76&right=-0.22";
  CapturedRequest request;
  request.fields = hcy::standin::gf_splitFormBody(
      fmt::format("GUID={}&{}&querytype=locationtraffic&toffset=0&buffercount=5&buffertime=6", kGuid, box));
  const json buffered = json::parse(service.answer(Route::BufferedTraffic, request, kStart).body)["data"];
  int airborne = 0;
  int onGround = 0;
  for (const auto& [hexId, entry] : buffered.at("buffer_0").items()) {
    // Flat-earth distance from the user's position. Longitude differences shrink by the cosine of
    // the latitude, 0.8983 radians being about 51.47 degrees, and a degree is 60 nm. An aircraft
    // 0.1 degrees due north is 6 nm away.
    const double distanceNm = std::hypot(entry[live::latitude].get<double>() - 51.4713,
                                         (entry[live::longitude].get<double>() + 0.4880) * std::cos(0.8983)) *
                              60.0;
    // Stricter than the box, whose corners are about 14 nm from the user: the bundled aircraft
    // must lie within the circle.
    EXPECT_LT(distanceNm, 10.5) << hexId;
    // Aircraft on the ground are reported with altitude 0, so a value above zero counts as
    // airborne.
    ++(entry[live::altitude].get<double>() > 0.0 ? airborne : onGround);
  }
  EXPECT_GE(airborne, 2);
  EXPECT_GE(onGround, 3);
  // The older buffers reach back 24 seconds, so the scenario needs traffic before its start offset
  // as well.
  for (int k = 1; k < 5; ++k) {
    EXPECT_FALSE(buffered.at("buffer_" + std::to_string(k)).empty()) << k;
  }
  // The request object is used again with new fields; parked aircraft are asked for in a smaller
  // box around the airport.
  request.fields = hcy::standin::gf_splitFormBody(
      fmt::format("GUID={}&top=51.52&bottom=51.42&left=-0.54&right=-0.38&querytype=parkedtraffic&toffset=0", kGuid));
  EXPECT_GE(json::parse(service.answer(Route::ParkedTraffic, request, kStart).body)["data"].size(), 3u);
}

}  // namespace
