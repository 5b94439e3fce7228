// State of the loaded park airport file.
//
// Minimal for now: the loaded flag alone.
#pragma once

#include <atomic>

extern std::atomic<bool> g_apfLoaded;  // the park airport's airport file is loaded
