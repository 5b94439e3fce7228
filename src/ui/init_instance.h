// Creation of the main window.
#pragma once

#include <windows.h>

// Creates and shows the 880 x 516 main window of the registered class
// `className` (also its title) at the stored position; false when the
// window object was not ready in time or the window could not be created.
bool initInstance(HINSTANCE instance, const wchar_t* className);
