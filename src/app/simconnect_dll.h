// The program's SimConnect.dll: delay-loaded, so Windows starts the program
// without it and the entry loads it first, telling a user whose copy does not
// load what to do instead of leaving a loader error.
#pragma once

#include <windows.h>

#include <string>

// What the user is told when SimConnect.dll did not load; `lastError` is the
// GetLastError of the failed load.
std::wstring gf_simConnectLoadFailure(DWORD lastError);

// Loads SimConnect.dll as the delay-load would, the program's own folder
// first; empty when it loaded, else gf_simConnectLoadFailure's text.
std::wstring gf_loadSimConnectDll();
