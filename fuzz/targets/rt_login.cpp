// The login reply (account type, pauses, GUID, expiry into the window's
// licence text) and, with the same bytes, the logout reply.
#include "fake_curl.h"
#include "feed/rt_client.h"
#include "feed/service_key.h"
#include "program_state.h"
#include "sandbox.h"

void hcy::fuzz::setUp() { runClockFast(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  hcy::fuzz::resetFeed();
  g_weatherClient.guid.store({});
  g_rtLicenseKey = "K3yFuzz0042";
  const std::string reply(hcy::fuzz::asText(data, size));
  hcy::fuzz::serve("/v4/auth", reply, 4096);
  hcy::fuzz::serve("/v4/deauth", reply, 4096);
  int status = 0;
  g_weatherClient.authenticate(status);
  g_weatherClient.deauthenticate();
  return 0;
}
