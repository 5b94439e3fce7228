#include "core/downloads.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "core/data_folders.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/sha256.h"
#include "core/utf.h"
#include "core/window_state.h"
#include "standin/service_standin.h"
#include "support/temp_folder.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using hcy::standin::Route;
using hcy::test::readFile;
using hcy::test::writeFile;

class DownloadsTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    server.setDownloadFolder(fs::absolute("server"));
    server.start();
    // The download host is read once per process: each test is a process.
    setenv("HLCR_DOWNLOAD_HOST", server.baseUrl().c_str(), 1);
    fs::create_directories(g_mySimaddonFolder);
    gf_openLog();
  }

  void TearDown() override { server.stop(); }

  std::string logText() {
    gf_closeLog();
    return readFile("Log.txt");
  }

  static void serve(const std::string& path, std::string_view content) { writeFile(fs::path("server") / path, content); }
  static void serveZip(const std::string& path, const hcy::test::ZipEntries& entries) {
    fs::create_directories(fs::path("server") / fs::path(path).parent_path());
    hcy::test::writeZip(fs::path("server") / path, entries);
  }

  static std::string shownInfo() {
    std::lock_guard lock(g_mainWindow.statusMutex);
    return g_mainWindow.infoText;
  }

  std::size_t downloads() const { return server.requests(Route::Download).size(); }

  hcy::standin::ServiceStandin server;
};

TEST_F(DownloadsTest, VersionFileFormsAndMissingFile) {
  struct Case {
    const char* content;
    Version expected;
  };
  const Case cases[] = {
      {"10.9.5\n", {10, 9, 5}},
      {"10-9-5\nignored\n", {10, 9, 5}},
      {"x10.9.5\n", {}},
      {"10.9.5 \n", {}},
      {"{\"major\":10,\"minor\":9,\"patch\":5}\n", {10, 9, 5}},
      {"{\n\"major\":10,\"minor\":9,\"patch\":5}\n", {}},
      {"{\"major\":10,\"minor\":9}\n", {10, 9, 0}},
      {"", {}},
  };
  CurlHandle handle(curl_easy_init());
  for (const Case& c : cases) {
    serve("release/version.json", c.content);
    EXPECT_EQ(gf_fetchVersion(handle.get(), server.downloadsUrl() + "release/version.json"), c.expected)
        << c.content;
    EXPECT_FALSE(fs::exists(g_versionFilePath));
  }
  EXPECT_EQ(gf_fetchVersion(handle.get(), server.downloadsUrl() + "missing/version.json"), Version{});
  EXPECT_NE(logText().find("===> downloading \"" + server.downloadsUrl() + "missing/version.json\" failed"),
            std::string::npos);
  for (const auto& request : server.requests(Route::Download)) {
    EXPECT_EQ(request.userAgent, "HLCR");
  }
}

TEST_F(DownloadsTest, NewerVersionUnpacksTheInstallerAndEndsTheStartUp) {
  PROGRAM_INSTALL_PATH.setValue("C:\\HLCR");
  serve("release/version.json", "10.10.0\n");
  serveZip("release/setup_HLCR_d_v10.10.0.zip", {{"setup/", ""}, {"setup/old.exe", "old"}, {"setup.exe", "MZ new"}});
  try {
    gf_checkProgramUpdate();
    FAIL() << "no user error";
  } catch (const hcy::UserErrorException& e) {
    EXPECT_EQ(e.code(), 99);
    const std::string installer = (fs::path("C:\\HLCR") / g_installerExePath).string();
    EXPECT_STREQ(e.what(), ("New version 10.10.0 available. Exit here, and run as administrator:   \"" +
                            installer + "\"").c_str());
  }
  EXPECT_EQ(readFile(g_installerExePath), "MZ new");
  EXPECT_FALSE(fs::exists("setup_HLCR_d_v10.10.0.zip"));
}

TEST_F(DownloadsTest, SameVersionDownloadsNothingMore) {
  serve("release/version.json", "10.9.4\n");
  EXPECT_NO_THROW(gf_checkProgramUpdate());
  EXPECT_EQ(downloads(), 1U);
  serve("release/version.json", "nonsense\n");
  EXPECT_NO_THROW(gf_checkProgramUpdate());
  EXPECT_NE(logText().find("===> Program Version file not found?"), std::string::npos);
}

TEST_F(DownloadsTest, UnusableInstallerArchivesAreNotAnnounced) {
  const std::string failed = "The downloading/unzipping of the new version failed? Try manually via orvendale website";
  struct Case {
    const char* name;
    std::string versionLine;
    std::function<void()> serveArchive;
  };
  const std::string digestOfOther = gf_sha256Hex("something else");
  const std::vector<Case> cases = {
      {"broken", "10.10.0", [] { serve("release/setup_HLCR_d_v10.10.0.zip", "PK broken"); }},
      {"folders only", "10.10.0", [] { serveZip("release/setup_HLCR_d_v10.10.0.zip", {{"setup/", ""}}); }},
      {"missing", "10.10.0", [] { fs::remove("server/release/setup_HLCR_d_v10.10.0.zip"); }},
      {"digest mismatch", R"({"major":10,"minor":10,"patch":0,"sha256":")" + digestOfOther + "\"}",
       [] { serveZip("release/setup_HLCR_d_v10.10.0.zip", {{"setup.exe", "MZ new"}}); }},
  };
  for (const Case& c : cases) {
    g_mainWindow.clearInfo();
    serve("release/version.json", c.versionLine + "\n");
    c.serveArchive();
    EXPECT_NO_THROW(gf_checkProgramUpdate()) << c.name;
    EXPECT_FALSE(fs::exists(g_installerExePath)) << c.name;
    EXPECT_EQ(shownInfo(), failed) << c.name;
  }
}

TEST_F(DownloadsTest, PublishedDigestThatMatchesAnnouncesTheInstaller) {
  serve("release/version.json",
        R"({"major":10,"minor":10,"patch":0,"sha256":")" + gf_sha256Hex("MZ new") + "\"}\n");
  serveZip("release/setup_HLCR_d_v10.10.0.zip", {{"setup.exe", "MZ new"}});
  EXPECT_THROW(gf_checkProgramUpdate(), hcy::UserErrorException);
  EXPECT_TRUE(fs::exists(g_installerExePath));
}

TEST_F(DownloadsTest, AddOnDataIsUnpackedAsTextFilesInItsFolder) {
  MYSIMADDON24_VERSION.setValue("");
  serve("mysimaddon24/version.json", "1.0.0\n");
  serveZip("mysimaddon24/my_simaddon2024.zip",
           {{"data/", ""}, {"data/EGLL.xml", "egll"}, {"LFPG.txt", "lfpg"}, {"../../evil.cfg", "x"}});
  writeFile(g_mySimaddonFolder / "old.txt", "old");
  EXPECT_TRUE(gf_updateMySimAddon());
  EXPECT_EQ(readFile(g_mySimaddonFolder / "EGLL.txt"), "egll");
  EXPECT_EQ(readFile(g_mySimaddonFolder / "LFPG.txt"), "lfpg");
  EXPECT_EQ(readFile(g_mySimaddonFolder / "evil.txt"), "x");
  EXPECT_FALSE(fs::exists(g_mySimaddonFolder / "old.txt"));
  EXPECT_EQ(MYSIMADDON24_VERSION.value(), "1.0.0");
  EXPECT_FALSE(fs::exists("my_simaddon2024.zip"));
  EXPECT_NE(logText().find("my_simaddon2024.zip unzipped 3 files"), std::string::npos);

  // Nothing newer on the server: nothing is fetched again.
  const std::size_t before = downloads();
  EXPECT_FALSE(gf_updateMySimAddon());
  EXPECT_EQ(downloads(), before + 1);
}

TEST_F(DownloadsTest, AddOnArchiveThatDoesNotOpenLeavesTheFolderEmpty) {
  MYSIMADDON24_VERSION.setValue("0.9.0");
  serve("mysimaddon24/version.json", "1.0.0\n");
  serve("mysimaddon24/my_simaddon2024.zip", "not a zip");
  writeFile(g_mySimaddonFolder / "old.txt", "old");
  EXPECT_FALSE(gf_updateMySimAddon());
  EXPECT_TRUE(fs::is_empty(g_mySimaddonFolder));
  EXPECT_EQ(MYSIMADDON24_VERSION.value(), "0.9.0");
  EXPECT_NE(logText().find("===> could not open my_simaddon2024.zip"), std::string::npos);
}

TEST_F(DownloadsTest, DataArchivesUnpackIntoTheirTargets) {
  fs::create_directories("input");
  serveZip("dbase.zip", {{"db/", ""}, {"db/temp2.xml", "<dbase/>"}});
  serveZip("AIG-regcodes.zip", {{"AIG-regcodes.xml", "<regcodes/>"}});
  EXPECT_TRUE(gf_downloadDbase("input/temp2.xml"));
  EXPECT_TRUE(gf_downloadAigRegcodes("input/AIG-regcodes.xml"));
  EXPECT_EQ(readFile("input/temp2.xml"), "<dbase/>");
  EXPECT_EQ(readFile("input/AIG-regcodes.xml"), "<regcodes/>");
  EXPECT_FALSE(fs::exists("dbase.zip"));
  EXPECT_FALSE(fs::exists("AIG-regcodes.zip"));

  fs::remove("server/dbase.zip");
  EXPECT_FALSE(gf_downloadDbase("input/temp2.xml"));
  serve("AIG-regcodes.zip", "broken");
  EXPECT_FALSE(gf_downloadAigRegcodes("input/AIG-regcodes.xml"));
  EXPECT_FALSE(fs::exists("input/AIG-regcodes.xml"));
  const std::string log = logText();
  EXPECT_NE(log.find("===> downloading dbase failed?"), std::string::npos);
  EXPECT_NE(log.find("===> unzipping AIG-regcodes failed?"), std::string::npos);
}

TEST_F(DownloadsTest, TargetIsMadeByTheFirstBytesOrByASuccessWithoutAny) {
  hcy::standin::ServiceStandin gone;
  gone.start();
  const std::string refused = gone.downloadsUrl() + "a.xml";
  gone.stop();
  const std::string large(100000, 'x');  // more than one block of libcurl's
  serve("large.xml", large);
  serve("empty.xml", "");
  struct Case {
    const char* name;
    std::string url;
    bool expected;
    std::optional<std::string> content;  // the target afterwards, none without a file
  };
  const Case cases[] = {
      {"file", server.downloadsUrl() + "large.xml", true, large},
      {"empty file", server.downloadsUrl() + "empty.xml", true, ""},
      {"missing on the server", server.downloadsUrl() + "missing.xml", false, std::nullopt},
      {"no server", refused, false, std::nullopt},
  };
  const CurlHandle handle(curl_easy_init());
  for (const Case& c : cases) {
    for (const bool there : {false, true}) {
      if (there) {
        writeFile("target.xml", "old");
      } else {
        fs::remove("target.xml");
      }
      EXPECT_EQ(gf_download(handle.get(), c.url, "target.xml", false), c.expected) << c.name;
      const std::optional<std::string> expected = c.content ? c.content : there ? "old" : std::optional<std::string>();
      EXPECT_EQ(fs::exists("target.xml") ? readFile("target.xml") : std::optional<std::string>(), expected)
          << c.name << (there ? ", over an older file" : "");
    }
  }
}

// A kept handle is lent to one download at a time, and once given back it
// is lent again (the last given back first), with what its last transfer
// left: the connection libcurl keeps in it.
TEST_F(DownloadsTest, KeptHandlesAreLentOneAtATimeAndLentAgain) {
  serve("one.xml", "1");
  const std::string url = server.downloadsUrl() + "one.xml";
  CURL* first = nullptr;
  {
    const KeptDownloadHandle lent;
    const KeptDownloadHandle alsoLent;
    ASSERT_NE(lent.get(), nullptr);
    ASSERT_NE(alsoLent.get(), nullptr);
    EXPECT_NE(lent.get(), alsoLent.get());
    EXPECT_TRUE(gf_download(lent.get(), url, "one.xml", false));
    first = lent.get();  // given back last
  }
  const KeptDownloadHandle again;
  EXPECT_EQ(again.get(), first);
  char* lastUrl = nullptr;
  ASSERT_EQ(curl_easy_getinfo(again.get(), CURLINFO_EFFECTIVE_URL, &lastUrl), CURLE_OK);
  EXPECT_STREQ(lastUrl, url.c_str());
}

TEST_F(DownloadsTest, TargetThatCannotBeOpenedFailsTheDownloadWithALine) {
  serve("full.xml", "<full/>");
  serve("empty.xml", "");
  const CurlHandle handle(curl_easy_init());
  const fs::path target = fs::path("no folder") / "target.xml";
  EXPECT_FALSE(gf_download(handle.get(), server.downloadsUrl() + "full.xml", target, false));
  EXPECT_FALSE(gf_download(handle.get(), server.downloadsUrl() + "empty.xml", target, true));
  const std::string log = logText();
  const std::string line = "could not open output file: " + gf_pathToUtf8(target);
  const std::size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  const std::size_t second = log.find(line, first + line.size());
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_EQ(log.find(line, second + line.size()), std::string::npos) << "one line for each download";
}

#ifndef _WIN32
// The bytes of a small download wait in the file's buffer until it closes:
// a disk that is full by then fails the download. /dev/full fails every
// write with "no space left on the device".
TEST_F(DownloadsTest, TargetWhoseLastBytesCannotBeWrittenFailsTheDownload) {
  serve("full.xml", "<full/>");
  const CurlHandle handle(curl_easy_init());
  fs::create_symlink("/dev/full", "target.xml");
  EXPECT_FALSE(gf_download(handle.get(), server.downloadsUrl() + "full.xml", "target.xml", false));
}
#endif

TEST_F(DownloadsTest, StallingServerEndsAsAFailure) {
  g_downloadLowSpeedSeconds = 1;
  server.stallDownload("dbase.zip");
  EXPECT_FALSE(gf_downloadDbase("temp2.xml"));
  EXPECT_FALSE(fs::exists("dbase.zip"));
}

#ifdef _WIN32
// Winsock's names: no SIGPIPE to silence, shutdown's own constant, sockets
// closed by closesocket and usable only after WSAStartup.
constexpr int MSG_NOSIGNAL = 0;
constexpr int SHUT_RDWR = SD_BOTH;
void lf_closeSocket(int socket) { ::closesocket(static_cast<SOCKET>(socket)); }
void lf_startSockets() {
  WSADATA data;
  ::WSAStartup(MAKEWORD(2, 2), &data);
}
#else
void lf_closeSocket(int socket) { ::close(socket); }
void lf_startSockets() {}
#endif

// A server that answers at once and then sends its file a byte at a time,
// five bytes a second: fast enough for the low-speed bound, far too slow to
// end. Loopback only; it stops by itself after a minute, and tells whether
// the client hung up before that.
class TricklingServer {
 public:
  TricklingServer() {
    lf_startSockets();
    listener_ = static_cast<int>(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener_, 1);
    socklen_t length = sizeof(address);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      const int connection = static_cast<int>(::accept(listener_, nullptr, nullptr));
      if (connection < 0) {
        return;
      }
      char request[4096];
      [[maybe_unused]] const ssize_t received = ::recv(connection, request, sizeof(request), 0);
      const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n";
      ::send(connection, header.data(), header.size(), MSG_NOSIGNAL);
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!stop_.load() && std::chrono::steady_clock::now() < end) {
        if (::send(connection, "x", 1, MSG_NOSIGNAL) != 1) {
          hungUp_ = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
      lf_closeSocket(connection);
    });
  }
  ~TricklingServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) {
      thread_.join();
    }
    lf_closeSocket(listener_);
  }
  // Waits for the server's end: true when the client hung up first.
  bool clientHungUp() {
    thread_.join();
    return hungUp_.load();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/downloads/dbase.zip"; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> hungUp_{false};
  std::thread thread_;
};

TEST_F(DownloadsTest, TricklingServerEndsAtTheTotalBound) {
  g_downloadTotalSeconds = 2;
  TricklingServer trickle;
  const CurlHandle handle(curl_easy_init());
  EXPECT_FALSE(gf_download(handle.get(), trickle.url(), "dbase.zip", true));
  EXPECT_TRUE(trickle.clientHungUp()) << "the download ran on to the server's end";
}

TEST_F(DownloadsTest, AnExitRequestEndsADownloadUnderWay) {
  // Only the exit can end it within the hang guard: the server holds the
  // download, and the download's own bounds are far off.
  g_downloadLowSpeedSeconds = 600;
  server.stallDownload("dbase.zip");
  std::atomic<bool> ended{false};
  std::thread download([&ended] {
    EXPECT_FALSE(gf_downloadDbase("temp2.xml"));
    ended = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // under way, or not yet begun: both must end
  g_exitInProgress = true;
  for (int waited = 0; !ended.load() && waited < 60000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool endedByTheExit = ended.load();
  g_exitInProgress = false;
  server.stop();  // ends the held download should the exit not have
  download.join();
  EXPECT_TRUE(endedByTheExit);
}

TEST_F(DownloadsTest, SimFolderUrlFollowsTheServedSimulator) {
  MSFS_2020.value = true;
  EXPECT_EQ(gf_serverSimFolderUrl(false), server.downloadsUrl() + "MSFS/");
  MSFS_2020.value = false;
  EXPECT_EQ(gf_serverSimFolderUrl(false), server.downloadsUrl() + "MSFS2024/");
  EXPECT_EQ(gf_serverSimFolderUrl(true), server.downloadsUrl() + "MSFS/");
}

}  // namespace
