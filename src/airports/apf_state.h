// State of the park airport's loaded airport file: its header, its quality
// factors, whether it is handmade, its parked-traffic week figure and the
// loaded flag.
//
// Written by the park airport's load (main loop) and its unload (main loop,
// or the exit) through the functions below; g_apfLoaded is atomic because
// the per-second schedule and the Traffic Reader read it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// What the load of an airport file hands back besides the stands.
struct ApfHeader {
  std::string airport_name;
  std::string publisher;
  std::int32_t altitude = 0;  // feet
};

// The two quality factors of an airport file in one word: the real options'
// factor in the low 32 bits, the soft options' in the high 32 bits; -1 in a
// half means the factor is not available.
struct ApfQuality {
  std::uint64_t value = pack(-1, -1);

  constexpr ApfQuality() = default;
  constexpr ApfQuality(std::int32_t qfReal, std::int32_t qfSoft) : value(pack(qfReal, qfSoft)) {}

  constexpr std::int32_t real() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }
  constexpr std::int32_t soft() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value >> 32)); }

  friend constexpr bool operator==(ApfQuality, ApfQuality) = default;

 private:
  static constexpr std::uint64_t pack(std::int32_t qfReal, std::int32_t qfSoft) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(qfSoft)) << 32) |
           static_cast<std::uint32_t>(qfReal);
  }
};

extern std::atomic<bool> g_apfLoaded;  // the park airport's airport file is loaded
extern bool g_apfHandmade;             // its learned file replaces the archived file as a whole
// The loaded file is no longer taken as handmade (a new load starts, or the airport goes).
void gf_forgetApfHandmade();
extern std::atomic<int> g_rtTrafficWeek;  // RT_traffic_week of its file; 0 when absent (the window reads it)
extern ApfHeader g_parkApfHeader;
extern ApfQuality g_parkApfQuality;

// The load's last step marks the file loaded; a broken file and the unload
// mark it not loaded.
void gf_noteApfLoaded();
void gf_forgetApfLoaded();
// RT_traffic_week of the file being loaded; 0 when the airport is left.
void gf_setRtTrafficWeek(int week);
// The header and the quality factors of the load just done: what its read
// filled in, empty and "not available" for what it did not reach.
void gf_keepParkApf(const ApfHeader& header, ApfQuality quality);
