#include "core/service_hosts.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "core/log.h"

namespace {

constexpr std::string_view kDefaultDownloadHost = "https://downloads.orvendale.com";
constexpr std::string_view kDefaultRtHost = "https://rtwa.flyrealtraffic.com";

// Each host is read at its first use and kept (a refused setting is logged once).
std::mutex g_hostsMutex;
std::optional<std::string> g_downloadHost;
std::optional<std::string> g_rtHost;

bool lf_startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The host part of "http://host[:port][/...]", brackets kept for IPv6.
std::string_view lf_hostOf(std::string_view address) {
  address.remove_prefix(std::string_view("http://").size());
  const std::size_t end = address.find('/');
  std::string_view authority = address.substr(0, end);
  if (authority.find('@') != std::string_view::npos) {
    return {};  // no credentials in a service address
  }
  if (lf_startsWith(authority, "[")) {
    return authority.substr(0, authority.find(']') + 1);
  }
  return authority.substr(0, authority.find(':'));
}

bool lf_isLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "[::1]") {
    return true;
  }
  // 127.0.0.0/8, written as exactly four decimal parts of at most 255.
  std::vector<int> parts;
  for (;;) {
    const std::size_t dot = host.find('.');
    const std::string_view part = host.substr(0, dot);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    parts.push_back(std::stoi(std::string(part)));
    if (dot == std::string_view::npos) {
      break;
    }
    host.remove_prefix(dot + 1);
  }
  return parts.size() == 4 && parts[0] == 127 && parts[1] <= 255 && parts[2] <= 255 && parts[3] <= 255;
}

std::string lf_hostSetting(const char* variable, std::string_view fallback) {
  const char* configured = std::getenv(variable);
  if (configured == nullptr || *configured == '\0') {
    return std::string(fallback);
  }
  std::string address(configured);
  while (!address.empty() && address.back() == '/') {
    address.pop_back();
  }
  if (!gf_isAcceptedServiceAddress(address)) {
    gf_logError(std::string(variable) + " is neither https nor a loopback address, using " + std::string(fallback));
    return std::string(fallback);
  }
  return address;
}

}  // namespace

bool gf_isAcceptedServiceAddress(std::string_view address) {
  if (lf_startsWith(address, "https://")) {
    return address.size() > std::string_view("https://").size();
  }
  return lf_startsWith(address, "http://") && lf_isLoopbackHost(lf_hostOf(address));
}

std::string gf_downloadHost() {
  const std::scoped_lock lock(g_hostsMutex);
  if (!g_downloadHost) {
    g_downloadHost = lf_hostSetting("HLCR_DOWNLOAD_HOST", kDefaultDownloadHost);
  }
  return *g_downloadHost;
}

std::string gf_rtServiceHost() {
  const std::scoped_lock lock(g_hostsMutex);
  if (!g_rtHost) {
    g_rtHost = lf_hostSetting("HLCR_RT_HOST", kDefaultRtHost);
  }
  return *g_rtHost;
}

void gf_resetServiceHosts() {
  const std::scoped_lock lock(g_hostsMutex);
  g_downloadHost.reset();
  g_rtHost.reset();
}

std::string gf_downloadBaseUrl() { return gf_downloadHost() + "/downloads/"; }
