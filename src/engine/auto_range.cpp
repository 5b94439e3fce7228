#include "engine/auto_range.h"

std::atomic<bool> g_rangeAtMinimum{false};
