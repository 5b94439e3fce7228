// A whole location-traffic reply of the RealTraffic service, read by the
// Traffic Reader's location request: status, pause, every entry of "data"
// through processLine, the batch into the engine's intake slot.
#include "core/thread_role.h"
#include "engine/feed_intake.h"
#include "fake_curl.h"
#include "feed/rt_client.h"
#include "program_state.h"
#include "sandbox.h"

void hcy::fuzz::setUp() {
  runClockFast();
  loadTestDbase();
  g_trafficClient.batchIntake = intakeTrafficBatch;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::serveFeedReply("/v4/traffic", data, size);
  int status = 0;
  const hcy::ThreadRoleScope reader(hcy::ThreadRole::kTrafficReader);
  g_trafficClient.locationRequest(status);
  return 0;
}
