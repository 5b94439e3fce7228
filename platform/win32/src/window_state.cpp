// The state of a window: its longs, texts, enabled and shown states,
// positions and update region, and the check marks of its buttons.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "window_table.h"

using namespace win32::detail;

LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  return onWindow("SetWindowLongPtrW", hWnd, LONG_PTR{0}, [&](Window& w) -> LONG_PTR {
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
  return onWindow("GetWindowLongPtrW", hWnd, LONG_PTR{0}, [&](Window& w) -> LONG_PTR {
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
  return onWindow("GetDlgItem", hDlg, static_cast<HWND>(nullptr), [&](Window& w) -> HWND {
    for (HWND child : w.children) {
      if (Window* c = findLocked(child); c != nullptr && c->id == nIDDlgItem) {
        return child;
      }
    }
    diagnosticLocked(table(), "GetDlgItem: no control with id " + std::to_string(nIDDlgItem));
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
  });
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
  return onWindow("GetDlgCtrlID", hWnd, 0, [](Window& w) { return static_cast<int>(w.id); });
}

HWND WINAPI GetParent(HWND hWnd) {
  return onWindow("GetParent", hWnd, static_cast<HWND>(nullptr), [](Window& w) { return w.parent; });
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
  const BOOL wasDisabled = onWindow("EnableWindow", hWnd, FALSE, [&](Window& w) -> BOOL {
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
  return onWindow("IsWindowEnabled", hWnd, FALSE,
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
      onWindow("ShowWindow", hWnd, FALSE, [](Window& w) { return w.visible ? TRUE : FALSE; });
  if (!IsWindow(hWnd)) {
    return FALSE;
  }
  switch (nCmdShow) {
    case SW_HIDE:
      setShown(hWnd, false, false, false);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      setShown(hWnd, true, true, true);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      setShown(hWnd, true, false, true);
      break;
    default:
      setShown(hWnd, true, false, false);
      break;
  }
  return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  bool due = false;
  const BOOL valid = onWindow("UpdateWindow", hWnd, FALSE, [&](Window& w) {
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
    Table& t = table();
    std::lock_guard lock(t.lock);
    if (hWnd == nullptr) {
      // On Windows this repaints every window of the desktop; a program
      // that means its own window has a missing handle.
      diagnosticLocked(t, "InvalidateRect: null window");
      return TRUE;
    }
    Window* w = findLocked(hWnd);
    if (w == nullptr) {
      diagnosticLocked(t, "InvalidateRect: no such window");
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
    invalidateLocked(*w, lpRect, bErase != FALSE, toWake);
  }
  wakeAll(toWake);
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  bool resized = false;
  const BOOL ok = onWindow("SetWindowPos", hWnd, FALSE, [&](Window& w) {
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
    setShown(hWnd, true, false, false);
  } else if ((uFlags & SWP_HIDEWINDOW) != 0) {
    setShown(hWnd, false, false, false);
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
  return onWindow("GetWindowRect", hWnd, FALSE, [&](Window& w) {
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
  return onWindow("GetClientRect", hWnd, FALSE, [&](Window& w) {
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
