// The main window's procedure.
#pragma once

#include <windows.h>

LRESULT CALLBACK gf_wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
