// The service stand-in playing a scenario: every RealTraffic route answers
// from the scenario at the time of the request, as the live service answers
// from the traffic it sees.
//
// - /v4/auth: success with the scenario's account type and the configured
//   rrl/wrrl; an empty licence is not recognised (404).
// - Every other route wants the GUID the login gave (else 401) and well-formed
//   numbers in its fields (else 400 "parameter fault").
// - /v4/traffic: the aircraft inside the box at the request time, which is
//   the real time less "toffset" minutes; each entry is stamped with that
//   time. The buffered form gives "buffer_0" … "buffer_{n-1}" for
//   "buffercount" n, buffer_k at "buffertime" × k seconds before the request
//   time: buffer_0 is the newest. Parked traffic: the scenario's parked
//   aircraft inside the box that were seen by the request time.
// - /v4/weather: the scenario airport's QNH, or the placeholder reply when
//   asked to; /v4/nearestmetar: its METAR station, one object without
//   "maxcount", a list with it.
// - Entries in the real service's shape: 48 elements, the source tagged with
//   the aircraft's provider, whole-second times for providers T and F, no
//   airspeed, roll or heading for MLAT and FLARM reports; parked stands as
//   "ICAO_stand".
#pragma once

#include "standin/scenario.h"
#include "standin/service_standin.h"

#include <functional>
#include <memory>

namespace hcy::standin {

struct ScenarioServiceOptions {
  int rrl = 2000;   // ms, the pause the replies ask between traffic requests
  int wrrl = 2000;  // ms, the same for the login and the weather requests
  // Every weather reply is the service's placeholder for missing data
  // (station "UNKN"), as for a time it has no weather of.
  bool placeholderWeather = false;
};

class ScenarioService {
 public:
  ScenarioService(Scenario scenario, ScenarioClock clock, ScenarioServiceOptions options = {});

  // The reply to one request (route as the server told it apart) at real
  // epoch seconds `now`. Never throws for bad request content.
  Reply answer(Route route, const CapturedRequest& request, double now) const;

  const Scenario& scenario() const { return scenario_; }
  const ScenarioClock& clock() const { return clock_; }
  const ScenarioServiceOptions& options() const { return options_; }

 private:
  Reply traffic(Route route, const CapturedRequest& request, double now) const;

  Scenario scenario_;
  ScenarioClock clock_;
  ScenarioServiceOptions options_;
};

// Real epoch seconds from the system clock.
double gf_epochNow();

// Makes every RealTraffic route of the server answer from the scenario at
// the time `now` gives (gf_epochNow when empty). Downloads stay as they are.
void gf_serveScenario(ServiceStandin& server, std::shared_ptr<const ScenarioService> service,
                      std::function<double()> now = {});

}  // namespace hcy::standin
