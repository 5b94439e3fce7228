// The per-category motion constants of the engine's aircraft, one value for
// each of the six categories 0 Light, 1 Buzjets, 2 Large, 3 Heavy,
// 4 HighPerf, 5 Rotorcraft. Constant data: any thread reads them.
#pragma once

#include <array>
#include <cstdint>

#include "core/geometry.h"

inline constexpr std::size_t kCategoryCount = 6;
// The category of an aircraft type, as the data base gives it.
enum AircraftCategory : std::uint32_t {
  kLight = 0,
  kBuzjet = 1,
  kLarge = 2,
  kHeavy = 3,
  kHighPerf = 4,
  kRotorcraft = 5,
};
// Every category, in the order of their numbers.
inline constexpr std::array<AircraftCategory, kCategoryCount> kAllCategories = {kLight,    kBuzjet,   kLarge,
                                                                                kHeavy,    kHighPerf, kRotorcraft};

struct CategoryTables {
  // Ticks over which the pitch moves to the flare attitude.
  std::array<std::int32_t, kCategoryCount> flarePitchTicks;
  // Ticks over which the nose comes down and the wings level after touchdown.
  std::array<std::int32_t, kCategoryCount> derotationTicks;
  // Length of the take-off rotation countdown, ticks.
  std::array<std::int32_t, kCategoryCount> rotationTicks;
  // Divisor of the pitch step from the rotation pitch to the climb pitch.
  std::array<std::int32_t, kCategoryCount> climbPitchTicks;
  // Degrees, negative nose-up, before the jitter each aircraft gets.
  std::array<double, kCategoryCount> rotationPitchDeg;
  std::array<double, kCategoryCount> climbPitchDeg;
  // Base turn rate on the ground, radians per tick.
  std::array<double, kCategoryCount> taxiTurnRate;
  // Largest altitude gain, feet per tick.
  std::array<double, kCategoryCount> maxClimbPerTick;
  // Speed of a pull-out, a pushback and the last leg into a stand, knots.
  std::array<double, kCategoryCount> taxiInSpeed;
};

inline constexpr CategoryTables kCategoryTables{
    {250, 300, 400, 450, 150, 100},
    {250, 300, 350, 450, 150, 100},
    {100, 200, 200, 250, 100, 100},
    {200, 250, 300, 400, 200, 100},
    {-9.0, -8.0, -6.0, -5.0, -6.0, -20.0},
    {-15.0, -18.0, -16.5, -12.5, -20.0, -30.0},
    {0.15 * kDegToRad, 0.1 * kDegToRad, 0.07 * kDegToRad, 0.05 * kDegToRad, 0.1 * kDegToRad, 0.2 * kDegToRad},
    {0.5, 0.75, 0.6, 0.5, 1.0, 0.75},
    {5.0, 4.5, 4.0, 3.0, 4.5, 5.0},
};

// The table value of a category; std::out_of_range for a category above 5.
template <typename T>
const T& gf_categoryValue(const std::array<T, kCategoryCount>& table, std::uint32_t category) {
  return table.at(category);
}
