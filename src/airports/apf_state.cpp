/*
 * Keeps the loaded airport file's state in globals, whose setters, except the handmade reset,
 * check the calling thread's role before writing.
 */
#include "airports/apf_state.h"

#include "core/thread_role.h"

std::atomic<bool> g_apfLoaded{false};
bool g_apfHandmade = false;
std::atomic<int> g_rtTrafficWeek{0};
ApfHeader g_parkApfHeader;
ApfQuality g_parkApfQuality;

void gf_forgetApfHandmade() { g_apfHandmade = false; }

void gf_noteApfLoaded() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  // A thread that reads true also sees everything written before this store, so the load must set
  // its other state first.
  g_apfLoaded.store(true);
}

void gf_forgetApfLoaded() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  g_apfLoaded.store(false);
}

void gf_setRtTrafficWeek(int week) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  g_rtTrafficWeek.store(week);
}

void gf_keepParkApf(const ApfHeader& header, ApfQuality quality) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  // Plain objects, not atomics: reading them on another thread during these assignments would be a
  // data race.
  g_parkApfHeader = header;
  g_parkApfQuality = quality;
}
