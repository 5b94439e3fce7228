// The least form of these names until their own code lands.
#include "airports/interim_window.h"

std::atomic<int> g_tbloCount{0};
std::atomic<bool> g_airportScanSucceeded{false};

