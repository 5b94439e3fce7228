// The user's RealTraffic service key, read from the key file RealTraffic.lic
// that the RealTraffic app keeps in the roaming application-data folder
// (under InsideSystems) or that the user fills in in the working folder.
//
// The key is a secret: it goes into the login body and nowhere else (no log
// line, no window text, no error text).
#pragma once

#include <filesystem>
#include <string>

extern std::string g_rtLicenseKey;

// The text that the key file template holds in place of a key.
inline constexpr const char* kLicensePlaceholder = "fill in your license here";
// The key of a key file whose first line has no "License" text.
inline constexpr const char* kUnreadableKey = "?";

// The RealTraffic app's key file: roaming application data + InsideSystems +
// RealTraffic.lic; the empty path when the system has no roaming folder.
std::filesystem::path gf_appDataLicensePath();
// The user's own key file: RealTraffic.lic in the working folder.
std::filesystem::path gf_workingLicensePath();

// Finds the key, stores it in g_rtLicenseKey and returns it. The app's file
// is used when it exists; the working folder's file then only has to agree
// with it (or still hold the placeholder). Throws hcy::UserErrorException
// 899 when no key is filled in, 900 when the two files hold different keys,
// 901 when a key file's first line is no JSON, and the file-system error of
// "exists" when the file system cannot tell whether a file exists.
std::string gf_findRtLicense();

// Writes the key file template into the working folder (created or
// truncated), so that the user has a file to fill in.
void gf_writeServiceKeyTemplate();

// `text` with every occurrence of the key replaced by "***": for texts from
// outside (replies, exception messages) on their way to the log.
std::string gf_hideServiceKey(std::string text);
