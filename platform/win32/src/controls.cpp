// The built-in "Button" and "Edit" classes, as Windows behaves for the
// program: a plain check box never toggles by itself (its owner sets the
// mark), an automatic one does; a push button has no mark; clicks reach the
// parent as WM_COMMAND/BN_CLICKED; an edit box keeps its text, takes
// characters and tells its parent of every change (EN_UPDATE, EN_CHANGE).
// Controls ask their parent for their colours when they paint.
#include "window_system.h"

namespace win32::detail {

namespace {

constexpr COLORREF kGreyText = RGB(109, 109, 109);
constexpr COLORREF kFrame = RGB(51, 51, 51);
constexpr COLORREF kDisabledFrame = RGB(160, 160, 160);

bool lf_isCheckBox(DWORD style) {
  const DWORD type = style & 0x0F;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

struct Snapshot {
  HWND parent = nullptr;
  int id = 0;
  DWORD style = 0;
  bool enabled = false;
  RECT client{};
  std::wstring text;
  int checkState = 0;
  HGDIOBJ font = nullptr;
};

Snapshot lf_snapshot(HWND hwnd) {
  return withWindow(hwnd, [](Window* w) {
    Snapshot s;
    if (w != nullptr) {
      s.parent = w->parent;
      s.id = static_cast<int>(w->id);
      s.style = w->style;
      s.enabled = (w->style & WS_DISABLED) == 0;
      s.client = clientRectOf(*w);
      s.text = w->text;
      s.checkState = w->checkState;
      s.font = w->font;
    }
    return s;
  });
}

void lf_notifyParent(const Snapshot& s, HWND hwnd, WORD code) {
  if (s.parent != nullptr) {
    SendMessageW(s.parent, WM_COMMAND, MAKEWPARAM(s.id, code), reinterpret_cast<LPARAM>(hwnd));
  }
}

// The parent chooses the control's colours; a parent that gives no brush
// gets the system's defaults.
HBRUSH lf_askColours(const Snapshot& s, HWND hwnd, UINT message, HDC hdc) {
  auto brush = reinterpret_cast<HBRUSH>(
      s.parent != nullptr ? SendMessageW(s.parent, message, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd))
                          : 0);
  if (brush == nullptr) {
    brush = reinterpret_cast<HBRUSH>(
        DefWindowProcW(s.parent, message, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
  }
  return brush;
}

void lf_line(HDC hdc, HPEN pen, int x0, int y0, int x1, int y1) {
  HGDIOBJ old = SelectObject(hdc, pen);
  MoveToEx(hdc, x0, y0, nullptr);
  LineTo(hdc, x1, y1);
  SelectObject(hdc, old);
}

void lf_frame(HDC hdc, HPEN pen, const RECT& r) {
  HGDIOBJ old = SelectObject(hdc, pen);
  MoveToEx(hdc, r.left, r.top, nullptr);
  LineTo(hdc, r.right - 1, r.top);
  LineTo(hdc, r.right - 1, r.bottom - 1);
  LineTo(hdc, r.left, r.bottom - 1);
  LineTo(hdc, r.left, r.top);
  SelectObject(hdc, old);
}

HPEN lf_pen(COLORREF colour) {
  // A handful of colours, made once and kept for the life of the process.
  static const HPEN frame = CreatePen(PS_SOLID, 1, kFrame);
  static const HPEN disabled = CreatePen(PS_SOLID, 1, kDisabledFrame);
  static const HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  static const HPEN buttonEdge = CreatePen(PS_SOLID, 1, RGB(173, 173, 173));
  static const HPEN defaultEdge = CreatePen(PS_SOLID, 1, RGB(0, 120, 215));
  switch (colour) {
    case kFrame:
      return frame;
    case kDisabledFrame:
      return disabled;
    case RGB(173, 173, 173):
      return buttonEdge;
    case RGB(0, 120, 215):
      return defaultEdge;
    default:
      return black;
  }
}

void lf_paintCheckBox(HWND hwnd, const Snapshot& s, HDC hdc) {
  const HBRUSH background = lf_askColours(s, hwnd, WM_CTLCOLORSTATIC, hdc);
  FillRect(hdc, &s.client, background);
  const int side = std::min<int>(12, std::min(s.client.right, s.client.bottom));
  const RECT box{0, (s.client.bottom - side) / 2, side, (s.client.bottom - side) / 2 + side};
  static const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(hdc, &box, white);
  lf_frame(hdc, lf_pen(s.enabled ? kFrame : kDisabledFrame), box);
  if (s.checkState == BST_CHECKED) {
    const HPEN mark = lf_pen(s.enabled ? RGB(0, 0, 0) : kDisabledFrame);
    const int x = box.left;
    const int y = box.top;
    for (int k = 0; k < 2; ++k) {  // a tick two pixels wide
      lf_line(hdc, mark, x + 2, y + 5 + k, x + 5, y + 8 + k);
      lf_line(hdc, mark, x + 5, y + 8 + k, x + 10, y + 3 + k);
    }
  }
  if (!s.text.empty()) {
    SetBkMode(hdc, TRANSPARENT);
    if (!s.enabled) {
      SetTextColor(hdc, kGreyText);
    }
    TextOutW(hdc, side + 4, (s.client.bottom - textCellHeight(stockFontOf(s.font))) / 2, s.text.c_str(), static_cast<int>(s.text.size()));
  }
}

void lf_paintPushButton(HWND hwnd, const Snapshot& s, HDC hdc) {
  const HBRUSH background = lf_askColours(s, hwnd, WM_CTLCOLORBTN, hdc);
  FillRect(hdc, &s.client, background);
  static const HBRUSH face = CreateSolidBrush(RGB(225, 225, 225));
  FillRect(hdc, &s.client, face);
  lf_frame(hdc, lf_pen(RGB(173, 173, 173)), s.client);
  if ((s.style & 0x0F) == BS_DEFPUSHBUTTON && s.enabled) {
    lf_frame(hdc, lf_pen(RGB(0, 120, 215)), s.client);
    const RECT inner{s.client.left + 1, s.client.top + 1, s.client.right - 1, s.client.bottom - 1};
    lf_frame(hdc, lf_pen(RGB(0, 120, 215)), inner);
  }
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, s.enabled ? RGB(0, 0, 0) : kDisabledFrame);
  const int x = (s.client.right - textWidth(s.text, stockFontOf(s.font))) / 2;
  const int y = (s.client.bottom - textCellHeight(stockFontOf(s.font))) / 2;
  TextOutW(hdc, x, y, s.text.c_str(), static_cast<int>(s.text.size()));
}

void lf_paintEdit(HWND hwnd, HDC hdc) {
  const Snapshot s = lf_snapshot(hwnd);
  if (s.font != nullptr) {
    SelectObject(hdc, s.font);
  }
  const bool readOnly = (s.style & ES_READONLY) != 0;
  // An enabled box asks for edit colours; a disabled or read-only one for
  // static colours, and draws its text grey when disabled.
  const HBRUSH background =
      lf_askColours(s, hwnd, s.enabled && !readOnly ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, hdc);
  FillRect(hdc, &s.client, background);
  if (!s.enabled) {
    SetTextColor(hdc, kGreyText);
  }
  if (!s.text.empty()) {
    TextOutW(hdc, 1, 0, s.text.c_str(), static_cast<int>(s.text.size()));
  }
}

enum class Typed { Changed, Refused };

Typed lf_typeChar(HWND hwnd, wchar_t c) {
  return withWindow(hwnd, [&](Window* w) {
    if (w == nullptr) {
      return Typed::Refused;
    }
    const bool readOnly = (w->style & ES_READONLY) != 0;
    const bool control = (static_cast<unsigned>(c) & 0xFFFF) < 0x20 || c == 0x7F;
    if (c == 8 && !readOnly) {
      if (w->text.empty()) {
        ++w->beeps;
        return Typed::Refused;
      }
      // A surrogate pair goes as one character.
      const bool pair = w->text.size() >= 2 && (w->text.back() & 0xFC00) == 0xDC00 &&
                        (w->text[w->text.size() - 2] & 0xFC00) == 0xD800;
      w->text.resize(w->text.size() - (pair ? 2 : 1));
      return Typed::Changed;
    }
    if (readOnly || control) {
      ++w->beeps;  // Enter in a single-line box, and other control characters
      return Typed::Refused;
    }
    w->text.push_back(c);
    return Typed::Changed;
  });
}

// WM_SETFONT and WM_GETFONT, alike for buttons and edit boxes: the control
// keeps the handle it was given, and repaints when asked to.
LRESULT lf_fontMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETFONT) {
    return withWindow(hwnd, [](Window* w) { return reinterpret_cast<LRESULT>(w != nullptr ? w->font : nullptr); });
  }
  withWindow(hwnd, [&](Window* w) {
    if (w != nullptr) {
      w->font = reinterpret_cast<HGDIOBJ>(wParam);
    }
    return 0;
  });
  if (LOWORD(lParam) != 0) {
    invalidateQuietly(hwnd, nullptr, true);
  }
  return 0;
}

}  // namespace

LRESULT CALLBACK buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_GETCHECK:
      return withWindow(hwnd, [](Window* w) -> LRESULT {
        return w != nullptr && lf_isCheckBox(w->style) ? w->checkState : BST_UNCHECKED;
      });
    case BM_SETCHECK: {
      const bool changed = withWindow(hwnd, [&](Window* w) {
        if (w == nullptr || !lf_isCheckBox(w->style) || w->checkState == static_cast<int>(wParam)) {
          return false;  // a push button has no mark
        }
        w->checkState = wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
        return true;
      });
      if (changed) {
        invalidateQuietly(hwnd, nullptr, true);
      }
      return 0;
    }
    case BM_CLICK:
      SendMessageW(hwnd, WM_LBUTTONDOWN, 0, 0);
      SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
      withWindow(hwnd, [](Window* w) {
        if (w != nullptr && (w->style & WS_DISABLED) == 0) {
          w->pressed = true;
        }
        return 0;
      });
      return 0;
    case WM_LBUTTONUP: {
      bool toggled = false;
      const bool clicked = withWindow(hwnd, [&](Window* w) {
        if (w == nullptr || !w->pressed) {
          return false;
        }
        w->pressed = false;
        if ((w->style & 0x0F) == BS_AUTOCHECKBOX) {
          w->checkState = w->checkState == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
          toggled = true;
        }
        return true;
      });
      if (toggled) {
        invalidateQuietly(hwnd, nullptr, true);
      }
      if (clicked) {
        lf_notifyParent(lf_snapshot(hwnd), hwnd, BN_CLICKED);
      }
      return 0;
    }
    case WM_SETFONT:
    case WM_GETFONT:
      return lf_fontMessage(hwnd, msg, wParam, lParam);
    case WM_ENABLE:
      invalidateQuietly(hwnd, nullptr, true);
      return 0;
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
      invalidateQuietly(hwnd, nullptr, true);
      return result;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc != nullptr) {
        const Snapshot s = lf_snapshot(hwnd);
        if (s.font != nullptr) {
          SelectObject(hdc, s.font);
        }
        if (lf_isCheckBox(s.style)) {
          lf_paintCheckBox(hwnd, s, hdc);
        } else {
          lf_paintPushButton(hwnd, s, hdc);
        }
        EndPaint(hwnd, &ps);
      }
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CHAR: {
      if (lf_typeChar(hwnd, static_cast<wchar_t>(wParam)) == Typed::Changed) {
        const Snapshot s = lf_snapshot(hwnd);
        lf_notifyParent(s, hwnd, EN_UPDATE);
        lf_notifyParent(s, hwnd, EN_CHANGE);
        invalidateQuietly(hwnd, nullptr, true);
      }
      return 0;
    }
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
      const Snapshot s = lf_snapshot(hwnd);
      lf_notifyParent(s, hwnd, EN_UPDATE);
      lf_notifyParent(s, hwnd, EN_CHANGE);
      invalidateQuietly(hwnd, nullptr, true);
      return result;
    }
    case WM_SETFONT:
    case WM_GETFONT:
      return lf_fontMessage(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
    case WM_KEYUP:
      return 0;  // characters arrive as WM_CHAR
    case WM_ENABLE:
      invalidateQuietly(hwnd, nullptr, true);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc != nullptr) {
        lf_paintEdit(hwnd, hdc);
        EndPaint(hwnd, &ps);
      }
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win32::detail
