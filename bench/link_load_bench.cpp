// The simulator link under load (see link_load.h), for both ways
// SimConnect_CallDispatch can hand messages over: one per call, as the SDK
// documents it, and all waiting at once.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "link_load.h"

namespace {

void lf_linkUnderLoad(benchmark::State& state) {
  const auto delivery = state.range(0) == 0 ? simstandin::Delivery::OnePerCall : simstandin::Delivery::AllPending;
  for (auto _ : state) {
    const std::optional<linkload::Waiting> waiting = linkload::run(delivery, 10.0);
    if (!waiting) {
      state.SkipWithError("the link did not come up with every aircraft");
      return;
    }
    state.counters["waitingMost"] = static_cast<double>(waiting->most);
    state.counters["waitingMean"] = waiting->mean;
    state.counters["waitingLast"] = static_cast<double>(waiting->last);
    fmt::print("link load, {} live + {} static at {} fps, {}: waiting messages most {}, mean {:.1f}, last {}\n",
               linkload::kLive, linkload::kStatic, linkload::kFramesPerSecond,
               delivery == simstandin::Delivery::OnePerCall ? "one per call" : "all pending", waiting->most,
               waiting->mean, waiting->last);
  }
}

}  // namespace

BENCHMARK(lf_linkUnderLoad)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
