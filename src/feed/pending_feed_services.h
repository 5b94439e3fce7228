// Services of the engine that the feed calls, declared here under their own
// names until their owners provide them. The bodies in
// pending_feed_services.cpp do only what the feed needs of them and record
// each call, so that tests can see what the feed handed over.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "feed/traffic_records.h"

// The engine's intake of one batch of live records, called on the Traffic
// Reader thread: age 30 s for a location batch, 0/6/12/18/24 s for the five
// buffers of the history. Leaves `batch` empty.
void intakeTrafficBatch(std::vector<LiveTrafficRecord>& batch, int ageSeconds);

// ---- what the stand-in bodies recorded; for tests ----
struct HandedBatch {
  int ageSeconds = 0;
  std::vector<LiveTrafficRecord> records;
};
extern std::mutex g_pendingRecordMutex;
extern std::vector<HandedBatch> g_handedBatches;  // guarded by g_pendingRecordMutex
