// The test hooks: acting as the user, reading state without messages, and
// pumping the calling thread's messages.
#include <thread>

#include "window_system.h"

namespace win32_standin {

using namespace win32::detail;

namespace {

// A user can reach a control only while it and all its parents are shown
// and enabled.
bool lf_reachable(HWND hwnd) {
  return withWindow(hwnd, [](Window* w) {
    if (w == nullptr || !shownLocked(*w)) {
      return false;
    }
    for (const Window* p = w; p != nullptr; p = findLocked(p->parent)) {
      if ((p->style & WS_DISABLED) != 0) {
        return false;
      }
    }
    return true;
  });
}

template <typename R, typename F>
R lf_read(HWND hwnd, R fallback, F f) {
  return withWindow(hwnd, [&](Window* w) { return w != nullptr ? f(*w) : fallback; });
}

void lf_findBelow(HWND parent, int id, HWND& found) {
  for (HWND child : childHandles(parent)) {
    if (found != nullptr) {
      return;
    }
    if (lf_read(child, false, [&](Window& w) { return w.id == id; })) {
      found = child;
      return;
    }
    lf_findBelow(child, id, found);
  }
}

}  // namespace

std::vector<DrawOp> lastPaint(HWND hwnd) {
  return lf_read(hwnd, std::vector<DrawOp>{}, [](Window& w) { return w.lastPaint; });
}

int paintCount(HWND hwnd) {
  return lf_read(hwnd, 0, [](Window& w) { return w.paints; });
}

std::vector<DrawOp> paintNow(HWND hwnd) {
  if (!ownedByCurrentThread(hwnd)) {
    addDiagnostic("paintNow: no such window, or a window of another thread");
    return lastPaint(hwnd);
  }
  invalidateQuietly(hwnd, nullptr, true);
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  return lastPaint(hwnd);
}

std::vector<std::string> texts(const std::vector<DrawOp>& ops) {
  std::vector<std::string> out;
  for (const DrawOp& op : ops) {
    if (op.kind == DrawKind::Text) {
      out.push_back(op.text);
    }
  }
  return out;
}

const DrawOp* findText(const std::vector<DrawOp>& ops, std::string_view part) {
  for (const DrawOp& op : ops) {
    if (op.kind == DrawKind::Text && op.text.find(part) != std::string::npos) {
      return &op;
    }
  }
  return nullptr;
}

HWND findControl(HWND parent, int id) {
  HWND found = nullptr;
  lf_findBelow(parent, id, found);
  return found;
}

std::vector<ControlInfo> children(HWND parent) {
  std::vector<ControlInfo> out;
  for (HWND child : childHandles(parent)) {
    withWindow(child, [&](Window* w) {
      if (w != nullptr) {
        ControlInfo c;
        c.hwnd = child;
        c.id = static_cast<int>(w->id);
        c.className = w->windowClass ? w->windowClass->name : std::wstring{};
        c.style = w->style | (w->visible ? WS_VISIBLE : 0);
        c.rect = w->rect;
        c.text = utf8Of(w->text);
        c.enabled = (w->style & WS_DISABLED) == 0;
        c.visible = w->visible;
        c.checked = w->checkState == BST_CHECKED;
        c.proc = w->proc;
        out.push_back(std::move(c));
      }
      return 0;
    });
  }
  return out;
}

bool click(HWND control) {
  if (!lf_reachable(control)) {
    return false;
  }
  SendMessageW(control, WM_LBUTTONDOWN, 0, 0);
  SendMessageW(control, WM_LBUTTONUP, 0, 0);
  return true;
}

bool typeText(HWND control, std::wstring_view units) {
  if (!lf_reachable(control)) {
    return false;
  }
  for (wchar_t c : units) {
    SendMessageW(control, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned>(c) & 0xFFFF), 1);
  }
  return true;
}

bool typeText(HWND control, std::string_view utf8) { return typeText(control, std::wstring_view(unitsOfUtf8(utf8))); }

bool pressEnter(HWND control) {
  if (!lf_reachable(control)) {
    return false;
  }
  SendMessageW(control, WM_KEYDOWN, VK_RETURN, 1);
  SendMessageW(control, WM_CHAR, 13, 1);
  SendMessageW(control, WM_KEYUP, VK_RETURN, 1);
  return true;
}

std::string textOf(HWND hwnd) {
  return lf_read(hwnd, std::string{}, [](Window& w) { return utf8Of(w.text); });
}

std::wstring unitsOf(HWND hwnd) {
  return lf_read(hwnd, std::wstring{}, [](Window& w) { return w.text; });
}

bool isChecked(HWND button) {
  return lf_read(button, false, [](Window& w) { return w.checkState == BST_CHECKED; });
}

bool isEnabled(HWND hwnd) {
  return lf_read(hwnd, false, [](Window& w) { return (w.style & WS_DISABLED) == 0; });
}

bool isVisible(HWND hwnd) {
  return lf_read(hwnd, false, [](Window& w) { return shownLocked(w); });
}

bool isTopmost(HWND hwnd) {
  return lf_read(hwnd, false, [](Window& w) { return (w.exStyle & WS_EX_TOPMOST) != 0; });
}

bool isMinimised(HWND hwnd) {
  return lf_read(hwnd, false, [](Window& w) { return w.minimised; });
}

int beepCount(HWND edit) {
  return lf_read(edit, 0, [](Window& w) { return w.beeps; });
}

std::vector<MSG> pumpMessages() {
  std::vector<MSG> taken;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    taken.push_back(msg);
    if (msg.message == WM_QUIT) {
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return taken;
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (const MSG& m : pumpMessages()) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));  // kept for the caller's own loop
        return done();
      }
    }
    if (done()) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    waitForMessages(std::chrono::milliseconds(2));
  }
}

}  // namespace win32_standin
