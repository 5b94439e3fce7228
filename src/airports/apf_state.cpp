#include "airports/apf_state.h"

std::atomic<bool> g_apfLoaded{false};
