// The painting of the main window. Every text, label and indicator is drawn
// with plain GDI calls at fixed client positions; the only child windows are
// the controls. Runs on the GUI thread inside WM_PAINT.
#include <fmt/format.h>

#include <gsl/narrow>
#include <stdexcept>
#include <string>

#include "airports/airport_data.h"
#include "airports/apf_state.h"
#include "airports/addon_airport_files.h"
#include "engine/static_parking_place.h"
#include "airports/stand_learning.h"
#include "airports/parking_state.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/text.h"
#include "core/thread_role.h"
#include "core/utf.h"
#include "core/version.h"
#include "core/window_state.h"

namespace {

// Fixed by the maker; drawn at the right of the header band.
constexpr const char* kNotice = "Halcyra live traffic";

void lf_line(HDC hdc, int x0, int y0, int x1, int y1) {
  MoveToEx(hdc, x0, y0, nullptr);
  LineTo(hdc, x1, y1);
}

void lf_fill(HDC hdc, int left, int top, int right, int bottom, HBRUSH brush) {
  const RECT rect{left, top, right, bottom};
  FillRect(hdc, &rect, brush);
}

// A label beside an enabled control is black, beside a disabled one grey.
bool lf_isEnabled(const ParameterControl& control) {
  const HWND window = control.hwnd;
  return window != nullptr && IsWindowEnabled(window) != FALSE;
}

}  // namespace

void MainWindow::textOut(int x, int y, std::string_view text, COLORREF colour) {
  SetTextColor(hdc, colour);
  try {
    const std::wstring units = gf_utf8ToUtf16(text);
    TextOutW(hdc, x, y, units.c_str(), gsl::narrow<int>(units.size()));
  } catch (const win32::Utf8ConversionException& e) {
    gf_logString(fmt::format("{} conversion exception {}, error code: {}", text, e.what(), e.errorCode()));
  } catch (const std::overflow_error& e) {
    gf_logString(fmt::format("{} {}", text, e.what()));
  }
}

void MainWindow::textOutEnabled(int x, int y, std::string_view text, bool enabled) {
  textOut(x, y, text, enabled ? colour::black : colour::grey);
}

void MainWindow::paint(HDC paintDc) {
  hcy::requireThread(hcy::ThreadRole::kGui);
  hdc = paintDc;
  {
    // Taken before statusMutex: the park-airport code never waits for the
    // status lock while it holds its own, and neither may the paint.
    std::lock_guard airportLock(g_parkAirportMutex);
    paintedAirportCode_ = g_parkAirport.code;
    paintedAirportIata_ = g_parkAirport.iata;
  }
  SelectObject(hdc, gf_dialogFont());
  FillRect(hdc, &headerBand, blackBrush);
  FillRect(hdc, &panelBand, blackBrush);
  FillRect(hdc, &controlsBand, lightBlueBrush);
  FillRect(hdc, &statsBand, blackBrush);
  FillRect(hdc, &statusBand, greenBrush);

  SelectObject(hdc, whitePen);
  lf_line(hdc, 0, 28, 880, 28);
  lf_line(hdc, 0, 113, 880, 113);
  lf_line(hdc, 0, 449, 880, 449);
  lf_line(hdc, 0, 392, 880, 392);
  SetBkMode(hdc, TRANSPARENT);

  std::lock_guard lock(statusMutex);
  textOut(3, 7, fmt::format("Version {}", g_programVersion.toString()), colour::green);
  textOut(390, 7, "HLCR", colour::green);
  textOut(632, 7, kNotice, colour::green);

  SelectObject(hdc, blackPen);
  for (const Segment& segment : separators) {
    lf_line(hdc, segment.from.x, segment.from.y, segment.to.x, segment.to.y);
  }
  lf_line(hdc, 642, 140, 642, 308);

  paintStatusPanel();
  if (rtAuthenticated) {
    const ReaderState weather = weatherReaderState;
    if ((weather == kReaderActive || weather == kReaderIdle) && qnh > 0) {
      textOut(642, 63, fmt::format("qnh: {:4}", qnh.load()), colour::green);
    }
    const ReaderState traffic = trafficReaderState;
    if (traffic == kReaderActive || traffic == kReaderIdle) {
      textOut(642, 91, fmt::format("live: {:3}", liveCount.load()), colour::green);
    }
  }
  paintLabels();
  paintParkStats();

  if (!errorText.empty()) {
    FillRect(hdc, &statusBand, redBrush);
    textOut(3, 455, errorText, colour::yellow);
  } else {
    FillRect(hdc, &statusBand, greenBrush);
    if (!infoText.empty()) {
      textOut(3, 455, infoText, colour::yellow);
    }
  }
}

void MainWindow::paintStatusPanel() {
  const bool connected = simConnected;
  COLORREF simColour = colour::red;
  HBRUSH simBrush = redBrush;
  if (connected && flightRunning && !userAircraftText.empty()) {
    simColour = colour::green;
    simBrush = greenBrush;
  } else if (connected) {
    simColour = colour::yellow;
    simBrush = yellowBrush;
  }
  lf_fill(hdc, 397, 30, 425, 112, simBrush);
  textOut(398, 63, "Sim", colour::black);

  if (connected) {
    std::string line = simText;
    if (!userStandText.empty()) {
      line += ", user stand " + userStandText;
    }
    textOut(5, 35, line, simColour);
    textOut(5, 63, userAircraftText, userAircraftKnown ? simColour : colour::yellow);
  } else {
    textOut(5, 35, fmt::format("MSFS 20{} mode", MSFS_2020.value ? "20" : "24"), colour::green);
  }

  if (const std::int64_t liveries = liveryCount; liveries > 0) {
    textOut(5, 91, fmt::format("# liveries: {}", liveries), colour::green);
  } else {
    textOut(5, 91, "# liveries: ...", colour::red);
  }
  if (const int simaddon = simaddonCount; simaddon > 0) {
    textOut(141, 91, fmt::format("# {}: {}", "simaddon", simaddon), colour::green);
  } else {
    textOut(141, 91, std::string("# ") + "simaddon" + ": ...", colour::yellow);
  }
  if (const int thirdparty = thirdpartyCount; thirdparty > 0) {
    textOut(278, 91, fmt::format("# thirdp: {}", thirdparty), colour::green);
  } else {
    textOut(278, 91, "# thirdp: ...", colour::yellow);
  }

  HBRUSH rtBrush = blackBrush;
  if (!waitingForFlight) {
    rtBrush = rtAuthenticated ? greenBrush : redBrush;
  }
  lf_fill(hdc, 425, 30, 453, 112, rtBrush);
  textOut(430, 63, "RT", colour::black);

  if (rtAuthenticated) {
    textOut(458, 35, rtLicenseText, colour::green);
    if (const ReaderState weather = weatherReaderState; weather != kReaderHidden) {
      textOut(458, 63, "Weather", weather == kReaderActive ? colour::green : colour::yellow);
    }
    if (const ReaderState traffic = trafficReaderState; traffic != kReaderHidden) {
      textOut(458, 91, "Traffic", traffic == kReaderActive ? colour::green : colour::yellow);
    }
  }
  SelectObject(hdc, blackPen);
  lf_line(hdc, 425, 29, 425, 112);
}

void MainWindow::paintLabels() {
  const bool shift = timeShiftAvailable;
  const bool msfs2020 = MSFS_2020.value;
  textOutEnabled(652, TIME_SHIFT_DAYS.row, "Time shift:", shift);
  textOutEnabled(672, KEEP_SIM_TIME_PAR.row, "Save", shift);
  textOutEnabled(672, TIME_SHIFT_HOURS.row, "Sim Time", shift);
  textOut(672, LOG.row, "Log", colour::black);
  textOut(768, ALWAYS_ON_TOP.row, "Stay on top", ALWAYS_ON_TOP.value ? colour::yellow : colour::black);
  textOut(768, LEARN_SOFT.row, "Learn Soft", colour::black);
  textOut(672, NAV_LIGHTS_WHILE_PARKED.row, "Nav lights", colour::black);
  textOut(768, GUID_CHANGES.row, "GUID changes", GUID_CHANGES.value ? colour::black : colour::yellow);
  textOutEnabled(672, CALLSIGN_OBJECTIDS.row, "objectids", msfs2020);
  textOutEnabled(788, TIME_SHIFT_DAYS.row, fmt::format("day{}", gf_pluralS(TIME_SHIFT_DAYS.value)), shift);
  textOutEnabled(788, TIME_SHIFT_HOURS.row, fmt::format("hour{}", gf_pluralS(TIME_SHIFT_HOURS.value)), shift);
  textOutEnabled(788, TIME_SHIFT_MINS.row, fmt::format("minute{}", gf_pluralS(TIME_SHIFT_MINS.value)), shift);
  textOutEnabled(25, ALL_INSTALL_PATH.row, "Install path:", msfs2020);
  textOut(25, LIG_AUTOMATIC.row, "Scan for liveries", SCAN_LIVERIES.value ? colour::yellow : colour::black);
  textOut(237, LIG_AUTOMATIC.row, "Automatic, selector:", colour::black);
  textOut(450, LIG_PRIORITIZE.row, "Prioritize", colour::black);
  textOut(556, SUPPRESS_STUB.row, "Stub", colour::black);
  textOut(25, SCAN_AIRPORTS.row, "Scan for addon airports", SCAN_AIRPORTS.value ? colour::yellow : colour::black);
  if (const int tblo = g_tbloCount; tblo > 0) {
    textOut(217, SCAN_AIRPORTS.row, fmt::format("{} airport{} in {} folder", tblo, gf_pluralS(tblo), "TBLO"),
            colour::yellow);
  }
  textOut(5, MATCHING_DEPTH.row, "Max aircraft matching depth", colour::black);
  textOut(253, LIGHT_AIRCRAFT.row, "Optional:", colour::black);
  textOutEnabled(343, LIGHT_AIRCRAFT.row, "Light aircraft", lf_isEnabled(LIGHT_AIRCRAFT));
  textOutEnabled(450, HELICOPTERS.row, "Helicopters", lf_isEnabled(HELICOPTERS));
  textOutEnabled(556, HIGH_PERF_AIRCRAFT.row, "FighterJets", lf_isEnabled(HIGH_PERF_AIRCRAFT));
  textOut(5, LATERAL_RANGE.row, "Traffic injection", colour::black);
  textOut(167, LATERAL_RANGE.row, "radius:", colour::black);
  textOut(260, LATERAL_RANGE.row, "nm,  or", colour::black);
  textOut(343, AUTO_RANGE.row, "auto range", colour::black);
  textOutEnabled(430, AUTO_RANGE_ABOVE_HEIGHT.row, "ah:", AUTO_RANGE.value);
  textOutEnabled(510, AUTO_RANGE_ABOVE_HEIGHT.row, "ft", AUTO_RANGE.value);
  textOut(5, BLOCK_CALLSIGN.row, "Callsigns", colour::black);
  textOut(172, BLOCK_CALLSIGN.row, "block:", colour::black);
  textOut(430, CALLSIGN_2_OBJECTID.row, "oid:", colour::black);
  if (!lookupText.empty() && !CALLSIGN_2_OBJECTID.value().empty()) {
    textOut(561, CALLSIGN_2_OBJECTID.row, lookupText, colour::black);
  }
  textOut(5, COLLISION_USER_GND.row, "Collision avoidance", colour::black);
  textOut(237, COLLISION_USER_GND.row, "User ground", colour::black);
  textOut(343, COLLISION_USER_AIR.row, "User air", colour::black);
  textOut(450, COLLISION_LIVE_PARKED_GND.row, "Live X parked", colour::black);

  const bool busy = g_parkingBusy.load();
  textOut(5, CUSTOM_MAX_PARK.row, fmt::format("Airport parking{}", busy ? " active" : ""),
          busy ? colour::yellow : colour::black);
  textOut(217, CUSTOM_MAX_PARK.row, "generic max park:",
          CUSTOM_MAX_PARK.value == CUSTOM_MAX_PARK.defaultValue ? colour::grey : colour::yellow);
  textOut(536, MAX_LIVE.row, "max live:", MAX_LIVE.value == MAX_LIVE.defaultValue ? colour::grey : colour::yellow);
  textOutEnabled(672, STRAIGHT_PBS_ONLY.row, "Straight push backs only", STRAIGHT_PBS_ONLY.value);
  textOut(139, DESTINATION.row, "destination:", colour::black);
  textOut(303, AIRPORT_RANGE.row, "range:", colour::black);
  textOut(393, AIRPORT_RANGE.row, "nm", colour::black);
  textOut(440, AIRPORT_HEIGHT.row, "height above gnd:", colour::black);
  textOut(621, AIRPORT_HEIGHT.row, "ft", colour::black);
  const bool parkTrafficOnly = RT_PARKTRAFFIC_ONLY.value;
  if (const int minutes = renewalMinutes; g_apfLoaded.load() && !busy &&
                                          (!INITIAL_LOAD_ONLY.value || parkTrafficOnly) && minutes > 0 &&
                                          minutes < 20) {
    textOut(5, AIRPORT_RANGE.row, fmt::format("(next in {} min)", minutes), colour::black);
  }
  textOutEnabled(25, PARK_FAKE.row, "Fake", !parkTrafficOnly);
  textOutEnabled(91, WEEK.row, "Week", !parkTrafficOnly);
  textOutEnabled(171, PARK_SOFT.row, "Soft", !parkTrafficOnly);
  textOutEnabled(264, parking_percentage.row, "wanted: ", !parkTrafficOnly);
  textOutEnabled(363, parking_percentage.row, "%", !parkTrafficOnly);
  COLORREF iloColour = INITIAL_LOAD_ONLY.value ? colour::yellow : colour::black;
  if (parkTrafficOnly) {
    iloColour = colour::grey;
  }
  textOut(450, INITIAL_LOAD_ONLY.row, "ILO", iloColour);
  textOutEnabled(506, MAX_FIT_FL.row, "Max fit:", !parkTrafficOnly);
  textOut(662, RT_PARKTRAFFIC_ONLY.row, "PT only", colour::black);
}

void MainWindow::paintParkStats() {
  if (paintedAirportCode_.empty()) {
    return;
  }
  const int y0 = statsY;
  const int y1 = y0 + 28;
  const bool ok = airportOk;
  textOut(5, y0, Airport{paintedAirportCode_, paintedAirportIata_}.label(), ok ? colour::green : colour::yellow);
  if (!ok) {
    return;
  }
  textOut(85, y0,
          fmt::format(" {}, {}{}, wk={}", airportNameText, airportFolderText, handmade ? " (h)" : "",
                      g_rtTrafficWeek.load()),
          colour::green);
  if (staticMark) {
    textOut(370, y0, "*S*", colour::green);
  }
  const bool parkTrafficOnly = RT_PARKTRAFFIC_ONLY.value;
  if (!parkTrafficOnly) {
    textOut(430, y0, fmt::format("qf: {}", qualityText), colour::green);
  }
  if (const std::string reservedStand = gf_reservedStandText(); !reservedStand.empty()) {
    textOut(571, y0, fmt::format("reserved stand: {}", reservedStand),
            reservedStandFound ? colour::green : colour::red);
  }
  textOut(748, y0, fmt::format("# updates: {:4}", learnedChanges.load()), colour::green);
  textOut(5, y1, fmt::format("# stands: {:3}", standCount.load()), colour::green);
  textOut(111, y1, fmt::format("parked live: {:3}", parkedLive.load()), colour::green);
  if (const float fit = liveMeanFit; fit > 0.0F) {
    textOut(249, y1, fmt::format("average fit: {}", gf_formatDecimal(fit)), colour::green);
  }
  const int wanted = maxPark;
  if (wanted > 0) {
    textOut(430, y1, fmt::format("parked static: {:3}", parkedStatic.load()), colour::green);
    if (const float fit = staticMeanFit; !WEEK.value && fit > 0.0F) {
      textOut(571, y1, fmt::format("average fit: {}", gf_formatDecimal(fit)), colour::green);
    }
  }
  if (!parkTrafficOnly) {
    textOut(708, y1, wanted == 0 ? std::string("no max park live")
                                 : fmt::format("max park: {:3} (={} %)", wanted, parkPercent.load()),
            colour::green);
  }
}

void MainWindow::moved(int oldX, int oldY) {
  for (auto [coordinate, old] : {std::pair{&MAIN_WINDOW_X, oldX}, std::pair{&MAIN_WINDOW_Y, oldY}}) {
    if (coordinate->value == coordinate->minimum || coordinate->value == coordinate->maximum) {
      coordinate->setClamped(old);
      coordinate->save();
    }
  }
}
