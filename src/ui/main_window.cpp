// The window's own part of the window object: its brushes and pens, made
// during static initialisation so that the first paint finds them.
#include <windows.h>

#include "core/window_state.h"

MainWindow g_mainWindow;

MainWindow::MainWindow() {
  redBrush = CreateSolidBrush(colour::red);
  lightBlueBrush = CreateSolidBrush(colour::lightBlue);
  blackBrush = CreateSolidBrush(colour::black);
  greenBrush = CreateSolidBrush(colour::green);
  yellowBrush = CreateSolidBrush(colour::yellow);
  blackPen = CreatePen(PS_SOLID, 1, colour::black);
  whitePen = CreatePen(PS_SOLID, 1, colour::white);
  ready.exchange(true);
}

// The brushes and pens are left to the system, which frees them with the
// process.
MainWindow::~MainWindow() {
  hwnd = nullptr;
  hdc = nullptr;
}
