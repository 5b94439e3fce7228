// Known folders (shlobj_core.h), for builds on other systems. The layer
// answers from the environment: HLCR_APPDATA and HLCR_LOCALAPPDATA, else the
// XDG-style defaults $HOME/.config and $HOME/.local/share.
#pragma once

#include "win32/base_types.h"

#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c

typedef enum {
  SHGFP_TYPE_CURRENT = 0,
  SHGFP_TYPE_DEFAULT = 1,
} SHGFP_TYPE;

// pszPath receives the folder as a null-terminated UTF-16 text of at most
// MAX_PATH elements. S_OK, or E_FAIL for another folder id or when neither
// the variable nor $HOME gives a path that fits.
HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
