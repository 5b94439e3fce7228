// Week slots and half-hour sets: the units in which the parking model counts
// stand occupancy (7 days × 48 half hours = 336 slots a week), all in UTC.
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kSlotsPerDay = 48;
inline constexpr int kSlotsPerWeek = 336;

// One 64-bit word: the weekday 1..7 (1 Monday, 7 Sunday; 0 no valid day) in
// the low 32 bits, the half-hour slot 0..47 of that day in the high 32 bits.
struct WeekSlot {
  std::uint64_t value = 0;

  constexpr WeekSlot() = default;
  constexpr WeekSlot(std::uint32_t weekday, std::uint32_t slot)
      : value((static_cast<std::uint64_t>(slot) << 32) | weekday) {}

  constexpr std::uint32_t weekday() const { return static_cast<std::uint32_t>(value & 0xFFFFFFFFu); }
  constexpr std::uint32_t slot() const { return static_cast<std::uint32_t>(value >> 32); }

  friend constexpr bool operator==(WeekSlot, WeekSlot) = default;
};

// The current week slot, refreshed by the engine tick and read by the
// parking code.
extern std::atomic<WeekSlot> g_nowSlot;

// Weekday and half-hour slot of one reading of the clock of gf_clockEpoch.
WeekSlot gf_weekSlotNow();

// Half hours from the earlier of the two slots to the later. Only Sunday to
// Monday wraps round the week: a Monday is later than a Sunday, while a
// Monday and a Saturday compare within the week.
int gf_weekSlotDistance(WeekSlot a, WeekSlot b);

// The 48 half hours of one day, bit i for slot i. set() and test() with a
// slot outside 0..47 throw std::out_of_range.
using HalfHourSet = std::bitset<kSlotsPerDay>;

// Reads a comma list of slots such as "14,15,16". Each item is read like a
// C++ string-to-int conversion (leading blanks and a sign allowed, reading
// stops at the first non-digit). At the first bad item it logs
// "===> exception <reason> in lf_hours2bitset" and returns the slots read
// before it. Shared with the airport files and the tests.
HalfHourSet gf_hours2bitset(std::string_view text);

// The set slots in rising order, comma separated, no blanks; "" when empty.
std::string gf_bitset2hours(const HalfHourSet& hours);
