// The way of a feed record's sample into a live aircraft's queue: the checks
// against the queued samples, the stand test of a parked aircraft, the phase
// filter of landings and take-offs, and the short stops. The methods belong
// to LiveAircraft (world/aircraft_records.h); main-loop thread, or the
// Traffic Reader's buffered merge before the main loop runs.
#pragma once

#include "world/position_sample.h"

struct LiveAircraft;

// Stand test of an aircraft parked at (or taxiing to) its stand: whether the
// feed shows it leaving. False: drop the sample.
bool gf_checkStandSample(LiveAircraft& aircraft, PositionSample& sample);

// Distances of the pipeline, nm.
inline constexpr double kStandBandNm = 0.0458963282937365;           // 85 m
inline constexpr double kStandBandAfterTaxiInNm = 0.0917926565874730;  // 170 m
inline constexpr double kStandLeftNm = 0.10799136069114472;          // 200 m
inline constexpr double kStandStepNm = 0.0016198704103671706;        // 3 m
inline constexpr double kShortStopNm = 0.011879049676025918;         // 22 m
inline constexpr double kSamePlaceDegrees = 1.5e-4;
