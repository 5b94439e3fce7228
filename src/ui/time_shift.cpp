// The time shift: the service replays its traffic as it was up to 4 weeks
// earlier. Also the parking response message, which tells the user when the
// next parking renewal will take a changed setting into account.
#include <fmt/format.h>

#include <algorithm>

#include "airports/apf_state.h"
#include "core/control_services.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/replay_clock.h"
#include "core/window_state.h"
#include "feed/rt_client.h"
#include "ui/edit_boxes.h"

namespace {

constexpr int kRenewalStep = 15;         // 1 Hz counts between renewal boundaries

}  // namespace

void gf_setTimeShift(int minutes, bool quiet) {
  minutes = std::max(0, minutes);
  gf_setTimeOffsetActive(minutes > 0);
  if (minutes > kMaxTimeShiftMinutes) {
    gf_log("Time shifting is limited to 4 weeks");
    minutes = kMaxTimeShiftMinutes;
  }
  gf_splitTimeShift(minutes);
  gf_setServiceTimeShift(minutes);
  if (minutes > 0) {
    if (!quiet) {
      g_mainWindow.setInfo(fmt::format("Time shifted {} minute{}", minutes, minutes > 1 ? "s" : ""), true);
    }
  } else {
    g_mainWindow.setInfo("Time shift = 0", true);
    for (const ParameterControl* box : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
      gf_clearControlText(box->controlId);
    }
  }
  if (quiet) {
    return;
  }
  // The aircraft belong to the main loop: its next pass takes every live and
  // static aircraft out and then asks for the parking renewal.
  gf_requestTimeShiftRemoval();
}

void gf_splitTimeShift(int minutes) {
  TIME_SHIFT_DAYS.setClamped(minutes / 1440);
  TIME_SHIFT_DAYS.save();
  TIME_SHIFT_DAYS.showValue();
  TIME_SHIFT_HOURS.setClamped((minutes - TIME_SHIFT_DAYS.value * 1440) / 60);
  TIME_SHIFT_HOURS.save();
  TIME_SHIFT_HOURS.showValue();
  TIME_SHIFT_MINS.setClamped(minutes % 60);
  TIME_SHIFT_MINS.save();
  TIME_SHIFT_MINS.showValue();
}

void gf_parkingWillRespond() {
  if (!g_apfLoaded.load()) {
    return;
  }
  gf_noteApfSettingsChanged();
  if (INITIAL_LOAD_ONLY.value) {
    g_mainWindow.clearInfo();
    return;
  }
  const int n = g_tickCounter.load();
  const int seconds = kRenewalStep * (n / kRenewalStep + 1) - n;
  g_mainWindow.setInfo(
      fmt::format("{} will respond in {} second{} ...", "HLCR", seconds, seconds > 1 ? "s" : ""), false);
  gf_requestParkingRenewal();
}
