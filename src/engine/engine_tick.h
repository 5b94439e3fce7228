// The engine's 100 Hz tick: its counter and the state it keeps between ticks.
//
// Minimal for now: the counter, the removal queue and the callsign lookup's
// result; the tick itself comes with the engine housekeeping.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

// Engine ticks of 10 ms since the process started; written by the main loop,
// read by the Traffic Reader when it gives a batch its due ticks.
extern std::atomic<std::int32_t> g_engineTicks;

// Object ids to remove from the simulator; the tick hands one over every 10
// ticks. Main-loop thread.
extern std::deque<std::uint32_t> g_removeIdQueue;

// The object id that the callsign lookup shows in the window; 0 = none.
// Main-loop thread.
extern std::uint32_t g_lookupObjectId;
