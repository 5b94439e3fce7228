// A working folder with the program's folders, a download server stand-in
// serving server/ below /downloads/, the log open, and builders of airport
// files for the tests of the park airport's files.
#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data_folders.h"
#include "core/log.h"
#include "standin/service_standin.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace hcy::test {

class ParkAptFolder : public InTempFolder {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(g_inputFolder);
    gf_createFolders();
    server.setDownloadFolder(std::filesystem::absolute("server"));
    server.start();
    // The download host is read once per process; each test is a process.
    setenv("HLCR_DOWNLOAD_HOST", server.baseUrl().c_str(), 1);
    gf_openLog();
  }
  void TearDown() override {
    gf_closeLog();
    server.stop();
  }

  // The lines logged since the fixture opened the log (or the last call),
  // without the log's first line.
  std::vector<std::string> logged() {
    gf_closeLog();
    std::vector<std::string> lines = splitLines(readFile("Log.txt"));
    gf_openLog();
    return lines;
  }
  bool loggedLine(const std::string& line) {
    const std::vector<std::string> lines = logged();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // A file below the server's /downloads/.
  static void serve(const std::string& path, const std::string& content) {
    writeFile(std::filesystem::path("server") / path, content);
  }
  std::vector<std::string> downloadPaths() const {
    std::vector<std::string> paths;
    for (const standin::CapturedRequest& request : server.requests(standin::Route::Download)) {
      paths.push_back(request.path);
    }
    return paths;
  }

  standin::ServiceStandin server;
};

// The text of an airport file: the meta block the program accepts, the
// parameters given as name/value pairs, and the parkpos elements as written.
inline std::string apfText(const std::vector<std::pair<std::string, std::string>>& parameters,
                           const std::string& parkpositions, bool withMeta = true) {
  std::string text = "<?xml version=\"1.0\"?>\n";
  if (withMeta) {
    text +=
        "<meta><info name=\"author\" value=\"HLCR\" /><info name=\"version\" value=\"1.0.0\" />"
        "<info name=\"date\" value=\"2026-01-01\" /></meta>\n";
  }
  text += "<parameters>\n";
  for (const auto& [name, value] : parameters) {
    text += fmt::format("<parameter name=\"{}\" value=\"{}\" />\n", name, value);
  }
  text += "</parameters>\n";
  if (parkpositions != "-") {
    text += "<parkpositions>\n" + parkpositions + "</parkpositions>\n";
  }
  return text;
}

// A parkpos element with full attributes and the given inner options.
inline std::string parkposText(const std::string& id, double latitude, double longitude, double radiusMetres = 20.0,
                               const std::string& options = "", const std::string& extra = "") {
  return fmt::format(
      "<parkpos id=\"{}\" latitude=\"{:.6f}\" longitude=\"{:.6f}\" heading=\"90.0\" radius=\"{:.1f}\" "
      "cargo=\"false\" ramp=\"false\"{}>{}</parkpos>\n",
      id, latitude, longitude, radiusMetres, extra, options);
}

}  // namespace hcy::test
