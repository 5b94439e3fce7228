// Matching a livery for one aircraft on the main-loop thread, against an
// index of about 20000 installed liveries: 200 airlines with 20 types of 5
// liveries each, plus generic ones. The aircraft mix hits every rung of the
// ladder: own airline and type, an airline without the type (down to the
// generic livery), and unknown airlines. Reports matches per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/parameters.h"
#include "world/aircraft_records.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/liveries_scanned.h"
#include "liveries/livery_index.h"
#include "liveries/livery_matching.h"
#include "liveries/similar_types.h"

namespace {

constexpr int kAirlines = 200;
constexpr int kTypes = 20;
constexpr int kLiveriesPerType = 5;

std::string lf_airline(int n) { return fmt::format("A{:02}", n % 100) + static_cast<char>('A' + n / 100); }
std::string lf_type(int n) { return fmt::format("T{:03}", n); }

void lf_buildIndexOnce() {
  static const bool built = [] {
    for (int type = 0; type < kTypes; ++type) {
      g_dbLarge.insert(lf_type(type));
    }
    for (int airline = 0; airline < kAirlines; ++airline) {
      // Every airline flies half of the types.
      for (int type = airline % 2; type < kTypes; type += 2) {
        for (int n = 0; n < kLiveriesPerType; ++n) {
          LiveryData record;
          record.airline = lf_airline(airline);
          record.type = lf_type(type);
          record.title = fmt::format("{} {} livery {}", record.airline, record.type, n);
          record.cargo = n == 0;
          g_liveries.push_back(std::move(record));
        }
      }
    }
    for (int type = 0; type < kTypes; ++type) {
      LiveryData record;
      record.airline = "ZZZ";
      record.type = lf_type(type);
      record.title = "Generic " + record.type;
      g_liveries.push_back(std::move(record));
    }
    gf_sortLiveries();
    gf_buildAirlineIndex();
    gf_buildAirlineTypeTables();
    gf_buildTypeTables();
    gf_buildSimilarTypes();
    g_liveries.clear();
    MATCHING_DEPTH.value = 4;
    LOG.value = false;
    return true;
  }();
  (void)built;
}

void BM_MatchLivery(benchmark::State& state) {
  lf_buildIndexOnce();
  std::vector<AircraftInfo> aircraft;
  for (int n = 0; n < 1000; ++n) {
    AircraftInfo info;
    info.airline = n % 10 == 0 ? std::string("XYZ") : lf_airline(n % kAirlines);
    info.icaoType = lf_type(n % kTypes);
    info.registration = fmt::format("PH{:03}", n);
    info.category = kLarge;
    info.cargo = n % 7 == 0;
    aircraft.push_back(std::move(info));
  }
  std::size_t next = 0;
  for (auto _ : state) {
    AircraftInfo& one = aircraft[next];
    one.liveryTitle.clear();
    gf_matchLivery(one);
    benchmark::DoNotOptimize(one.liveryTitle.data());
    next = (next + 1) % aircraft.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchLivery);

}  // namespace
