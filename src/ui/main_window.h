// The program's one window object: the state the window shows and the
// status line that every thread reports through.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

class MainWindow {
 public:
  virtual ~MainWindow() = default;

  // Any thread. An error hides every later info text until it is cleared.
  void setInfo(std::string_view text, bool log);
  void setError(std::string_view text);
  void clearInfo();
  void clearError();

  // The status lock: guards infoText, errorText and infoStamp; taken before
  // the log lock, never after it.
  std::mutex statusMutex;
  std::string infoText;
  std::string errorText;
  int statusSeconds = 0;
  int infoStamp = 0;
};

extern MainWindow g_mainWindow;
