// Random draws. Each thread has its own generator, so no draw takes a lock.
#pragma once

#include <random>

// The calling thread's generator: created on the thread's first use and
// seeded once from the system's random device. Sequences differ between
// runs; a test may call g_threadRng.seed(n) to fix its own thread's.
extern thread_local std::mt19937 g_threadRng;

// value ± value × percent / 100, the sign chosen at random; value itself when
// percent is not above 0. Draws one number on every call.
double gf_jitter(double value, double percent);
