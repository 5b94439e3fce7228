// The whole program, started the way a user starts it, against the stand-in
// program (RealTraffic and downloads, bundled Heathrow scenario) and the
// simulated simulator: it logs in, receives the buffered history and live
// batches, turns them into AI aircraft that move in the simulator, follows
// the user aircraft and ends with "USER CLOSED SIM" when its window is
// closed, leaving nothing behind.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "support/log_capture.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::readFile;
using hcy::test::spawnProgram;
using hcy::test::waitForExit;
using namespace std::chrono_literals;
using hcy::test::writeFile;

class EndToEndTest : public hcy::test::InTempFolder {};

// The simulated simulator's trace (frame, seconds, object id, ATC id,
// latitude, longitude, ...) shows one AI object at two different places.
bool lf_someObjectMoved(const std::string& trace) {
  std::map<std::string, std::string> firstPlace;
  for (const std::string& line : hcy::test::splitLines(trace)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, ',');) {
      fields.push_back(field);
    }
    if (fields.size() < 6 || fields[0] == "frame") {
      continue;
    }
    const std::string place = fields[4] + "," + fields[5];
    const auto [entry, inserted] = firstPlace.emplace(fields[2], place);
    if (!inserted && entry->second != place) {
      return true;
    }
  }
  return false;
}

TEST_F(EndToEndTest, RunsAgainstTheStandInsAndClosesCleanly) {
  const fs::path run = fs::current_path();
  fs::create_directories(run / "docs");
  fs::create_directories(run / "input");
  fs::create_directories(run / "roaming");
  fs::create_directories(run / "sim/Community");
  fs::create_directories(run / "sim/Official");
  writeFile(run / "local/MSFSPackages/UserCfg.opt", "InstalledPackagesPath \"" + (run / "sim").string() + "\"\n");
  writeFile(run / "downloads/release/version.json", "10.9.4\n");
  writeFile(run / "RealTraffic.lic", "{\"License\": \"end-to-end-key\"}\n");
  fs::copy_file(fs::path(HLCR_SOURCE_DIR) / "tools/demo/sim.json", run / "sim.json");
  // The aircraft data base, as the demo's download folder holds it.
  const pid_t dbase = spawnProgram({"/usr/bin/env", "python3",
                                    (fs::path(HLCR_SOURCE_DIR) / "tools/demo/make_dbase.py").string(),
                                    (run / "downloads").string()},
                                   {}, run / "make_dbase.out");
  ASSERT_EQ(waitForExit(dbase, 60s), 0) << readFile(run / "make_dbase.out");
  // An AI traffic package with liveries of the scenario's aircraft, found by
  // the automatic livery scan.
  const pid_t liveries = spawnProgram({"/usr/bin/env", "python3",
                                       (fs::path(HLCR_SOURCE_DIR) / "tools/demo/make_liveries.py").string(),
                                       (fs::path(HLCR_SOURCE_DIR) / "tools/scenario/egll.json").string(),
                                       (run / "sim/Community").string()},
                                      {}, run / "make_liveries.out");
  ASSERT_EQ(waitForExit(liveries, 60s), 0) << readFile(run / "make_liveries.out");
  fs::copy_file(fs::path(HLCR_SOURCE_DIR) / "tools/demo/airports_msfs.xml", run / "input/airports_msfs.xml");
  // The stock airport file of Heathrow, as the demo serves it: the park
  // airport's stands, from which departures push back and taxi out.
  const pid_t airport = spawnProgram({"/usr/bin/env", "python3",
                                      (fs::path(HLCR_SOURCE_DIR) / "tools/demo/make_airport_file.py").string(),
                                      (run / "downloads").string()},
                                     {}, run / "make_airport_file.out");
  ASSERT_EQ(waitForExit(airport, 60s), 0) << readFile(run / "make_airport_file.out");

  const pid_t standin = spawnProgram({HLCR_STANDIN_PROGRAM, "--scenario",
                                  (fs::path(HLCR_SOURCE_DIR) / "tools/scenario/egll.json").string(), "--port", "0",
                                  "--port-file", (run / "standin.port").string(), "--downloads",
                                  (run / "downloads").string()},
                                 {}, run / "standin.log");
  for (int i = 0; i < 100 && readFile(run / "standin.port").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string port = readFile(run / "standin.port");
  ASSERT_FALSE(port.empty()) << readFile(run / "standin.log");
  const std::string address = "http://127.0.0.1:" + port.substr(0, port.find_first_of("\r\n"));

  const std::vector<std::string> environment = {
      "HLCR_RT_HOST=" + address, "HLCR_DOWNLOAD_HOST=" + address, "HLCR_APPDATA=" + (run / "roaming").string(),
      "HLCR_LOCALAPPDATA=" + (run / "local").string(), "HLCR_SIM_SCENARIO=" + (run / "sim.json").string(),
      // The single-instance lock lives in the temporary folder: this test's
      // own, so programs of other tests running meanwhile do not meet it.
      // 90 s: long enough for departures to push back, start their engines
      // and taxi round their first corner, for the scenario's first landing
      // (about 55 s in) to roll out and for a take-off (about 72 s in).
      "TMPDIR=" + run.string(), "HLCR_CLOSE_AFTER_SECONDS=90"};
  const pid_t program = spawnProgram({HLCR_PROGRAM}, environment, run / "program.out");
  const std::optional<int> code = waitForExit(program, 180s);
  kill(standin, SIGTERM);
  waitForExit(standin, 10s);

  const std::string log = readFile(run / "Log.txt");
  EXPECT_EQ(code, 0) << log << readFile(run / "program.out");
  for (const char* line : {"(utc) HLCR version 10.9.4 for MSFS 2020/2024", "MSFS_INSTALL_PATH=", "connected",
                           "Authenticated at RT server", "Weather Reader connected", "Traffic Reader connected",
                           "Exiting: USER CLOSED SIM", "Logged out RT server", "User closed HLCR"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  // The buffered history first, then live batches, for the box around the
  // user aircraft; the user position went with the weather requests.
  const std::string standinLog = readFile(run / "standin.log");
  const std::size_t buffered = standinLog.find("buffered traffic box");
  ASSERT_NE(buffered, std::string::npos) << standinLog;
  EXPECT_NE(standinLog.find("location traffic box", buffered), std::string::npos) << standinLog;
  EXPECT_NE(standinLog.find("weather at 51.4713 -0.4880"), std::string::npos) << standinLog;
  EXPECT_EQ(log.find("end-to-end-key"), std::string::npos);

  // The live traffic became AI aircraft: created with the livery that
  // matches their airline and type, and moved by the engine from then on.
  EXPECT_NE(log.find(" =1= Demo "), std::string::npos) << log;
  EXPECT_TRUE(lf_someObjectMoved(readFile(run / "ai_positions.csv"))) << "no AI aircraft moved in the simulator";
  // ... and moved the way aircraft move: the trace check's figures (steps
  // and a second's motion against speed, heading against travel on the
  // ground, tail first only in a pushback, touchdowns, the wheels' height
  // above the ground) all within their limits, over a run that holds a
  // landing and a take-off for the check to weigh.
  const pid_t check = spawnProgram(
      {"/usr/bin/env", "python3", (fs::path(HLCR_SOURCE_DIR) / "tools/trace/trace_check.py").string(),
       (run / "ai_positions.csv").string(), "--sim-scenario", (run / "sim.json").string(), "--runways",
       (fs::path(HLCR_SOURCE_DIR) / "tools/scenario/egll.txt").string(), "--list", "5", "--require-landing",
       "--require-takeoff"},
      {}, run / "trace_check.out");
  const std::optional<int> checked = waitForExit(check, 120s);
  const std::string figures = readFile(run / "trace_check.out");
  EXPECT_EQ(checked, 0) << figures;
  std::cout << figures;  // the figures in the test's log, within their limits or not

  // Nothing left behind: the settings file is well-formed and a second
  // start finds the single-instance lock free.
  pugi::xml_document settings;
  EXPECT_TRUE(settings.load_file((run / "roaming/HLCR/parameters.xml").c_str()));
  std::vector<std::string> againEnvironment = environment;
  againEnvironment.back() = "HLCR_CLOSE_AFTER_SECONDS=1";
  const pid_t again = spawnProgram({HLCR_PROGRAM}, againEnvironment, run / "again.out");
  EXPECT_EQ(waitForExit(again, 60s), 0) << "the lock was still held, or the second run failed";
}

}  // namespace
