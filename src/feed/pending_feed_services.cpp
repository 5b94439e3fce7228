// Stand-in body of the engine intake, to be deleted when the engine provides
// the real one.
#include "feed/pending_feed_services.h"

#include "feed/rt_client.h"

std::mutex g_pendingRecordMutex;
std::vector<HandedBatch> g_handedBatches;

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
