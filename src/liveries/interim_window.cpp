// The least form of these names until their own code lands.
#include "liveries/interim_window.h"

std::atomic<bool> g_liveriesProcessed{false};

void gf_clearLiveryIndex() {}
