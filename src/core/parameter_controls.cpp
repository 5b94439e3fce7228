// The window controls of the shown settings, created on the GUI thread while
// the main window creates its children.
#include "core/parameters.h"

namespace {

// For a child window CreateWindowExW takes the control id in its menu argument; the id is widened
// to pointer size before the cast.
HMENU lf_childId(std::uint16_t controlId) { return reinterpret_cast<HMENU>(static_cast<UINT_PTR>(controlId)); }

void lf_useDialogFont(HWND control) {
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(gf_dialogFont()), FALSE);
}

}  // namespace

HFONT gf_dialogFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void ParameterControl::createEdit(HWND parent, HINSTANCE application, int x, int width, WNDPROC procedure) {
  hwnd = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, x, row, width, 16, parent,
                         lf_childId(controlId), application, nullptr);
  if (hwnd == nullptr) {
    return;
  }
  lf_useDialogFont(hwnd);
  // SetWindowLongPtrW returns the procedure it replaces, which is kept because the box's standard
  // behaviour is reachable only through it.
  replacedProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
  EnableWindow(hwnd, FALSE);
}

void CheckboxParameter::createWindow(HWND parent, HINSTANCE application, int x) {
  // A plain check box: the program sets the mark itself when it is clicked.
  hwnd = CreateWindowExW(0, L"button", L"", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, x, row + 2, 12, 12, parent,
                         lf_childId(controlId), application, nullptr);
  if (hwnd == nullptr) {
    return;
  }
  lf_useDialogFont(hwnd);
  // The value is read once here; a later change of it does not move the mark by itself.
  CheckDlgButton(parent, controlId, value ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(hwnd, TRUE);
}

bool CheckboxParameter::onCommand(HWND parent, int commandId) {
  if (commandId != controlId) {
    return false;
  }
  // BS_CHECKBOX leaves the mark alone on a click, so this is the state before it: an unmarked box
  // gives false, gets marked, and true is stored and saved.
  const bool checked = IsDlgButtonChecked(parent, controlId) == BST_CHECKED;
  CheckDlgButton(parent, controlId, checked ? BST_UNCHECKED : BST_CHECKED);
  value = !checked;
  save();
  return true;
}

void ButtonControl::createWindow(HWND parent, HINSTANCE application, int x, int width) {
  std::wstring caption(key.begin(), key.end());  // the captions are ASCII
  hwnd = CreateWindowExW(0, L"button", caption.c_str(), WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, x, row, width, 20,
                         parent, lf_childId(controlId), application, nullptr);
  if (hwnd != nullptr) {
    lf_useDialogFont(hwnd);
    EnableWindow(hwnd, FALSE);
  }
}
