// Test hooks of the Win32 layer's base services: what a test needs to see of
// the layer's state that Windows itself does not tell.
#pragma once

namespace win32_standin {

// Kernel handles (files, mutexes) open in this process: a test sees whether
// every handle it caused to be opened was closed again.
int openHandleCount();

// timeBeginPeriod calls not yet matched by timeEndPeriod, over all periods.
int openTimerPeriods();

}  // namespace win32_standin
