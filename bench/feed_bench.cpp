// Parsing one location-traffic reply of 300 aircraft: through the feed's
// record rules (processLine per entry) and, for scale, a bare JSON parse of
// the same text. Both report records per second; the bare parse also its
// rate in MB/s, and the processLine run its rate as a share of the bare
// parse's ("of_bare_parse"): bare parses and parses with processLine
// alternate in that run, so that both are timed under the same load. The
// share must stay at 50 % or more (bench_figures.h).
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <random>
#include <string>

#include "airports/airport_data.h"
#include "bench_figures.h"
#include "core/clock.h"
#include "core/parameters.h"
#include "core/thread_role.h"
#include "feed/rt_client.h"

namespace {

using nlohmann::json;

constexpr int kAircraft = 300;
constexpr double kCentreLat = 52.3105;  // Schiphol
constexpr double kCentreLon = 4.7683;

// A reply as the service sends one around a busy hub: mostly airliners in
// the air, some aircraft taxiing at the airport, a few ground vehicles and
// tugs that the rules drop.
const std::string& lf_replyText() {
  static const std::string text = [] {
    std::mt19937 rng(20240607);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const char* types[] = {"B738", "A320", "A321", "E190", "B77W", "A333", "B789", "DH8D", "C172", "A20N"};
    const char* airports[] = {"EHAM", "EGLL", "LFPG", "EDDF", "LEMD", "KJFK", "null"};
    json data = json::object();
    for (int i = 0; i < kAircraft; ++i) {
      const double kind = unit(rng);
      const bool onGround = kind > 0.85;
      const double radius = onGround ? 1.5 * unit(rng) : 35.0 * unit(rng);  // nm
      const double bearing = 6.283185307179586 * unit(rng);
      const double lat = kCentreLat + radius / 60.0 * std::cos(bearing);
      const double lon = kCentreLon + radius / 60.0 * std::sin(bearing) / std::cos(kCentreLat * 0.017453292519943295);
      const double altitude = onGround ? -25.0 : 1000.0 + 37000.0 * unit(rng);
      const double speed = onGround ? 25.0 * unit(rng) : 140.0 + 340.0 * unit(rng);
      const std::string hex = fmt::format("{:06x}", 0x400000 + i * 97);
      json entry = json::array();
      for (int e = 0; e < 29; ++e) {
        entry.push_back(0);
      }
      entry[0] = hex;
      entry[1] = lat;
      entry[2] = lon;
      entry[3] = 360.0 * unit(rng);
      entry[4] = altitude;
      entry[5] = speed;
      entry[6] = "1200";
      entry[7] = "";
      entry[8] = types[i % 10];
      entry[9] = fmt::format("PH-{}{}{}", char('A' + i % 26), char('A' + i / 26 % 26), char('A' + i / 7 % 26));
      entry[10] = 1700000000.0 + unit(rng) * 10.0;
      entry[11] = airports[i % 7];
      entry[12] = airports[(i + 3) % 7];
      entry[13] = fmt::format("KLM{}", 100 + i);
      entry[14] = "KL";
      entry[15] = onGround ? 0.0 : 3000.0 * (unit(rng) - 0.5);
      entry[16] = 0;
      entry[17] = kind > 0.2 ? "adsb_icao" : "mlat";
      entry[18] = altitude + 25.0;
      entry[20] = onGround ? -1.0 : speed + 20.0;
      entry[23] = onGround ? 0.0 : 30.0 * (unit(rng) - 0.5);
      entry[25] = 360.0 * unit(rng);
      entry[28] = "A3";
      if (kind < 0.02) {
        entry[28] = "C1";  // a ground vehicle
        entry[8] = "GRND";
      } else if (kind < 0.04) {
        entry[13] = fmt::format("TOW {}", i);
      }
      data[hex] = std::move(entry);
    }
    return json{{"status", 200}, {"rrl", 2000}, {"data", std::move(data)}}.dump();
  }();
  return text;
}

TrafficClient& lf_client() {
  static TrafficClient client;
  static const bool ready = [] {
    client.centre.store({kCentreLat, kCentreLon});
    g_lateralRangeNm = 40.0;
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{"EHAM", "AMS", kCentreLat, kCentreLon, -11.0f};
    return true;
  }();
  (void)ready;
  return client;
}

double s_bareParseRecordsPerSecond = 0.0;

double lf_secondsSince(hcy::SteadyTime start) {
  return std::chrono::duration<double>(hcy::steadyNow() - start).count();
}

void BM_BareJsonParse(benchmark::State& state) {
  const std::string& text = lf_replyText();
  std::int64_t parses = 0;
  const hcy::SteadyTime start = hcy::steadyNow();
  for (auto _ : state) {
    json reply = json::parse(text);
    benchmark::DoNotOptimize(reply);
    ++parses;
  }
  const double seconds = lf_secondsSince(start);
  s_bareParseRecordsPerSecond = static_cast<double>(parses * kAircraft) / seconds;
  state.SetBytesProcessed(parses * static_cast<std::int64_t>(text.size()));
  state.counters["records_per_s"] = benchmark::Counter(static_cast<double>(parses * kAircraft),
                                                       benchmark::Counter::kIsRate);
  const double megabytesPerSecond = static_cast<double>(parses) * static_cast<double>(text.size()) / seconds / 1e6;
  state.counters["MB_per_s"] = megabytesPerSecond;
  state.counters["reply_kB"] = static_cast<double>(text.size()) / 1e3;
  hcy::bench::gf_reportFigure(
      hcy::bench::Figure{"bare JSON parse of a 300-aircraft reply", megabytesPerSecond, "MB/s"});
}
BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMicrosecond);

void BM_ProcessLine(benchmark::State& state) {
  const hcy::ThreadRoleScope reader(hcy::ThreadRole::kTrafficReader);  // the live parse is the reader's
  const std::string& text = lf_replyText();
  TrafficClient& client = lf_client();
  std::int64_t parses = 0;
  std::size_t accepted = 0;
  double processSeconds = 0.0;
  double bareSeconds = 0.0;
  for (auto _ : state) {
    // A bare parse of the same text, timed apart and left out of the
    // benchmark's own time.
    state.PauseTiming();
    const hcy::SteadyTime bareStart = hcy::steadyNow();
    {
      json bare = json::parse(text);
      benchmark::DoNotOptimize(bare);
    }
    bareSeconds += lf_secondsSince(bareStart);
    state.ResumeTiming();
    // Both timings take the parse and the destruction of the document.
    const hcy::SteadyTime start = hcy::steadyNow();
    client.batch.clear();
    {
      json reply = json::parse(text);
      for (auto& [key, value] : reply["data"].items()) {
        client.element.swap(value);
        client.processLine();
      }
    }
    accepted = client.batch.size();
    processSeconds += lf_secondsSince(start);
    ++parses;
  }
  const double rate = static_cast<double>(parses * kAircraft) / processSeconds;
  state.counters["records_per_s"] = benchmark::Counter(static_cast<double>(parses * kAircraft),
                                                       benchmark::Counter::kIsRate);
  state.counters["accepted"] = static_cast<double>(accepted);
  const double share = bareSeconds / processSeconds;
  state.counters["of_bare_parse"] = share;
  if (s_bareParseRecordsPerSecond > 0.0) {
    state.counters["of_bare_parse_run"] = rate / s_bareParseRecordsPerSecond;
  }
  hcy::bench::gf_reportFigure(hcy::bench::Figure{"processLine rate as a share of the bare parse", 100.0 * share, "%",
                                                 50.0, hcy::bench::Bound::AtLeast});
}
BENCHMARK(BM_ProcessLine)->Unit(benchmark::kMicrosecond);

}  // namespace
