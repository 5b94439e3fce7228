// The add-on airport scan over a simulator package folder written by the
// test: which files it decodes, its tasks, its log, the TBLO folder and the
// setting it clears.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <utility>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "airports/addon_airport_files.h"
#include "airports/addon_airport_scan.h"
#include "airports/airport_data.h"
#include "airports/bgl_decoder.h"
#include "airports/scan_log.h"
#include "core/clock.h"
#include "core/data_folders.h"
#include "core/exceptions.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/scan_tasks.h"
#include "core/utf.h"
#include "core/window_state.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"
#include "addon_scan_fixture.h"
#include "parkapt_fixture.h"
#include "standin/service_standin.h"
#include "support/bgl_builder.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace hcy::test;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

std::string lf_airportFile(const std::string& icao, int stands = 1) {
  std::vector<BglParking> parking(static_cast<std::size_t>(stands));
  for (std::size_t i = 0; i < parking.size(); ++i) {
    parking[i].number = static_cast<unsigned>(i + 1);
  }
  return bglFile({bglAirport(icao, 0, {bglParkingList(parking)})});
}

// The entries of a folder in the order a walk meets them.
std::vector<fs::path> lf_walkOrder(const fs::path& folder) {
  std::vector<fs::path> order;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    order.push_back(fs::absolute(entry.path()));
  }
  return order;
}

// Packages of the names, each with an empty scenery folder, in walk order.
std::vector<fs::path> lf_packagesInWalkOrder(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    fs::create_directories(fs::path("sim/Community") / name / "scenery");
  }
  return lf_walkOrder("sim/Community");
}

// Decodes as the scan does, but the file `last` only once another file's
// decoding has ended; notes the order in which the decodings end.
struct DecodingOrder {
  explicit DecodingOrder(fs::path lastFile, std::function<void()> whenLastEnds = {})
      : last(std::move(lastFile)), afterLast(std::move(whenLastEnds)) {}

  fs::path last;
  std::function<void()> afterLast;  // run as the last file's decoding ends
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<fs::path> ended;

  AirportFileDecoder decoder() {
    return [this](BglFile& file) {
      const fs::path& path = file.path();
      if (path == last) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !ended.empty(); });
      }
      gf_toParkingPositions(file);
      {
        const std::lock_guard lock(mutex);
        ended.push_back(path);
      }
      changed.notify_all();
      if (path == last && afterLast) {
        afterLast();
      }
    };
  }
};

class AddonAirportScan : public AddonScanFolder {
 protected:
  // Runs the scan; the lines it wrote to Log.txt.
  static std::vector<std::string> lf_scan() { return loggedLines([] { gf_scanAddonAirports(); }); }

  static std::vector<std::string> lf_scanLog() { return splitLines(readFile(g_airportScanLogPath)); }

  // The scan-log lines that name the text.
  static std::vector<std::string> lf_scanLogLinesWith(const std::string& text) {
    std::vector<std::string> lines;
    std::copy_if(g_airportScanLog.begin(), g_airportScanLog.end(), std::back_inserter(lines),
                 [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    return lines;
  }
};

TEST_F(AddonAirportScan, PathsAndExtensions) {
  EXPECT_TRUE(gf_skipScanPath("C:\\Community\\my-aircraft-pack\\scenery\\x.bgl"));
  EXPECT_TRUE(gf_skipScanPath("C:\\Community\\fsltl-traffic-base"));
  EXPECT_TRUE(gf_skipScanPath("C:\\Official\\OneStore\\fs-base-genericairports"));
  EXPECT_TRUE(gf_skipScanPath(std::string(250, 'x')));
  EXPECT_FALSE(gf_skipScanPath(std::string(249, 'x')));
  EXPECT_FALSE(gf_skipScanPath("C:\\Community\\Aircraft-free-scenery"));  // the words are case-sensitive
  EXPECT_TRUE(gf_isBglFile(".BGL"));
  EXPECT_TRUE(gf_isBglFile(".bgl"));
  EXPECT_FALSE(gf_isBglFile(".Bgl"));
}

TEST_F(AddonAirportScan, ScansTheCandidateFilesOfBothRootsAndClearsItsSetting) {
  writeFile("sim/Official/OneStore/microsoft-airport-ksea/scenery/AIRPORT.BGL", lf_airportFile("KSEA"));
  writeFile("sim/Community/pkg-eham/scenery/airport.bgl", lf_airportFile("EHAM"));
  writeFile("sim/Community/my-aircraft-pack/scenery/x.bgl", lf_airportFile("LOWI"));
  writeFile("sim/Community/fsltl-pack/scenery/x.bgl", lf_airportFile("LOWW"));
  writeFile("sim/Community/pkg/scenery/AIRPORT.Bgl", lf_airportFile("EDDF"));
  writeFile("sim/Community/pkg/scenery_heliports/x.bgl", lf_airportFile("EDDM"));
  writeFile("sim/Community/pkg/statics/x.bgl", lf_airportFile("EDDB"));
  writeFile("sim/Community/pkg/scenery/objects.bgl", bglFile({bglAirport("EDDK", 0, {})}, {BglSection{4, 0, 0}}));
  writeFile("airports/my_thirdparty/OLD1.xml", "an earlier scan's file");
  writeFile("input/airports_msfs_names.xml", R"(<AirportNames><airport ICAO="EHAM" name="Schiphol" /></AirportNames>)");

  const std::vector<std::string> log = lf_scan();

  EXPECT_EQ(readTextFile("airports/my_simaddon/KSEA.txt"), "archive/simaddon/KSEA.xml\n");
  EXPECT_TRUE(fs::exists("airports/my_thirdparty/EHAM.xml"));
  EXPECT_THAT(readFile("airports/my_thirdparty/EHAM.xml"), HasSubstr("Schiphol"));
  EXPECT_FALSE(fs::exists("airports/my_thirdparty/OLD1.xml"));
  for (const char* skipped : {"LOWI", "LOWW", "EDDF", "EDDM", "EDDB", "EDDK"}) {
    EXPECT_FALSE(fs::exists(std::string("airports/my_thirdparty/") + skipped + ".xml")) << skipped;
  }
  const std::vector<std::string> scanLog = lf_scanLog();
  const auto official = std::find(scanLog.begin(), scanLog.end(),
                                  "Scanning for addon airports in " + gf_pathToUtf8(folder() / "sim" / "Official"));
  const auto community = std::find(scanLog.begin(), scanLog.end(),
                                   "Scanning for addon airports in " + gf_pathToUtf8(folder() / "sim" / "Community"));
  EXPECT_LT(official, community);
  EXPECT_NE(community, scanLog.end());
  EXPECT_THAT(log, Contains("++++++++++++++++++++++++ airports scan starts +++++++++++++++++++++++++++++"));
  EXPECT_THAT(log, Contains(gf_pathToUtf8(g_airportScanLogPath) + " written"));
  EXPECT_THAT(log, Contains("Airports scan successful"));
  EXPECT_THAT(log, Contains("-------------------------- airports scan ends    ----------------------------"));
  EXPECT_FALSE(SCAN_AIRPORTS.value);
  EXPECT_THAT(readFile(g_parametersPath), HasSubstr(R"(name="SCAN_AIRPORTS" value="false")"));
  EXPECT_TRUE(g_airportNames.empty());
  EXPECT_FALSE(fs::exists(g_tbloFolder));
}

TEST_F(AddonAirportScan, Msfs2024ScansOnlyCommunityAndKeepsTheTbloEntriesOfTheScan) {
  MSFS_2020.value = false;
  writeFile("sim/Official/OneStore/microsoft-airport-ksea/scenery/AIRPORT.BGL", lf_airportFile("KSEA"));
  writeFile("sim/Community/unknown-pkg/scenery/eham.bgl",
            bglFile({bglRecord(0x113, std::string(10, '\0')), bglAirport("EHAM", 0, {})}));
  writeFile("TBLO/LOWI.xml", "an entry of an earlier scan");
  writeFile("airports/my_simaddon/KBFI.xml", "downloaded for MSFS 2024");

  lf_scan();

  EXPECT_FALSE(fs::exists("airports/my_simaddon/KSEA.txt"));
  EXPECT_TRUE(fs::exists("airports/my_simaddon/KBFI.xml"));
  EXPECT_TRUE(fs::exists("TBLO/EHAM.xml"));
  EXPECT_FALSE(fs::exists("TBLO/LOWI.xml"));
  EXPECT_EQ(g_tbloCount.load(), 1);
}

TEST_F(AddonAirportScan, FailingFilesAndMissingRootsDoNotStopTheScan) {
  std::string broken = lf_airportFile("LOWI");
  bglPatch(broken, 56 + 12, 100000);  // its subsection lies past the end
  writeFile("sim/Community/a-pkg/scenery/broken.bgl", broken);
  writeFile("sim/Community/b-pkg/scenery/eham.bgl", lf_airportFile("EHAM"));

  const std::vector<std::string> log = lf_scan();

  EXPECT_TRUE(fs::exists("airports/my_thirdparty/EHAM.xml"));
  EXPECT_THAT(log, Contains(gf_pathToUtf8(folder() / "sim" / "Official") + " does not exist, skipped!"));
  int futs = 0;
  for (const std::string& line : lf_scanLog()) {
    futs += line.find("futs") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(futs, 1);
  EXPECT_EQ(g_runningTasks.load(), 0);
}

TEST_F(AddonAirportScan, NothingFoundGivesTheWarningAndNoSuccess) {
  MSFS_INSTALL_PATH.setValue(gf_pathToUtf8(folder() / "aircraft-stuff"));
  writeFile("aircraft-stuff/Community/pkg/scenery/eham.bgl", lf_airportFile("EHAM"));

  const std::vector<std::string> log = lf_scan();

  EXPECT_FALSE(fs::exists("airports/my_thirdparty/EHAM.xml"));
  EXPECT_THAT(log, Contains("Warning: Scan has not found any add-on airports"));
  EXPECT_THAT(log, Not(Contains("Airports scan successful")));
  EXPECT_FALSE(SCAN_AIRPORTS.value);
}

// The earlier scan's files go on a thread of their own beside the walk; when
// they cannot go (a folder in my_thirdparty that is not empty), the scan
// raises the user error before it writes any file, with or without files
// to decode.
TEST_F(AddonAirportScan, AGeneratedFolderThatCannotBeEmptiedStopsTheScanBeforeItWritesAFile) {
  writeFile("airports/my_thirdparty/sub/kept.txt", "not the scan's");
  for (const bool withPackage : {true, false}) {
    SCOPED_TRACE(withPackage ? "with a package" : "without packages");
    fs::remove_all("sim/Community");
    fs::create_directories("sim/Community");
    if (withPackage) {
      writeFile("sim/Community/pkg-eham/scenery/airport.bgl", lf_airportFile("EHAM"));
    }
    g_airportScanLog.clear();

    int code = 0;
    loggedLines([&] {
      try {
        gf_readNamesAndScanAirportRoots({fs::absolute("sim/Community")});
      } catch (const hcy::UserErrorException& error) {
        code = error.code();
      }
    });

    EXPECT_EQ(code, 5);
    EXPECT_FALSE(fs::exists("airports/my_thirdparty/EHAM.xml"));
    EXPECT_FALSE(fs::exists(g_airportScanLogPath));
    EXPECT_EQ(g_runningTasks.load(), 0);
  }
}

TEST_F(AddonAirportScan, NoMoreTasksAtOnceThanTheLimit) {
  const char* codes[] = {"EHAM", "EHRD", "EHEH", "EHGG", "EHBK", "EDDF", "EDDM", "EDDB", "EDDK", "EDDL"};
  for (const char* code : codes) {
    writeFile(std::string("sim/Community/pkg-") + code + "/scenery/airport.bgl", lf_airportFile(code));
  }
  std::atomic<bool> scanning{true};
  std::atomic<int> most{0};
  std::thread watcher([&] {
    while (scanning) {
      most = std::max(most.load(), g_runningTasks.load());
    }
  });
  lf_scan();
  scanning = false;
  watcher.join();
  EXPECT_LE(most.load(), 4);
  for (const char* code : codes) {
    EXPECT_TRUE(fs::exists(std::string("airports/my_thirdparty/") + code + ".xml")) << code;
  }
}

// Several packages decoded side by side, each waiting until every package
// after it in the walk is done, so that they finish in the reverse order; one
// of them is broken. The scan-log lines (with the generated files' lines and
// the broken file's error) and the log lines follow the walk.
TEST_F(AddonAirportScan, PackagesDecodedInAnotherOrderKeepTheWalkOrder) {
  const std::vector<std::string> codes = {"EHAM", "EHRD", "EHEH", "EHGG", "EHBK"};
  for (const std::string& code : codes) {
    std::string file = lf_airportFile(code);
    if (code == "EHEH") {
      bglPatch(file, 56 + 12, 100000);  // its subsection lies past the end
    }
    writeFile("sim/Community/pkg-" + code + "/scenery/airport.bgl", file);
  }
  std::vector<std::string> walkOrder;
  for (const auto& entry : fs::recursive_directory_iterator("sim/Community")) {
    if (entry.path().extension() == ".bgl") {
      walkOrder.push_back(entry.path().parent_path().parent_path().filename().string().substr(4));
    }
  }
  g_taskLimit = 16;
  ReverseFinishing<std::string> reverse(
      walkOrder, [](const fs::path& path) { return path.parent_path().parent_path().filename().string().substr(4); },
      [](BglFile& file) { gf_toParkingPositions(file); });
  const AirportFileDecoder decode = reverse.decoder();
  const std::vector<std::string> log =
      loggedLines([&] { gf_scanAirportFolderWith(fs::absolute("sim/Community"), decode); });
  const std::vector<std::string> finished = reverse.finished();
  ASSERT_EQ(finished.size(), codes.size());
  EXPECT_EQ(finished, std::vector<std::string>(walkOrder.rbegin(), walkOrder.rend()));
  std::vector<std::string> expected = {"Scanning for addon airports in " + gf_pathToUtf8(fs::absolute("sim/Community"))};
  std::vector<std::string> errors;
  for (const std::string& code : walkOrder) {
    const std::string path = gf_pathToUtf8(fs::absolute("sim/Community/pkg-" + code + "/scenery/airport.bgl"));
    if (code == "EHEH") {
      errors.push_back("===> Exception in lf_toParkingPositions: " + path);
    } else {
      expected.insert(expected.end(), {"\nTry find publisher in: " + path, "===> No publisher found",
                                       "===> " + code + " has 1 parkpos while archived one has 0",
                                       "Generated " + code + ".xml: 1 position"});
    }
  }
  std::vector<std::string> scanLog;
  for (const std::string& line : g_airportScanLog) {
    if (line.find("futs") == std::string::npos) {
      scanLog.push_back(line);
    }
  }
  EXPECT_EQ(scanLog, expected);
  EXPECT_EQ(log, errors);
  EXPECT_EQ(g_runningTasks.load(), 0);
}

// A failed file's error is reported when it leaves the window of pending
// results, by the entry that pushed it out ("futs inner", with the number of
// results pending and that entry's path), or after the walk ("futs outer").
TEST_F(AddonAirportScan, AFailedFileIsReportedWhereItLeavesThePendingResults) {
  const std::vector<fs::path> walkOrder = lf_packagesInWalkOrder({"pkg1", "pkg2", "pkg3"});
  const fs::path root = fs::absolute("sim/Community");
  ASSERT_EQ(walkOrder.size(), 3U);
  g_taskLimit = 1;  // one result pending at most: the second pushes the first out
  for (std::size_t broken = 0; broken < walkOrder.size(); ++broken) {
    SCOPED_TRACE(broken);
    g_airportScanLog.clear();
    for (std::size_t i = 0; i < walkOrder.size(); ++i) {
      std::string file = lf_airportFile("EHAM");
      if (i == broken) {
        bglPatch(file, 56 + 12, 100000);  // its subsection lies past the end
      }
      writeFile(walkOrder[i] / "scenery" / "airport.bgl", file);
    }
    loggedLines([&root] { gf_scanAirportFolder(root); });
    const std::vector<std::string> futs = lf_scanLogLinesWith("futs");
    ASSERT_EQ(futs.size(), 1U);
    if (broken + 1 < walkOrder.size()) {
      EXPECT_THAT(futs[0], testing::StartsWith("===>  airports search aborted, futs inner, \n"));
      EXPECT_THAT(futs[0], testing::EndsWith("\n2\n" + gf_pathToUtf8(walkOrder[broken + 1] / "scenery" / "airport.bgl")));
    } else {
      EXPECT_THAT(futs[0], testing::StartsWith("===>  airports search in " + gf_pathToUtf8(root) +
                                               " aborted, futs outer error: "));
    }
  }
}

// One task at a time: decoding the first package removes the second, whose
// walk then fails, and the third package is decoded after that. Its link
// file, its generated file and its lines are not there.
TEST_F(AddonAirportScan, AWalkErrorLeavesNoFilesOfFilesDecodedBeyondIt) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder removed during the walk is not listed on Windows";
#endif
  const std::vector<fs::path> walkOrder = lf_packagesInWalkOrder({"somepub-a", "somepub-b", "somepub-c"});
  const fs::path root = fs::absolute("sim/Community");
  ASSERT_EQ(walkOrder.size(), 3U);
  g_dbPublisherGroups = {{"SomePub"}};
  g_dbThirdParties20 = {{"SomePub", {"EHBK100"}}};
  writeFile(walkOrder[0] / "scenery" / "airport.bgl", lf_airportFile("EHAM"));
  writeFile(walkOrder[1] / "scenery" / "airport.bgl", lf_airportFile("EHRD"));
  writeFile(walkOrder[2] / "scenery" / "linked.bgl", lf_airportFile("EHBK"));
  writeFile(walkOrder[2] / "scenery" / "generated.bgl", lf_airportFile("EHGG"));
  g_taskLimit = 1;
  std::atomic<int> beyond{0};
  const AirportFileDecoder decode = [&](BglFile& file) {
    const fs::path& path = file.path();
    if (path.parent_path().parent_path() == walkOrder[0]) {
      fs::remove_all(walkOrder[1]);
    } else {
      ++beyond;
    }
    gf_toParkingPositions(file);
  };
  loggedLines([&] { gf_scanAirportFolderWith(root, decode); });
  ASSERT_EQ(beyond.load(), 2);
  EXPECT_TRUE(fs::exists("airports/my_thirdparty/EHAM.xml"));
  EXPECT_EQ(entryNames(g_myThirdpartyFolder), std::vector<std::string>{"EHAM.xml"});  // no temporary file either
  EXPECT_THAT(lf_scanLogLinesWith("iterator problem"), testing::SizeIs(1));
  EXPECT_THAT(lf_scanLogLinesWith(gf_pathToUtf8(walkOrder[2])), testing::IsEmpty());
  EXPECT_EQ(g_runningTasks.load(), 0);
}

// Two packages decoded side by side: the first one's first file waits until
// the second package is decoded, then an exit begins, so the first package's
// walk stops at its second file. The second package, decoded before the stop
// but beyond it in the walk, leaves no file.
TEST_F(AddonAirportScan, AnExitLeavesNoFilesOfFilesDecodedBeyondItsStop) {
  const std::vector<fs::path> packages = lf_packagesInWalkOrder({"pkg-a", "pkg-b"});
  ASSERT_EQ(packages.size(), 2U);
  writeFile(packages[0] / "scenery" / "one.bgl", lf_airportFile("EHAM"));
  writeFile(packages[0] / "scenery" / "two.bgl", lf_airportFile("EHRD"));
  writeFile(packages[1] / "scenery" / "airport.bgl", lf_airportFile("EHGG"));
  const std::vector<fs::path> firstFiles = lf_walkOrder(packages[0] / "scenery");
  g_taskLimit = 4;
  DecodingOrder order(firstFiles[0], [] { g_exitInProgress = true; });
  loggedLines([&] { gf_scanAirportFolderWith(fs::absolute("sim/Community"), order.decoder()); });
  EXPECT_EQ(order.ended, (std::vector<fs::path>{packages[1] / "scenery" / "airport.bgl", firstFiles[0]}));
  const std::string kept = firstFiles[0].filename() == "one.bgl" ? "EHAM" : "EHRD";
  EXPECT_EQ(entryNames(g_myThirdpartyFolder), std::vector<std::string>{kept + ".xml"});  // no temporary file either
  EXPECT_THAT(lf_scanLogLinesWith("EHGG"), testing::IsEmpty());
  EXPECT_EQ(g_runningTasks.load(), 0);
}

// One airport in two packages; the later package in the walk is decoded
// first. Its file is the one that stays, as when the packages are decoded
// one after the other in walk order.
TEST_F(AddonAirportScan, AnAirportInTwoPackagesKeepsTheFileOfTheLaterOneInTheWalk) {
  const std::vector<fs::path> packages = lf_packagesInWalkOrder({"pkg-a", "pkg-b"});
  ASSERT_EQ(packages.size(), 2U);
  writeFile(packages[0] / "scenery" / "airport.bgl", lf_airportFile("EHAM", 1));
  writeFile(packages[1] / "scenery" / "airport.bgl", lf_airportFile("EHAM", 2));
  g_taskLimit = 4;
  DecodingOrder order(packages[0] / "scenery" / "airport.bgl");
  loggedLines([&] { gf_scanAirportFolderWith(fs::absolute("sim/Community"), order.decoder()); });
  EXPECT_EQ(order.ended, (std::vector<fs::path>{packages[1] / "scenery" / "airport.bgl", order.last}));
  EXPECT_THAT(readFile("airports/my_thirdparty/EHAM.xml"), HasSubstr(R"(<parameter name="num_parkpos" value="2" />)"));
  EXPECT_EQ(entryNames(g_myThirdpartyFolder), std::vector<std::string>{"EHAM.xml"});
  EXPECT_THAT(lf_scanLogLinesWith("Generated EHAM.xml"),
              testing::ElementsAre("Generated EHAM.xml: 1 position", "Generated EHAM.xml: 2 positions"));
}

// The offline tests of the export run at once; the server answers them in
// the reverse order of their arrival, yet the log follows the files.
TEST_F(AddonAirportScan, TbloExportLogsItsServerTestsInTheOrderOfTheFiles) {
  hcy::standin::ServiceStandin server;
  server.setDownloadFolder(fs::absolute("server"));
  std::atomic<int> arrivals{0};
  server.setRequestObserver([&arrivals](const hcy::standin::CapturedRequest&, int, std::string_view) {
    hcy::sleepFor(std::chrono::milliseconds(40) * (8 - std::min(arrivals++, 8)));
  });
  server.start();
  setenv("HLCR_DOWNLOAD_HOST", server.baseUrl().c_str(), 1);
  g_dbPublisherGroups = {{"TropicalSim"}};
  enum class Stock { Suitable, Unsuitable, Missing };
  const std::map<std::string, Stock> codes = {
      {"MMUN", Stock::Suitable}, {"MMCZ", Stock::Missing}, {"MMMX", Stock::Unsuitable}, {"MROC", Stock::Suitable},
      {"MDPC", Stock::Missing},  {"MKJP", Stock::Suitable}, {"TNCM", Stock::Missing},   {"KMCI", Stock::Suitable},
  };
  for (const auto& [code, stock] : codes) {
    std::string package = "tropicalsim-" + code;
    std::transform(package.begin(), package.end(), package.begin(), [](unsigned char c) { return std::tolower(c); });
    writeFile("sim/Community/" + package + "/scenery/airport.bgl", lf_airportFile(code));
    if (stock != Stock::Missing) {
      writeFile("server/MSFS/archive/stock/" + code + ".xml",
                apfText({{"Qf_real", "0"}, {"WEEK", stock == Stock::Suitable ? "16" : "15"}}, ""));
    }
  }

  const std::vector<std::string> log = lf_scan();

  std::vector<std::string> expected;
  for (const fs::directory_entry& entry : fs::directory_iterator(g_myThirdpartyFolder)) {
    const std::string code = entry.path().stem().string();
    if (codes.at(code) == Stock::Missing) {
      expected.push_back("===> " + code + " Not suitable for offline learning");
    } else if (codes.at(code) == Stock::Suitable) {
      expected.push_back(code + " copied to " + gf_pathToUtf8(g_tbloFolder / (code + ".xml")));
    }
  }
  std::vector<std::string> tests;
  std::copy_if(log.begin(), log.end(), std::back_inserter(tests), [](const std::string& line) {
    return line.find(" Not suitable ") != std::string::npos || line.find(" copied to ") != std::string::npos;
  });
  EXPECT_EQ(tests, expected);
  EXPECT_EQ(expected.size(), 6U);  // KMCI is TropicalSim's, dropped untested
  EXPECT_EQ(g_tbloCount.load(), 3);
  for (const hcy::standin::CapturedRequest& request : server.requests(hcy::standin::Route::Download)) {
    EXPECT_THAT(request.path, Not(HasSubstr("KMCI")));
  }
  for (const auto& [code, stock] : codes) {
    EXPECT_FALSE(fs::exists(code + ".xml")) << code << ": the scratch file of its test stays";
  }
  EXPECT_EQ(g_runningTasks.load(), 0);
}

// A test that logs a line of its own (its scratch file cannot be made: a
// folder holds the name) logs it at the export, just before its verdict,
// though the test ran beside the walk or on another task.
TEST_F(AddonAirportScan, TbloExportLogsEachServerTestsOwnLinesWithItsVerdict) {
  // Each test logs a line of its own: its stock file arrives, and a folder
  // stands where its scratch file belongs.
  hcy::standin::ServiceStandin server;
  server.setDownloadFolder(fs::absolute("server"));
  server.start();
  setenv("HLCR_DOWNLOAD_HOST", server.baseUrl().c_str(), 1);
  g_dbPublisherGroups = {{"TropicalSim"}};
  const std::vector<std::string> codes = {"MMUN", "MMMX", "MROC", "MDPC"};
  for (const std::string& code : codes) {
    std::string package = "tropicalsim-" + code;
    writeFile("sim/Community/" + package + "/scenery/airport.bgl", lf_airportFile(code));
    writeFile("server/MSFS/archive/stock/" + code + ".xml", apfText({{"Qf_real", "0"}, {"WEEK", "16"}}, ""));
    fs::create_directories(code + ".xml");
  }

  const std::vector<std::string> log = lf_scan();
  server.stop();

  std::vector<std::string> expected;
  for (const fs::directory_entry& entry : fs::directory_iterator(g_myThirdpartyFolder)) {
    const std::string code = entry.path().stem().string();
    expected.push_back("could not open output file: " + code + ".xml");
    expected.push_back("===> " + code + " Not suitable for offline learning");
  }
  std::vector<std::string> tests;
  std::copy_if(log.begin(), log.end(), std::back_inserter(tests), [](const std::string& line) {
    return line.find(" Not suitable ") != std::string::npos || line.starts_with("could not open output file");
  });
  EXPECT_EQ(tests, expected);
  EXPECT_EQ(expected.size(), 2 * codes.size());
  EXPECT_EQ(g_runningTasks.load(), 0);
}

TEST_F(AddonAirportScan, TbloExportDropsTropicalSimsKmciAndSaysWhenNothingIsToLearn) {
  g_dbPublisherGroups = {{"TropicalSim"}};
  writeFile("sim/Community/tropicalsim-kmci/scenery/kmci.bgl", lf_airportFile("KMCI"));
  writeFile("sim/Community/tropicalsim-mmun/scenery/mmun.bgl", lf_airportFile("MMUN"));

  const std::vector<std::string> log = lf_scan();

  EXPECT_FALSE(fs::exists("airports/my_thirdparty/KMCI.xml"));
  EXPECT_TRUE(fs::exists("airports/my_thirdparty/MMUN.xml"));
  EXPECT_THAT(log, Contains("All your third party airports are done, no off line learning needed."));
  EXPECT_FALSE(fs::exists(g_tbloFolder));
}

TEST_F(AddonAirportScan, TbloTakesTheGeneratedFilesSuitableForOfflineLearning) {
  hcy::standin::ServiceStandin server;
  server.setDownloadFolder(fs::absolute("server"));
  server.start();
  setenv("HLCR_DOWNLOAD_HOST", server.baseUrl().c_str(), 1);
  // The stock file of MMUN has a quality and 16 weeks of traffic; MMMX has
  // no stock file on the server.
  writeFile("server/MSFS/archive/stock/MMUN.xml", apfText({{"Qf_real", "0"}, {"WEEK", "16"}}, ""));
  g_dbPublisherGroups = {{"TropicalSim"}};
  writeFile("sim/Community/tropicalsim-mmun/scenery/mmun.bgl", lf_airportFile("MMUN"));
  writeFile("sim/Community/tropicalsim-mmmx/scenery/mmmx.bgl", lf_airportFile("MMMX"));

  const std::vector<std::string> log = lf_scan();
  server.stop();

  ASSERT_TRUE(fs::exists("TBLO/MMUN.xml"));
  EXPECT_EQ(readFile("TBLO/MMUN.xml"), readFile("airports/my_thirdparty/MMUN.xml"));
  EXPECT_FALSE(fs::exists("TBLO/MMMX.xml"));
  EXPECT_TRUE(fs::exists("airports/my_thirdparty/MMMX.xml"));
  EXPECT_EQ(g_tbloCount.load(), 1);
  EXPECT_THAT(log, Contains("MMUN copied to " + gf_pathToUtf8(g_tbloFolder / "MMUN.xml")));
  EXPECT_THAT(log, Contains(fmt::format("Please zip the folder {} and mail it to {}, so that these airports can be "
                                        "learned off line",
                                        gf_pathToUtf8(fs::absolute(g_tbloFolder)), "support@orvendale.com")));
  EXPECT_THAT(log, Not(Contains("All your third party airports are done, no off line learning needed.")));
}

}  // namespace

namespace {

// A scan log that cannot be written (a folder stands where the file
// belongs) is logged as such, not as written, and the scan goes on.
TEST_F(AddonAirportScan, AScanLogThatCannotBeWrittenIsNotReportedWritten) {
  fs::create_directories(g_airportScanLogPath / "in the way");
  const std::vector<std::string> log = lf_scan();
  EXPECT_THAT(log, Contains(testing::StartsWith("===> could not save to \"" + gf_pathToUtf8(g_airportScanLogPath))));
  EXPECT_THAT(log, Not(Contains(gf_pathToUtf8(g_airportScanLogPath) + " written")));
  EXPECT_THAT(log, Contains("-------------------------- airports scan ends    ----------------------------"));
  EXPECT_TRUE(fs::is_directory(g_airportScanLogPath / "in the way"));
}

}  // namespace
