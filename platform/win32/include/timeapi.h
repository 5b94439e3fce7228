// Timer resolution (timeapi.h), for builds on other systems. The layer only
// counts the requests, so that tests can see every begin matched by an end.
#pragma once

#include "win32/base_types.h"

typedef UINT MMRESULT;

#define TIMERR_NOERROR 0
#define TIMERR_BASE 96
#define TIMERR_NOCANDO (TIMERR_BASE + 1)

// TIMERR_NOCANDO for a period of 0, and for an end without an open begin of
// the same period.
MMRESULT WINAPI timeBeginPeriod(UINT uPeriod);
MMRESULT WINAPI timeEndPeriod(UINT uPeriod);
