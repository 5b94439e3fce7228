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
inline constexpr double kStandBandNm = gf_metresToNm(85.0);
static_assert(kStandBandNm == 0.0458963282937365);
inline constexpr double kStandBandAfterTaxiInNm = gf_metresToNm(170.0);
static_assert(kStandBandAfterTaxiInNm == 0.0917926565874730);
inline constexpr double kStandLeftNm = gf_metresToNm(200.0);
static_assert(kStandLeftNm == 0.10799136069114472);
inline constexpr double kStandStepNm = gf_metresToNm(3.0);
static_assert(kStandStepNm == 0.0016198704103671706);
inline constexpr double kShortStopNm = gf_metresToNm(22.0);
static_assert(kShortStopNm == 0.011879049676025918);
inline constexpr double kSamePlaceDegrees = 1.5e-4;
