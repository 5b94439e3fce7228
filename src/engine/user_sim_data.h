// The simulator's once-a-second block about the user aircraft (96 bytes),
// as the SimConnect thread last received it.
//
// Minimal for now: the block and its lock. The SimConnect thread writes it
// under g_userSimDataMutex; other threads take a copy under the same lock.
#pragma once

#include <cstdint>
#include <mutex>

struct UserSimData {
  double latitude = 0.0;   // degrees
  double longitude = 0.0;  // degrees
  double pitch = 0.0;      // radians
  double bank = 0.0;       // radians
  double heading = 0.0;    // true heading, radians
  double altitude = 0.0;   // feet
  double altitudeAboveGround = 0.0;  // feet
  double groundVelocity = 0.0;       // knots
  std::int64_t zuluTime = 0;         // seconds of the day
  std::int64_t zuluDayOfYear = 0;    // 1 = 1 January
  std::int64_t zuluYear = 0;
  std::int64_t lightStates = 0;
};
static_assert(sizeof(UserSimData) == 96);

extern std::mutex g_userSimDataMutex;
extern UserSimData g_userSimData;  // guarded by g_userSimDataMutex
