// A buffered-traffic reply (the history of five snapshots the Traffic Reader
// asks for first): every buffer through processLine, each batch merged into
// the live aircraft at once.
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
  g_trafficClient.bufferTraffic(status);
  return 0;
}
