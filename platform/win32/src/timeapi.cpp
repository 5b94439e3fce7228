#include <timeapi.h>

#include <map>
#include <mutex>

#include "win32_standin_base.h"

namespace {

std::mutex g_periodMutex;
std::map<UINT, int> g_openPeriods;  // period in ms -> begins not yet ended

}  // namespace

MMRESULT WINAPI timeBeginPeriod(UINT uPeriod) {
  if (uPeriod == 0) {
    return TIMERR_NOCANDO;
  }
  std::lock_guard lock(g_periodMutex);
  ++g_openPeriods[uPeriod];
  return TIMERR_NOERROR;
}

MMRESULT WINAPI timeEndPeriod(UINT uPeriod) {
  std::lock_guard lock(g_periodMutex);
  const auto found = g_openPeriods.find(uPeriod);
  if (found == g_openPeriods.end()) {
    return TIMERR_NOCANDO;
  }
  if (--found->second == 0) {
    g_openPeriods.erase(found);
  }
  return TIMERR_NOERROR;
}

namespace win32_standin {

int openTimerPeriods() {
  std::lock_guard lock(g_periodMutex);
  int open = 0;
  for (const auto& [period, count] : g_openPeriods) {
    open += count;
  }
  return open;
}

}  // namespace win32_standin
