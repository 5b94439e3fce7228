// The two reader threads of the live traffic feed. The traffic run starts
// each on a detached thread, the Weather Reader first. A reader runs its
// client's request loop until the loop ends; when it ends with an error it
// stops the other reader and reports through gf_readerStopped. A stop that
// was asked for (the other reader, the exit) ends it without a word.
#pragma once

#include <atomic>

void gf_weatherReader();
void gf_trafficReader();

// Set from the start to the end of each reader's thread body, so that the
// exit can wait until both have ended. A starter may set the mark itself
// just before it starts the thread, so that no wait can slip in between.
extern std::atomic<bool> g_weatherReaderRunning;
extern std::atomic<bool> g_trafficReaderRunning;
