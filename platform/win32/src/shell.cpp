#include <shlobj.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string lf_environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

HRESULT WINAPI SHGetFolderPathW(HWND /*hwnd*/, int csidl, HANDLE /*hToken*/, DWORD /*dwFlags*/, LPWSTR pszPath) {
  if (pszPath == nullptr) {
    return E_FAIL;
  }
  pszPath[0] = 0;
  std::string folder;
  if (csidl == CSIDL_APPDATA) {
    folder = lf_environment("HLCR_APPDATA");
    if (folder.empty()) {
      const std::string home = lf_environment("HOME");
      folder = home.empty() ? std::string() : home + "/.config";
    }
  } else if (csidl == CSIDL_LOCAL_APPDATA) {
    folder = lf_environment("HLCR_LOCALAPPDATA");
    if (folder.empty()) {
      const std::string home = lf_environment("HOME");
      folder = home.empty() ? std::string() : home + "/.local/share";
    }
  } else {
    return E_FAIL;
  }
  // Windows gives the folder without a closing separator.
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  if (folder.empty()) {
    return E_FAIL;
  }
  const int written = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, folder.c_str(), -1, pszPath, MAX_PATH);
  if (written == 0) {
    pszPath[0] = 0;
    return E_FAIL;
  }
  return S_OK;
}
