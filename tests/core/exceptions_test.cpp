/*
 * Checks how exceptions turn into text and what the shared handler makes of them. The first test
 * builds the exception types directly and reads their text and codes back. The second runs once
 * per table row: it lets the row throw, hands the place name to gf_handleException, then compares
 * the main window's error text and the exit flags with the row. Flags, window and time scale are
 * global, so each run sets them first and waits for exit threads at its end.
 */
#include "core/exceptions.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/final_exit.h"
#include "core/clock.h"
#include "core/run_flags.h"
#include "core/utf.h"
#include "core/window_state.h"
#include "support/temp_folder.h"

namespace {

TEST(ExceptionsTest, MessagesCarryCodeAndText) {
  // A user error puts its code before the text, as 41 shows below, but code 99 leaves the text
  // bare.
  EXPECT_STREQ(hcy::UserErrorException(99, "Shown as it stands").what(), "Shown as it stands");
  EXPECT_STREQ(hcy::UserErrorException(41, "HLCR must be run from the HLCR folder!").what(),
               "41: HLCR must be run from the HLCR folder!");
  const hcy::SysErrorException sys(40, "Failed to write file Log.txt");
  EXPECT_STREQ(sys.what(), "sys error 40: Failed to write file Log.txt");
  EXPECT_EQ(sys.code(), 40);
  EXPECT_EQ(sys.text(), "Failed to write file Log.txt");
  const win32::Utf8ConversionException conversion("Invalid UTF-8 sequence found in input string.", 1113, 0);
  EXPECT_STREQ(conversion.what(), "Invalid UTF-8 sequence found in input string.");
  EXPECT_EQ(conversion.errorCode(), 1113);
  EXPECT_EQ(conversion.kind(), 0);
}

struct HandlerCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* where;
  // Has to throw: if it returned, the handler would not run and the error text would stay as SetUp
  // left it.
  std::function<void()> fail;
  std::string statusText;  // empty: only the prefix below is checked
  std::string statusPrefix;
  bool exits;
};

// A requested exit runs for real on its own thread (in the test's own
// folder, with program time running fast); it ends before the test does.
class HandlerTest : public hcy::test::InTempFolder, public ::testing::WithParamInterface<HandlerCase> {
 protected:
  void SetUp() override {
    hcy::setTimeScale(1000.0);
    // A row that exits leaves this true, which would fail a later row that expects no exit.
    g_exitInProgress = false;
    g_exitReason = NOT_YET_SET;
    g_mainWindow.clearError();
  }

  void TearDown() override {
    // Sleeps in real milliseconds, not in scaled program time: a stuck exit is reported after
    // 20000 rounds, at least 20 seconds.
    for (int waited = 0; g_finalExitsRunning.load() > 0 && waited < 20000; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(g_finalExitsRunning.load(), 0);
    hcy::setTimeScale(1.0);
  }
};

TEST_P(HandlerTest, ReportsByTypeAndExitsWhereTheRunCannotGoOn) {
  const HandlerCase& c = GetParam();
  try {
    c.fail();
  } catch (...) {
    // Called inside the catch block because the handler gets only the place and must find the
    // exception still in flight.
    gf_handleException(c.where);
  }
  std::string shown;
  {
    // An exit thread may still be running, so the text is copied under the mutex and checked
    // afterwards without it.
    std::lock_guard lock(g_mainWindow.statusMutex);
    shown = g_mainWindow.errorText;
  }
  if (!c.statusText.empty()) {
    EXPECT_EQ(shown, c.statusText);
  } else {
    // Searching backwards from position 0 can match only at the start. The size check then asks
    // for some text after the prefix, whose wording may differ between standard libraries.
    EXPECT_EQ(shown.rfind(c.statusPrefix, 0), 0U) << shown;
    EXPECT_GT(shown.size(), c.statusPrefix.size());
  }
  EXPECT_EQ(g_exitInProgress.load(), c.exits);
  EXPECT_EQ(g_exitReason.load(), c.exits ? SYSTEM_ERROR : NOT_YET_SET);
}

[[noreturn]] void throwFormatError() { throw fmt::format_error("argument not found"); }
[[noreturn]] void throwFileSystemError() {
  throw std::filesystem::filesystem_error("copy_file", std::make_error_code(std::errc::no_such_file_or_directory));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandlerTest,
    ::testing::Values(
        HandlerCase{"UserError", "lf_startUpHLCR", [] { throw hcy::UserErrorException(41, "no docs"); },
                    "41: no docs", "", false},
        HandlerCase{"FormatError", "lf_startUpHLCR", throwFormatError, "std::format error: argument not found", "",
                    false},
        HandlerCase{"SysError", "FinalExit", [] { throw hcy::SysErrorException(23, "dbase"); },
                    "FinalExit: sys error 23: dbase", "", true},
        HandlerCase{"FileSystemError", "lf_startUpHLCR", throwFileSystemError, "", "lf_startUpHLCR: ", true},
        // Our own exceptions reach the handler of any standard exception.
        HandlerCase{"ConversionError", "lf_startUpHLCR", [] { (void)gf_utf8ToUtf16("\xC0\xAF"); },
                    "lf_startUpHLCR: Invalid UTF-8 sequence found in input string.", "", true},
        HandlerCase{"OutOfRange", "lf_startUpHLCR", [] { (void)std::string("ab").at(5); }, "", "lf_startUpHLCR: ",
                    true},
        HandlerCase{"Unknown", "lf_startUpHLCR", [] { throw 42; }, "Unknown exception", "", false},
        // In the main loop every failure ends the run, or the aircraft would
        // stay frozen in the simulator.
        HandlerCase{"UserErrorInMainLoop", "mainLoop", [] { throw hcy::UserErrorException(81, "liveries"); },
                    "81: liveries", "", true},
        HandlerCase{"FormatErrorInMainLoop", "mainLoop", throwFormatError, "std::format error: argument not found",
                    "", true},
        HandlerCase{"UnknownInMainLoop", "mainLoop", [] { throw 42; }, "Unknown exception", "", true}),
    [](const ::testing::TestParamInfo<HandlerCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
