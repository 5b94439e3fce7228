// A small top-level window of the tests' own: it records every message its
// procedure receives and lets a test answer any of them itself.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "win32_standin.h"

namespace hcy::test {

struct Received {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::thread::id thread;
};

class TestWindow {
 public:
  using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

  explicit TestWindow(Handler handler = {}, DWORD style = WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                      RECT rect = RECT{100, 50, 500, 350})
      : handler_(std::move(handler)) {
    static const ATOM atom = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.style = CS_HREDRAW | CS_VREDRAW;
      wc.lpfnWndProc = &TestWindow::proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.hbrBackground = CreateSolidBrush(RGB(0, 0, 0));
      wc.lpszClassName = L"HalcyraTestWindow";
      return RegisterClassExW(&wc);
    }();
    (void)atom;
    current_ = this;
    hwnd = CreateWindowExW(0, L"HalcyraTestWindow", L"Test", style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~TestWindow() {
    if (IsWindow(hwnd)) {
      DestroyWindow(hwnd);
    }
    current_ = nullptr;
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND child(const wchar_t* cls, DWORD style, int id, RECT r, const wchar_t* text = L"") const {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
  }

  std::vector<Received> received(UINT message) const {
    std::vector<Received> out;
    for (const Received& r : messages) {
      if (r.message == message) {
        out.push_back(r);
      }
    }
    return out;
  }

  HWND hwnd = nullptr;
  std::vector<Received> messages;

 private:
  static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    TestWindow* self = current_;
    if (self != nullptr) {
      self->messages.push_back(Received{m, w, l, std::this_thread::get_id()});
      if (self->handler_) {
        if (std::optional<LRESULT> answer = self->handler_(h, m, w, l)) {
          return *answer;
        }
      }
    }
    return DefWindowProcW(h, m, w, l);
  }

  Handler handler_;
  static inline TestWindow* current_ = nullptr;
};

}  // namespace hcy::test
