// Login and logout of the RealTraffic service, with the account type and the
// licence text the login reply gives.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>

#include "core/clock.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/replay_clock.h"
#include "core/run_flags.h"
#include "core/text.h"
#include "core/version.h"
#include "core/window_state.h"
#include "feed/rt_client.h"
#include "feed/rt_request.h"
#include "feed/service_key.h"

namespace {

using nlohmann::json;

constexpr std::int64_t kSecondsPerDay = 86400;
// The account type of a login reply.
constexpr std::int32_t kStandardAccount = 1;
constexpr std::int32_t kProfessionalAccount = 2;

std::int64_t lf_expiry(const json& reply) {
  const auto member = reply.find("expiry");
  if (member == reply.end() || !member->is_number_integer()) {
    return 0;
  }
  return member->is_number_unsigned() ? static_cast<std::int64_t>(member->get<std::uint64_t>())
                                      : member->get<std::int64_t>();
}

bool lf_isRejection(int status) {
  return status == 400 || status == 402 || status == 404 || status == 405 || status == 500;
}

const char* lf_loginRefusalText(int status) {
  switch (status) {
    case 402:
      return "Your RT license is expired";
    case 404:
      return "RT did not recognize your license";
    case 405:
      return "More than one RealTraffic session is not possible, do not run the RealTraffic app";
    default:
      return nullptr;
  }
}

}  // namespace

bool RtClient::authenticate(int& status) {
  bool result = false;
  try {
    RequestHandle handle(*this, curl);
    if (handle) {
      const std::string body =
          fmt::format("license={}&software={}", handle.escape(g_rtLicenseKey),
                      handle.escape(fmt::format("{}_{}", "HLCR", g_programVersion.toString())));
      const CURLcode code = handle.post("/v4/auth", body, authBuffer);
      if (code != CURLE_OK) {
        handle.logFailure("Authentication code", code, false);
      } else {
        const json reply = json::parse(authBuffer);
        if (!reply.is_object()) {
          throw std::runtime_error("the login reply is no JSON object");
        }
        const std::optional<std::int32_t> replyStatus = gf_intMember(reply, "status");
        if (replyStatus && lf_isRejection(*replyStatus)) {
          status = *replyStatus;
        } else {
          // Every other reply, also one without an integer status, is a login.
          rrl = gf_intMember(reply, "rrl").value_or(kDefaultPauseMs);
          wrrl = gf_intMember(reply, "wrrl").value_or(kDefaultPauseMs);
          const std::string server = gf_textMember(reply, "server").value_or("?");
          gf_log(fmt::format("Authenticated at RT server \"{}\"", gf_hideServiceKey(server)));
          const std::int32_t type = gf_intMember(reply, "type").value_or(kStandardAccount);
          g_rtProfessional.store(type == kProfessionalAccount);
          guid.store(gf_textMember(reply, "GUID").value_or("empty GUID?"));
          result = true;
          const std::int64_t expiry = lf_expiry(reply);
          g_mainWindow.rtAuthenticated = true;
          g_mainWindow.invalidate(MainWindow::panelBand);
          const auto days = static_cast<std::int32_t>(
              std::clamp<std::int64_t>((expiry - hcy::systemEpochSeconds()) / kSecondsPerDay,
                                       std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
          g_mainWindow.setRtLicenseText(fmt::format("RT {} license, {} day{} left",
                                                    type == kProfessionalAccount ? "professional" : "standard", days,
                                                    gf_pluralS(days)));
          if (days <= 2) {
            g_mainWindow.setInfo("Warning: Your RT license will expire soon", true);
          }
        }
      }
    }
  } catch (const std::exception& error) {
    gf_logError(fmt::format("authentication exception: {}", gf_hideServiceKey(error.what())));
  }
  // The service may name a pause of days: it ends on the client's stop, so
  // that an exit or a restart does not wait for the worker that long.
  pause(wrrl);
  return result;
}

void gf_rtLogin() {
  int status = 0;
  if (!g_weatherClient.authenticate(status)) {
    if (const char* text = lf_loginRefusalText(status)) {
      g_mainWindow.setInfo(text, true);
      gf_sleepUnlessExit(std::chrono::seconds(10));  // the text stays in view; a close ends it
      throw hcy::UserErrorException(status, text);
    }
    if (status == 500) {
      throw hcy::SysErrorException(500, "No RT database connection");
    }
  }
  g_trafficClient.guid.store(g_weatherClient.guid.load());
}

void RtClient::deauthenticate() {
  try {
    // The exit logs out while the Traffic Reader may still be inside a
    // request on this client's `curl`; the logout takes a handle of its own.
    CURL* logoutCurl = nullptr;
    RequestHandle handle(*this, logoutCurl, false);
    if (!handle) {
      return;
    }
    const std::string body = fmt::format("GUID={}", handle.escape(guid.load()));
    const CURLcode code = handle.post("/v4/deauth", body, authBuffer);
    if (code != CURLE_OK) {
      handle.logFailure("Deauthentication code", code, false);
      return;
    }
    const json reply = json::parse(authBuffer);
    const int status = gf_replyStatus(reply);
    if (status == 200) {
      g_mainWindow.rtAuthenticated = false;
      g_mainWindow.invalidate(MainWindow::panelBand);
      guid.store({});
      gf_log(fmt::format("{} RT server \"{}\"", gf_hideServiceKey(gf_textMember(reply, "message").value_or("")),
                         gf_hideServiceKey(gf_textMember(reply, "server").value_or(""))));
    } else {
      gf_logError(fmt::format("Deauthentication failed, status: {}", status));
    }
  } catch (const std::exception& error) {
    gf_logError(fmt::format("deauthentication exception: {} ", gf_hideServiceKey(error.what())));
  }
}
