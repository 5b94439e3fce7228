// A parked-traffic reply: every entry of "data" under its hex id through
// processLine(key) into the parked records.
#include <optional>
#include <string>

#include "core/thread_role.h"
#include "fake_curl.h"
#include "feed/rt_client.h"
#include "program_state.h"
#include "sandbox.h"

void hcy::fuzz::setUp() {
  runClockFast();
  loadTestDbase();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::serveFeedReply("/v4/traffic", data, size);
  // Fetched as the fetch thread does, parsed as the main loop does.
  std::optional<std::string> reply;
  {
    const hcy::ThreadRoleScope fetch(hcy::ThreadRole::kParkedFetch);
    g_trafficClient.fetchParkedTraffic(reply);
  }
  if (reply) {
    int status = 0;
    g_trafficClient.parseParkedTraffic(*reply, status);
  }
  return 0;
}
