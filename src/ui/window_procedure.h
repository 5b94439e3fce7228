// src/ui: the main window's painting, its window procedure, controls and
// commands. It may include every folder below it (src/core, src/world,
// src/liveries, src/airports, src/feed, src/engine), never src/app: what
// the window hands the main loop goes through core/window_state.h.
//
// The main window's procedure, its controls, the check-box and button
// commands, and the services that enable the controls and refresh the counts
// shown in the window.
#pragma once

#include <windows.h>

LRESULT CALLBACK gf_wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Once the settings are read at start-up: enables the controls by the state
// of their options and applies a stored time shift quietly. Any thread.
void gf_enableControlsAfterStart();
// Enables or disables the time-shift boxes and the SIM_TIME and
// KEEP_SIM_TIME_PAR boxes (the account type decides). Any thread.
void gf_enableTimeShiftBoxes(bool enable);
// Recounts the live and parked aircraft shown in the window; main-loop thread.
void gf_refreshParkedCounts();
