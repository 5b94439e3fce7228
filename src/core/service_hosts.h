// The addresses of the two outside services: the maker's download server and
// the RealTraffic web API. Each is a setting (scheme and host), read once
// from the environment (HLCR_DOWNLOAD_HOST, HLCR_RT_HOST), else the
// production host. Only https is accepted, or plain http to this machine
// (the stand-in servers).
#pragma once

#include <string>
#include <string_view>

// True for an https address, or an http address of a loopback host.
bool gf_isAcceptedServiceAddress(std::string_view address);

// "{scheme}://{host}[:port]" without a trailing slash.
std::string gf_downloadHost();
std::string gf_rtServiceHost();

// Forgets both hosts, so that the next use reads the environment again (for
// tests, which point the hosts at their own stand-in servers).
void gf_resetServiceHosts();

// The download server's base URL: the host followed by "/downloads/".
std::string gf_downloadBaseUrl();
