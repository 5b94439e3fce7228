// Live motion of the engine's aircraft between the feed's samples: the
// advance at a sample, the due ticks, the per-tick integration, the ground
// curves and midpoints, leaving a stand, the end of the samples. The methods
// belong to LiveAircraft (world/aircraft_records.h); main-loop thread only.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "core/geometry.h"
#include "engine/engine_tick.h"
#include "world/position_sample.h"
#include "world/sim_data.h"

// Take-off speed by category, kt (a rotorcraft needs none).
inline constexpr std::array<double, 6> kTakeOffSpeedKt{90.0, 110.0, 140.0, 150.0, 220.0, 0.0};

// Nav, beacon, taxi and logo on; landing, strobes and cabin off.
inline constexpr LightSet kGroundLights{1, 1, 0, 1, 0, 1, 0};

// Hours of travel into engine ticks.
inline constexpr double kTicksPerHour = 60.0 * kTicksPerMinute;
static_assert(kTicksPerHour == 360000.0);
// The final leg into a stand takes at least this many ticks (1 s), however
// short.
inline constexpr std::int32_t kShortestFinalLegTicks = kTicksPerSecond;
// Ground speed, kt, from which an aircraft on the ground is on its take-off
// roll rather than taxiing.
inline constexpr double kTakeOffRollKt = 43.0;
// Due-tick windows: how far a computed due tick may lie before (early) or
// after (late) the feed's. Steady motion keeps the narrow one; the end of a
// hold, a stand left or reached and a departure widen them (late: wider for
// a departure), and each sample narrows them again by one step.
inline constexpr std::int32_t kNarrowDueWindowTicks = 10 * kTicksPerSecond;
inline constexpr std::int32_t kWideDueWindowTicks = 30 * kTicksPerSecond;
inline constexpr std::int32_t kDepartureLateDueWindowTicks = 50 * kTicksPerSecond;
inline constexpr std::int32_t kDueWindowStepTicks = kTicksPerSecond;

// A feed heading against the way a ground sample leads is a pushback only at
// towing speeds, kt.
inline constexpr double kTailFirstFastestKt = 10.0;

// The feed shows a ground aircraft moving tail first (a pushback) from R to
// T: T's own heading points more than 90° away from the way from R to T, at
// no more than towing speed.
bool gf_feedShowsTailFirst(const PositionSample& r, const PositionSample& t);

// Queues one client event for an object under g_simConnectMutex.
void gf_queueClientEvent(std::uint32_t objectId, SimClientEvent event, std::uint32_t value);
