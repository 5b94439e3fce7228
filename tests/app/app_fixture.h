// A fixture for the program's life cycle: a temporary installation folder
// with its own log, settings and lock files, program time running fast, no
// outside server within reach, and every thread the life cycle starts ended
// before the test does.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "airports/airport_data.h"
#include "app/final_exit.h"
#include "core/run_flags.h"
#include "core/window_state.h"
#include "engine/flight_plans.h"
#include "app/startup.h"
#include "core/clock.h"
#include "core/data_folders.h"
#include "core/log.h"
#include "world/aircraft_records.h"
#include "engine/sim_client.h"
#include "simconnect_standin.h"
#include "feed/readers.h"
#include "standin/service_standin.h"
#include "support/dbase_builder.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace hcy::test {

using namespace std::chrono_literals;

// Polls `done` in real time until it holds or `limit` has passed.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The link's restart requests, which a test without a simulator would
// otherwise set off with its failing requests.
inline std::atomic<int> g_linkExitRequests{0};
inline void lf_countLinkExit(int /*reason*/, int /*delaySeconds*/) { ++g_linkExitRequests; }

inline constexpr const char* kTestKey = "K3yTest0042";

// A live aircraft as the engine keeps it, in the given sim state.
inline LiveAircraft liveAircraft(const char* callsign, std::int32_t simState = kNotCreated,
                                 std::uint32_t objectId = 0) {
  AircraftInfo info;
  info.callsign = callsign;
  PositionSample first;
  first.dueTick = 1 << 30;  // far ahead: the engine tick leaves it where it is
  LiveAircraft aircraft(first, std::move(info), 0.0);
  aircraft.simState = static_cast<SimState>(simState);
  aircraft.objectId = objectId;
  return aircraft;
}

class AppTest : public InTempFolder {
 protected:
  void SetUp() override {
    // No simulator runs: the SimConnect thread waits for one, as it does
    // while Flight Simulator is not started.
    simstandin::reset();
    simstandin::quit();
    g_simExitRequest = &lf_countLinkExit;
    ::setenv("TMPDIR", folder().c_str(), 1);  // the lock files of named mutexes
    // The download server holds only what a test puts into downloads/
    // (makeInstallation: the aircraft data base); update checks find no
    // version files and end at once.
    downloadServer.setDownloadFolder(folder() / "downloads");
    downloadServer.start();
    ::setenv("HLCR_DOWNLOAD_HOST", downloadServer.baseUrl().c_str(), 1);
    // Port 9 (discard) refuses at once.
    ::setenv("HLCR_RT_HOST", "http://127.0.0.1:9", 0);
    std::filesystem::create_directories(g_dataFolder);
    hcy::setTimeScale(100.0);
    gf_openLog();
  }

  void TearDown() override {
    endRunThreads();
    downloadServer.stop();
    gf_closeLog();
    hcy::setTimeScale(1.0);
  }

  // Lets every thread of the run end: the worker and the readers stop on the
  // exit flags, the exit threads finish.
  static void endRunThreads() {
    EXPECT_TRUE(waitUntil([] { return g_finalExitsRunning.load() == 0; })) << "an exit thread hangs";
    g_exitInProgress = true;
    EXPECT_TRUE(waitUntil([] {
      return !g_workerActive.load() && !g_weatherReaderRunning.load() && !g_trafficReaderRunning.load();
    })) << "a run thread hangs";
    gf_stopSimConnectThread();
  }

  // The download requests of this path ("dbase.zip") so far.
  std::size_t downloadsOf(const std::string& path) const {
    std::size_t count = 0;
    for (const auto& request : downloadServer.requests(hcy::standin::Route::Download)) {
      count += request.path == "/downloads/" + path ? 1 : 0;
    }
    return count;
  }

  // The aircraft data base on the download server.
  void serveDataBase() const { DbaseFile().writeZip(folder() / "downloads/dbase.zip"); }

  static void waitForExits() {
    ASSERT_TRUE(waitUntil([] { return g_finalExitsRunning.load() == 0; })) << "the exit thread hangs";
  }

  // Log.txt without its header line.
  static std::vector<std::string> logLines() {
    std::vector<std::string> lines = splitLines(readFile("Log.txt"));
    if (!lines.empty()) {
      lines.erase(lines.begin());
    }
    return lines;
  }

  static bool logHas(const std::string& line) {
    const std::vector<std::string> lines = logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // Whether the exit that ran was one for `reason`, by its log line, read
  // once the exit thread has ended: a restart clears the exit request at its
  // end, so the reason itself races with the exit thread.
  static bool exitedFor(int reason) {
    waitForExits();
    return logHas("Exiting: " + std::string(gf_exitReasonText(reason)));
  }

  static int logCount(const std::string& line) {
    const std::vector<std::string> lines = logLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }

  // A parameters.xml holding these values; the load adds the other settings.
  static void writeParameters(const std::map<std::string, std::string>& values) {
    std::string text = "<parameters>\n";
    for (const auto& [name, value] : values) {
      text += "  <parameter name=\"" + name + "\" value=\"" + value + "\" />\n";
    }
    text += "</parameters>\n";
    writeFile(g_parametersPath, text);
  }

  // The value of a setting as stored in parameters.xml.
  static std::string storedValue(const std::string& name) {
    const std::string text = readFile(g_parametersPath);
    const std::string key = "name=\"" + name + "\" value=\"";
    const std::size_t at = text.find(key);
    if (at == std::string::npos) {
      return "<missing>";
    }
    const std::size_t start = at + key.size();
    return text.substr(start, text.find('"', start) - start);
  }

  // An installation folder the start-up gets through: docs and input as the
  // installer leaves them, a service key, a simulator package folder named
  // in the settings, and the aircraft data base on the download server.
  void makeInstallation(std::map<std::string, std::string> values = {}, bool withKey = true) {
    serveDataBase();
    if (withKey) {
      writeFile("RealTraffic.lic", std::string(R"({"License":")") + kTestKey + "\"}");
    }
    std::filesystem::create_directories("docs");
    std::filesystem::create_directories("input");
    std::filesystem::create_directories("sim/Community");
    values.emplace("MSFS_INSTALL_PATH", (folder() / "sim").string());
    // The liveries of an earlier scan: no scan at this start-up unless a
    // test asks for one.
    values.emplace("SCAN_LIVERIES", "false");
    writeFile(g_liveriesScannedPath, kScannedLiveries);
    writeParameters(values);
    // The airport data base the installer ships, cut down to one airport.
    writeFile("input/airports_msfs.xml",
              R"(<airports><airport code="EHAM" iata="AMS" lat="52.5" lon="4.75" alt="-11" /></airports>)");
    gf_resetAirportData();
  }

  hcy::standin::ServiceStandin downloadServer;
  // An AI traffic package with one light aircraft type and one livery.
  static void makeLiveryPackage() {
    writeFile("sim/Community/user-aitraffic-test/SimObjects/Airplanes/C172/aircraft.cfg",
              "[General]\r\nicao_type_designator = \"C172\"\r\n\r\n[fltsim.0]\r\ntitle = \"Test C172\"\r\n");
  }

  static constexpr const char* kScannedLiveries =
      "<?xml version=\"1.0\"?>\n<meta>\n\t<info name=\"author\" value=\"HLCR\" />\n</meta>\n"
      "<liveries>\n\t<liv airl=\"PVT\" type=\"C172\" title=\"Test C172\" />\n</liveries>\n";

  static std::string errorText() {
    std::lock_guard lock(g_mainWindow.statusMutex);
    return g_mainWindow.errorText;
  }

  static std::string infoText() {
    std::lock_guard lock(g_mainWindow.statusMutex);
    return g_mainWindow.infoText;
  }
};

}  // namespace hcy::test
