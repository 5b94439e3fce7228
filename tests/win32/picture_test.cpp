// Pictures of windows, and the two environment variables of program runs.
// The PNG files are for people to look at; the checks here probe only a few
// pixels whose colours do not depend on the font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "support/temp_folder.h"
#include "test_window.h"

namespace {

using hcy::test::TestWindow;
namespace standin = win32_standin;

constexpr COLORREF kLightBlue = RGB(153, 204, 255);
constexpr COLORREF kGreen = RGB(50, 205, 50);
constexpr UINT kPictureMessage = 0xBFFF;  // what the layer posts before the close

// The folder chosen for people to look at the picture, else the test's own.
std::filesystem::path lf_pictureFolder(const hcy::test::TempFolder& own) {
  const char* chosen = std::getenv("HLCR_TEST_PNG_DIR");
  return chosen != nullptr && *chosen != 0 ? std::filesystem::path(chosen) : own.path();
}

LRESULT lf_paintBandAndText(HWND h) {
  static const HBRUSH blue = CreateSolidBrush(kLightBlue);
  static const HBRUSH green = CreateSolidBrush(kGreen);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(h, &ps);
  const RECT band{0, 40, 400, 120};
  FillRect(hdc, &band, blue);
  const RECT status{0, 240, 400, 268};
  FillRect(hdc, &status, green);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(255, 255, 0));
  TextOutW(hdc, 3, 247, L"Time shifted 1 minute", 21);
  SetTextColor(hdc, RGB(0, 0, 0));
  TextOutW(hdc, 25, 47, L"Scan for liveries", 17);
  EndPaint(h, &ps);
  return 0;
}

TEST(Picture, AWindowWithABandATextAndACheckBoxBecomesAPng) {
  TestWindow window(
      [](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_PAINT) {
          return lf_paintBandAndText(h);
        }
        if (m == WM_CTLCOLORSTATIC) {
          SetBkColor(reinterpret_cast<HDC>(w), kLightBlue);
          return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
        }
        return std::nullopt;
      },
      WS_CAPTION | WS_SYSMENU | WS_VISIBLE, RECT{0, 0, 406, 300});
  HWND box = window.child(L"button", BS_CHECKBOX, 7, RECT{5, 49, 17, 61});
  HWND edit = window.child(L"Edit", WS_BORDER, 8, RECT{200, 46, 260, 62}, L"24");
  CheckDlgButton(window.hwnd, 7, BST_CHECKED);
  ASSERT_NE(edit, nullptr);

  const standin::Picture picture = standin::renderWindow(window.hwnd);
  ASSERT_EQ(picture.width, 406);
  ASSERT_EQ(picture.height, 300);
  // Client (0, 0) lies at (3, 26) in the picture.
  EXPECT_EQ(picture.at(3 + 390, 26 + 100), standin::pixelOf(kLightBlue));
  EXPECT_EQ(picture.at(3 + 390, 26 + 10), standin::pixelOf(RGB(0, 0, 0)));  // the class background
  EXPECT_EQ(picture.at(3 + 390, 26 + 245), standin::pixelOf(kGreen));
  // The check box: its frame and its white inside, over the band.
  RECT boxRect{};
  GetWindowRect(box, &boxRect);
  EXPECT_EQ(picture.at(boxRect.left, boxRect.top + 6), 0x333333u);
  EXPECT_EQ(picture.at(boxRect.left + 9, boxRect.top + 9), 0xFFFFFFu);
  // Some text was drawn in yellow on the status band.
  bool yellow = false;
  for (int x = 6; x < 150 && !yellow; ++x) {
    for (int y = 26 + 247; y < 26 + 262 && !yellow; ++y) {
      const std::uint32_t p = picture.at(x, y);
      yellow = (p >> 16) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) < 120;
    }
  }
  EXPECT_TRUE(yellow);

  const hcy::test::TempFolder own;
  const std::filesystem::path file = lf_pictureFolder(own) / "test_window.png";
  std::string error;
  ASSERT_TRUE(standin::writePng(picture, file, &error)) << error;
  const std::string bytes = hcy::test::readFile(file);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  std::cout << "picture of the test window: " << file << "\n";
}

TEST(Picture, ARunWritesThePictureOfItsWindowWhenItsMessageLoopEnds) {
  hcy::test::TempFolder folder;
  const std::filesystem::path file = folder.path() / "end.png";
  setenv("HLCR_WINDOW_PNG", file.c_str(), 1);
  TestWindow window([](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_PAINT) {
      return lf_paintBandAndText(h);
    }
    return std::nullopt;
  });
  PostQuitMessage(0);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    DispatchMessageW(&msg);
  }
  unsetenv("HLCR_WINDOW_PNG");
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(Picture, ARunCanAskToBeClosedAfterSomeSeconds) {
  // Read when a top-level window is created.
  setenv("HLCR_CLOSE_AFTER_SECONDS", "0", 1);
  TestWindow window([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_DESTROY) {
      PostQuitMessage(5);
    }
    return std::nullopt;
  });
  unsetenv("HLCR_CLOSE_AFTER_SECONDS");
  MSG msg;
  BOOL result = 0;
  while ((result = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_EQ(window.received(WM_CLOSE).size(), 1u);
  EXPECT_FALSE(IsWindow(window.hwnd));
}

// A run that closes itself has its picture taken a second before the close,
// while it still shows its running state; what the exit then paints does
// not replace it.
TEST(Picture, AClosingRunIsPicturedWhileItStillRuns) {
  hcy::test::TempFolder folder;
  const std::filesystem::path file = folder.path() / "running.png";
  setenv("HLCR_WINDOW_PNG", file.c_str(), 1);
  setenv("HLCR_CLOSE_AFTER_SECONDS", "1.2", 1);
  static bool closed = false;
  static bool takenBeforeClose = false;
  static std::string atClose;
  TestWindow window([&file](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_PAINT) {
      static const HBRUSH green = CreateSolidBrush(kGreen);
      static const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(h, &ps);
      const RECT all{0, 0, 400, 268};
      FillRect(hdc, &all, closed ? red : green);
      EndPaint(h, &ps);
      return 0;
    }
    if (m == WM_CLOSE) {
      takenBeforeClose = std::filesystem::exists(file);
      atClose = takenBeforeClose ? hcy::test::readFile(file) : "";
      closed = true;
      InvalidateRect(h, nullptr, TRUE);
      DestroyWindow(h);
      return 0;
    }
    if (m == WM_DESTROY) {
      PostQuitMessage(0);
    }
    return std::nullopt;
  });
  unsetenv("HLCR_CLOSE_AFTER_SECONDS");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    DispatchMessageW(&msg);
  }
  unsetenv("HLCR_WINDOW_PNG");
  EXPECT_TRUE(takenBeforeClose);
  EXPECT_EQ(window.received(kPictureMessage).size(), 0u);  // the layer's own message
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(hcy::test::readFile(file), atClose);
}

}  // namespace
