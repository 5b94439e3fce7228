// halcyra-standin: the RealTraffic service and the download server on a
// loopback port, playing a traffic scenario, for running the program by
// hand, in scripts and in end-to-end tests.
//
//   halcyra-standin --scenario FILE [--port N] [--downloads DIR]
//                   [--port-file FILE] [--rrl MS] [--placeholder-weather]
//
// Runs until SIGTERM or SIGINT; logs one line per request to stdout.
#include "standin/scenario.h"
#include "standin/scenario_service.h"
#include "standin/service_replies.h"
#include "standin/service_standin.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using hcy::standin::CapturedRequest;
using hcy::standin::json;
using hcy::standin::Route;

constexpr const char* lf_usage =
    "usage: halcyra-standin --scenario FILE [--port N] [--downloads DIR] [--port-file FILE] [--rrl MS]\n"
    "                       [--placeholder-weather]\n"
    "  --scenario FILE   traffic scenario (JSON) to play, starting now\n"
    "  --port N          loopback port to listen on; 0 (the default) takes a free one\n"
    "  --downloads DIR   folder served under /downloads/ (none: every download is 404)\n"
    "  --port-file FILE  write the port there once the server listens (removed at exit)\n"
    "  --rrl MS          pause the replies ask between requests, ms (default 2000)\n"
    "  --placeholder-weather  answer every weather request with the service's reply for\n"
    "                    missing weather data (station UNKN)\n";

struct Options {
  fs::path scenario;
  int port = 0;
  std::optional<fs::path> downloads;
  std::optional<fs::path> portFile;
  int rrl = 2000;
  bool placeholderWeather = false;
};

struct UsageError {
  std::string text;
};

int lf_integerOption(std::string_view name, std::string_view text, int lowest, int highest) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < lowest || value > highest) {
    throw UsageError{fmt::format("{} wants a whole number in {}..{}, not \"{}\"", name, lowest, highest, text)};
  }
  return value;
}

Options lf_parseOptions(int argc, char** argv) {
  Options options;
  bool haveScenario = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--help" || name == "-h") {
      std::fputs(lf_usage, stdout);
      std::exit(0);
    }
    if (name == "--placeholder-weather") {
      options.placeholderWeather = true;
      continue;
    }
    if (i + 1 >= argc) {
      throw UsageError{name.starts_with("--") ? fmt::format("{} wants a value", name)
                                              : fmt::format("unknown argument \"{}\"", name)};
    }
    const std::string_view value = argv[++i];
    if (name == "--scenario") {
      options.scenario = fs::path(std::string(value));
      haveScenario = true;
    } else if (name == "--port") {
      options.port = lf_integerOption(name, value, 0, 65535);
    } else if (name == "--downloads") {
      options.downloads = fs::path(std::string(value));
    } else if (name == "--port-file") {
      options.portFile = fs::path(std::string(value));
    } else if (name == "--rrl") {
      options.rrl = lf_integerOption(name, value, 1, 600000);
    } else {
      throw UsageError{fmt::format("unknown option \"{}\"", name)};
    }
  }
  if (!haveScenario) {
    throw UsageError{"--scenario is required"};
  }
  return options;
}

std::string lf_utcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}Z", parts.tm_year + 1900, parts.tm_mon + 1,
                     parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
}

// The request's own fields worth seeing in the log; never the licence key or
// the GUID.
std::string lf_requestText(const CapturedRequest& request) {
  const auto field = [&request](const char* name) { return request.field(name).value_or("-"); };
  switch (request.route) {
    case Route::BufferedTraffic:
      return fmt::format(" box {}/{}/{}/{} toffset {} buffers {}x{}s", field("top"), field("bottom"), field("left"),
                         field("right"), field("toffset"), field("buffercount"), field("buffertime"));
    case Route::LocationTraffic:
    case Route::ParkedTraffic:
    case Route::UnknownTraffic:
      return fmt::format(" box {}/{}/{}/{} toffset {}", field("top"), field("bottom"), field("left"), field("right"),
                         field("toffset"));
    case Route::NearestMetar:
      return fmt::format(" at {} {} toffset {}", field("lat"), field("lon"), field("toffset"));
    case Route::Weather:
      return fmt::format(" at {} {} alt {} station {}", field("lat"), field("lon"), field("alt"), field("airports"));
    case Route::Auth:
      return fmt::format(" software {}", field("software"));
    case Route::Deauth:
      return "";
    case Route::Download:
      return "";
  }
  return "";
}

// What the reply said, briefly.
std::string lf_replyText(const CapturedRequest& request, int httpStatus, std::string_view body) {
  if (httpStatus == 0) {
    return "dropped";
  }
  if (request.route == Route::Download) {
    return fmt::format("{} ({} bytes)", httpStatus, body.size());
  }
  const json reply = json::parse(body, nullptr, false);
  if (!reply.is_object()) {
    return fmt::format("{} ({} bytes, not JSON)", httpStatus, body.size());
  }
  std::string text = fmt::format("{} status {}", httpStatus, reply.value("status", json()).dump());
  if (reply.contains("message") && reply["message"].is_string()) {
    text += fmt::format(" \"{}\"", reply["message"].get<std::string>());
  }
  const json data = reply.value("data", json());
  if (reply.value("status", 0) != 200) {
    return text;
  }
  switch (request.route) {
    case Route::BufferedTraffic: {
      std::string counts;
      for (int k = 0; data.is_object() && data.contains("buffer_" + std::to_string(k)); ++k) {
        counts += fmt::format("{}{}", counts.empty() ? "" : "/", data["buffer_" + std::to_string(k)].size());
      }
      return text + ", aircraft per buffer " + counts;
    }
    case Route::LocationTraffic:
      return text + fmt::format(", {} aircraft", data.size());
    case Route::ParkedTraffic:
      return text + fmt::format(", {} parked", data.size());
    case Route::Weather:
      return text + ", QNH " + data.value("QNH", json()).dump();
    case Route::NearestMetar:
      if (data.is_object()) {
        return text + ", station " + data.value("ICAO", json()).dump();
      }
      return text + ", station " + (data.is_array() && !data.empty() ? data[0].value("ICAO", json()).dump() : "none");
    case Route::Auth:
      return text + fmt::format(", type {}, rrl {}", reply.value("type", 0), reply.value("rrl", 0));
    default:
      return text;
  }
}

void lf_writePortFile(const fs::path& file, int port) {
  // Written beside the target and renamed over it, so that a script polling
  // for the file never reads half a number.
  const fs::path temporary = file.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << port << '\n';
    if (!out.flush()) {
      throw std::runtime_error("cannot write " + temporary.string());
    }
  }
  std::error_code error;
  fs::rename(temporary, file, error);
  if (error) {
    fs::remove(temporary, error);
    throw std::runtime_error("cannot write " + file.string());
  }
}

int lf_run(const Options& options) {
  hcy::standin::Scenario scenario = hcy::standin::gf_loadScenario(options.scenario);
  if (options.downloads && !fs::is_directory(*options.downloads)) {
    throw std::runtime_error(options.downloads->string() + " is not a folder");
  }
  const std::size_t aircraftCount = scenario.aircraft.size();
  const std::size_t parkedCount = scenario.parked.size();
  const std::string icao = scenario.airport.icao;
  const hcy::standin::ScenarioClock clock{.startEpoch = hcy::standin::gf_epochNow(),
                                          .startOffset = scenario.startOffset};
  auto service = std::make_shared<const hcy::standin::ScenarioService>(
      std::move(scenario), clock, hcy::standin::ScenarioServiceOptions{
                                        .rrl = options.rrl, .wrrl = options.rrl,
                                        .placeholderWeather = options.placeholderWeather});

  // The server's threads inherit this mask, so the signals reach only the
  // sigwait below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::mutex logMutex;
  hcy::standin::ServiceStandin server;
  hcy::standin::gf_serveScenario(server, service);
  server.setRequestObserver([&logMutex](const CapturedRequest& request, int httpStatus, std::string_view body) {
    std::string replyText;
    try {
      replyText = lf_replyText(request, httpStatus, body);
    } catch (const std::exception& error) {  // an odd reply must not cost the log line
      replyText = fmt::format("{} ({} bytes: {})", httpStatus, body.size(), error.what());
    }
    const std::string line = fmt::format("{} {} {} {}{} -> {}\n", lf_utcNow(), request.method, request.path,
                                         hcy::standin::gf_routeName(request.route), lf_requestText(request), replyText);
    std::lock_guard lock(logMutex);
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  });
  if (options.downloads) {
    server.setDownloadFolder(*options.downloads);
  }
  server.start(options.port);
  if (options.portFile) {
    lf_writePortFile(*options.portFile, server.port());
  }
  {
    std::lock_guard lock(logMutex);
    fmt::print("{} halcyra-standin: scenario {} ({}, {} aircraft, {} parked) on {}, downloads from {}, rrl {} ms\n",
               lf_utcNow(), options.scenario.string(), icao, aircraftCount, parkedCount, server.baseUrl(),
               options.downloads ? options.downloads->string() : "nowhere", options.rrl);
    std::fflush(stdout);
  }

  int signalNumber = 0;
  sigwait(&stopSignals, &signalNumber);
  server.stop();
  if (options.portFile) {
    std::error_code ignored;
    fs::remove(*options.portFile, ignored);
  }
  fmt::print("{} halcyra-standin: stopped by signal {}\n", lf_utcNow(), signalNumber);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = lf_parseOptions(argc, argv);
  } catch (const UsageError& error) {
    fmt::print(stderr, "halcyra-standin: {}\n{}", error.text, lf_usage);
    return 2;
  }
  try {
    return lf_run(options);
  } catch (const std::exception& error) {
    fmt::print(stderr, "halcyra-standin: {}\n", error.what());
    return 1;
  }
}
