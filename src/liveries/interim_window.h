// The least form of livery names the window calls, until their own code
// lands.
#pragma once

#include <atomic>

// The livery index has been built in this process; later start-ups skip it.
extern std::atomic<bool> g_liveriesProcessed;

// Empties the livery index so that the next start-up builds it again.
void gf_clearLiveryIndex();
