#include "app/window_controls.h"

#include <windows.h>

void gf_enableControl(const ParameterControl& control, bool enable) {
  if (const HWND window = control.hwnd; window != nullptr) {
    EnableWindow(window, enable ? TRUE : FALSE);
  }
}

void gf_showMark(const CheckboxParameter& box) {
  if (const HWND window = box.hwnd; window != nullptr) {
    SendMessageW(window, BM_SETCHECK, box.value ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}
