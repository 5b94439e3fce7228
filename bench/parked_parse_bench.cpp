// Parsing one parked-traffic reply on the main loop: the fetch thread only
// fetches it, and the main loop, which ticks the engine every 10 ms, parses
// it in one go (processLine per entry, with the check against the user's
// own stands). The reply is one of a busy hub: 600 parked reports within the
// 3 nm around the airport, against 250 stands. Reported in microseconds per
// reply, to set beside the 10 ms of an engine tick.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "airports/stands.h"
#include "bench_figures.h"
#include "core/clock.h"
#include "engine/sim_client.h"
#include "feed/rt_client.h"
#include "liveries/aircraft_dbase.h"

namespace {

using nlohmann::json;

constexpr int kReports = 600;
constexpr int kStands = 250;
constexpr double kCentreLat = 52.3105;  // Schiphol
constexpr double kCentreLon = 4.7683;
const char* const kTypes[] = {"B738", "A320", "A321", "E190", "B77W", "A333", "B789", "DH8D", "A20N", "E75L"};

// Stand "S{n}" at a small offset from the centre, 0.0004° (about 40 m) apart.
std::pair<double, double> lf_standPlace(int n) {
  return {kCentreLat + 0.0004 * (n / 20), kCentreLon + 0.0006 * (n % 20)};
}

// A reply as the service sends one: each report names its stand with the
// airport in front ("EHAM_S12"), a type, mostly a registration, the time it
// was seen (within the last day) and a callsign, or null for either.
std::string lf_parkedReply() {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> stand(0, kStands - 1);
  std::uniform_int_distribution<int> age(0, 86400);
  json data = json::object();
  for (int i = 0; i < kReports; ++i) {
    const int n = stand(rng);
    const auto [lat, lon] = lf_standPlace(n);
    data[fmt::format("{:06x}", 0x484000 + i * 13)] =
        json::array({lat, lon, fmt::format("EHAM_S{}", n), kTypes[i % 10],
                     i % 4 == 0 ? "null" : fmt::format("PH-{}{}{}", char('A' + i % 26), char('A' + i / 26 % 26), 'X'),
                     1700000000 - age(rng), i % 5 == 0 ? "null" : fmt::format("KLM{}", 100 + i)});
  }
  return json{{"status", 200}, {"rrl", 2000}, {"data", std::move(data)}}.dump();
}

void BM_ParkedReplyParse(benchmark::State& state) {
  // The main loop's view: a data base that knows the types, the park
  // airport's stands and the user standing on one of them.
  const DbaseSet models = g_dbModels;
  const DbaseSet large = g_dbLarge;
  std::vector<Stand> stands = std::move(g_stands);
  g_dbModels = DbaseSet(std::begin(kTypes), std::end(kTypes));
  g_dbLarge = g_dbModels;
  g_stands.clear();
  for (int n = 0; n < kStands; ++n) {
    const auto [lat, lon] = lf_standPlace(n);
    g_stands.emplace_back(n + 1, fmt::format("S{}", n), lat, lon);
  }
  const bool onGround = g_userOnGround.exchange(true);
  const UserSimData user = gf_userSimDataCopy();
  {
    std::lock_guard lock(g_userSimDataMutex);
    std::tie(g_userSimData.latitude, g_userSimData.longitude) = lf_standPlace(7);
  }
  gf_clearNearestStandCache();

  const std::string reply = lf_parkedReply();
  TrafficClient client;
  std::vector<double> micros;
  std::size_t kept = 0;
  for (auto _ : state) {
    const hcy::SteadyTime start = hcy::steadyNow();
    int status = 0;
    client.parseParkedTraffic(reply, status);
    micros.push_back(std::chrono::duration<double, std::micro>(hcy::steadyNow() - start).count());
    kept = client.parkedRecords.size();
  }
  state.counters["kept"] = static_cast<double>(kept);
  state.counters["reply_kB"] = static_cast<double>(reply.size()) / 1e3;
  hcy::bench::gf_reportFigure(
      hcy::bench::Figure{"parked reply of 600 reports, parsed on the main loop", hcy::bench::gf_median(micros), "us"});

  g_dbModels = models;
  g_dbLarge = large;
  g_stands = std::move(stands);
  g_userOnGround = onGround;
  {
    std::lock_guard lock(g_userSimDataMutex);
    g_userSimData = user;
  }
  gf_clearNearestStandCache();
}
BENCHMARK(BM_ParkedReplyParse)->Unit(benchmark::kMicrosecond);

}  // namespace
