// The user's RealTraffic service key.
//
// Minimal for now: the key alone; reading it from RealTraffic.lic comes with
// the reader threads. The key is a secret: it goes into the login body and
// nowhere else (no log line, no window text, no error text).
#pragma once

#include <string>

extern std::string g_rtLicenseKey;
