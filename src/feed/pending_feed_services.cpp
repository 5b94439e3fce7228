// Stand-in bodies of the engine intake and of the exit's reader handler, to
// be deleted when the engine and the exit provide the real ones.
#include "feed/pending_feed_services.h"

#include <fmt/format.h>

#include <utility>

#include "app/run_flags.h"
#include "feed/rt_client.h"
#include "ui/main_window.h"

std::mutex g_pendingRecordMutex;
std::vector<HandedBatch> g_handedBatches;
std::vector<ReaderStop> g_readerStops;

void intakeTrafficBatch(std::vector<LiveTrafficRecord>& batch, int ageSeconds) {
  if (batch.empty()) {
    g_trafficClient.replayTime.store(0.0);
  }
  {
    std::lock_guard lock(g_pendingRecordMutex);
    g_handedBatches.push_back(HandedBatch{ageSeconds, batch});
  }
  batch.clear();
}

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
