// Services of the exit that the feed calls, declared here under their own
// names until their owner provides them. The bodies in
// pending_feed_services.cpp do only what the feed needs of them and record
// each call, so that tests can see what the feed reported.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Called by a reader thread whose loop ended with an error: shows "The {}
// has stopped with an error"; a wanted restart is requested after 15 s,
// otherwise the reader error is flagged for the main loop.
void gf_readerStopped(std::string_view readerName, bool restartWanted);

// ---- what the stand-in bodies recorded; for tests ----
struct ReaderStop {
  std::string readerName;
  bool restartWanted = false;
  friend bool operator==(const ReaderStop&, const ReaderStop&) = default;
};
extern std::mutex g_pendingRecordMutex;
extern std::vector<ReaderStop> g_readerStops;  // guarded by g_pendingRecordMutex
