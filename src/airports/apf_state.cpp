#include "airports/apf_state.h"

std::atomic<bool> g_apfLoaded{false};
bool g_apfHandmade = false;
std::atomic<int> g_rtTrafficWeek{0};
ApfHeader g_parkApfHeader;
ApfQuality g_parkApfQuality;

void gf_forgetApfHandmade() { g_apfHandmade = false; }
