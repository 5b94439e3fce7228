// Small services on the window's controls that every subsystem calls from its
// own thread: enabling a setting's control, showing a check box's mark,
// emptying a box, enabling the parking options.
// Any thread; a control that does not exist (no window yet) is left alone.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "core/parameters.h"

// The main window's handle as its window procedure last saw it: the parent
// under which the control services find a control by its id.
extern std::atomic<HWND> g_wndProcHwnd;
// Before a restart: no window seen yet, so no control is found until the
// window procedure runs again.
void gf_forgetWndProcHwnd();

void gf_enableControl(const ParameterControl& control, bool enable);
// Sets the box's mark to the setting's value.
void gf_showMark(const CheckboxParameter& box);

// Empties the text of the control with this id.
void gf_clearControlText(std::uint16_t controlId);
// Enables the parking options exactly when RT_PARKTRAFFIC_ONLY is off; when
// it is on the percentage and maximum-fit boxes are emptied, otherwise they
// show their values.
void gf_enableParkingOptions();
