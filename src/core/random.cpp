#include "core/random.h"

thread_local std::mt19937 g_threadRng{std::random_device{}()};

double gf_jitter(double value, double percent) {
  const double sign = (g_threadRng() & 1u) == 0 ? 1.0 : -1.0;
  return value + sign * (percent > 0.0 ? value * percent / 100.0 : 0.0);
}
