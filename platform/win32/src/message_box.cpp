// Message boxes: recorded for the tests, and shown on the standard error
// stream, the nearest a program without a desktop has to a box on screen.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "window_system.h"

using namespace win32::detail;

namespace {

std::mutex g_boxesMutex;
std::vector<win32_standin::MessageBoxShown> g_boxes;

}  // namespace

int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  win32_standin::MessageBoxShown box{hWnd, lpCaption != nullptr ? utf8Of(lpCaption) : "Error",
                                     lpText != nullptr ? utf8Of(lpText) : "", uType};
  std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
  const std::lock_guard lock(g_boxesMutex);
  g_boxes.push_back(std::move(box));
  return IDOK;
}

namespace win32_standin {

std::vector<MessageBoxShown> messageBoxes() {
  const std::lock_guard lock(g_boxesMutex);
  return g_boxes;
}

void clearMessageBoxes() {
  const std::lock_guard lock(g_boxesMutex);
  g_boxes.clear();
}

}  // namespace win32_standin
