// The recording device context: what a paint draws, in order, with its
// colours, and GDI objects made before main.
#include <gtest/gtest.h>

#include "test_window.h"

namespace {

using hcy::test::TestWindow;
namespace standin = win32_standin;
using standin::DrawKind;

// Made during static initialisation, as the program makes its brushes.
struct EarlyObjects {
  HBRUSH band = CreateSolidBrush(RGB(153, 204, 255));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  BOOL deletedEarly = DeleteObject(CreateSolidBrush(RGB(1, 2, 3)));
};
EarlyObjects g_early;

LRESULT lf_paintScene(HWND h) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(h, &ps);
  const RECT band{0, 112, 880, 392};
  FillRect(hdc, &band, g_early.band);
  HGDIOBJ oldPen = SelectObject(hdc, g_early.pen);
  MoveToEx(hdc, 0, 28, nullptr);
  LineTo(hdc, 880, 28);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(50, 205, 50));
  TextOutW(hdc, 3, 7, L"Version 1.2.3", 13);
  SelectObject(hdc, oldPen);
  EndPaint(h, &ps);
  return 0;
}

TEST(Gdi, APaintRecordsItsFillsLinesAndTextsInOrder) {
  TestWindow window([](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_PAINT) {
      return lf_paintScene(h);
    }
    return std::nullopt;
  });
  const std::vector<standin::DrawOp> ops = standin::paintNow(window.hwnd);
  // The background erase comes first, in the class brush (black).
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[0].kind, DrawKind::Fill);
  EXPECT_EQ(ops[0].colour, RGB(0, 0, 0));
  EXPECT_EQ(ops[1].kind, DrawKind::Fill);
  EXPECT_EQ(ops[1].colour, RGB(153, 204, 255));
  EXPECT_EQ(ops[1].rect.top, 112);
  EXPECT_EQ(ops[1].rect.bottom, 392);
  EXPECT_EQ(ops[2].kind, DrawKind::Line);
  EXPECT_EQ(ops[2].from.y, 28);
  EXPECT_EQ(ops[2].to.x, 880);
  EXPECT_EQ(ops[2].colour, RGB(255, 255, 255));
  EXPECT_EQ(ops[3].kind, DrawKind::Text);
  EXPECT_EQ(ops[3].text, "Version 1.2.3");
  EXPECT_EQ(ops[3].from.x, 3);
  EXPECT_EQ(ops[3].from.y, 7);
  EXPECT_EQ(ops[3].colour, RGB(50, 205, 50));
  EXPECT_EQ(ops[3].bkMode, TRANSPARENT);
  EXPECT_EQ(standin::findText(ops, "1.2"), &ops[3]);
  EXPECT_EQ(g_early.deletedEarly, TRUE);
}

TEST(Gdi, ADeviceContextStartsWithTheWindowsDefaultsAndReturnsPreviousState) {
  TestWindow window;
  HDC hdc = GetDC(window.hwnd);
  EXPECT_EQ(GetBkMode(hdc), OPAQUE);
  EXPECT_EQ(GetBkColor(hdc), RGB(255, 255, 255));
  EXPECT_EQ(GetTextColor(hdc), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(hdc, RGB(255, 0, 0)), RGB(0, 0, 0));
  EXPECT_EQ(SetBkMode(hdc, TRANSPARENT), OPAQUE);
  // The default pen is the black stock pen; selecting gives back the previous.
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  EXPECT_EQ(SelectObject(hdc, red), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(hdc, GetStockObject(BLACK_PEN)), static_cast<HGDIOBJ>(red));
  // The DC brush paints in the context's own brush colour, white by default.
  const RECT r{0, 0, 10, 10};
  FillRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  const auto ops = standin::drawnOn(hdc);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].colour, RGB(255, 255, 255));
  EXPECT_EQ(ReleaseDC(window.hwnd, hdc), 1);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_FALSE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // harmless for a stock object
  EXPECT_NE(GetStockObject(BLACK_PEN), nullptr);
}

TEST(Gdi, TextsAreInTheSystemFontUntilAControlOrTheContextIsGivenTheDialogFont) {
  TestWindow window;
  const HGDIOBJ dialogFont = GetStockObject(DEFAULT_GUI_FONT);
  HDC hdc = GetDC(window.hwnd);
  TextOutW(hdc, 0, 0, L"bold", 4);
  EXPECT_EQ(SelectObject(hdc, dialogFont), GetStockObject(SYSTEM_FONT));
  TextOutW(hdc, 0, 20, L"dialog", 6);
  auto ops = standin::drawnOn(hdc);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].stockFont, SYSTEM_FONT);
  EXPECT_EQ(ops[1].stockFont, DEFAULT_GUI_FONT);
  ReleaseDC(window.hwnd, hdc);

  HWND edit = window.child(L"Edit", WS_BORDER, 1, RECT{10, 10, 60, 26}, L"40");
  HWND push = window.child(L"button", BS_PUSHBUTTON, 2, RECT{10, 60, 100, 80}, L"Unblock");
  const auto fontOfText = [](HWND control, const char* text) {
    const std::vector<standin::DrawOp> painted = standin::paintNow(control);
    const standin::DrawOp* op = standin::findText(painted, text);
    return op != nullptr ? op->stockFont : -1;
  };
  for (const auto& [control, text] : {std::pair{edit, "40"}, std::pair{push, "Unblock"}}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(SendMessageW(control, WM_GETFONT, 0, 0), 0);
    EXPECT_EQ(fontOfText(control, text), SYSTEM_FONT);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), TRUE);
    EXPECT_EQ(SendMessageW(control, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(dialogFont));
    EXPECT_EQ(fontOfText(control, text), DEFAULT_GUI_FONT);
  }
}

TEST(Gdi, AnEditBoxAsksItsParentForItsColoursWhenItPaints) {
  const HBRUSH dcBrush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
  std::vector<UINT> asked;
  TestWindow window([&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CTLCOLOREDIT || m == WM_CTLCOLORSTATIC || m == WM_CTLCOLORBTN) {
      asked.push_back(m);
      if (m == WM_CTLCOLORBTN) {
        return std::nullopt;  // the default
      }
      const auto hdc = reinterpret_cast<HDC>(w);
      SetBkMode(hdc, OPAQUE);
      SetBkColor(hdc, RGB(153, 204, 255));
      return reinterpret_cast<LRESULT>(dcBrush);
    }
    return std::nullopt;
  });
  HWND edit = window.child(L"Edit", WS_BORDER, 1, RECT{10, 10, 60, 26}, L"40");
  HWND box = window.child(L"button", BS_CHECKBOX, 2, RECT{10, 40, 22, 52});
  HWND push = window.child(L"button", BS_DEFPUSHBUTTON, 3, RECT{10, 60, 100, 80}, L"Unblock");
  std::vector<standin::DrawOp> ops = standin::paintNow(edit);
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops[0].kind, DrawKind::Fill);
  EXPECT_EQ(ops[0].colour, RGB(255, 255, 255));
  const standin::DrawOp* text = standin::findText(ops, "40");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->bkMode, OPAQUE);
  EXPECT_EQ(text->bkColour, RGB(153, 204, 255));
  EXPECT_EQ(text->colour, RGB(0, 0, 0));

  EnableWindow(edit, FALSE);
  ops = standin::paintNow(edit);
  text = standin::findText(ops, "40");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->colour, RGB(109, 109, 109));  // grey while disabled

  standin::paintNow(box);
  ops = standin::paintNow(push);
  ASSERT_NE(standin::findText(ops, "Unblock"), nullptr);
  EXPECT_EQ(asked, (std::vector<UINT>{WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC, WM_CTLCOLORSTATIC, WM_CTLCOLORBTN}));
}

}  // namespace
