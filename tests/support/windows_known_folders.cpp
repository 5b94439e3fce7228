// Windows build of the tests only: the known folders come from HLCR_APPDATA
// and HLCR_LOCALAPPDATA when they are set, as the Win32 layer gives them on
// Linux, so that each test's data folder lies inside its own temporary
// working folder and no test touches the real settings. The program's calls
// go through the import pointer, which this file defines in place of
// shell32's; without the variables the real function answers.
#ifdef _WIN32
#include <windows.h>

#include <shlobj.h>

#include <cstdlib>
#include <string>

namespace {

HRESULT WINAPI lf_knownFolderPath(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path) {
  const char* variable = (csidl & 0xFF) == CSIDL_APPDATA         ? std::getenv("HLCR_APPDATA")
                         : (csidl & 0xFF) == CSIDL_LOCAL_APPDATA ? std::getenv("HLCR_LOCALAPPDATA")
                                                                 : nullptr;
  if (variable != nullptr && *variable != 0) {
    const int written = MultiByteToWideChar(CP_UTF8, 0, variable, -1, path, MAX_PATH);
    return written > 0 ? S_OK : E_FAIL;
  }
  using Function = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  static const auto real =
      reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"shell32.dll"), "SHGetFolderPathW")));
  return real != nullptr ? real(owner, csidl, token, flags, path) : E_FAIL;
}

}  // namespace

extern "C" {
extern HRESULT(WINAPI* const __imp_SHGetFolderPathW)(HWND, int, HANDLE, DWORD, LPWSTR);
HRESULT(WINAPI* const __imp_SHGetFolderPathW)(HWND, int, HANDLE, DWORD, LPWSTR) = lf_knownFolderPath;
}
#endif
