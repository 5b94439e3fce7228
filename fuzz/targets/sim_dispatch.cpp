// The messages of the simulator as the dispatch receives them: any message
// id and any size. The input is a run of messages, each as SimConnect hands
// it over: its first DWORD (dwSize) is also the size given to the dispatch,
// cut to what the input still holds. Each message lies in an allocation of
// exactly its size, so a read past it is an AddressSanitizer report.
#include <windows.h>

#include <SimConnect.h>

#include <cstring>
#include <memory>

#include "core/parameters.h"
#include "core/replay_clock.h"
#include "core/run_flags.h"
#include "core/thread_role.h"
#include "engine/engine_housekeeping.h"
#include "engine/sim_client.h"
#include "engine/sim_dispatch.h"
#include "engine/sim_requests.h"
#include "sandbox.h"

namespace {

void lf_noExit(int /*reason*/, int /*delaySeconds*/) {}

// Each input starts from, and leaves, the state the restart's reset gives;
// the reset runs on the exit's thread.
void lf_resetAsTheRestartDoes() {
  const hcy::ThreadRoleScope reset(hcy::ThreadRole::kFinalExit);
  gf_resetSimLink();
  gf_resetTrafficEngine();
}

}  // namespace

void hcy::fuzz::setUp() { g_simExitRequest = lf_noExit; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hcy::fuzz::Input input;
  lf_resetAsTheRestartDoes();
  const hcy::ThreadRoleScope link(hcy::ThreadRole::kSimConnect);
  g_frameCount = 0;
  g_rtProfessional = (size % 2) == 0;
  MSFS_2020.value = (size % 3) != 0;
  // Creations under way whose callsigns the new objects may carry.
  g_pendingCreates = {{7, 0x4CA123, "EIN12"}, {8, 0x3C6675, "DLH4"}, {9, 42, "STAT1*"}};
  std::size_t at = 0;
  while (size - at >= sizeof(DWORD)) {
    DWORD length = 0;
    std::memcpy(&length, data + at, sizeof length);
    const std::size_t bytes = std::min<std::size_t>(length, size - at);
    if (bytes < sizeof(DWORD)) {
      break;
    }
    const std::unique_ptr<char[]> message(new char[bytes]);
    std::memcpy(message.get(), data + at, bytes);
    gf_simDispatch(reinterpret_cast<SIMCONNECT_RECV*>(message.get()), static_cast<DWORD>(bytes), nullptr);
    at += bytes;
  }
  try {
    gf_rethrowDispatchException();
  } catch (const std::exception&) {
    // A user error raised by a message (another simulator, a version
    // mismatch): the SimConnect thread ends the run with it.
  }
  g_pendingCreates.clear();
  lf_resetAsTheRestartDoes();
  return 0;
}
