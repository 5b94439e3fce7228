// A weather reply: the QNH rules and the value published to the engine and
// the window.
#include "fake_curl.h"
#include "feed/rt_client.h"
#include "program_state.h"
#include "sandbox.h"

void hcy::fuzz::setUp() { runClockFast(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::resetFeed();
  g_weatherClient.metarAirport = "EHAM";
  hcy::fuzz::serve("/v4/weather", std::string(hcy::fuzz::asText(data, size)), 4096);
  int status = 0;
  g_weatherClient.weatherRequest(status);
  return 0;
}
