#pragma once
// The window class of a test's windows. A class outlives every test and its
// name can be registered only once, so callers keep the atom in a static:
//   static const ATOM registered = registerWindowClass(L"Name", DefWindowProcW);

#include <windows.h>

namespace hcy::test {

// The class atom, 0 when the registration failed.
inline ATOM registerWindowClass(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.lpszClassName = name;
  return RegisterClassExW(&windowClass);
}

}  // namespace hcy::test
