// The program's resources: its string table, icons, cursors and module.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "window_table.h"

using namespace win32::detail;

int WINAPI LoadStringW(HINSTANCE, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  // The program's string table.
  static const wchar_t* const kShortName = L"HLCR";
  const wchar_t* text = uID == 101 ? kShortName : nullptr;
  if (text == nullptr || lpBuffer == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  const std::wstring units = unitsOf(text);
  if (cchBufferMax == 0) {
    // Windows then hands out a pointer to the read-only resource itself.
    *reinterpret_cast<const wchar_t**>(lpBuffer) = text;
    return static_cast<int>(units.size());
  }
  return static_cast<int>(copyText(units, static_cast<WPARAM>(cchBufferMax), reinterpret_cast<LPARAM>(lpBuffer)));
}

HICON WINAPI LoadIconW(HINSTANCE, LPCWSTR lpIconName) {
  return reinterpret_cast<HICON>(0x00E00000 | (reinterpret_cast<std::uintptr_t>(lpIconName) & 0xFFFF));
}

HCURSOR WINAPI LoadCursorW(HINSTANCE, LPCWSTR lpCursorName) {
  return reinterpret_cast<HCURSOR>(0x00E10000 | (reinterpret_cast<std::uintptr_t>(lpCursorName) & 0xFFFF));
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  if (lpModuleName != nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(0x00400000);  // the classic image base of a program
}
