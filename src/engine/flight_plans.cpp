#include "engine/flight_plans.h"

#include <windows.h>

#include <SimConnect.h>
#include <fmt/format.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/data_folders.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/utf.h"
#include "core/window_state.h"
#include "world/aircraft_records.h"
#include "engine/sim_client.h"
#include "world/sim_data.h"
#include "engine/sim_requests.h"

std::filesystem::path g_flightPlanFolder;

namespace {

// Business jets, airliners and heavies fly under instrument rules; light
// aircraft, fighters and helicopters under visual rules.
const char* lf_flightRules(std::uint32_t category) { return category >= kBuzjet && category <= kHeavy ? "IFR" : "VFR"; }

// The airport codes come from the live feed: a stray '<' or '&' must not
// change the document the simulator reads.
std::string lf_xmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The path in the system's ANSI code page, as SimConnect takes it; none when
// the path holds a character that code page cannot show (the simulator could
// not open the file by that name).
std::optional<std::string> lf_ansiPath(const std::filesystem::path& path) {
  const std::wstring wide = gf_utf8ToUtf16(gf_pathToUtf8(path));
  if (wide.empty()) {
    return std::string();
  }
  const int length = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, &usedDefault);
  if (size == 0 && GetLastError() == ERROR_INVALID_PARAMETER) {
    // A system whose ANSI code page is UTF-8 takes no default-character
    // flag, and loses nothing.
    usedDefault = FALSE;
    size = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
      return std::nullopt;
    }
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), length, ansi.data(), size, nullptr, nullptr);
    return ansi;
  }
  if (size <= 0 || usedDefault) {
    return std::nullopt;
  }
  std::string ansi(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), length, ansi.data(), size, nullptr, nullptr);
  return ansi;
}

}  // namespace

bool gf_createFlightPlanFolder() {
  g_flightPlanFolder = g_dataFolder / "orig_dest";
  if (!std::filesystem::exists(g_dataFolder)) {
    std::filesystem::create_directory(g_dataFolder);
  }
  if (!std::filesystem::exists(g_flightPlanFolder)) {
    std::filesystem::create_directory(g_flightPlanFolder);
  }
  return std::filesystem::exists(g_flightPlanFolder);
}

bool gf_removeFlightPlanFolder() {
  const std::filesystem::path folder = g_dataFolder / "orig_dest";
  try {
    if (std::filesystem::exists(folder)) {
      std::filesystem::remove_all(folder);
    }
  } catch (const std::exception& error) {
    gf_log(fmt::format("gf_removeFlightPlanFolder: {}", error.what()));
  }
  std::error_code ignored;
  return !std::filesystem::exists(folder, ignored);
}

std::wstring gf_flightPlanFileName(std::uint32_t objectId) { return std::to_wstring(objectId) + L".pln"; }

bool gf_writeFlightPlan(const std::filesystem::path& path, const AircraftInfo& aircraft) {
  // Binary, so that the CR LF line ends come out as written on every system.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file.is_open()) {
    return false;
  }
  file << fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<SimBase.Document Type=\"AceXML\" version=\"4,3\">\r\n"
      "<FlightPlan.FlightPlan>\r\n"
      "<FPType>{}</FPType>\r\n"
      "<DepartureID>{}</DepartureID>\r\n"
      "<DestinationID>{}</DestinationID>\r\n"
      "</FlightPlan.FlightPlan>\r\n"
      "</SimBase.Document>\r\n",
      lf_flightRules(aircraft.category), lf_xmlText(aircraft.origin), lf_xmlText(aircraft.destination));
  file.close();
  return !file.fail();
}

void LiveAircraft::sendFlightPlan() {
  if (origin.empty() || destination.empty()) {
    return;
  }
  std::filesystem::path path = g_flightPlanFolder / gf_flightPlanFileName(objectId);
  if (!gf_writeFlightPlan(path, *this)) {
    path.clear();
  }
  bool sent = false;
  if (!path.empty()) {
    if (MSFS_2020.value) {
      if (const std::optional<std::string> ansi = lf_ansiPath(path)) {
        std::lock_guard lock(g_simConnectMutex);
        if (const HANDLE handle = g_simConnectHandle.load(); handle != nullptr) {
          sent = SimConnect_AISetAircraftFlightPlan(handle, objectId, ansi->c_str(), kReqFlightPlan) == 0;
        }
      }
    } else {
      sent = true;  // MSFS 2024 takes no plan; the file is kept all the same
    }
  }
  flightPlanWritten = sent;
  if (!sent) {
    g_mainWindow.setInfo(shortText() + " creating a flight plan failed !", true);
  }
}
