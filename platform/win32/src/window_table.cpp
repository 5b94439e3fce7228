// Window classes and windows: the table, creation and destruction with their
// messages, the default and the subclassing procedure calls (the state of a
// window is in window_state.cpp). The table lives in storage that is never freed, so that calls made
// during static initialisation or at process exit find it.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>
#include <unordered_map>

#include "window_table.h"

namespace win32::detail {

namespace {

constexpr std::size_t kDiagnosticsKept = 1000;

}  // namespace

Table& table() {
  static Table* const table = [] {
    auto* t = new Table;
    const auto builtin = [&](const wchar_t* name, WNDPROC proc) {
      auto c = std::make_shared<WindowClass>();
      c->name = name;
      c->key = lowerAscii(name);
      c->atom = t->nextAtom++;
      c->proc = proc;
      t->builtins.push_back(c);
    };
    builtin(L"Button", buttonProc);
    builtin(L"Edit", editProc);
    return t;
  }();
  return *table;
}

void diagnosticLocked(Table& t, std::string line) {
  if (t.diagnostics.size() >= kDiagnosticsKept) {
    t.diagnostics.pop_front();
  }
  t.diagnostics.push_back(std::move(line));
}

namespace {

bool lf_isAtom(LPCWSTR name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

std::shared_ptr<WindowClass> lf_findClassLocked(Table& t, LPCWSTR name) {
  const auto matches = [&](const std::shared_ptr<WindowClass>& c) {
    return lf_isAtom(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name))
                           : c->key == lowerAscii(unitsOf(name));
  };
  // The program's own classes come first, as local classes do on Windows.
  for (const auto* list : {&t.classes, &t.builtins}) {
    if (auto it = std::find_if(list->begin(), list->end(), matches); it != list->end()) {
      return *it;
    }
  }
  return nullptr;
}

bool lf_intersect(RECT& r, const RECT& with) {
  r.left = std::max(r.left, with.left);
  r.top = std::max(r.top, with.top);
  r.right = std::min(r.right, with.right);
  r.bottom = std::min(r.bottom, with.bottom);
  return r.left < r.right && r.top < r.bottom;
}

void lf_unite(RECT& r, const RECT& with) {
  r.left = std::min(r.left, with.left);
  r.top = std::min(r.top, with.top);
  r.right = std::max(r.right, with.right);
  r.bottom = std::max(r.bottom, with.bottom);
}

}  // namespace

// Marks the region for painting. A parent without WS_CLIPCHILDREN paints
// over its children, so the children under the region are repainted too.
void invalidateLocked(Window& w, const RECT* rect, bool erase,
                         std::vector<std::shared_ptr<ThreadQueue>>& toWake) {
  const RECT client = clientRectOf(w);
  RECT r = rect != nullptr ? *rect : client;
  if (!lf_intersect(r, client)) {
    return;
  }
  if (w.updatePending) {
    lf_unite(w.update, r);
  } else {
    w.update = r;
    w.updatePending = true;
  }
  w.erasePending = w.erasePending || erase;
  toWake.push_back(w.owner);
  if ((w.style & WS_CLIPCHILDREN) != 0) {
    return;
  }
  for (HWND child : w.children) {
    Window* c = findLocked(child);
    if (c == nullptr || !c->visible) {
      continue;
    }
    RECT overlap = c->rect;
    if (lf_intersect(overlap, r)) {
      invalidateLocked(*c, nullptr, true, toWake);
    }
  }
}

void wakeAll(const std::vector<std::shared_ptr<ThreadQueue>>& queues) {
  for (const auto& q : queues) {
    wakeQueue(q);
  }
}

namespace {

void lf_collectTree(Table& t, HWND hwnd, std::vector<HWND>& out) {
  Window* w = findLocked(hwnd);
  if (w == nullptr) {
    return;
  }
  out.push_back(hwnd);
  for (HWND child : w->children) {
    lf_collectTree(t, child, out);
  }
}

void lf_removeLocked(Table& t, const std::vector<HWND>& handles) {
  for (HWND h : handles) {
    Window* w = findLocked(h);
    if (w == nullptr) {
      continue;
    }
    if (Window* p = findLocked(w->parent); p != nullptr) {
      std::erase(p->children, h);
    }
    t.windows.erase(reinterpret_cast<std::uintptr_t>(h));
  }
  std::erase_if(t.order, [&](HWND h) { return findLocked(h) == nullptr; });
}

void lf_sendDestroy(HWND hwnd) {
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  for (HWND child : childHandles(hwnd)) {
    lf_sendDestroy(child);
  }
}

void lf_sendNcDestroy(HWND hwnd) {
  for (HWND child : childHandles(hwnd)) {
    lf_sendNcDestroy(child);
  }
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
}

// HLCR_CLOSE_AFTER_SECONDS: a run that closes itself, for demonstrations.
void lf_startCloseTimerLocked(Table& t) {
  if (t.closeTimerStarted) {
    return;
  }
  const char* text = std::getenv("HLCR_CLOSE_AFTER_SECONDS");
  if (text == nullptr || *text == 0) {
    return;
  }
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (end == text || !(seconds >= 0) || seconds > 1e7) {
    return;
  }
  t.closeTimerStarted = true;
  const char* picture = std::getenv("HLCR_WINDOW_PNG");
  const bool pictureWanted = picture != nullptr && *picture != 0;
  std::thread([seconds, pictureWanted] {
    // The picture a second before the close: the window still shows the
    // running program, not what its exit leaves.
    const double pictureAt = std::max(0.0, seconds - 1.0);
    std::this_thread::sleep_for(std::chrono::duration<double>(pictureAt));
    if (pictureWanted) {
      const std::vector<HWND> tops = topLevelHandles();
      if (!tops.empty()) {
        PostMessageW(tops.front(), kPictureBeforeCloseMessage, 0, 0);
      }
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds - pictureAt));
    {
      // Before the close goes out: a window created after it (a later test
      // in the same process) gets a timer of its own.
      std::lock_guard lock(table().lock);
      table().closeTimerStarted = false;
    }
    const std::vector<HWND> tops = topLevelHandles();
    if (!tops.empty()) {
      PostMessageW(tops.front(), WM_CLOSE, 0, 0);
    }
  }).detach();
}

}  // namespace

LRESULT copyText(const std::wstring& text, WPARAM capacity, LPARAM buffer) {
  auto* out = reinterpret_cast<wchar_t*>(buffer);
  if (out == nullptr || capacity == 0) {
    return 0;
  }
  const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

void setShown(HWND hwnd, bool visible, bool minimised, bool changeMinimised) {
  std::vector<std::shared_ptr<ThreadQueue>> toWake;
  {
    std::lock_guard lock(table().lock);
    Window* w = findLocked(hwnd);
    if (w == nullptr) {
      return;
    }
    const bool appears = visible && (!w->visible || (changeMinimised && w->minimised != minimised));
    w->visible = visible;
    if (changeMinimised) {
      w->minimised = minimised;
    }
    if (appears) {
      invalidateLocked(*w, nullptr, true, toWake);
    }
  }
  wakeAll(toWake);
}

namespace {

HBRUSH lf_faceBrush() {
  static const HBRUSH brush = CreateSolidBrush(RGB(240, 240, 240));
  return brush;
}

}  // namespace

std::mutex& tableLock() { return table().lock; }

Window* findLocked(HWND hwnd) {
  if (hwnd == nullptr) {
    return nullptr;
  }
  Table& t = table();
  auto it = t.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
  return it == t.windows.end() ? nullptr : it->second.get();
}

WNDPROC procOf(HWND hwnd) {
  return withWindow(hwnd, [](Window* w) { return w != nullptr ? w->proc : nullptr; });
}

std::shared_ptr<ThreadQueue> ownerOf(HWND hwnd) {
  return withWindow(hwnd, [](Window* w) { return w != nullptr ? w->owner : nullptr; });
}

bool ownedByCurrentThread(HWND hwnd) {
  const auto owner = ownerOf(hwnd);
  return owner != nullptr && owner == currentQueue();
}

RECT frameInsets(DWORD style) {
  if ((style & WS_CAPTION) == WS_CAPTION) {
    return RECT{3, 26, 3, 3};  // a 3-px frame and a 23-px caption
  }
  if ((style & WS_BORDER) != 0) {
    return RECT{1, 1, 1, 1};
  }
  return RECT{0, 0, 0, 0};
}

RECT clientRectOf(const Window& w) {
  const RECT in = frameInsets(w.style);
  const LONG width = std::max<LONG>(0, w.rect.right - w.rect.left - in.left - in.right);
  const LONG height = std::max<LONG>(0, w.rect.bottom - w.rect.top - in.top - in.bottom);
  return RECT{0, 0, width, height};
}

std::vector<HWND> topLevelHandles() {
  std::lock_guard lock(table().lock);
  std::vector<HWND> out;
  for (HWND h : table().order) {
    if (Window* w = findLocked(h); w != nullptr && w->parent == nullptr && !w->destroying) {
      out.push_back(h);
    }
  }
  return out;
}

std::vector<HWND> childHandles(HWND parent) {
  return withWindow(parent, [](Window* w) { return w != nullptr ? w->children : std::vector<HWND>{}; });
}

bool shownLocked(const Window& w) {
  for (const Window* p = &w; p != nullptr; p = findLocked(p->parent)) {
    if (!p->visible) {
      return false;
    }
  }
  return true;
}

void invalidateQuietly(HWND hwnd, const RECT* rect, bool erase) {
  std::vector<std::shared_ptr<ThreadQueue>> toWake;
  {
    std::lock_guard lock(table().lock);
    if (Window* w = findLocked(hwnd); w != nullptr) {
      invalidateLocked(*w, rect, erase, toWake);
    }
  }
  wakeAll(toWake);
}

HWND pendingPaint(const std::shared_ptr<ThreadQueue>& queue, HWND filter) {
  std::lock_guard lock(table().lock);
  for (HWND h : table().order) {
    Window* w = findLocked(h);
    if (w == nullptr || w->owner != queue || !w->updatePending || w->destroying || !shownLocked(*w)) {
      continue;
    }
    bool inFilter = filter == nullptr;
    for (const Window* p = w; !inFilter && p != nullptr; p = findLocked(p->parent)) {
      inFilter = p->handle == filter;
    }
    if (inFilter) {
      return h;
    }
  }
  return nullptr;
}

void dropWindowsOf(const ThreadQueue* queue) {
  Table& t = table();
  std::lock_guard lock(t.lock);
  std::vector<HWND> gone;
  for (const auto& [key, w] : t.windows) {
    if (w->owner.get() == queue) {
      gone.push_back(w->handle);
    }
  }
  lf_removeLocked(t, gone);
}

void addDiagnostic(std::string line) {
  std::lock_guard lock(table().lock);
  diagnosticLocked(table(), std::move(line));
}

}  // namespace win32::detail

// ---- test hooks kept with the table ----------------------------------------

namespace win32_standin {

using namespace win32::detail;

std::vector<Invalidation> invalidations(HWND hwnd) {
  std::lock_guard lock(table().lock);
  std::vector<Invalidation> out;
  for (const Invalidation& i : table().invalidations) {
    if (hwnd == nullptr || i.hwnd == hwnd) {
      out.push_back(i);
    }
  }
  return out;
}

void clearInvalidations() {
  std::lock_guard lock(table().lock);
  table().invalidations.clear();
}

std::vector<std::string> diagnostics() {
  std::lock_guard lock(table().lock);
  return {table().diagnostics.begin(), table().diagnostics.end()};
}

void clearDiagnostics() {
  std::lock_guard lock(table().lock);
  table().diagnostics.clear();
}

void failNextCreateWindow(int count) {
  std::lock_guard lock(table().lock);
  table().failCreates = std::max(0, count);
}

std::vector<HWND> topLevelWindows() { return topLevelHandles(); }

}  // namespace win32_standin

// ---- the Win32 calls -------------------------------------------------------

using namespace win32::detail;

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpwcx) {
  if (lpwcx == nullptr || lpwcx->cbSize != sizeof(WNDCLASSEXW) || lpwcx->lpfnWndProc == nullptr ||
      lpwcx->lpszClassName == nullptr || lf_isAtom(lpwcx->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Table& t = table();
  std::lock_guard lock(t.lock);
  const std::wstring name = unitsOf(lpwcx->lpszClassName);
  const std::wstring key = lowerAscii(name);
  for (const auto& c : t.classes) {
    if (c->key == key && c->instance == lpwcx->hInstance) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->key = key;
  c->atom = t.nextAtom++;
  c->style = lpwcx->style;
  c->proc = lpwcx->lpfnWndProc;
  c->instance = lpwcx->hInstance;
  c->background = lpwcx->hbrBackground;
  t.classes.push_back(c);
  return c->atom;
}

HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  const bool child = (dwStyle & WS_CHILD) != 0;
  HWND hwnd = nullptr;
  {
    Table& t = table();
    std::lock_guard lock(t.lock);
    if (t.failCreates > 0) {
      --t.failCreates;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::shared_ptr<WindowClass> cls = lpClassName != nullptr ? lf_findClassLocked(t, lpClassName) : nullptr;
    if (!cls) {
      diagnosticLocked(t, "CreateWindowExW: unknown window class");
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    Window* parent = findLocked(hWndParent);
    if (child && parent == nullptr) {
      diagnosticLocked(t, "CreateWindowExW: child window without a valid parent");
      SetLastError(hWndParent == nullptr ? ERROR_TLW_WITH_WSCHILD : ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    auto w = std::make_unique<Window>();
    hwnd = reinterpret_cast<HWND>(t.nextHandle);
    t.nextHandle += 4;
    w->handle = hwnd;
    w->windowClass = cls;
    w->kind = cls->proc == buttonProc ? ControlKind::Button
              : cls->proc == editProc ? ControlKind::Edit
                                      : ControlKind::None;
    w->proc = cls->proc;
    w->style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE | WS_MINIMIZE);
    w->exStyle = dwExStyle;
    w->parent = child ? hWndParent : nullptr;
    w->id = child ? static_cast<LONG_PTR>(reinterpret_cast<std::uintptr_t>(hMenu)) : 0;
    w->instance = hInstance;
    w->rect = RECT{X, Y, X + std::max(0, nWidth), Y + std::max(0, nHeight)};
    w->owner = currentQueue();
    if (child) {
      parent->children.push_back(hwnd);
    }
    if (!child && std::none_of(t.windows.begin(), t.windows.end(),
                               [](const auto& entry) { return entry.second->parent == nullptr; })) {
      startPicturesOfNewRun();  // the first top-level window: a run of its own
    }
    t.windows.emplace(reinterpret_cast<std::uintptr_t>(hwnd), std::move(w));
    t.order.push_back(hwnd);
    if (!child) {
      lf_startCloseTimerLocked(t);
    }
  }

  CREATESTRUCTW cs{};
  cs.lpCreateParams = lpParam;
  cs.hInstance = hInstance;
  cs.hMenu = hMenu;
  cs.hwndParent = hWndParent;
  cs.cy = nHeight;
  cs.cx = nWidth;
  cs.y = Y;
  cs.x = X;
  cs.style = static_cast<LONG>(dwStyle);
  cs.lpszName = lpWindowName;
  cs.lpszClass = lpClassName;
  cs.dwExStyle = dwExStyle;
  if (SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == FALSE) {
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    std::lock_guard lock(table().lock);
    lf_removeLocked(table(), {hwnd});
    return nullptr;
  }
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) {
    return nullptr;  // the procedure destroyed its own window while it was created
  }
  if (child) {
    SendMessageW(hWndParent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, LOWORD(reinterpret_cast<std::uintptr_t>(hMenu))),
                 reinterpret_cast<LPARAM>(hwnd));
  }
  if ((dwStyle & WS_VISIBLE) != 0) {
    setShown(hwnd, true, (dwStyle & WS_MINIMIZE) != 0, true);
  }
  return hwnd;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  bool topLevel = false;
  {
    Table& t = table();
    std::lock_guard lock(t.lock);
    Window* w = findLocked(hWnd);
    if (w == nullptr) {
      diagnosticLocked(t, "DestroyWindow: no such window");
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->owner != currentQueue()) {
      // Windows refuses to destroy a window of another thread.
      diagnosticLocked(t, "DestroyWindow: window of another thread");
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (w->destroying) {
      return TRUE;
    }
    topLevel = w->parent == nullptr;
  }
  if (topLevel) {
    writeRequestedPicture(hWnd);
  }
  HWND parent = nullptr;
  LONG_PTR id = 0;
  {
    std::lock_guard lock(table().lock);
    std::vector<HWND> tree;
    lf_collectTree(table(), hWnd, tree);
    for (HWND h : tree) {
      if (Window* w = findLocked(h); w != nullptr) {
        w->destroying = true;
        if (h == hWnd) {
          w->visible = false;
          parent = w->parent;
          id = w->id;
        }
      }
    }
  }
  if (parent != nullptr) {
    SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, LOWORD(id)), reinterpret_cast<LPARAM>(hWnd));
  }
  lf_sendDestroy(hWnd);
  lf_sendNcDestroy(hWnd);
  std::lock_guard lock(table().lock);
  std::vector<HWND> tree;
  lf_collectTree(table(), hWnd, tree);
  lf_removeLocked(table(), tree);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
  return withWindow(hWnd, [](Window* w) { return w != nullptr ? TRUE : FALSE; });
}

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (cs != nullptr && cs->lpszName != nullptr && !lf_isAtom(cs->lpszName)) {
        const std::wstring text = unitsOf(cs->lpszName);
        withWindow(hWnd, [&](Window* w) {
          if (w != nullptr) {
            w->text = text;
          }
          return 0;
        });
      }
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        SendMessageW(hWnd, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_SETTEXT: {
      const std::wstring text = unitsOf(reinterpret_cast<const wchar_t*>(lParam));
      return withWindow(hWnd, [&](Window* w) -> LRESULT {
        if (w == nullptr) {
          return FALSE;
        }
        w->text = text;
        return TRUE;
      });
    }
    case WM_GETTEXT:
      return withWindow(hWnd, [&](Window* w) -> LRESULT {
        return w != nullptr ? copyText(w->text, wParam, lParam) : 0;
      });
    case WM_GETTEXTLENGTH:
      return withWindow(hWnd, [](Window* w) -> LRESULT {
        return w != nullptr ? static_cast<LRESULT>(w->text.size()) : 0;
      });
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      const HBRUSH brush = withWindow(hWnd, [](Window* w) -> HBRUSH {
        return w != nullptr && w->windowClass ? w->windowClass->background : nullptr;
      });
      const auto hdc = reinterpret_cast<HDC>(wParam);
      RECT clip{};
      if (brush == nullptr || !dcClip(hdc, clip)) {
        return 0;
      }
      FillRect(hdc, &clip, brush);
      return 1;
    }
    case WM_CTLCOLOREDIT: {
      const auto hdc = reinterpret_cast<HDC>(wParam);
      SetTextColor(hdc, RGB(0, 0, 0));
      SetBkColor(hdc, RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      const auto hdc = reinterpret_cast<HDC>(wParam);
      SetTextColor(hdc, RGB(0, 0, 0));
      SetBkColor(hdc, RGB(240, 240, 240));
      return reinterpret_cast<LRESULT>(lf_faceBrush());
    }
    default:
      return 0;
  }
}

LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return lpPrevWndFunc != nullptr ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}
