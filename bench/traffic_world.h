// A busy hub at full scale for the engine benchmarks: 512 live aircraft of
// the feed around the user's airport (parked at stands, taxiing, departing,
// airborne and arriving; departures and arrivals come and go with new hex
// ids, so aircraft keep being created and removed) and 256 static parked
// aircraft, the user aircraft parked at a stand, and the simulated simulator
// behind SimConnect.
//
// The benchmark plays the two other threads of a traffic run on its own
// thread: the Traffic Reader (a live batch of every aircraft every 2 s of
// feed time, through intakeTrafficBatch) and the SimConnect thread (the
// simulator's frames at 30 per second, each dispatched at once; the frame
// event flushes the position updates). So one main-loop pass is exactly
// gf_tick() (gf_liveTick with its creation gate, merge, motion and hand-
// overs, and once a second the 1 Hz work with the conflict rules and the
// window's counts) followed by the dispatch of what the simulator sent.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bench_world.h"

namespace hcy::bench {

struct WorldOptions {
  int live = 512;
  int statics = 256;
  // The data base and the livery index are there already (the memory
  // benchmark reads them as the start-up does); else the world fills them
  // from the catalogue.
  bool tablesReady = false;
  // The registrations the world's aircraft are drawn from; empty: the
  // catalogue's.
  std::vector<RegistrationEntry> registrations;
};

// Elapsed (wall) times of one pass.
struct PassTimes {
  double programSeconds = 0.0;    // gf_tick and the dispatch of the simulator's messages
  double simulatorSeconds = 0.0;  // the simulated simulator's own frames
};

// CPU time of the calling thread, seconds.
double gf_threadCpuSeconds();

struct WorldCounts {
  int liveInSimulator = 0;
  int liveWaiting = 0;  // not yet created
  int staticInSimulator = 0;
  int staticRecords = 0;  // in any sim state
  int parked = 0;         // live, motion state 6
  int onGround = 0;       // live in the simulator, on-ground mode
  int airborne = 0;       // live in the simulator, not on-ground mode
};

class TrafficWorld {
 public:
  // In the current working folder (its log, flight plans and files go
  // there): sets up the tables, the park airport, the simulator and the
  // link, places the static aircraft and runs the warm-up until the live
  // aircraft are in the simulator (creations handed over without the
  // engine's pacing, which would take minutes of feed time).
  explicit TrafficWorld(const WorldOptions& options);
  ~TrafficWorld();
  TrafficWorld(const TrafficWorld&) = delete;
  TrafficWorld& operator=(const TrafficWorld&) = delete;

  // One main-loop pass (10 ms of feed and simulator time).
  PassTimes pass();
  // CPU time of this thread spent so far outside the program's work: the
  // simulated simulator's frames and the making of the feed's batches.
  double otherCpuSeconds() const;
  WorldCounts counts() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace hcy::bench
