// The program's entry on systems other than Windows, where the Win32 layer
// stands in for the system: Windows itself calls wWinMain.
#ifndef _WIN32

#include <windows.h>

#include "app/startup.h"

int main() {
  wchar_t commandLine[] = L"";
  return wWinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
}

#endif
