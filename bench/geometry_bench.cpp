// The engine calls these per aircraft at 100 Hz: with a few hundred aircraft
// that is tens of thousands of calls a second.
#include <benchmark/benchmark.h>

#include <array>

#include "core/geometry.h"

namespace {

// Pairs a few km to a few thousand nm apart, some across the 180° meridian.
constexpr std::array<LatLon, 8> kPoints{{{47.4581, 8.5555},
                                         {47.4647, 8.5492},
                                         {51.4700, -0.4543},
                                         {40.6413, -73.7781},
                                         {-33.9399, 151.1753},
                                         {1.3644, 103.9915},
                                         {64.0, 179.9},
                                         {65.0, -179.8}}};

void BM_DistanceNm(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    const LatLon& a = kPoints[i % kPoints.size()];
    const LatLon& b = kPoints[(i + 1) % kPoints.size()];
    benchmark::DoNotOptimize(gf_distanceNm(a, b));
    ++i;
  }
}
BENCHMARK(BM_DistanceNm);

void BM_DestinationPoint(benchmark::State& state) {
  std::size_t i = 0;
  double bearing = 0.0;
  for (auto _ : state) {
    const LatLon& start = kPoints[i % kPoints.size()];
    // A tick's worth of travel up to a long projection, in feet.
    const double distanceFeet = 5.0 + static_cast<double>(i % 64) * 1000.0;
    benchmark::DoNotOptimize(gf_destinationPoint(start, bearing, distanceFeet));
    bearing = bearing > 6.0 ? 0.0 : bearing + 0.37;
    ++i;
  }
}
BENCHMARK(BM_DestinationPoint);

}  // namespace
