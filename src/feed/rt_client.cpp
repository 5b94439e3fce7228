#include "feed/rt_client.h"

#include <chrono>
#include <limits>

#include "core/clock.h"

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
