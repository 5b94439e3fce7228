#include "feed/rt_client.h"

#include <chrono>
#include <limits>

#include "core/clock.h"
#include "core/replay_clock.h"
#include "feed/feed_handover.h"
#include "world/user_position.h"

namespace {

// Room for a typical reply, kept between requests.
constexpr std::size_t kReceiveReserve = 16384;
constexpr std::size_t kBatchReserve = 384;

const nlohmann::json* lf_member(const nlohmann::json& reply, const char* key) {
  if (!reply.is_object()) {
    return nullptr;
  }
  const auto found = reply.find(key);
  return found == reply.end() ? nullptr : &*found;
}

}  // namespace

WeatherClient g_weatherClient;
TrafficClient g_trafficClient;

namespace {

void lf_resetTrafficClient() {
  TrafficClient& client = g_trafficClient;
  gf_resetParkedTrafficFetch();
  client.reset();
  gf_setReplayTime(0.0);
  {
    std::lock_guard lock(client.idMutex);
    client.liveCallsigns.clear();  // the hex ids are kept
  }
  client.collectIds = false;
  client.batch.clear();
  client.recordCount = 0;
  client.groundElevation.store(std::nullopt);
  client.qnh = kStandardQnh;
  client.boxRange = -1.0;
  client.lastBoxCentre = LatLon{};
  client.liveBox.store(kInitialQueryBox);
  client.indicatorLatch = true;
  client.blockNotice = true;
}

void lf_resetWeatherClient() {
  WeatherClient& client = g_weatherClient;
  client.reset();
  client.qnh = kStandardQnh;
  client.weatherReceived = false;
  client.placeholderWeather = false;
  client.indicatorLatch = true;
  client.metarAirport.clear();
}

}  // namespace

RtClient::RtClient() { curl_global_init(CURL_GLOBAL_ALL); }

RtClient::~RtClient() { curl_global_cleanup(); }

void RtClient::reset() {
  guid.store({});
  authBuffer.clear();
  buffer.clear();
  element.clear();  // emptied by its kind: null stays null, a number becomes 0
  curl = nullptr;
  stop.store(false);
  toffset.store(0);
}

void RtClient::pause(std::int32_t ms) const { hcy::sleepFor(std::chrono::milliseconds(ms), stop.token()); }

void gf_resetServiceClients() {
  lf_resetTrafficClient();
  lf_resetWeatherClient();
  g_engineQnh = kStandardQnh;
  g_rtProfessional = false;  // known again at the next login
}

void gf_setServiceTimeShift(std::int32_t minutes) {
  g_trafficClient.toffset = minutes;
  g_weatherClient.toffset = minutes;
}

void gf_stopServiceReaders() {
  g_weatherClient.stop = true;
  g_trafficClient.stop = true;
}

void gf_centreTrafficOnUser() { g_trafficClient.centre.store(gf_userLatLon()); }

TrafficClient::TrafficClient() {
  buffer.reserve(kReceiveReserve);
  batch.reserve(kBatchReserve);
}

WeatherClient::WeatherClient() { buffer.reserve(kReceiveReserve); }

int gf_replyStatus(const nlohmann::json& reply) {
  return gf_intMember(reply, "status").value_or(100);
}

std::optional<std::int32_t> gf_intMember(const nlohmann::json& reply, const char* key) {
  const nlohmann::json* member = lf_member(reply, key);
  if (member == nullptr || !member->is_number_integer()) {
    return std::nullopt;
  }
  if (member->is_number_unsigned()) {
    const auto value = member->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
  }
  const auto value = member->get<std::int64_t>();
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<std::string> gf_textMember(const nlohmann::json& reply, const char* key) {
  const nlohmann::json* member = lf_member(reply, key);
  if (member == nullptr || !member->is_string()) {
    return std::nullopt;
  }
  return member->get<std::string>();
}
