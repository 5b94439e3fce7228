// The window table and the helpers the sources that keep windows share:
// window_table.cpp (classes, creation, destruction, the default procedure)
// and window_state.cpp (longs, texts, enabling, showing, positions and the
// update region).
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "window_system.h"

namespace win32::detail {

inline constexpr std::size_t kInvalidationsKept = 100000;
// A minimised top-level window reports this rectangle, as Windows does.
inline constexpr RECT kMinimisedRect{-32000, -32000, -31840, -31972};

struct Table {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::unique_ptr<Window>> windows;
  std::vector<HWND> order;  // creation order of the live windows
  std::uintptr_t nextHandle = 0x00020000;
  std::vector<std::shared_ptr<WindowClass>> classes;   // registered by the program
  std::vector<std::shared_ptr<WindowClass>> builtins;  // "Button", "Edit"
  ATOM nextAtom = 0xC000;
  std::deque<win32_standin::Invalidation> invalidations;
  std::deque<std::string> diagnostics;
  int failCreates = 0;
  bool closeTimerStarted = false;
};

Table& table();
void diagnosticLocked(Table& t, std::string line);
// Marks the region for painting; the queues to wake are added to `toWake`.
void invalidateLocked(Window& w, const RECT* rect, bool erase, std::vector<std::shared_ptr<ThreadQueue>>& toWake);
void wakeAll(const std::vector<std::shared_ptr<ThreadQueue>>& queues);
// Copies the text into the caller's buffer of `capacity` units, cut to fit
// and zero-terminated; the units copied.
LRESULT copyText(const std::wstring& text, WPARAM capacity, LPARAM buffer);
void setShown(HWND hwnd, bool visible, bool minimised, bool changeMinimised);

// Gives `f(Window&)` the window, or reports the bad handle (diagnostic and
// last error) and gives `fallback`.
template <typename R, typename F>
R onWindow(const char* call, HWND hwnd, R fallback, F f) {
  Table& t = table();
  std::lock_guard lock(t.lock);
  Window* w = findLocked(hwnd);
  if (w == nullptr) {
    diagnosticLocked(t, std::string(call) + (hwnd == nullptr ? ": null window" : ": no such window"));
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return fallback;
  }
  return f(*w);
}

}  // namespace win32::detail
