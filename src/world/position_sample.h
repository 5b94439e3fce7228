// One timed position of a live aircraft: where it must be at which engine
// tick. Its fields are, in order and type, the tail of a feed record, so a new
// sample is a plain copy of that part of the record.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct PositionSample {
  double lat = 0.0;  // degrees
  double lon = 0.0;  // degrees
  double bank = 0.0;  // radians, from the feed's roll angle
  bool hasBank = false;  // the feed gave a roll angle
  double heading = 0.0;  // true heading, radians
  bool headingValid = false;  // the feed gave a true heading
  double altitude = 0.0;       // feet, 0 on the ground
  double groundSpeed = 0.0;    // knots
  double track = 0.0;          // degrees
  double verticalSpeed = 0.0;  // feet per minute
  double trueAirspeed = 0.0;   // knots
  std::int32_t dueTick = 0;    // engine tick (10 ms) at which the aircraft must be here
  bool airborne = false;  // in the air (altitude above 0)
  bool stop = false;  // the aircraft stands still here
  bool adsbHeading = false;  // the heading came from an ADS-B source
};

// Where the sample puts the aircraft.
inline LatLon gf_samplePlace(const PositionSample& sample) { return {sample.lat, sample.lon}; }
