#include "feed/service_key.h"

std::string g_rtLicenseKey;
