// The program's entry. Windows calls wWinMain; elsewhere, where the Win32
// layer stands in for the system, main calls it the way Windows would.
#include <windows.h>

#include "app/simconnect_dll.h"
#include "app/startup.h"

#ifdef _WIN32
#include <delayimp.h>

namespace {

// A SimConnect.dll that lacks a function the program calls (an old SDK):
// there is no way on, so the user is told which one and the program ends.
FARPROC WINAPI lf_delayLoadFailed(unsigned notify, PDelayLoadInfo info) {
  if (notify == dliFailGetProc && info != nullptr && info->dlp.fImportByName) {
    char text[512];
    wsprintfA(text, "%s lacks the function %s.\n\nUse the SimConnect.dll of the simulator's current SDK.",
              info->szDll, info->dlp.szProcName);
    MessageBoxA(nullptr, text, "HLCR", MB_OK | MB_ICONERROR);
  } else {
    const DWORD error = info != nullptr ? info->dwLastError : ERROR_MOD_NOT_FOUND;
    MessageBoxW(nullptr, gf_simConnectLoadFailure(error).c_str(), L"HLCR", MB_OK | MB_ICONERROR);
  }
  ExitProcess(1);
}

}  // namespace
#endif

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previousInstance*/, LPWSTR /*commandLine*/, int /*showCommand*/) {
#ifdef _WIN32
  __pfnDliFailureHook2 = lf_delayLoadFailed;
  if (const std::wstring failure = gf_loadSimConnectDll(); !failure.empty()) {
    MessageBoxW(nullptr, failure.c_str(), L"HLCR", MB_OK | MB_ICONERROR);
    return 1;
  }
#endif
  return gf_runEntry(instance);
}

#ifndef _WIN32
int main() {
  wchar_t commandLine[] = L"";
  return wWinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
}
#endif
