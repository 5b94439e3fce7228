#include "app/final_exit.h"

#include <fmt/format.h>

#include "app/run_flags.h"
#include "core/log.h"

// Until the readers, the engine and the simulator link exist, an exit only
// records its reason in the log.
void FinalExit(int /*delaySeconds*/) {
  gf_logString(fmt::format("Exiting: {}", gf_exitReasonText(g_exitReason)));
}
