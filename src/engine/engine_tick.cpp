#include "engine/engine_tick.h"

std::atomic<std::int32_t> g_engineTicks{0};
std::deque<std::uint32_t> g_removeIdQueue;
std::uint32_t g_lookupObjectId = 0;
