// A helper for the Wine runs of the Windows program: it finds the program's
// main window by its class ("HLCR") and, as a user would, closes it with
// WM_CLOSE, or reports where it is on the screen for the screenshot.
// Usage: hlcr-window wait SECONDS | close | rect
// Exit code 0 when the window was found (and closed), 1 when it was not.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string_view>

namespace {

HWND lf_findMainWindow() { return FindWindowW(L"HLCR", nullptr); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: hlcr-window wait SECONDS | close | rect\n", stderr);
    return 2;
  }
  const std::wstring_view command = argv[1];
  if (command == L"wait") {
    const int seconds = argc > 2 ? std::wcstol(argv[2], nullptr, 10) : 30;
    for (int i = 0; i < seconds * 10; ++i) {
      if (const HWND window = lf_findMainWindow(); window != nullptr && IsWindowVisible(window)) {
        return 0;
      }
      Sleep(100);
    }
    return 1;
  }
  const HWND window = lf_findMainWindow();
  if (window == nullptr) {
    return 1;
  }
  if (command == L"close") {
    return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
  }
  if (command == L"rect") {
    RECT rect{};
    GetWindowRect(window, &rect);
    std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return 0;
  }
  return 2;
}
