// The few control changes the start-up and the main loop make themselves:
// enabling a setting's control and showing a check box's mark.
// Any thread; a control that does not exist (no window yet) is left alone.
#pragma once

#include "core/parameters.h"

void gf_enableControl(const ParameterControl& control, bool enable);
// Sets the box's mark to the setting's value.
void gf_showMark(const CheckboxParameter& box);
