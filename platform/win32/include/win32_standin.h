// Test hooks of the Win32 layer: what a person at the screen would do and
// see. Tests and tools include this beside <windows.h>; program code never
// does. Prefer the real calls where one exists (GetWindowTextW,
// IsWindowEnabled, IsDlgButtonChecked, GetWindowRect).
//
// Two environment variables act on any program run that uses the layer:
//   HLCR_WINDOW_PNG=path        writes a picture of the top-level window when
//                               it is destroyed and when GetMessageW returns
//                               WM_QUIT (the last such moment wins); with
//                               HLCR_CLOSE_AFTER_SECONDS instead one second
//                               before the close, while the program runs;
//   HLCR_CLOSE_AFTER_SECONDS=N  posts WM_CLOSE to the first top-level window
//                               N seconds (real time) after the first one
//                               created while the variable is set and no
//                               earlier close of it is still to come.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "win32_standin_base.h"

namespace win32_standin {

// ---- the recorded drawing of a device context ------------------------------

enum class DrawKind { Fill, Line, Text };

// One GDI call, in the coordinates of the window's client area.
struct DrawOp {
  DrawKind kind = DrawKind::Fill;
  RECT rect{};           // Fill: the rectangle (right and bottom excluded)
  POINT from{}, to{};    // Line: end point excluded; Text: `from` is the top-left corner
  COLORREF colour = 0;   // Fill: brush colour; Line: pen colour; Text: text colour
  int penWidth = 0;      // Line
  int penStyle = 0;      // Line
  std::string text;      // Text: UTF-8 (a lone surrogate shows as U+FFFD)
  std::wstring units;    // Text: the UTF-16 units as passed to TextOutW
  int bkMode = 0;        // Text: TRANSPARENT or OPAQUE
  COLORREF bkColour = 0; // Text
  int stockFont = SYSTEM_FONT;  // Text: the DC's font, SYSTEM_FONT or DEFAULT_GUI_FONT
};

// The drawing of the last completed paint (BeginPaint..EndPaint) of a window.
std::vector<DrawOp> lastPaint(HWND hwnd);
// Number of completed paints of a window.
int paintCount(HWND hwnd);
// Invalidates the whole client area, sends WM_PAINT at once (on the calling
// thread, which must own the window) and returns the new draw list.
std::vector<DrawOp> paintNow(HWND hwnd);
// The drawing recorded so far on a device context from GetDC.
std::vector<DrawOp> drawnOn(HDC hdc);

// Texts of a draw list, and the first text op whose text contains `part`.
std::vector<std::string> texts(const std::vector<DrawOp>& ops);
const DrawOp* findText(const std::vector<DrawOp>& ops, std::string_view part);

// ---- invalidations and diagnostics ------------------------------------------

struct Invalidation {
  HWND hwnd = nullptr;
  bool wholeClient = false;  // InvalidateRect with a null rectangle
  RECT rect{};               // when not wholeClient
  bool erase = false;
};

// Every InvalidateRect call with a valid window, in order (the most recent
// 100000 are kept). A null `hwnd` gives all of them.
std::vector<Invalidation> invalidations(HWND hwnd = nullptr);
void clearInvalidations();

// Calls that named no window or a destroyed one, a child id that does not
// exist, and similar slips, one line each ("InvalidateRect: null window").
std::vector<std::string> diagnostics();
void clearDiagnostics();

// ---- finding windows and controls ------------------------------------------

// Top-level windows that exist, in creation order.
std::vector<HWND> topLevelWindows();
// A child (at any depth below `parent`) with the id; null when none.
HWND findControl(HWND parent, int id);

struct ControlInfo {
  HWND hwnd = nullptr;
  int id = 0;
  std::wstring className;  // as registered: "button", "Edit", ...
  DWORD style = 0;
  RECT rect{};             // in the parent's client coordinates
  std::string text;        // UTF-8
  bool enabled = false;
  bool visible = false;
  bool checked = false;
  WNDPROC proc = nullptr;  // the current window procedure
};
// Direct children of a window, in creation order.
std::vector<ControlInfo> children(HWND parent);

// ---- acting as the user --------------------------------------------------------

// A mouse click (button down and up through the control's current window
// procedure); nothing happens and false is returned when the control or one
// of its parents is disabled or hidden.
bool click(HWND control);
// Types each UTF-16 unit as WM_CHAR through the current window procedure;
// false (nothing typed) when the control is disabled or hidden.
bool typeText(HWND control, std::wstring_view units);
bool typeText(HWND control, std::string_view utf8);
// Enter: WM_KEYDOWN VK_RETURN, WM_CHAR 13, WM_KEYUP VK_RETURN.
bool pressEnter(HWND control);

// ---- reading state directly (no message sent) --------------------------------

std::string textOf(HWND hwnd);        // UTF-8
std::wstring unitsOf(HWND hwnd);      // UTF-16 units
bool isChecked(HWND button);
bool isEnabled(HWND hwnd);
bool isVisible(HWND hwnd);
bool isTopmost(HWND hwnd);
bool isMinimised(HWND hwnd);
// Times an edit box refused a character (Enter, a control character, or
// typing into a read-only box), as a beep would tell the user.
int beepCount(HWND edit);

// ---- message pumping -----------------------------------------------------------

// Retrieves, translates and dispatches every message waiting for the calling
// thread (painting included) without blocking, and returns the messages it
// took; a WM_QUIT is returned (not dispatched) and ends the pumping.
std::vector<MSG> pumpMessages();
// Pumps until `done` holds or `limit` of real time has passed; returns
// `done()`. The limit is a safety net against a hang, not a measurement.
bool pumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(20000));

// ---- message boxes ---------------------------------------------------------------

struct MessageBoxShown {
  HWND owner = nullptr;
  std::string caption;  // UTF-8
  std::string text;     // UTF-8
  UINT type = 0;
};
// Every MessageBoxW of this process so far, in order.
std::vector<MessageBoxShown> messageBoxes();
void clearMessageBoxes();

// Makes the next `count` CreateWindowExW calls fail (null, last error 8)
// before any message is sent.
void failNextCreateWindow(int count = 1);

// ---- pictures ------------------------------------------------------------------

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Paints the window and its visible children afresh (on the calling thread,
// which must own them) and composes what they drew, with a plain frame and
// caption for a top-level window. Texts use DejaVu Sans, so they differ from
// Windows' own font: pictures are for people to look at.
Picture renderWindow(HWND hwnd);
// Writes an RGB PNG; false with a reason in `error` when it cannot.
bool writePng(const Picture& picture, const std::filesystem::path& path, std::string* error = nullptr);
bool renderPng(HWND hwnd, const std::filesystem::path& path, std::string* error = nullptr);

// Converts 0x00RRGGBB pixels and COLORREFs (0x00BBGGRR).
constexpr std::uint32_t pixelOf(COLORREF c) {
  return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
         GetBValue(c);
}

}  // namespace win32_standin
