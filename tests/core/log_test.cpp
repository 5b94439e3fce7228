#include "core/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/exceptions.h"
#include "core/window_state.h"
#include "support/full_disk.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using hcy::test::FullDisk;
using hcy::test::readFile;

const std::regex kTimeText(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d \d{4})");

class LogTest : public hcy::test::InTempFolder {};

void run(std::string_view text) {
  gf_openLog();
  gf_log(text);
  gf_closeLog();
}

TEST_F(LogTest, FirstRunLeavesOnlyTheNewLog) {
  run("run 1");
  EXPECT_TRUE(std::filesystem::exists("Log.txt"));
  EXPECT_FALSE(std::filesystem::exists("Log0.txt"));
  EXPECT_FALSE(std::filesystem::exists("Log00.txt"));
}

TEST_F(LogTest, ThreeRunsKeepTwoOlderGenerations) {
  run("run 1");
  run("run 2");
  run("run 3");
  EXPECT_EQ(hcy::test::splitLines(readFile("Log00.txt")).at(1), "run 1");
  EXPECT_EQ(hcy::test::splitLines(readFile("Log0.txt")).at(1), "run 2");
  EXPECT_EQ(hcy::test::splitLines(readFile("Log.txt")).at(1), "run 3");
}

TEST_F(LogTest, HeaderFirstAndTimeLineLast) {
  run("middle");
  const auto written = hcy::test::splitLines(readFile("Log.txt"));
  ASSERT_EQ(written.size(), 3U);
  const std::regex header(R"((.*) \(utc\) HLCR version 10\.9\.4 for MSFS 2020/2024)");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(written[0], parts, header)) << written[0];
  EXPECT_TRUE(std::regex_match(parts[1].str(), kTimeText)) << parts[1];
  EXPECT_EQ(written[1], "middle");
  EXPECT_TRUE(std::regex_match(written[2], kTimeText)) << written[2];
}

TEST_F(LogTest, WritersAddTheirPrefixes) {
  gf_openLog();
  gf_log("plain");
  gf_logString(std::string("string"));
  gf_logError("failed");
  gf_logIndented("detail");
  gf_closeLog();
  const auto written = hcy::test::splitLines(readFile("Log.txt"));
  ASSERT_EQ(written.size(), 6U);
  EXPECT_EQ(written[1], "plain");
  EXPECT_EQ(written[2], "string");
  EXPECT_EQ(written[3], "===> failed");
  EXPECT_EQ(written[4], "          detail");
}

TEST_F(LogTest, LinesBeforeOpenAndAfterCloseAreDroppedSilently) {
  gf_log("too early");
  gf_openLog();
  gf_closeLog();
  EXPECT_NO_THROW(gf_log("too late"));
  EXPECT_NO_THROW(gf_logError("too late"));
  const std::string text = readFile("Log.txt");
  EXPECT_EQ(text.find("too"), std::string::npos);
  EXPECT_EQ(hcy::test::splitLines(text).size(), 2U);
}

TEST_F(LogTest, LinesOfConcurrentWritersStayWhole) {
  gf_openLog();
  constexpr int kThreads = 8;
  constexpr int kLines = 1000;
  {
    std::vector<std::jthread> writers;
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([t] {
        const std::string line = "writer " + std::to_string(t) + " " + std::string(60, static_cast<char>('a' + t));
        for (int i = 0; i < kLines; ++i) {
          gf_logString(line);
        }
      });
    }
  }
  gf_closeLog();
  const auto written = hcy::test::splitLines(readFile("Log.txt"));
  ASSERT_EQ(written.size(), static_cast<std::size_t>(kThreads * kLines + 2));
  std::vector<int> perWriter(kThreads, 0);
  const std::regex whole(R"(writer (\d) ([a-h])\2{59})");
  for (std::size_t i = 1; i + 1 < written.size(); ++i) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(written[i], parts, whole)) << written[i];
    ++perWriter[std::stoi(parts[1].str())];
  }
  for (int count : perWriter) {
    EXPECT_EQ(count, kLines);
  }
}

TEST_F(LogTest, UnwritableLogThrowsSystemError40AndStaysClosed) {
  // A link into a missing folder: the backup sees no old log, the open fails
  // (tests run as root, which ignores file permissions).
#ifdef _WIN32
  GTEST_SKIP() << "Windows lets only administrators make symbolic links (Wine none at all)";
#endif
  std::filesystem::create_symlink("missing/Log.txt", "Log.txt");
  try {
    gf_openLog();
    FAIL() << "no exception";
  } catch (const hcy::SysErrorException& e) {
    EXPECT_EQ(e.code(), 40);
    EXPECT_STREQ(e.what(), "sys error 40: Failed to write file Log.txt");
    EXPECT_EQ(e.cause(), std::errc::no_such_file_or_directory) << e.cause().message();
  }
  EXPECT_NO_THROW(gf_log("lost"));
}

// Both older generations as they were, and no part of a copy beside them.
TEST_F(LogTest, BackupOnAFullDiskLeavesTheOldLogsAndNoPartialCopy) {
  if (!FullDisk::available()) {
    GTEST_SKIP() << "no file-size limit to fill the disk with";
  }
  const std::string lastRun(4096, 'x');
  hcy::test::writeFile("Log.txt", lastRun);
  hcy::test::writeFile("Log0.txt", "the run before\n");
  {
    const FullDisk full(1024);
    EXPECT_THROW(gf_openLog(), std::filesystem::filesystem_error);
  }
  EXPECT_EQ(readFile("Log.txt"), lastRun);
  EXPECT_EQ(readFile("Log0.txt"), "the run before\n");
  EXPECT_EQ(readFile("Log00.txt"), "the run before\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 3);
}

TEST_F(LogTest, LogThatCannotTakeItsHeaderThrowsSystemError40WithTheReason) {
  if (!FullDisk::available()) {
    GTEST_SKIP() << "no file-size limit to fill the disk with";
  }
  {
    const FullDisk full(16);
    try {
      gf_openLog();
      FAIL() << "no exception";
    } catch (const hcy::SysErrorException& e) {
      EXPECT_EQ(e.code(), 40);
      EXPECT_EQ(e.cause(), std::errc::file_too_large) << e.cause().message();
    }
  }
  gf_log("lost");
  EXPECT_EQ(readFile("Log.txt").find("lost"), std::string::npos);
}

// A disk that fills while the program runs: the status line says once that
// the log has stopped, also when a line of the status line itself found it.
TEST_F(LogTest, FullLogSaysSoOnceInTheStatusLine) {
  if (!FullDisk::available()) {
    GTEST_SKIP() << "no file-size limit to fill the disk with";
  }
  const auto info = [] {
    std::lock_guard lock(g_mainWindow.statusMutex);
    return g_mainWindow.infoText;
  };
  const std::string full = "Log.txt cannot be written any more: File too large";
  g_mainWindow.clearError();
  gf_openLog();
  gf_log("written");
  {
    const FullDisk disk(std::filesystem::file_size("Log.txt") + 8);
    gf_log(std::string(200, 'x'));
  }
  EXPECT_EQ(info(), full);
  g_mainWindow.setInfo("", false);
  gf_log("lost as well");
  EXPECT_EQ(info(), "");
  gf_closeLog();
  EXPECT_EQ(hcy::test::splitLines(readFile("Log.txt")).at(1), "written");

  gf_openLog();
  {
    const FullDisk disk(std::filesystem::file_size("Log.txt"));
    g_mainWindow.setInfo("Holding for 2 seconds...", true);
  }
  EXPECT_EQ(info(), "Holding for 2 seconds...");
  gf_log("next");
  EXPECT_EQ(info(), full);
  g_mainWindow.setInfo("", false);
}

TEST_F(LogTest, BackupThatCannotCopyRaisesFileSystemError) {
  std::filesystem::create_directory("Log.txt");
  EXPECT_THROW(gf_openLog(), std::filesystem::filesystem_error);
}

// Moving into the backups leaves the files that keeping two backups and
// then removing the file leave, whichever of them were there before.
TEST_F(LogTest, MovingIntoTheBackupsEndsAsCopyingThemAndRemovingTheFile) {
  struct Case {
    std::string file;
    std::vector<std::pair<std::string, std::string>> before;
  };
  const Case cases[] = {
      {"AIG-regcodes.xml", {{"AIG-regcodes.xml", "new"}, {"AIG-regcodes0.xml", "old"}, {"AIG-regcodes00.xml", "older"}}},
      {"AIG-regcodes.xml", {{"AIG-regcodes.xml", "new"}}},
      {"AIG-regcodes.xml", {{"AIG-regcodes0.xml", "old"}}},  // the file itself missing
      {"README", {{"README", "x"}}},
  };
  const auto contents = [](const std::filesystem::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      files.emplace_back(entry.path().filename().string(), readFile(entry.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
  };
  int round = 0;
  for (const Case& c : cases) {
    const std::filesystem::path copied = "copied" + std::to_string(round);
    const std::filesystem::path moved = "moved" + std::to_string(round++);
    for (const auto& [name, text] : c.before) {
      hcy::test::writeFile(copied / name, text);
      hcy::test::writeFile(moved / name, text);
    }
    gf_keepTwoBackups(copied / c.file);
    std::filesystem::remove(copied / c.file);
    gf_moveIntoBackups(moved / c.file);
    EXPECT_EQ(contents(moved), contents(copied)) << c.file << " with " << c.before.size() << " files";
  }
  EXPECT_EQ(readFile("moved0/AIG-regcodes00.xml"), "old");
  EXPECT_EQ(readFile("moved0/AIG-regcodes0.xml"), "new");
}

TEST_F(LogTest, BackupOfOtherFilesAndNamesWithoutExtension) {
  hcy::test::writeFile("data/AIG-regcodes.xml", "new");
  hcy::test::writeFile("data/AIG-regcodes0.xml", "old");
  gf_keepTwoBackups("data/AIG-regcodes.xml");
  EXPECT_EQ(readFile("data/AIG-regcodes00.xml"), "old");
  EXPECT_EQ(readFile("data/AIG-regcodes0.xml"), "new");
  EXPECT_EQ(readFile("data/AIG-regcodes.xml"), "new");

  hcy::test::writeFile("README", "x");
  gf_keepTwoBackups("README");
  EXPECT_FALSE(std::filesystem::exists("README0"));
}

}  // namespace
