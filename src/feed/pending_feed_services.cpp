// Stand-in body of the exit's reader handler, to be deleted when the exit
// provides the real one.
#include "feed/pending_feed_services.h"

#include <fmt/format.h>

#include "app/run_flags.h"
#include "ui/main_window.h"

std::mutex g_pendingRecordMutex;
std::vector<ReaderStop> g_readerStops;

void gf_readerStopped(std::string_view readerName, bool restartWanted) {
  {
    std::lock_guard lock(g_pendingRecordMutex);
    g_readerStops.push_back(ReaderStop{std::string(readerName), restartWanted});
  }
  g_mainWindow.setInfo(fmt::format("The {} has stopped with an error", readerName), true);
  if (restartWanted) {
    requestExit(RESTART, 15);
  } else {
    g_readerError.store(true);
  }
}
