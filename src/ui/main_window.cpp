#include "ui/main_window.h"

#include <algorithm>

#include "core/log.h"

MainWindow g_mainWindow;

void MainWindow::setInfo(std::string_view text, bool log) {
  std::lock_guard lock(statusMutex);
  if (!errorText.empty()) {
    return;
  }
  infoText = text;
  infoStamp = text.empty() ? 0 : std::max(1, statusSeconds);
  if (log && !text.empty()) {
    gf_logString(infoText);
  }
}

void MainWindow::setError(std::string_view text) {
  std::lock_guard lock(statusMutex);
  infoText.clear();
  infoStamp = 0;
  errorText = text;
  gf_logString("Error " + errorText);
}

void MainWindow::clearInfo() { setInfo("", true); }

void MainWindow::clearError() {
  std::lock_guard lock(statusMutex);
  errorText.clear();
}
