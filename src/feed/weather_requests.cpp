// The weather side of the service: the METAR station nearest the user and
// the local weather there, from which the QNH is published to the feed's
// altitude correction, the engine and the window.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "world/user_position.h"
#include "feed/rt_client.h"
#include "feed/rt_request.h"
#include "feed/service_key.h"

std::atomic<std::int32_t> g_engineQnh{kStandardQnh};

namespace {

using nlohmann::json;

// The plausible QNH window, hPa; the lowest and highest ever measured lie
// just outside it.
constexpr std::int64_t kLowestQnh = 930;
constexpr std::int64_t kHighestQnh = 1080;
// Above the window a value is taken as hundredths of an inch of mercury
// (2992 = 29.92 inHg), as American stations report it.
constexpr double kHpaPerHundredthInHg = 0.33865307;
constexpr std::string_view kPlaceholderStation = "UNKN";

struct UserPlace {
  double latitude = 0.0;
  double longitude = 0.0;
  double altitude = 0.0;  // feet
};

// The user aircraft as the simulator last reported it, copied under its
// lock: the engine's own copy of the block is not meant for other threads.
UserPlace lf_userPlace() {
  const UserSimData user = gf_userSimDataCopy();
  return {user.latitude, user.longitude, user.altitude};
}

// Feet as the service wants them: whole feet, cut toward zero, 0 on or
// below the ground.
std::int64_t lf_altitudeField(double altitude) {
  if (!(altitude > 0.0)) {
    return 0;
  }
  return static_cast<std::int64_t>(std::trunc(std::min(altitude, 1.0e9)));
}

const json& lf_memberOrNull(const json& object, const char* key) {
  static const json null;
  const auto found = object.find(key);
  return found == object.end() ? null : *found;
}

// The QNH value of the reply by its JSON kind, hPa or hundredths of inHg;
// nothing when the reply has none.
std::optional<std::int64_t> lf_readQnhValue(const json& qnh, const std::string& replyText) {
  if (qnh.is_number_integer()) {
    if (qnh.is_number_unsigned()) {
      return static_cast<std::int64_t>(
          std::min<std::uint64_t>(qnh.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()));
    }
    return qnh.get<std::int64_t>();
  }
  if (qnh.is_number_float()) {
    // Narrowed to single precision first; far beyond any window anyway, so
    // the clamp only keeps the conversions defined.
    const double value = std::clamp(qnh.get<double>(), -1.0e9, 1.0e9);
    return std::lround(static_cast<float>(value));
  }
  if (qnh.is_string()) {
    try {
      return std::stoi(qnh.get<std::string>());
    } catch (const std::invalid_argument& error) {
      gf_logError(fmt::format("QNH string invalid arg: {}", error.what()));
    } catch (const std::out_of_range& error) {
      gf_logError(fmt::format("QNH string out of range: {}", error.what()));
    }
    return kStandardQnh;
  }
  gf_logError(fmt::format("No QNH found in {}", gf_replyExcerpt(replyText)));
  return kStandardQnh;
}

// The "ICAO" of the nearest station in a nearest-METAR reply's "data", or
// null when there is none. Asked without "maxcount", the service sends the
// nearest station alone, as one object; with it, a list of stations, nearest
// first. A "data" of another kind, or a first station that is no object, is
// a type error of the JSON library (logged by the caller).
const json* lf_nearestStationIcao(const json& data) {
  if (data.empty()) {
    return nullptr;
  }
  const json& station = data.is_object() ? data : data.at(0);
  if (station.empty()) {
    return nullptr;
  }
  return station.is_object() ? &lf_memberOrNull(station, "ICAO") : &station.at("ICAO");
}

// The service's reply for a time or place it has no weather for: station
// "UNKN", METAR "UNKN 000000" and the standard QNH. Its QNH is no
// measurement; it must not replace a real one.
bool lf_isPlaceholderWeather(const json& data) {
  const json& station = lf_memberOrNull(data, "ICAO");
  const json& metar = lf_memberOrNull(data, "METAR");
  return (station.is_string() && station.get_ref<const std::string&>() == kPlaceholderStation) ||
         (metar.is_string() && metar.get_ref<const std::string&>().starts_with(kPlaceholderStation));
}

// The QNH rules of a status-200 weather reply.
void lf_publishQnh(WeatherClient& client, const json& reply, const std::string& replyText) {
  client.wrrl = gf_intMember(reply, "wrrl").value_or(kDefaultPauseMs);
  const json& data = lf_memberOrNull(reply, "data");
  if (data.is_object() && lf_isPlaceholderWeather(data)) {
    if (!client.placeholderWeather) {
      gf_log(fmt::format("Weather: the service has no weather data here and now (station {}), QNH {} kept",
                         kPlaceholderStation, client.qnh));
    }
    client.placeholderWeather = true;
    return;
  }
  client.placeholderWeather = false;
  if (data.empty() || lf_memberOrNull(data, "QNH").empty()) {
    gf_logError(fmt::format("No QNH found in {}", gf_replyExcerpt(replyText)));
    return;
  }
  const json& qnh = data["QNH"];
  std::int64_t value = *lf_readQnhValue(qnh, replyText);
  const bool numeric = qnh.is_number() || qnh.is_string();
  if (numeric && value > kHighestQnh) {
    value = std::llround(static_cast<double>(value) * kHpaPerHundredthInHg);
  }
  if (value < kLowestQnh || value > kHighestQnh) {
    gf_logError(fmt::format("Strange QNH {} found in {}", value, gf_replyExcerpt(replyText)));
    return;
  }
  const auto hpa = static_cast<std::int32_t>(value);
  // The standard value is published on every reply, any other only when it
  // changed.
  if (hpa == client.qnh && hpa != kStandardQnh) {
    return;
  }
  client.qnh = hpa;
  g_trafficClient.qnh.exchange(hpa);
  g_engineQnh.exchange(hpa);
  g_mainWindow.qnh = hpa;
  if (g_mainWindow.weatherReaderState == kReaderIdle) {
    g_mainWindow.weatherReaderState = kReaderActive;
  }
  g_mainWindow.invalidate(MainWindow::panelBand);
}

}  // namespace

bool WeatherClient::nearestMetar(int& status) {
  const std::string login = guid.load();
  if (login.empty()) {
    return false;
  }
  bool result = false;
  {
    RequestHandle handle(*this, curl);
    if (handle) {
      try {
        const UserPlace user = lf_userPlace();
        const std::string body = fmt::format("GUID={}&toffset={}&lat={:.4F}&lon={:.4F}", handle.escape(login),
                                             toffset.load(), user.latitude, user.longitude);
        const CURLcode code = handle.post("/v4/nearestmetar", body, buffer);
        if (code != CURLE_OK) {
          handle.logFailure("nearestmetar code_w", code);
        } else if (buffer.empty()) {
          gf_logError("nearest metar: empty content");
        } else {
          const json reply = json::parse(buffer);
          const std::optional<std::int32_t> replyStatus = gf_intMember(reply, "status");
          if (!replyStatus) {
            status = 100;
          } else if (*replyStatus == 200) {
            const json* icao = lf_nearestStationIcao(lf_memberOrNull(reply, "data"));
            if (icao != nullptr && !icao->empty() && icao->is_string()) {
              metarAirport = icao->get<std::string>();
              weatherReceived.store(true);
              result = true;
            } else {
              metarAirport.clear();
            }
          } else {
            status = *replyStatus;
            if (status == 406 || status == 500) {
              gf_logError(fmt::format("{} json nearestmetar {}", status,
                                      gf_hideServiceKey(gf_textMember(reply, "message").value_or(""))));
            }
          }
        }
      } catch (const std::exception& error) {
        gf_logError(fmt::format("nearestmetar exception: {}", gf_hideServiceKey(error.what())));
        result = false;
      }
    }
  }  // the handle is released before the pause
  if (!stop.load()) {
    pause(wrrl);
  }
  return result;
}

bool WeatherClient::weatherRequest(int& status) {
  RequestHandle handle(*this, curl);
  if (!handle) {
    gf_logError("curl init error ?");
    weatherReceived.store(false);
    return true;
  }
  try {
    const UserPlace user = lf_userPlace();
    const std::string body =
        fmt::format("GUID={}&querytype=locwx&toffset={}&lat={:.4F}&lon={:.4F}&alt={}&airports={}",
                    handle.escape(guid.load()), toffset.load(), user.latitude, user.longitude,
                    lf_altitudeField(user.altitude), handle.escape(metarAirport));
    const CURLcode code = handle.post("/v4/weather", body, buffer);
    if (code != CURLE_OK) {
      handle.logFailure("weather code_w", code);
      weatherReceived.store(false);
      return true;
    }
    if (buffer.empty()) {
      gf_logError("Empty content?, no QNH to be found");
      weatherReceived.store(false);
      return true;
    }
    const json reply = json::parse(buffer);
    const std::optional<std::int32_t> replyStatus = gf_intMember(reply, "status");
    if (!replyStatus) {
      status = 100;
      return false;
    }
    if (*replyStatus == 200) {
      weatherReceived.store(true);  // whatever the QNH rules decide
      lf_publishQnh(*this, reply, buffer);
      return true;
    }
    status = *replyStatus;
    if (status == 406 || status == 500) {
      gf_logError(
          fmt::format("{} json weather {}", status, gf_hideServiceKey(gf_textMember(reply, "message").value_or(""))));
      weatherReceived.store(false);
      return true;
    }
    return false;
  } catch (const std::exception& error) {
    gf_logError(fmt::format("weather exception: {}", gf_hideServiceKey(error.what())));
    return true;
  }
}

bool WeatherClient::readWeather(int& status) {
  hcy::requireThread(hcy::ThreadRole::kWeatherReader);
  if (guid.load().empty()) {
    return false;
  }
  while (!stop.load()) {
    if (nearestMetar(status)) {
      if (!weatherRequest(status)) {
        break;
      }
    } else if (status == 400 || status == 401) {
      break;
    }
    // Without a station this cycle, the weather waits for the next one.
    if (stop.load()) {
      break;
    }
    pause(wrrl);
  }
  if (stop.load()) {
    status = kStopped;
  }
  return false;
}
