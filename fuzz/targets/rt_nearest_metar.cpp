// A nearest-METAR reply: the station the weather requests then name.
#include "fake_curl.h"
#include "feed/rt_client.h"
#include "program_state.h"
#include "sandbox.h"

void hcy::fuzz::setUp() { runClockFast(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::serveFeedReply("/v4/nearestmetar", data, size);
  int status = 0;
  g_weatherClient.nearestMetar(status);
  return 0;
}
