// The add-on airport scan over folders that mix BGL files with and without
// an airport section, and files too short for a section table: which files
// are decoded, the order of the scan log and the log when the files finish
// in another order than the walk met them, the window of pending results,
// and an exit during the scan.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "airports/addon_airport_files.h"
#include "airports/addon_airport_scan.h"
#include "airports/airport_data.h"
#include "airports/bgl_decoder.h"
#include "airports/scan_log.h"
#include "core/data_folders.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/scan_tasks.h"
#include "core/utf.h"
#include "liveries/aircraft_lookups.h"
#include "addon_scan_fixture.h"
#include "support/bgl_builder.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace hcy::test;

std::string lf_airportFile(const std::string& icao) {
  return bglFile({bglAirport(icao, 0, {bglParkingList({BglParking{}})})});
}

// The files of a scenery folder that no decoding may see: an object
// section only, a file shorter than its header's words, and one that ends
// right after its section table.
void lf_writeFilesWithoutAirport(const fs::path& scenery) {
  writeFile(scenery / "objects.bgl", bglFile({bglAirport("LOWI", 0, {})}, {BglSection{4, 0, 0}}));
  writeFile(scenery / "short.bgl", lf_airportFile("LOWW").substr(0, 14));
  writeFile(scenery / "cut.BGL", lf_airportFile("LOWS").substr(0, 76));
}

// The package folders of the names in the order a walk meets them.
std::vector<fs::path> lf_packagesInWalkOrder(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    fs::create_directories(fs::path("sim/Community") / name / "scenery");
  }
  std::vector<fs::path> order;
  for (const fs::directory_entry& entry : fs::directory_iterator("sim/Community")) {
    order.push_back(fs::absolute(entry.path()));
  }
  return order;
}

class AddonAirportScanFiles : public AddonScanFolder {
 protected:
  // The decoded files, in the order their decodings began.
  std::vector<fs::path> decoded;
  std::mutex mutex;

  AirportFileDecoder lf_notingDecoder() {
    return [this](BglFile& file) {
      const fs::path& path = file.path();
      {
        const std::lock_guard lock(mutex);
        decoded.push_back(path);
      }
      gf_toParkingPositions(file);
    };
  }

  static std::vector<std::string> lf_scanLogLinesWith(const std::string& text) {
    std::vector<std::string> lines;
    std::copy_if(g_airportScanLog.begin(), g_airportScanLog.end(), std::back_inserter(lines),
                 [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    return lines;
  }
};

// Four packages, each with an airport file beside files without an airport
// section; the airport files finish in the reverse order of the walk and
// one is broken. Only the airport files are decoded, and the scan log and
// the log hold their lines alone, in the walk's order.
TEST_F(AddonAirportScanFiles, FilesWithoutAnAirportSectionAreNotDecodedAndLeaveNoLines) {
  const std::vector<std::string> codes = {"EHAM", "EHRD", "EHEH", "EHGG"};
  std::vector<std::string> names;
  for (const std::string& code : codes) {
    names.push_back("pkg-" + code);
  }
  const std::vector<fs::path> packages = lf_packagesInWalkOrder(names);
  std::vector<fs::path> airportFiles;
  for (const fs::path& package : packages) {
    const std::string code = gf_pathToUtf8(package.filename()).substr(4);
    std::string file = lf_airportFile(code);
    if (code == "EHEH") {
      bglPatch(file, 56 + 12, 100000);  // its subsection lies past the end
    }
    airportFiles.push_back(package / "scenery" / "airport.bgl");
    writeFile(airportFiles.back(), file);
    lf_writeFilesWithoutAirport(package / "scenery");
  }
  g_taskLimit = 16;
  ReverseFinishing<fs::path> reverse(airportFiles, [](const fs::path& path) { return path; }, lf_notingDecoder());
  const AirportFileDecoder decode = reverse.decoder();
  const std::vector<std::string> log =
      loggedLines([&] { gf_scanAirportFolderWith(fs::absolute("sim/Community"), decode); });

  const std::vector<fs::path> finished = reverse.finished();
  EXPECT_EQ(finished, std::vector<fs::path>(airportFiles.rbegin(), airportFiles.rend()));
  EXPECT_EQ(decoded, finished);
  std::vector<std::string> expected = {"Scanning for addon airports in " + gf_pathToUtf8(fs::absolute("sim/Community"))};
  std::vector<std::string> errors;
  for (const fs::path& file : airportFiles) {
    const std::string code = gf_pathToUtf8(file.parent_path().parent_path().filename()).substr(4);
    if (code == "EHEH") {
      errors.push_back("===> Exception in lf_toParkingPositions: " + gf_pathToUtf8(file));
    } else {
      expected.insert(expected.end(), {"\nTry find publisher in: " + gf_pathToUtf8(file), "===> No publisher found",
                                       "===> " + code + " has 1 parkpos while archived one has 0",
                                       "Generated " + code + ".xml: 1 position"});
    }
  }
  expected.push_back("===>  airports search in " + gf_pathToUtf8(fs::absolute("sim/Community")) +
                     " aborted, futs outer error: BGL word 25002 beyond the end of the file (" +
                     std::to_string(lf_airportFile("EHEH").size() / 4) + " words)");
  EXPECT_EQ(g_airportScanLog, expected);
  EXPECT_EQ(log, errors);
  EXPECT_EQ(entryNames(g_myThirdpartyFolder), (std::vector<std::string>{"EHAM.xml", "EHGG.xml", "EHRD.xml"}));
  EXPECT_EQ(g_runningTasks.load(), 0);
}

// One result pending at most: a broken airport file's error is reported by
// the next airport file, as files without an airport section give no result
// of their own, however many lie between them.
TEST_F(AddonAirportScanFiles, FilesWithoutAnAirportSectionDoNotMoveTheWindowOfPendingResults) {
  const std::vector<fs::path> packages = lf_packagesInWalkOrder({"pkg1", "pkg2", "pkg3"});
  ASSERT_EQ(packages.size(), 3U);
  std::string broken = lf_airportFile("EHAM");
  bglPatch(broken, 56 + 12, 100000);
  writeFile(packages[0] / "scenery" / "airport.bgl", broken);
  lf_writeFilesWithoutAirport(packages[1] / "scenery");
  writeFile(packages[2] / "scenery" / "airport.bgl", lf_airportFile("EHRD"));
  lf_writeFilesWithoutAirport(packages[2] / "scenery");
  g_taskLimit = 1;

  loggedLines([&] { gf_scanAirportFolderWith(fs::absolute("sim/Community"), lf_notingDecoder()); });

  EXPECT_EQ(decoded, (std::vector<fs::path>{packages[0] / "scenery" / "airport.bgl",
                                            packages[2] / "scenery" / "airport.bgl"}));
  const std::vector<std::string> futs = lf_scanLogLinesWith("futs");
  ASSERT_EQ(futs.size(), 1U);
  EXPECT_THAT(futs[0], testing::StartsWith("===>  airports search aborted, futs inner, \n"));
  EXPECT_THAT(futs[0], testing::EndsWith("\n2\n" + gf_pathToUtf8(packages[2] / "scenery" / "airport.bgl")));
  EXPECT_EQ(g_runningTasks.load(), 0);
}

// One task at a time. Decoding the first package begins an exit and removes
// the third package. The walk goes on past the second package, whose files
// have no airport section, meets the removed folder (its walk error is
// reported) and stops at the fourth package's airport file, which is not
// decoded.
TEST_F(AddonAirportScanFiles, AnExitStopsTheWalkAtTheNextFileWithAnAirportSection) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder removed during the walk is not listed on Windows";
#endif
  const std::vector<fs::path> packages = lf_packagesInWalkOrder({"pkg-a", "pkg-b", "pkg-c", "pkg-d"});
  ASSERT_EQ(packages.size(), 4U);
  writeFile(packages[0] / "scenery" / "airport.bgl", lf_airportFile("EHAM"));
  lf_writeFilesWithoutAirport(packages[1] / "scenery");
  writeFile(packages[2] / "scenery" / "airport.bgl", lf_airportFile("EHRD"));
  writeFile(packages[3] / "scenery" / "airport.bgl", lf_airportFile("EHGG"));
  g_taskLimit = 1;
  const AirportFileDecoder noting = lf_notingDecoder();
  const AirportFileDecoder decode = [&](BglFile& file) {
    noting(file);
    fs::remove_all(packages[2]);
    g_exitInProgress = true;
  };

  loggedLines([&] { gf_scanAirportFolderWith(fs::absolute("sim/Community"), decode); });

  EXPECT_EQ(decoded, std::vector<fs::path>{packages[0] / "scenery" / "airport.bgl"});
  EXPECT_THAT(lf_scanLogLinesWith("iterator problem"), testing::SizeIs(1));
  EXPECT_EQ(entryNames(g_myThirdpartyFolder), std::vector<std::string>{"EHAM.xml"});
  EXPECT_EQ(g_runningTasks.load(), 0);
}

// A file that ends inside a word (two bytes into its stand's latitude) is
// read with nought in the missing bytes, also into a buffer that held an
// earlier file's bytes: the stand lies near the pole, not off the globe.
TEST_F(AddonAirportScanFiles, AFileEndingInsideAWordHasNoughtInItsMissingBytes) {
  gf_releaseBglBuffers();
  std::string cut = lf_airportFile("EHAM");
  cut.resize(cut.size() - 22);  // the stand's last 14 words: 2 bytes of its 9th are left
  writeFile("earlier.bgl", std::string(cut.size() + 64, '\xff'));
  writeFile("cut.bgl", cut);
  g_runningTasks = 2;
  loggedLines([] {
    gf_toParkingPositions(fs::path("earlier.bgl"));
    gf_toParkingPositions(fs::path("cut.bgl"));
  });
  gf_releaseBglBuffers();
  EXPECT_THAT(g_airportScanLog, testing::Contains("Generated EHAM.xml: 1 position"));
  EXPECT_EQ(g_runningTasks.load(), 0);
}

// An empty file has no words at all: its read copies nothing anywhere.
TEST_F(AddonAirportScanFiles, AnEmptyFileDecodesToNothing) {
  writeFile("empty.bgl", "");
  g_runningTasks = 1;
  loggedLines([] { gf_toParkingPositions(fs::path("empty.bgl")); });
  EXPECT_THAT(g_airportScanLog, testing::Not(testing::Contains(testing::HasSubstr("Generated"))));
  EXPECT_EQ(g_runningTasks.load(), 0);
}

}  // namespace
