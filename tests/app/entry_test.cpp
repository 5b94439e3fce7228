// The program's entry, in this process and as the real program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/simconnect_dll.h"
#include "app_fixture.h"
#include "support/full_disk.h"
#include "support/rt_replies.h"
#include "support/process.h"
#include "simconnect_standin.h"
#include "standin/service_replies.h"
#include "standin/service_standin.h"
#include "win32_standin.h"

namespace {

using hcy::test::readFile;
using hcy::test::splitLines;
using hcy::test::waitUntil;
using hcy::test::writeFile;
using testing::Contains;
using namespace std::chrono_literals;

class EntryTest : public hcy::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The entry opens the log itself.
    gf_closeLog();
    std::filesystem::remove("Log.txt");
  }

  static std::vector<std::string> lines() { return splitLines(readFile("Log.txt")); }

  // True when no other holder of the program's mutex is left.
  static bool instanceLockFree() {
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, "Local\\$Halcyra$");
    const bool free = GetLastError() != ERROR_ALREADY_EXISTS;
    CloseHandle(mutex);
    return free;
  }

  // Runs the entry on this thread, closing the window as a user would once
  // `ready` holds.
  static int runAndCloseWhen(const std::function<bool()>& ready) {
    std::thread user([ready] {
      if (waitUntil([] { return g_mainWindow.hwnd.load() != nullptr; }) && waitUntil(ready)) {
        PostMessageW(g_mainWindow.hwnd, WM_CLOSE, 0, 0);
      }
    });
    const int result = gf_runEntry(GetModuleHandleW(nullptr));
    user.join();
    return result;
  }
};

TEST_F(EntryTest, SecondInstanceReturnsAtOnceAndLeavesTheFirstOnesLogAlone) {
  writeFile("Log.txt", "the first copy's log\n");
  const HANDLE first = CreateMutexA(nullptr, FALSE, "Local\\$Halcyra$");
  EXPECT_EQ(gf_runEntry(GetModuleHandleW(nullptr)), -1);
  CloseHandle(first);
  EXPECT_EQ(readFile("Log.txt"), "the first copy's log\n");
  EXPECT_FALSE(std::filesystem::exists("Log0.txt"));
  EXPECT_TRUE(win32_standin::topLevelWindows().empty());
}

TEST_F(EntryTest, OutsideTheInstallationFolderShowsError41UntilClosed) {
  std::filesystem::remove_all(g_dataFolder);
  EXPECT_EQ(runAndCloseWhen([] { return !errorText().empty(); }), 0);
  EXPECT_EQ(errorText(), "41: HLCR must be run from the HLCR folder!");
  const std::vector<std::string> log = lines();
  ASSERT_FALSE(log.empty());
  EXPECT_THAT(log.front(), testing::HasSubstr("(utc) HLCR version"));
  EXPECT_THAT(log, Contains("Error 41: HLCR must be run from the HLCR folder!"));
  EXPECT_THAT(log, Contains("Exiting: USER CLOSED SIM"));
  EXPECT_TRUE(std::filesystem::is_directory(g_dataFolder));  // made by the entry
  EXPECT_FALSE(std::filesystem::exists("output"));
  EXPECT_TRUE(instanceLockFree());
}

// Where the program cannot write (a full disk, a read-only installation or
// application-data folder) it has no log to tell it in: a message box names
// the folder and the system's reason, and the program ends.
struct Unwritable {
  const char* what;
  std::function<void()> arrange;
  const char* folder;  // the folder named, below the test's folder
  const char* reason;
  bool fullDisk = false;
};

void PrintTo(const Unwritable& c, std::ostream* out) { *out << c.what; }

class EntryThatCannotWrite : public EntryTest, public testing::WithParamInterface<Unwritable> {};

TEST_P(EntryThatCannotWrite, ShowsTheFolderAndTheReasonAndEnds) {
  const Unwritable& c = GetParam();
  if (c.fullDisk && !hcy::test::FullDisk::available()) {
    GTEST_SKIP() << "no file-size limit to fill the disk with";
  }
  c.arrange();
  const std::string lastLog = readFile("Log.txt");
  int result = 0;
  {
    std::optional<hcy::test::FullDisk> full;
    if (c.fullDisk) {
      full.emplace(1024);
    }
    result = gf_runEntry(GetModuleHandleW(nullptr));
  }
  EXPECT_EQ(result, 1);
  const std::vector<win32_standin::MessageBoxShown> boxes = win32_standin::messageBoxes();
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].caption, "HLCR");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  std::filesystem::path named = std::filesystem::current_path();
  if (std::string_view(c.folder) != ".") {
    named /= c.folder;
  }
  EXPECT_THAT(boxes[0].text, testing::StartsWith("HLCR cannot write in the folder " + named.string() + ": " + c.reason +
                                                 "\n\n"));
  if (c.fullDisk) {
    EXPECT_EQ(readFile("Log.txt"), lastLog);
    EXPECT_FALSE(std::filesystem::exists("Log0.txt.copying"));
  }
  EXPECT_TRUE(instanceLockFree());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryThatCannotWrite,
    testing::Values(
        // The library reports a copy that the disk cut short as an
        // input/output error.
        Unwritable{"FullDiskStopsTheBackupOfTheLastLog",
                   [] { hcy::test::writeFile("Log.txt", std::string(4096, 'x')); }, ".", "Input/output error", true},
        // Root writes through any file permission: a link through a plain
        // file makes the log as unwritable as a read-only folder does.
        Unwritable{"LogThatCannotBeOpened",
                   [] {
                     hcy::test::writeFile("plain", "a file\n");
                     std::filesystem::create_symlink("plain/Log.txt", "Log.txt");
                   },
                   ".", "Not a directory"},
        // The roaming application-data folder (the test main's "appdata")
        // that the data folder goes into.
        Unwritable{"DataFolderThatCannotBeMade",
                   [] {
                     std::filesystem::remove_all(g_dataFolder.parent_path());
                     hcy::test::writeFile(g_dataFolder.parent_path(), "a file\n");
                   },
                   "appdata", "Not a directory"}),
    [](const testing::TestParamInfo<Unwritable>& param) { return std::string(param.param.what); });

TEST_F(EntryTest, WindowThatCannotBeCreatedEndsTheProgram) {
  win32_standin::failNextCreateWindow();
  EXPECT_EQ(gf_runEntry(GetModuleHandleW(nullptr)), 0);
  EXPECT_THAT(lines(), Contains("initInstance failed"));
  EXPECT_TRUE(instanceLockFree());
}

// SimConnect.dll is loaded before anything else. Windows answers a missing
// file and a file whose own DLL is missing (the SDK's needs the Visual C++
// runtime) with the same error 126: only the file beside the program tells
// the user which of the two to mend.
TEST_F(EntryTest, ASimConnectDllThatDoesNotLoadIsExplainedByWhatIsMissing) {
  struct ProgramAt {
    explicit ProgramAt(const std::filesystem::path& path) { win32_standin::setProgramPath(path); }
    ~ProgramAt() { win32_standin::resetModules(); }
  } program("HLCR/halcyra.exe");
  writeFile("HLCR/halcyra.exe", "MZ");
  const std::wstring missingFile = gf_loadSimConnectDll();
  EXPECT_EQ(missingFile,
            L"SimConnect.dll was not found.\n\nHLCR needs the SimConnect.dll of Microsoft Flight Simulator's SDK: "
            L"copy it into the HLCR folder, beside halcyra.exe, and start HLCR again.");

  writeFile("HLCR/SimConnect.dll", "MZ");
  win32_standin::setDllImports(L"SimConnect.dll", {L"KERNEL32.dll", L"VCRUNTIME140.dll"});
  writeFile("HLCR/KERNEL32.dll", "MZ");
  const std::wstring missingRuntime = gf_loadSimConnectDll();
  EXPECT_EQ(missingRuntime.find(L"copy it"), std::wstring::npos);
  EXPECT_NE(missingRuntime.find(L"SimConnect.dll beside halcyra.exe could not be loaded: a DLL that it needs is "
                                L"missing, most likely the Microsoft Visual C++ Redistributable (x64)."),
            std::wstring::npos);

  // Another failure of a file that is there names the system's error.
  EXPECT_NE(gf_simConnectLoadFailure(ERROR_ACCESS_DENIED).find(L"could not be loaded (system error 5)"),
            std::wstring::npos);

  writeFile("HLCR/VCRUNTIME140.dll", "MZ");
  EXPECT_EQ(gf_loadSimConnectDll(), L"");
}

// The real program in a temporary installation folder, with its simulated
// simulator (a flight at Heathrow) and the RealTraffic stand-in: it starts,
// runs the start-up and the traffic run as far as the services built so far
// allow, and ends cleanly when its window is closed.
TEST_F(EntryTest, ProgramRunsAndEndsCleanlyWhenClosed) {
  const std::filesystem::path program =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "halcyra";
  if (!std::filesystem::exists(program)) {
    GTEST_SKIP() << "the program is not built: " << program;
  }
  hcy::standin::ServiceStandin server;
  server.start();
  hcy::test::rt::LiveAircraft nearby;
  nearby.latitude = simstandin::user().position.latitude + 0.01;
  nearby.longitude = simstandin::user().position.longitude;
  server.setDefaultReply(hcy::standin::Route::LocationTraffic,
                         hcy::standin::Reply{.body = hcy::test::rt::gf_trafficReply(hcy::test::rt::gf_liveData({nearby})).dump()});
  makeInstallation();
  const std::string appData = std::filesystem::absolute(g_dataFolder.parent_path()).string();
  const std::string serviceHost = server.baseUrl();
  const pid_t child = hcy::test::spawnProgram(
      {program.string()},
      {"HLCR_APPDATA=" + appData, "HLCR_RT_HOST=" + serviceHost, "HLCR_CLOSE_AFTER_SECONDS=3"});
  ASSERT_GT(child, 0);
  EXPECT_EQ(hcy::test::waitForExit(child, 60000ms), 0) << "the program did not end cleanly";
  const std::vector<std::string> log = lines();
  EXPECT_THAT(log, Contains(testing::StartsWith("MSFS 2020 (")));
  EXPECT_THAT(log, Contains("          Traffic Reader connected"));
  EXPECT_THAT(log, testing::Not(Contains("No traffic in this region?")));
  EXPECT_THAT(log, Contains("Exiting: USER CLOSED SIM"));
  EXPECT_THAT(log, Contains("User closed HLCR"));
  EXPECT_THAT(log, testing::Not(Contains(testing::StartsWith("Error "))));
  EXPECT_THAT(readFile("Log.txt"), testing::Not(testing::HasSubstr(hcy::test::kTestKey)));
  // Logged in, and out again at the end.
  EXPECT_EQ(server.requests(hcy::standin::Route::Auth).size(), 1U);
  EXPECT_EQ(server.requests(hcy::standin::Route::Deauth).size(), 1U);
  EXPECT_TRUE(instanceLockFree());
  server.stop();
}

}  // namespace
