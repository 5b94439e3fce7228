#include "standin/scenario_service.h"

#include "standin/service_replies.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

namespace hcy::standin {

namespace {

// Transponders send pressure altitude, which the client corrects with the
// local QNH at 30 ft per hPa; the stand-in undoes that correction.
constexpr double lf_feetPerHectopascal = 30.0;
// The service's limits are its own; these only keep a faulty request from
// asking for an absurd amount of work.
constexpr int lf_maxBufferCount = 20;
// Together the two limits let a buffered request reach back at most 19 × 600 = 11400 s, since the
// newest snapshot has age 0.
constexpr int lf_maxBufferTime = 600;  // s

// A request field that is not what it must be; becomes a 400 reply.
struct FieldFault {
  // Sent to the client after "parameter fault: ", so it should name the field.
  std::string text;
};

// Sets the body alone. Faults are reported through the status that gf_statusReply is given, not
// through another member of Reply.
Reply lf_reply(const json& body) { return Reply{.body = body.dump()}; }

Reply lf_parameterFault(const std::string& text) { return lf_reply(gf_statusReply(400, "parameter fault: " + text)); }

std::string lf_field(const CapturedRequest& request, const char* name) {
  std::optional<std::string> value = request.field(name);
  if (!value) {
    throw FieldFault{fmt::format("\"{}\" is missing", name)};
  }
  return *value;
}

// std::from_chars ignores the locale and stops at the first character that does not fit, so `end`
// must be the end of the text or "12x" would pass as 12. It also accepts "inf" and "nan", which
// the finite test refuses.
double lf_numberField(const CapturedRequest& request, const char* name) {
  const std::string text = lf_field(request, name);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    throw FieldFault{fmt::format("\"{}\" is not a number", name)};
  }
  return value;
}

// "5.0" is refused because parsing stops at the point; a value too large for int sets `error` and
// gets the same message.
int lf_integerField(const CapturedRequest& request, const char* name) {
  const std::string text = lf_field(request, name);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    throw FieldFault{fmt::format("\"{}\" is not a whole number", name)};
  }
  return value;
}

void lf_checkLatLon(double latitude, double longitude, const char* what) {
  if (latitude < -90.0 || latitude > 90.0 || longitude < -180.0 || longitude > 180.0) {
    throw FieldFault{fmt::format("{} lies outside the globe", what)};
  }
}

Box lf_box(const CapturedRequest& request) {
  Box box;
  box.top = lf_numberField(request, "top");
  box.bottom = lf_numberField(request, "bottom");
  box.left = lf_numberField(request, "left");
  box.right = lf_numberField(request, "right");
  lf_checkLatLon(box.top, box.left, "the box");
  // Two opposite corners are enough to range-check all four edges. A left edge east of the right
  // one is no fault, as Box::contains reads it as a box across the antimeridian.
  lf_checkLatLon(box.bottom, box.right, "the box");
  if (box.bottom > box.top) {
    throw FieldFault{"\"bottom\" lies north of \"top\""};
  }
  return box;
}

// Without "maxcount" the service names only the nearest station, as one
// object; with it, a list of at most that many stations. The scenario knows
// one station.
Reply lf_nearestMetar(const Scenario& scenario, const CapturedRequest& request) {
  if (!request.field("maxcount")) {
    return lf_reply(gf_nearestMetarReply(scenario.airport.metarStation));
  }
  // The count is only checked, not used further: a list of one station satisfies every limit of 1
  // or more.
  if (lf_integerField(request, "maxcount") < 1) {
    throw FieldFault{"\"maxcount\" must be 1 or more"};
  }
  return lf_reply(gf_nearestMetarListReply({scenario.airport.metarStation}));
}

// One snapshot of the traffic inside the box: hex id → live array.
json lf_liveData(const Scenario& scenario, const Box& box, double scenarioTime, double timestamp) {
  json data = json::object();
  // With QNH 1009 this is (1009 - 1013) × 30 = -120 ft, so an aircraft at 3200 ft is sent as 3320.
  const double qnhCorrection = (scenario.airport.qnh - 1013) * lf_feetPerHectopascal;
  for (const ScenarioAircraft& aircraft : scenario.aircraft) {
    const std::optional<AircraftState> state = gf_stateAt(aircraft, scenarioTime);
    // Skips aircraft whose track has not begun or has ended, as well as those outside the box.
    if (!state || !box.contains(state->latitude, state->longitude)) {
      continue;
    }
    LiveAircraft entry;
    entry.hexId = aircraft.hexId;
    entry.latitude = state->latitude;
    entry.longitude = state->longitude;
    entry.track = state->track;
    // Surface reports carry no altitude; the service sends 0 for them.
    entry.altitude = state->onGround ? 0.0 : state->altitude - qnhCorrection;
    entry.groundSpeed = state->groundSpeed;
    entry.provider = aircraft.provider;
    entry.type = aircraft.type;
    entry.registration = aircraft.registration;
    // The same instant as scenarioTime, but in epoch seconds; callers must shift both together.
    entry.timestamp = timestamp;
    entry.origin = aircraft.origin;
    entry.destination = aircraft.destination;
    entry.callsign = aircraft.callsign;
    entry.verticalSpeed = state->onGround ? 0.0 : state->verticalSpeed;
    entry.sourceKind = aircraft.sourceKind;
    // Only ADS-B reports carry the aircraft's own airspeed, attitude and
    // geometric altitude; MLAT and FLARM positions come without them.
    const bool adsb = aircraft.sourceKind.starts_with("adsb");
    const bool flarm = aircraft.provider == "T";
    // The true altitude without the QNH correction, so it differs from entry.altitude unless the
    // QNH is 1013.
    entry.altitude2 = flarm || state->onGround ? std::nullopt : std::optional<double>(state->altitude);
    entry.trueAirspeed = adsb ? std::optional<double>(state->groundSpeed) : std::nullopt;  // still air
    entry.roll = adsb ? std::optional<double>(state->roll) : std::nullopt;
    entry.heading = adsb ? std::optional<double>(state->heading) : std::nullopt;
    entry.category = aircraft.category;
    data[aircraft.hexId] = gf_liveEntry(entry);
  }
  return data;
}

json lf_parkedData(const Scenario& scenario, const ScenarioClock& clock, const Box& box, double scenarioTime) {
  json data = json::object();
  for (const ScenarioParked& parked : scenario.parked) {
    // An aircraft last seen at second 600 is left out until scenario time gets there, so a request
    // shifted into the past does not show it too early.
    if (parked.seen > scenarioTime || !box.contains(parked.latitude, parked.longitude)) {
      continue;
    }
    const ParkedAircraft entry{.hexId = parked.hexId,
                               .latitude = parked.latitude,
                               .longitude = parked.longitude,
                               .stand = scenario.airport.icao + "_" + parked.stand,
                               .type = parked.type,
                               .registration = parked.registration,
                               .seen = static_cast<std::int64_t>(std::floor(clock.epochOf(parked.seen))),
                               .callsign = parked.callsign};
    data[parked.hexId] = gf_parkedEntry(entry);
  }
  return data;
}

}  // namespace

ScenarioService::ScenarioService(Scenario scenario, ScenarioClock clock, ScenarioServiceOptions options)
    : scenario_(std::move(scenario)), clock_(clock), options_(options) {}

// The order of the checks matters. Login comes before the GUID test because a client has no GUID
// until it has logged in, and an unknown query type gets its 400 whether or not the GUID is right.
Reply ScenarioService::answer(Route route, const CapturedRequest& request, double now) const {
  try {
    if (route == Route::Auth) {
      if (request.field("license").value_or("").empty()) {
        return lf_reply(gf_statusReply(404, "license not recognised"));
      }
      return lf_reply(gf_authReply({.status = 200,
                                    .rrl = options_.rrl,
                                    .wrrl = options_.wrrl,
                                    .type = scenario_.account == AccountType::Professional ? 2 : 1}));
    }
    if (route == Route::UnknownTraffic) {
      return lf_parameterFault("unknown querytype");
    }
    // A missing field compares unequal too, so it gets the same 401 as a wrong one.
    if (request.field("GUID") != standinGuid) {
      return lf_reply(gf_statusReply(401, "GUID not valid, log in again"));
    }
    switch (route) {
      case Route::Deauth:
        return lf_reply(gf_deauthReply());
      case Route::NearestMetar:
      case Route::Weather: {
        // Called only for the check: a missing or malformed field gives a 400, but the value is
        // dropped, since the scenario's weather depends on neither time nor place.
        lf_integerField(request, "toffset");
        lf_checkLatLon(lf_numberField(request, "lat"), lf_numberField(request, "lon"), "the position");
        if (route == Route::NearestMetar) {
          return lf_nearestMetar(scenario_, request);
        }
        lf_integerField(request, "alt");
        if (options_.placeholderWeather) {
          return lf_reply(gf_placeholderWeatherReply(options_.wrrl));
        }
        return lf_reply(gf_weatherReply(scenario_.airport.qnh, 200, options_.wrrl, scenario_.airport.metarStation));
      }
      // Only the three traffic routes with a known query type get here; login and unknown queries
      // have returned above.
      default:
        return traffic(route, request, now);
    }
  } catch (const FieldFault& fault) {
    // Also catches faults thrown inside traffic, because that call is made within the try block.
    return lf_parameterFault(fault.text);
  }
}

Reply ScenarioService::traffic(Route route, const CapturedRequest& request, double now) const {
  const Box box = lf_box(request);
  const int toffset = lf_integerField(request, "toffset");  // minutes
  // A positive offset looks back. With a start offset of 240, a request made 60 s after the start
  // with toffset 1 sees scenario second 60 - 60 + 240 = 240.
  const double requestTime = now - toffset * 60.0;
  const double scenarioTime = clock_.scenarioTime(requestTime);
  if (route == Route::ParkedTraffic) {
    return lf_reply(gf_parkedTrafficReply(lf_parkedData(scenario_, clock_, box, scenarioTime)));
  }
  if (route == Route::LocationTraffic) {
    return lf_reply(gf_trafficReply(lf_liveData(scenario_, box, scenarioTime, requestTime), 200, options_.rrl));
  }
  // Read only now, so parked and location requests need not carry the buffer fields.
  const int count = lf_integerField(request, "buffercount");
  const int spacing = lf_integerField(request, "buffertime");  // s
  if (count < 1 || count > lf_maxBufferCount) {
    throw FieldFault{fmt::format("\"buffercount\" must lie in 1..{}", lf_maxBufferCount)};
  }
  if (spacing < 1 || spacing > lf_maxBufferTime) {
    throw FieldFault{fmt::format("\"buffertime\" must lie in 1..{}", lf_maxBufferTime)};
  }
  std::vector<json> buffers;
  for (int k = 0; k < count; ++k) {
    // Snapshots run from newest to oldest: count 3 and spacing 10 give ages 0, 10 and 20 s. Age is
    // taken from both times so that each entry's timestamp matches its position.
    const double age = static_cast<double>(k) * spacing;
    buffers.push_back(lf_liveData(scenario_, box, scenarioTime - age, requestTime - age));
  }
  return lf_reply(gf_bufferedTrafficReply(std::move(buffers), 200, options_.rrl));
}

double gf_epochNow() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(sinceEpoch).count();
}

// An empty `now` means the system clock; a caller can pass its own function to control the time.
// Each responder holds a copy of the shared pointer, which keeps the service alive as long as the
// responder exists.
void gf_serveScenario(ServiceStandin& server, std::shared_ptr<const ScenarioService> service,
                      std::function<double()> now) {
  if (!now) {
    now = gf_epochNow;
  }
  for (const Route route : {Route::Auth, Route::Deauth, Route::NearestMetar, Route::Weather, Route::BufferedTraffic,
                            Route::LocationTraffic, Route::ParkedTraffic, Route::UnknownTraffic}) {
    // The route is captured by value because the loop variable is gone by the time a request
    // arrives.
    server.setResponder(route, [service, now, route](const CapturedRequest& request) {
      return service->answer(route, request, now());
    });
  }
}

}  // namespace hcy::standin
