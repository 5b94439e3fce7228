// Inside the Win32 layer: the window table, the message queues of the
// threads, the device contexts and the text helpers the sources share.
//
// Locking: one short lock guards the window table and the classes; each
// thread's queue has its own lock; the GDI objects have theirs. No lock is
// ever held while a window procedure runs, because procedures re-enter the
// layer (create windows, send messages, invalidate).
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "win32_standin.h"

namespace win32::detail {

struct ThreadQueue;

struct WindowClass {
  std::wstring name;  // as registered
  std::wstring key;   // lower case, for the case-insensitive look-up
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HBRUSH background = nullptr;
};

enum class ControlKind { None, Button, Edit };

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<const WindowClass> windowClass;
  ControlKind kind = ControlKind::None;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  RECT rect{};  // top-level: screen coordinates; child: the parent's client coordinates
  std::wstring text;
  bool visible = false;
  bool minimised = false;
  bool destroying = false;
  std::shared_ptr<ThreadQueue> owner;
  std::vector<HWND> children;

  bool updatePending = false;
  bool erasePending = false;
  RECT update{};  // bounding box of the update region, client coordinates

  // State of the built-in controls.
  int checkState = BST_UNCHECKED;
  HGDIOBJ font = nullptr;  // WM_SETFONT; null: the system font
  bool pressed = false;
  int beeps = 0;

  std::vector<win32_standin::DrawOp> lastPaint;
  int paints = 0;
};

// ---- the window table (window_table.cpp, window_table.h) -------------------

std::mutex& tableLock();
// With tableLock held: the live window of a handle, or null.
Window* findLocked(HWND hwnd);

// Runs `f(Window*)` (null when there is no such window) under the table lock.
template <typename F>
auto withWindow(HWND hwnd, F f) {
  std::lock_guard lock(tableLock());
  return f(findLocked(hwnd));
}

// The current procedure of a window (null when there is none).
WNDPROC procOf(HWND hwnd);
std::shared_ptr<ThreadQueue> ownerOf(HWND hwnd);
bool ownedByCurrentThread(HWND hwnd);

// Non-client insets of a window's style: caption and frame, or a border.
RECT frameInsets(DWORD style);
// The client rectangle's size (origin 0, 0).
RECT clientRectOf(const Window& w);
// Top-level windows, and the direct children of a window, in creation order.
std::vector<HWND> topLevelHandles();
std::vector<HWND> childHandles(HWND parent);
// A visible window whose parents are all visible.
bool shownLocked(const Window& w);

// Adds the whole client (or `rect`) to the update region and wakes the
// owner's queue; does not log the call.
void invalidateQuietly(HWND hwnd, const RECT* rect, bool erase);

// A window of this thread that is shown and waits for WM_PAINT, matching the
// filter of GetMessageW (null = any); null when none.
HWND pendingPaint(const std::shared_ptr<ThreadQueue>& queue, HWND filter);

// Windows of a thread that has ended go with it (no messages are sent).
void dropWindowsOf(const ThreadQueue* queue);

void addDiagnostic(std::string line);

// ---- message queues (message_queue.cpp) ------------------------------------

std::shared_ptr<ThreadQueue> currentQueue();
// Wakes a thread waiting in GetMessageW (a paint may now be due).
void wakeQueue(const std::shared_ptr<ThreadQueue>& queue);
bool queueAlive(const std::shared_ptr<ThreadQueue>& queue);
// Waits until something arrives for the calling thread, at most `limit`.
void waitForMessages(std::chrono::milliseconds limit);

// ---- the built-in controls (controls.cpp) ----------------------------------

LRESULT CALLBACK buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- device contexts (gdi.cpp) ---------------------------------------------

HDC createDc(HWND hwnd);
std::vector<win32_standin::DrawOp> takeOps(HDC hdc);
std::vector<win32_standin::DrawOp> copyOps(HDC hdc);
void deleteDc(HDC hdc);
// Keeps the clip rectangle of a paint DC, for the background erase.
void setDcClip(HDC hdc, const RECT& clip);
bool dcClip(HDC hdc, RECT& clip);

// ---- text (text_units.cpp) -------------------------------------------------

// Lenient conversions for the layer's own use (draw lists, test hooks): an
// invalid sequence or a lone surrogate becomes U+FFFD. The program's strict
// conversions are MultiByteToWideChar and WideCharToMultiByte.
// U+FFFD, which stands for a sequence that cannot be converted.
inline constexpr char32_t kReplacement = 0xFFFD;
// The UTF-8 bytes of one scalar value appended.
void appendUtf8(std::string& out, char32_t value);
std::string utf8Of(std::wstring_view units);
std::wstring unitsOfUtf8(std::string_view utf8);
std::u32string codePointsOf(std::wstring_view units);
std::wstring unitsOf(const wchar_t* text);  // up to the terminating zero; null gives empty
std::wstring lowerAscii(std::wstring_view text);

// ---- font and pictures (picture.cpp) ---------------------------------------

// Width in pixels of a text in the layer's font, and the height of its cell.
// `stockFont` is SYSTEM_FONT (bold, as Windows draws where no font is
// selected) or DEFAULT_GUI_FONT (the dialog font).
int textWidth(std::wstring_view units, int stockFont);
int textCellHeight(int stockFont);
// The stock font index (SYSTEM_FONT or DEFAULT_GUI_FONT) of a font handle.
int stockFontOf(HGDIOBJ font);
// HLCR_WINDOW_PNG: writes the picture of a top-level window, when asked for;
// nothing once the picture of a closing run was taken (below).
void writeRequestedPicture(HWND hwnd);
// The private message that the close timer of HLCR_CLOSE_AFTER_SECONDS posts
// a second before its WM_CLOSE: GetMessageW takes it out of the queue and
// writes the picture then, while the program still shows its running state,
// and keeps it (the pictures at destroy and quit no longer overwrite it).
inline constexpr UINT kPictureBeforeCloseMessage = 0xBFFF;
void writePictureBeforeClose(HWND hwnd);
// A run's first top-level window: the pictures of HLCR_WINDOW_PNG are
// written again (a later test in the same process is a run of its own).
void startPicturesOfNewRun();

}  // namespace win32::detail
