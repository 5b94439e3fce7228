// The feed's state as the window's status panel shows it: the login, the
// licence text and the indicators of the two readers (1 active, 2 idle,
// 3 hidden). Each setter stores the value and repaints the status panel.
#pragma once

#include <string>
#include <string_view>

void gf_setRtAuthenticated(bool authenticated);
bool gf_rtAuthenticated();

void gf_setRtLicenseText(std::string_view text);
std::string gf_rtLicenseText();

void gf_setTrafficReaderState(int state);
int gf_trafficReaderState();

void gf_setWeatherReaderState(int state);
int gf_weatherReaderState();
