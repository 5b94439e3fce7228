#include "ui/window_procedure.h"

#include <fmt/format.h>

#include <exception>

#include "app/run_flags.h"
#include "app/startup.h"
#include "core/log.h"
#include "ui/main_window.h"

namespace {

constexpr UINT kStartWorkerMessage = WM_APP + 1;
constexpr UINT kEndProgramMessage = WM_APP + 2;

// Nothing may leave the window procedure: an exception would pass through
// DispatchMessageW, where it is lost or ends the process.
void lf_reportFailure(const char* where, const std::exception& error) {
  g_mainWindow.setError(fmt::format("{}: {}", where, error.what()));
}

void lf_startWorker() {
  // A close that came in during a restart's countdown ends the program; no
  // new run may start beside its exit.
  if (g_exitInProgress.load()) {
    gf_log("No start-up while an exit is in progress");
    return;
  }
  // Marked before the thread runs, so that an exit never misses it.
  g_workerActive = true;
  try {
    g_startupThread = std::jthread(lf_startUpHLCR);
    g_startupThread.detach();
  } catch (const std::exception& error) {
    g_workerActive = false;
    lf_reportFailure("lf_startUpHLCR", error);
  }
}

void lf_endProgram() {
  try {
    RECT rect{};
    const HWND window = g_mainWindow.hwnd;
    if (window != nullptr && GetWindowRect(window, &rect)) {
      g_mainWindow.MAIN_WINDOW_X.setClamped(rect.left);
      g_mainWindow.MAIN_WINDOW_X.save();
      g_mainWindow.MAIN_WINDOW_Y.setClamped(rect.top);
      g_mainWindow.MAIN_WINDOW_Y.save();
    }
  } catch (const std::exception& error) {
    gf_logError(fmt::format("window position not saved: {}", error.what()));
  }
  gf_closeLog();
  PostQuitMessage(0);
}

void lf_onClose() {
  try {
    g_mainWindow.setInfo(fmt::format("Close window button clicked, closing {} ...", "HLCR"), false);
    // The window stays until the exit has taken everything down and sends
    // WM_APP + 2.
    requestExit(USER_CLOSED_SIM, 0);
  } catch (const std::exception& error) {
    lf_reportFailure("requestExit", error);
  }
}

}  // namespace

LRESULT CALLBACK gf_wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  g_wndProcHwnd = hwnd;
  switch (message) {
    case WM_CLOSE:
      lf_onClose();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case kStartWorkerMessage:
      lf_startWorker();
      return 0;
    case kEndProgramMessage:
      lf_endProgram();
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}
