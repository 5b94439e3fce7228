// GDI objects and recording device contexts. A device context keeps its
// state (colours, background mode, selected pen and brush, current position)
// and records every drawing call in order; EndPaint hands the record to the
// window, where tests read it and the picture renderer replays it.
//
// The object table lives in storage that is never freed: the program builds
// its brushes and pens during static initialisation, before main, and may
// delete them during static destruction.
#include <unordered_map>

#include "window_system.h"

namespace win32::detail {

namespace {

enum class ObjectKind { Brush, Pen, Font };

struct GdiObject {
  ObjectKind kind = ObjectKind::Brush;
  COLORREF colour = 0;
  int width = 1;
  int style = PS_SOLID;
  bool stock = false;
  bool empty = false;     // NULL_BRUSH, NULL_PEN: draws nothing
  bool dcColour = false;  // DC_BRUSH, DC_PEN: the device context's own colour
};

struct Dc {
  HWND hwnd = nullptr;
  COLORREF textColour = RGB(0, 0, 0);
  COLORREF bkColour = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ font = nullptr;
  COLORREF dcBrushColour = RGB(255, 255, 255);
  COLORREF dcPenColour = RGB(0, 0, 0);
  POINT position{};
  RECT clip{};
  bool hasClip = false;
  std::vector<win32_standin::DrawOp> ops;
};

constexpr int kStockCount = 20;

struct Registry {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, GdiObject> objects;
  std::unordered_map<std::uintptr_t, Dc> dcs;
  std::uintptr_t nextObject = 0x30000000;
  std::uintptr_t nextDc = 0x40000000;
};

HGDIOBJ lf_stockHandle(int index) { return reinterpret_cast<HGDIOBJ>(0x00F00000 + index * 16); }

Registry& lf_registry() {
  static Registry* const registry = [] {
    auto* r = new Registry;
    const auto stock = [&](int index, ObjectKind kind, COLORREF colour, bool empty = false, bool dcColour = false) {
      GdiObject o;
      o.kind = kind;
      o.colour = colour;
      o.stock = true;
      o.empty = empty;
      o.dcColour = dcColour;
      r->objects.emplace(reinterpret_cast<std::uintptr_t>(lf_stockHandle(index)), o);
    };
    stock(WHITE_BRUSH, ObjectKind::Brush, RGB(255, 255, 255));
    stock(LTGRAY_BRUSH, ObjectKind::Brush, RGB(192, 192, 192));
    stock(GRAY_BRUSH, ObjectKind::Brush, RGB(128, 128, 128));
    stock(DKGRAY_BRUSH, ObjectKind::Brush, RGB(64, 64, 64));
    stock(BLACK_BRUSH, ObjectKind::Brush, RGB(0, 0, 0));
    stock(NULL_BRUSH, ObjectKind::Brush, 0, true);
    stock(WHITE_PEN, ObjectKind::Pen, RGB(255, 255, 255));
    stock(BLACK_PEN, ObjectKind::Pen, RGB(0, 0, 0));
    stock(NULL_PEN, ObjectKind::Pen, 0, true);
    stock(SYSTEM_FONT, ObjectKind::Font, 0);
    stock(DEFAULT_GUI_FONT, ObjectKind::Font, 0);
    stock(DC_BRUSH, ObjectKind::Brush, 0, false, true);
    stock(DC_PEN, ObjectKind::Pen, 0, false, true);
    return r;
  }();
  return *registry;
}

GdiObject* lf_objectLocked(HGDIOBJ h) {
  auto& objects = lf_registry().objects;
  auto it = objects.find(reinterpret_cast<std::uintptr_t>(h));
  return it == objects.end() ? nullptr : &it->second;
}

Dc* lf_dcLocked(HDC hdc) {
  auto& dcs = lf_registry().dcs;
  auto it = dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
  return it == dcs.end() ? nullptr : &it->second;
}

HGDIOBJ lf_addObject(const GdiObject& o) {
  Registry& r = lf_registry();
  std::lock_guard lock(r.lock);
  const std::uintptr_t h = r.nextObject;
  r.nextObject += 4;
  r.objects.emplace(h, o);
  return reinterpret_cast<HGDIOBJ>(h);
}

// Runs `f(Dc&)` under the table lock, or gives `fallback` for a bad handle.
template <typename R, typename F>
R lf_onDc(HDC hdc, R fallback, F f) {
  std::lock_guard lock(lf_registry().lock);
  Dc* dc = lf_dcLocked(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return fallback;
  }
  return f(*dc);
}

}  // namespace

int stockFontOf(HGDIOBJ font) { return font == lf_stockHandle(DEFAULT_GUI_FONT) ? DEFAULT_GUI_FONT : SYSTEM_FONT; }

HDC createDc(HWND hwnd) {
  Registry& r = lf_registry();
  std::lock_guard lock(r.lock);
  const std::uintptr_t h = r.nextDc;
  r.nextDc += 4;
  Dc dc;
  dc.hwnd = hwnd;
  dc.brush = lf_stockHandle(WHITE_BRUSH);
  dc.pen = lf_stockHandle(BLACK_PEN);
  dc.font = lf_stockHandle(SYSTEM_FONT);
  r.dcs.emplace(h, std::move(dc));
  return reinterpret_cast<HDC>(h);
}

std::vector<win32_standin::DrawOp> takeOps(HDC hdc) {
  return lf_onDc(hdc, std::vector<win32_standin::DrawOp>{}, [](Dc& dc) { return std::move(dc.ops); });
}

std::vector<win32_standin::DrawOp> copyOps(HDC hdc) {
  return lf_onDc(hdc, std::vector<win32_standin::DrawOp>{}, [](Dc& dc) { return dc.ops; });
}

void deleteDc(HDC hdc) {
  std::lock_guard lock(lf_registry().lock);
  lf_registry().dcs.erase(reinterpret_cast<std::uintptr_t>(hdc));
}

void setDcClip(HDC hdc, const RECT& clip) {
  lf_onDc(hdc, 0, [&](Dc& dc) {
    dc.clip = clip;
    dc.hasClip = true;
    return 0;
  });
}

bool dcClip(HDC hdc, RECT& clip) {
  return lf_onDc(hdc, false, [&](Dc& dc) {
    clip = dc.clip;
    return dc.hasClip;
  });
}

}  // namespace win32::detail

namespace win32_standin {

std::vector<DrawOp> drawnOn(HDC hdc) { return win32::detail::copyOps(hdc); }

}  // namespace win32_standin

using namespace win32::detail;

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  GdiObject o;
  o.kind = ObjectKind::Brush;
  o.colour = color & 0x00FFFFFF;
  return reinterpret_cast<HBRUSH>(lf_addObject(o));
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  GdiObject o;
  o.kind = ObjectKind::Pen;
  o.colour = color & 0x00FFFFFF;
  o.width = cWidth < 1 ? 1 : cWidth;  // width 0 is one pixel, as on Windows
  o.style = iStyle;
  o.empty = iStyle == PS_NULL;
  return reinterpret_cast<HPEN>(lf_addObject(o));
}

HGDIOBJ WINAPI GetStockObject(int i) {
  if (i < 0 || i >= kStockCount) {
    return nullptr;
  }
  std::lock_guard lock(lf_registry().lock);
  return lf_objectLocked(lf_stockHandle(i)) != nullptr ? lf_stockHandle(i) : nullptr;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  std::lock_guard lock(lf_registry().lock);
  Dc* dc = lf_dcLocked(hdc);
  const GdiObject* o = lf_objectLocked(h);
  if (dc == nullptr || o == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ* slot = o->kind == ObjectKind::Brush ? &dc->brush : o->kind == ObjectKind::Pen ? &dc->pen : &dc->font;
  HGDIOBJ previous = *slot;
  *slot = h;
  return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  std::lock_guard lock(lf_registry().lock);
  const GdiObject* o = lf_objectLocked(ho);
  if (o == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!o->stock) {  // deleting a stock object is harmless and does nothing
    lf_registry().objects.erase(reinterpret_cast<std::uintptr_t>(ho));
  }
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  if (lpPaint == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool erase = false;
  RECT paintRect{};
  const bool valid = withWindow(hWnd, [&](Window* w) {
    if (w == nullptr) {
      return false;
    }
    // The update region is validated here, as on Windows.
    if (w->updatePending) {
      paintRect = w->update;
      erase = w->erasePending;
    }
    w->updatePending = false;
    w->erasePending = false;
    return true;
  });
  *lpPaint = PAINTSTRUCT{};
  if (!valid) {
    addDiagnostic("BeginPaint: no such window");
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const HDC hdc = createDc(hWnd);
  setDcClip(hdc, paintRect);
  lpPaint->hdc = hdc;
  lpPaint->rcPaint = paintRect;
  if (erase) {
    lpPaint->fErase = SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0 ? TRUE : FALSE;
  }
  return hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (lpPaint == nullptr) {
    return FALSE;
  }
  std::vector<win32_standin::DrawOp> ops = takeOps(lpPaint->hdc);
  deleteDc(lpPaint->hdc);
  withWindow(hWnd, [&](Window* w) {
    if (w != nullptr) {
      w->lastPaint = std::move(ops);
      ++w->paints;
    }
    return 0;
  });
  return TRUE;
}

HDC WINAPI GetDC(HWND hWnd) {
  RECT client{0, 0, 0x7FFF, 0x7FFF};  // null: the screen
  if (hWnd != nullptr) {
    const bool valid = withWindow(hWnd, [&](Window* w) {
      if (w != nullptr) {
        client = clientRectOf(*w);
      }
      return w != nullptr;
    });
    if (!valid) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  const HDC hdc = createDc(hWnd);
  setDcClip(hdc, client);
  return hdc;
}

int WINAPI ReleaseDC(HWND, HDC hDC) {
  std::lock_guard lock(lf_registry().lock);
  return lf_registry().dcs.erase(reinterpret_cast<std::uintptr_t>(hDC)) != 0 ? 1 : 0;
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (lprc == nullptr) {
    return 0;
  }
  std::lock_guard lock(lf_registry().lock);
  Dc* dc = lf_dcLocked(hDC);
  const GdiObject* brush = lf_objectLocked(hbr);
  if (dc == nullptr || brush == nullptr || brush->kind != ObjectKind::Brush) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (brush->empty) {
    return 1;
  }
  win32_standin::DrawOp op;
  op.kind = win32_standin::DrawKind::Fill;
  op.rect = *lprc;
  op.colour = brush->dcColour ? dc->dcBrushColour : brush->colour;
  dc->ops.push_back(std::move(op));
  return 1;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return lf_onDc(hdc, FALSE, [&](Dc& dc) {
    if (lppt != nullptr) {
      *lppt = dc.position;
    }
    dc.position = POINT{x, y};
    return TRUE;
  });
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  std::lock_guard lock(lf_registry().lock);
  Dc* dc = lf_dcLocked(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const GdiObject* pen = lf_objectLocked(dc->pen);
  if (pen != nullptr && !pen->empty) {
    win32_standin::DrawOp op;
    op.kind = win32_standin::DrawKind::Line;
    op.from = dc->position;
    op.to = POINT{x, y};
    op.colour = pen->dcColour ? dc->dcPenColour : pen->colour;
    op.penWidth = pen->width;
    op.penStyle = pen->style;
    dc->ops.push_back(std::move(op));
  }
  dc->position = POINT{x, y};
  return TRUE;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  return lf_onDc(hdc, static_cast<COLORREF>(CLR_INVALID), [&](Dc& dc) {
    const COLORREF previous = dc.textColour;
    dc.textColour = color & 0x00FFFFFF;
    return previous;
  });
}

COLORREF WINAPI GetTextColor(HDC hdc) {
  return lf_onDc(hdc, static_cast<COLORREF>(CLR_INVALID), [](Dc& dc) { return dc.textColour; });
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  return lf_onDc(hdc, static_cast<COLORREF>(CLR_INVALID), [&](Dc& dc) {
    const COLORREF previous = dc.bkColour;
    dc.bkColour = color & 0x00FFFFFF;
    return previous;
  });
}

COLORREF WINAPI GetBkColor(HDC hdc) {
  return lf_onDc(hdc, static_cast<COLORREF>(CLR_INVALID), [](Dc& dc) { return dc.bkColour; });
}

int WINAPI SetBkMode(HDC hdc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return lf_onDc(hdc, 0, [&](Dc& dc) {
    const int previous = dc.bkMode;
    dc.bkMode = mode;
    return previous;
  });
}

int WINAPI GetBkMode(HDC hdc) {
  return lf_onDc(hdc, 0, [](Dc& dc) { return dc.bkMode; });
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  if (c < 0 || (c > 0 && lpString == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::wstring units(lpString != nullptr ? lpString : L"", static_cast<std::size_t>(c));
  return lf_onDc(hdc, FALSE, [&](Dc& dc) {
    win32_standin::DrawOp op;
    op.kind = win32_standin::DrawKind::Text;
    op.from = POINT{x, y};
    op.colour = dc.textColour;
    op.units = units;
    op.text = utf8Of(units);
    op.bkMode = dc.bkMode;
    op.bkColour = dc.bkColour;
    op.stockFont = stockFontOf(dc.font);
    dc.ops.push_back(std::move(op));
    return TRUE;
  });
}
