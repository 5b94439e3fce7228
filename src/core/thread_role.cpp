#include "core/thread_role.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/log.h"

namespace hcy {

namespace {

thread_local ThreadRole t_threadRole = ThreadRole::kNone;

}  // namespace

const char* threadRoleName(ThreadRole role) {
  switch (role) {
    case ThreadRole::kNone:
      return "a thread without a role";
    case ThreadRole::kGui:
      return "the GUI thread";
    case ThreadRole::kMainLoop:
      return "the main loop";
    case ThreadRole::kSimConnect:
      return "the SimConnect thread";
    case ThreadRole::kTrafficReader:
      return "the Traffic Reader";
    case ThreadRole::kWeatherReader:
      return "the Weather Reader";
    case ThreadRole::kParkedFetch:
      return "the parked-traffic fetch";
    case ThreadRole::kFinalExit:
      return "the FinalExit thread";
    case ThreadRole::kScanTask:
      return "a scan task";
  }
  return "an unknown thread";
}

ThreadRole currentThreadRole() { return t_threadRole; }

ThreadRoleScope::ThreadRoleScope(ThreadRole role) : previous_(t_threadRole) { t_threadRole = role; }

ThreadRoleScope::~ThreadRoleScope() { t_threadRole = previous_; }

void reportWrongThread(CheckPlace place, ThreadRole owner, ThreadRole alsoOwner) {
  std::string owners = threadRoleName(owner);
  if (alsoOwner != owner) {
    owners += fmt::format(" or {}", threadRoleName(alsoOwner));
  }
  const std::string text =
      fmt::format("Wrong thread: {} ({}:{}) belongs to {}, called on {}", place.function, place.file, place.line, owners,
                  threadRoleName(t_threadRole));
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  gf_logError(text);
  std::abort();
}

}  // namespace hcy
