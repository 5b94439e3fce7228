#include "engine/user_aircraft.h"

#include <fmt/format.h>

#include <array>
#include <exception>
#include <utility>

#include "core/exceptions.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "liveries/aircraft_dbase.h"

std::string g_userTitle;
UserHalfSpan g_userHalfSpanNm;

namespace {

constexpr std::size_t kTitleBytes = 48;

// At most `maxBytes` bytes, never ending inside a UTF-8 sequence: the window
// converts the text strictly to UTF-16, and half a character would fail.
std::string lf_utf8Prefix(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) {
    return std::string(text);
  }
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;  // text[cut] continues the character before it
  }
  return std::string(text.substr(0, cut));
}

// Model texts that are not ICAO types, and what they stand for.
std::string lf_fixedModel(std::string model) {
  if (model == "A350-900") {
    return "A359";
  }
  if (model == "N738B") {
    return "B38M";
  }
  if (const std::size_t p = model.find(".0.text"); p != std::string::npos) {
    // Packages that name the model "<type>.0.text": the type ends just
    // before the marker and has 4, 3 or 2 characters.
    if (p < 4) {
      throw std::out_of_range("no type before .0.text");
    }
    for (const std::size_t length : {4U, 3U, 2U}) {
      std::string candidate = model.substr(p - length, length);
      if (gf_halfWingspanNm(candidate) != 0.0) {
        return candidate;
      }
    }
    return model;
  }
  if (model.starts_with("$$:") && model.size() >= 5) {
    return model.substr(3);
  }
  if (model == "737") {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kDgTitles{{
        {"DG 737-800", "B738"},
        {"DG 737-700", "B737"},
        {"DG 737-600", "B736"},
        {"DG 737-900", "B739"},
    }};
    for (const auto& [titlePart, type] : kDgTitles) {
      if (g_userTitle.find(titlePart) != std::string::npos) {
        return std::string(type);
      }
    }
  }
  return model;
}

// The type a few known titles stand for when the model says nothing usable.
std::string lf_typeFromTitle() {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kTitlePrefixes{{
      {"Aerosoft A319", "A319"},
      {"Aerosoft A320", "A320"},
      {"Aerosoft A321", "A321"},
  }};
  for (const auto& [prefix, type] : kTitlePrefixes) {
    if (g_userTitle.size() >= prefix.size() && std::string_view(g_userTitle).substr(0, prefix.size()) == prefix) {
      return std::string(type);
    }
  }
  return {};
}

void lf_setSpanKnown(bool known) {
  g_mainWindow.userAircraftKnown = known;
  g_mainWindow.invalidate(MainWindow::panelBand);
}

void lf_workOutModel(std::string_view reported) {
  if (reported.empty()) {
    g_mainWindow.setUserAircraftText("Unknown (encrypted?) aircraft");
    g_mainWindow.setInfo("171: No model info from your user aircraft received in SimConnect, CRJ7 is taken instead",
                         true);
    const double crj7 = gf_halfWingspanNm("CRJ7");
    g_userHalfSpanNm.set(crj7 != 0.0 ? crj7 : g_dbMaxHalfWingspan);
    return;
  }
  gf_logIndented(fmt::format("model raw: {} ", reported));
  std::string model = lf_fixedModel(std::string(reported));
  std::string report = "SimConnect: User aircraft model: " + model;

  // Camera pods and crew vessels are no aircraft: they take an E190's span.
  if (model.find("camerapod") != std::string::npos || model.find("Crew Vessel") != std::string::npos) {
    lf_setSpanKnown(true);
    g_userHalfSpanNm.set(gf_halfWingspanNm("E190"));
    return;
  }

  double span = model.size() <= 4 ? gf_halfWingspanNm(model) : g_dbMaxHalfWingspan;
  g_userHalfSpanNm.set(span);
  bool fromDbase = span != g_dbMaxHalfWingspan;
  if (!fromDbase) {
    if (std::string type = lf_typeFromTitle(); !type.empty()) {
      model = std::move(type);
      report = "SimConnect: User aircraft model deduced from title: " + model;
      span = gf_halfWingspanNm(model);
      fromDbase = span != 0.0;
      g_userHalfSpanNm.set(fromDbase ? span : g_dbMaxHalfWingspan);
    }
  }
  if (fromDbase) {
    lf_setSpanKnown(true);
    report += fmt::format(", half wing span: {:.1F} meter", span * kMetresPerNm);
  } else {
    lf_setSpanKnown(false);
    g_mainWindow.setInfo("User aircraft wing span unknown, max is taken instead, please report in my Forum!", true);
  }
  report += fmt::format(", category: {}", gf_categoryName(gf_aircraftCategory(model)));
  gf_logIndented(report);
}

}  // namespace

void gf_onUserTitle(std::string_view reported) {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  if (reported.empty()) {
    gf_log("! title of your ac is empty?");
    return;
  }
  const std::string title = lf_utf8Prefix(reported, kTitleBytes);
  if (title != g_userTitle) {
    g_mainWindow.setUserAircraftText(title);
    g_userTitle = title;
    gf_logIndented("SimConnect: User aircraft title: " + title);
  }
}

void gf_onUserModel(std::string_view model) {
  hcy::requireThread(hcy::ThreadRole::kSimConnect);
  try {
    lf_workOutModel(model);
  } catch (const hcy::UserErrorException&) {
    throw;
  } catch (...) {
    throw hcy::UserErrorException(73, "It looks like you have not selected an aircraft as user vehicle");
  }
}
