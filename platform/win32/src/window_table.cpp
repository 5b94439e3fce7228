// Window classes and windows: creation and destruction with their messages,
// the window longs, texts, enabling, showing, positions and the update
// region. The table lives in storage that is never freed, so that calls made
// during static initialisation or at process exit find it.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>
#include <unordered_map>

#include "window_system.h"

namespace win32::detail {

namespace {

constexpr std::size_t kInvalidationsKept = 100000;
constexpr std::size_t kDiagnosticsKept = 1000;
// A minimised top-level window reports this rectangle, as Windows does.
constexpr RECT kMinimisedRect{-32000, -32000, -31840, -31972};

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

Table& lf_table() {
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

void lf_diagnosticLocked(Table& t, std::string line) {
  if (t.diagnostics.size() >= kDiagnosticsKept) {
    t.diagnostics.pop_front();
  }
  t.diagnostics.push_back(std::move(line));
}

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

// Marks the region for painting. A parent without WS_CLIPCHILDREN paints
// over its children, so the children under the region are repainted too.
void lf_invalidateLocked(Window& w, const RECT* rect, bool erase,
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
      lf_invalidateLocked(*c, nullptr, true, toWake);
    }
  }
}

void lf_wakeAll(const std::vector<std::shared_ptr<ThreadQueue>>& queues) {
  for (const auto& q : queues) {
    wakeQueue(q);
  }
}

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

// Gives `f(Window&)` the window, or reports the bad handle (diagnostic and
// last error) and gives `fallback`.
template <typename R, typename F>
R lf_onWindow(const char* call, HWND hwnd, R fallback, F f) {
  Table& t = lf_table();
  std::lock_guard lock(t.lock);
  Window* w = findLocked(hwnd);
  if (w == nullptr) {
    lf_diagnosticLocked(t, std::string(call) + (hwnd == nullptr ? ": null window" : ": no such window"));
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return fallback;
  }
  return f(*w);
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
      std::lock_guard lock(lf_table().lock);
      lf_table().closeTimerStarted = false;
    }
    const std::vector<HWND> tops = topLevelHandles();
    if (!tops.empty()) {
      PostMessageW(tops.front(), WM_CLOSE, 0, 0);
    }
  }).detach();
}

LRESULT lf_copyText(const std::wstring& text, WPARAM capacity, LPARAM buffer) {
  auto* out = reinterpret_cast<wchar_t*>(buffer);
  if (out == nullptr || capacity == 0) {
    return 0;
  }
  const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

void lf_setShown(HWND hwnd, bool visible, bool minimised, bool changeMinimised) {
  std::vector<std::shared_ptr<ThreadQueue>> toWake;
  {
    std::lock_guard lock(lf_table().lock);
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
      lf_invalidateLocked(*w, nullptr, true, toWake);
    }
  }
  lf_wakeAll(toWake);
}

HBRUSH lf_faceBrush() {
  static const HBRUSH brush = CreateSolidBrush(RGB(240, 240, 240));
  return brush;
}

}  // namespace

std::mutex& tableLock() { return lf_table().lock; }

Window* findLocked(HWND hwnd) {
  if (hwnd == nullptr) {
    return nullptr;
  }
  Table& t = lf_table();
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
  std::lock_guard lock(lf_table().lock);
  std::vector<HWND> out;
  for (HWND h : lf_table().order) {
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
    std::lock_guard lock(lf_table().lock);
    if (Window* w = findLocked(hwnd); w != nullptr) {
      lf_invalidateLocked(*w, rect, erase, toWake);
    }
  }
  lf_wakeAll(toWake);
}

HWND pendingPaint(const std::shared_ptr<ThreadQueue>& queue, HWND filter) {
  std::lock_guard lock(lf_table().lock);
  for (HWND h : lf_table().order) {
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
  Table& t = lf_table();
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
  std::lock_guard lock(lf_table().lock);
  lf_diagnosticLocked(lf_table(), std::move(line));
}

}  // namespace win32::detail

// ---- test hooks kept with the table ----------------------------------------

namespace win32_standin {

using namespace win32::detail;

std::vector<Invalidation> invalidations(HWND hwnd) {
  std::lock_guard lock(lf_table().lock);
  std::vector<Invalidation> out;
  for (const Invalidation& i : lf_table().invalidations) {
    if (hwnd == nullptr || i.hwnd == hwnd) {
      out.push_back(i);
    }
  }
  return out;
}

void clearInvalidations() {
  std::lock_guard lock(lf_table().lock);
  lf_table().invalidations.clear();
}

std::vector<std::string> diagnostics() {
  std::lock_guard lock(lf_table().lock);
  return {lf_table().diagnostics.begin(), lf_table().diagnostics.end()};
}

void clearDiagnostics() {
  std::lock_guard lock(lf_table().lock);
  lf_table().diagnostics.clear();
}

void failNextCreateWindow(int count) {
  std::lock_guard lock(lf_table().lock);
  lf_table().failCreates = std::max(0, count);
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
  Table& t = lf_table();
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
    Table& t = lf_table();
    std::lock_guard lock(t.lock);
    if (t.failCreates > 0) {
      --t.failCreates;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::shared_ptr<WindowClass> cls = lpClassName != nullptr ? lf_findClassLocked(t, lpClassName) : nullptr;
    if (!cls) {
      lf_diagnosticLocked(t, "CreateWindowExW: unknown window class");
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    Window* parent = findLocked(hWndParent);
    if (child && parent == nullptr) {
      lf_diagnosticLocked(t, "CreateWindowExW: child window without a valid parent");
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
    std::lock_guard lock(lf_table().lock);
    lf_removeLocked(lf_table(), {hwnd});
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
    lf_setShown(hwnd, true, (dwStyle & WS_MINIMIZE) != 0, true);
  }
  return hwnd;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  bool topLevel = false;
  {
    Table& t = lf_table();
    std::lock_guard lock(t.lock);
    Window* w = findLocked(hWnd);
    if (w == nullptr) {
      lf_diagnosticLocked(t, "DestroyWindow: no such window");
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->owner != currentQueue()) {
      // Windows refuses to destroy a window of another thread.
      lf_diagnosticLocked(t, "DestroyWindow: window of another thread");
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
    std::lock_guard lock(lf_table().lock);
    std::vector<HWND> tree;
    lf_collectTree(lf_table(), hWnd, tree);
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
  std::lock_guard lock(lf_table().lock);
  std::vector<HWND> tree;
  lf_collectTree(lf_table(), hWnd, tree);
  lf_removeLocked(lf_table(), tree);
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
        return w != nullptr ? lf_copyText(w->text, wParam, lParam) : 0;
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

LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  return lf_onWindow("SetWindowLongPtrW", hWnd, LONG_PTR{0}, [&](Window& w) -> LONG_PTR {
    LONG_PTR previous = 0;
    switch (nIndex) {
      case GWLP_WNDPROC:
        previous = reinterpret_cast<LONG_PTR>(w.proc);
        w.proc = reinterpret_cast<WNDPROC>(dwNewLong);
        break;
      case GWLP_USERDATA:
        previous = w.userData;
        w.userData = dwNewLong;
        break;
      case GWLP_ID:
        previous = w.id;
        w.id = dwNewLong;
        break;
      case GWL_STYLE:
        previous = static_cast<LONG_PTR>(w.style | (w.visible ? WS_VISIBLE : 0) | (w.minimised ? WS_MINIMIZE : 0));
        w.style = static_cast<DWORD>(dwNewLong) & ~static_cast<DWORD>(WS_VISIBLE | WS_MINIMIZE);
        w.visible = (dwNewLong & WS_VISIBLE) != 0;
        break;
      case GWL_EXSTYLE:
        previous = w.exStyle;
        w.exStyle = static_cast<DWORD>(dwNewLong);
        break;
      default:
        SetLastError(ERROR_INVALID_INDEX);
        break;
    }
    return previous;
  });
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
  return lf_onWindow("GetWindowLongPtrW", hWnd, LONG_PTR{0}, [&](Window& w) -> LONG_PTR {
    switch (nIndex) {
      case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w.proc);
      case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w.instance);
      case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w.parent);
      case GWLP_USERDATA:
        return w.userData;
      case GWLP_ID:
        return w.id;
      case GWL_STYLE:
        return static_cast<LONG_PTR>(w.style | (w.visible ? WS_VISIBLE : 0) | (w.minimised ? WS_MINIMIZE : 0));
      case GWL_EXSTYLE:
        return w.exStyle;
      default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
  });
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  return lf_onWindow("GetDlgItem", hDlg, static_cast<HWND>(nullptr), [&](Window& w) -> HWND {
    for (HWND child : w.children) {
      if (Window* c = findLocked(child); c != nullptr && c->id == nIDDlgItem) {
        return child;
      }
    }
    lf_diagnosticLocked(lf_table(), "GetDlgItem: no control with id " + std::to_string(nIDDlgItem));
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
  });
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
  return lf_onWindow("GetDlgCtrlID", hWnd, 0, [](Window& w) { return static_cast<int>(w.id); });
}

HWND WINAPI GetParent(HWND hWnd) {
  return lf_onWindow("GetParent", hWnd, static_cast<HWND>(nullptr), [](Window& w) { return w.parent; });
}

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  if (!IsWindow(hWnd)) {
    addDiagnostic(hWnd == nullptr ? "SetWindowTextW: null window" : "SetWindowTextW: no such window");
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return static_cast<BOOL>(SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  if (!IsWindow(hWnd)) {
    addDiagnostic(hWnd == nullptr ? "GetWindowTextW: null window" : "GetWindowTextW: no such window");
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (lpString == nullptr || nMaxCount <= 0) {
    return 0;
  }
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                       reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextLengthW(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    addDiagnostic(hWnd == nullptr ? "GetWindowTextLengthW: null window" : "GetWindowTextLengthW: no such window");
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  bool changed = false;
  const BOOL wasDisabled = lf_onWindow("EnableWindow", hWnd, FALSE, [&](Window& w) -> BOOL {
    const bool disabled = (w.style & WS_DISABLED) != 0;
    changed = disabled == (bEnable != FALSE);
    if (bEnable != FALSE) {
      w.style &= ~static_cast<DWORD>(WS_DISABLED);
    } else {
      w.style |= WS_DISABLED;
    }
    return disabled ? TRUE : FALSE;
  });
  if (changed) {
    SendMessageW(hWnd, WM_ENABLE, bEnable != FALSE ? TRUE : FALSE, 0);
  }
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  return lf_onWindow("IsWindowEnabled", hWnd, FALSE,
                     [](Window& w) { return (w.style & WS_DISABLED) == 0 ? TRUE : FALSE; });
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  return withWindow(hWnd, [](Window* w) { return w != nullptr && shownLocked(*w) ? TRUE : FALSE; });
}

BOOL WINAPI IsIconic(HWND hWnd) {
  return withWindow(hWnd, [](Window* w) { return w != nullptr && w->minimised ? TRUE : FALSE; });
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  const BOOL wasVisible =
      lf_onWindow("ShowWindow", hWnd, FALSE, [](Window& w) { return w.visible ? TRUE : FALSE; });
  if (!IsWindow(hWnd)) {
    return FALSE;
  }
  switch (nCmdShow) {
    case SW_HIDE:
      lf_setShown(hWnd, false, false, false);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      lf_setShown(hWnd, true, true, true);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      lf_setShown(hWnd, true, false, true);
      break;
    default:
      lf_setShown(hWnd, true, false, false);
      break;
  }
  return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  bool due = false;
  const BOOL valid = lf_onWindow("UpdateWindow", hWnd, FALSE, [&](Window& w) {
    due = w.updatePending && shownLocked(w);
    return TRUE;
  });
  if (due) {
    SendMessageW(hWnd, WM_PAINT, 0, 0);
  }
  return valid;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  std::vector<std::shared_ptr<ThreadQueue>> toWake;
  {
    Table& t = lf_table();
    std::lock_guard lock(t.lock);
    if (hWnd == nullptr) {
      // On Windows this repaints every window of the desktop; a program
      // that means its own window has a missing handle.
      lf_diagnosticLocked(t, "InvalidateRect: null window");
      return TRUE;
    }
    Window* w = findLocked(hWnd);
    if (w == nullptr) {
      lf_diagnosticLocked(t, "InvalidateRect: no such window");
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    win32_standin::Invalidation entry;
    entry.hwnd = hWnd;
    entry.wholeClient = lpRect == nullptr;
    entry.rect = lpRect != nullptr ? *lpRect : RECT{};
    entry.erase = bErase != FALSE;
    if (t.invalidations.size() >= kInvalidationsKept) {
      t.invalidations.pop_front();
    }
    t.invalidations.push_back(entry);
    lf_invalidateLocked(*w, lpRect, bErase != FALSE, toWake);
  }
  lf_wakeAll(toWake);
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  bool resized = false;
  const BOOL ok = lf_onWindow("SetWindowPos", hWnd, FALSE, [&](Window& w) {
    if ((uFlags & SWP_NOZORDER) == 0) {
      if (hWndInsertAfter == HWND_TOPMOST) {
        w.exStyle |= WS_EX_TOPMOST;
      } else if (hWndInsertAfter == HWND_NOTOPMOST) {
        w.exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
      }
    }
    const LONG width = w.rect.right - w.rect.left;
    const LONG height = w.rect.bottom - w.rect.top;
    if ((uFlags & SWP_NOMOVE) == 0) {
      w.rect = RECT{X, Y, X + width, Y + height};
    }
    if ((uFlags & SWP_NOSIZE) == 0 && (cx != width || cy != height)) {
      w.rect.right = w.rect.left + std::max(0, cx);
      w.rect.bottom = w.rect.top + std::max(0, cy);
      resized = true;
    }
    return TRUE;
  });
  if (ok == FALSE) {
    return FALSE;
  }
  if ((uFlags & SWP_SHOWWINDOW) != 0) {
    lf_setShown(hWnd, true, false, false);
  } else if ((uFlags & SWP_HIDEWINDOW) != 0) {
    lf_setShown(hWnd, false, false, false);
  }
  if (resized) {
    invalidateQuietly(hWnd, nullptr, true);
  }
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return lf_onWindow("GetWindowRect", hWnd, FALSE, [&](Window& w) {
    // Walk up to the screen: each parent adds its position and frame.
    RECT r = w.minimised && w.parent == nullptr ? kMinimisedRect : w.rect;
    for (Window* p = findLocked(w.parent); p != nullptr; p = findLocked(p->parent)) {
      const RECT in = frameInsets(p->style);
      const RECT origin = p->minimised && p->parent == nullptr ? kMinimisedRect : p->rect;
      const LONG dx = origin.left + in.left;
      const LONG dy = origin.top + in.top;
      r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }
    *lpRect = r;
    return TRUE;
  });
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return lf_onWindow("GetClientRect", hWnd, FALSE, [&](Window& w) {
    *lpRect = clientRectOf(w);
    return TRUE;
  });
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND button = GetDlgItem(hDlg, nIDButton);
  if (button == nullptr) {
    return FALSE;
  }
  SendMessageW(button, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND button = GetDlgItem(hDlg, nIDButton);
  return button == nullptr ? 0 : static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0));
}

// ---- resources ------------------------------------------------------------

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
  return static_cast<int>(lf_copyText(units, static_cast<WPARAM>(cchBufferMax), reinterpret_cast<LPARAM>(lpBuffer)));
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
