// The look-ups every live record of the feed goes through on the Traffic
// Reader thread: the registration in its written forms, the type's category
// and half wing span, in a table of the data base's real size (some 300000
// registrations).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <random>
#include <string>
#include <vector>

#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"

namespace {

constexpr int kRegistrations = 300000;

// Registrations as the feed writes them, half of them without their dash.
std::vector<std::string> lf_fillTables() {
  static const std::vector<std::string> types = {"A20N", "A320", "A321", "B738", "B38M", "B77W", "A359", "E190"};
  gf_clearDbase();
  for (const std::string& type : types) {
    g_dbModels.insert(type);
    g_dbHalfWingspans.emplace(type, 0.0097);
  }
  g_dbLarge = {"A20N", "A320", "A321", "B738", "B38M", "E190"};
  g_dbHeavy = {"B77W", "A359"};
  std::mt19937 rng(4711);
  std::vector<std::string> asked;
  for (int i = 0; i < kRegistrations; ++i) {
    const std::string prefix = i % 3 == 0 ? "G" : (i % 3 == 1 ? "EI" : "D");
    const std::string rest = fmt::format("{:04X}", static_cast<unsigned>(rng() % 0xFFFF));
    const std::string key = prefix + "-" + rest;
    g_dbRegistrations.emplace(key, RegistrationInfo{"BAW", types[rng() % types.size()], "", false});
    if (asked.size() < 4096) {
      asked.push_back(i % 2 == 0 ? key : prefix + rest);
    }
  }
  return asked;
}

void BM_RegistrationAndType(benchmark::State& state) {
  const std::vector<std::string> asked = lf_fillTables();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& registration = asked[i++ % asked.size()];
    const auto info = gf_registrationInfo(registration);
    const std::string type = info ? info->icaoType : std::string("A320");
    benchmark::DoNotOptimize(gf_isKnownModel(type));
    benchmark::DoNotOptimize(gf_aircraftCategory(type));
    benchmark::DoNotOptimize(gf_halfWingspanNm(type));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_RegistrationAndType);

}  // namespace
