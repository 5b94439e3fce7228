#include "core/random.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

TEST(Jitter, AddsOrSubtractsThePercentByTheParityOfTheDraw) {
  g_threadRng.seed(2024);
  std::mt19937 reference(2024);
  std::set<double> seen;
  for (int i = 0; i < 200; ++i) {
    const double expected = reference() % 2 == 0 ? 110.0 : 90.0;
    const double value = gf_jitter(100.0, 10.0);
    EXPECT_EQ(value, expected);
    seen.insert(value);
  }
  EXPECT_EQ(seen, (std::set<double>{90.0, 110.0}));
}

TEST(Jitter, NoPercentLeavesTheValueButStillDraws) {
  g_threadRng.seed(7);
  std::mt19937 reference(7);
  for (double percent : {0.0, -5.0}) {
    EXPECT_EQ(gf_jitter(100.0, percent), 100.0);
    reference();
  }
  EXPECT_EQ(g_threadRng(), reference());
}

TEST(ThreadRng, EachThreadHasItsOwnGenerator) {
  g_threadRng.seed(99);
  std::uint32_t otherFirst = 0;
  std::uint32_t otherSeeded = 0;
  std::thread other([&] {
    otherFirst = g_threadRng();  // seeded from the random device, not from 99
    g_threadRng.seed(99);
    otherSeeded = g_threadRng();
    g_threadRng();
  });
  other.join();
  // The other thread's draws did not advance this thread's generator.
  std::mt19937 reference(99);
  const std::uint32_t first = reference();
  EXPECT_EQ(otherSeeded, first);
  EXPECT_EQ(g_threadRng(), first);
  EXPECT_NE(otherFirst, first);
}

TEST(ThreadRng, FreshThreadsStartFromDifferentSeeds) {
  std::uint64_t draws[2] = {};
  for (auto& draw : draws) {
    std::thread([&draw] { draw = (static_cast<std::uint64_t>(g_threadRng()) << 32) | g_threadRng(); }).join();
  }
  EXPECT_NE(draws[0], draws[1]);
}

}  // namespace
