#include "core/downloads.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "core/data_folders.h"
#include "core/exceptions.h"
#include "core/file_ops.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/service_hosts.h"
#include "core/sha256.h"
#include "core/text.h"
#include "core/text_files.h"
#include "core/utf.h"
#include "core/window_state.h"
#include "core/zip_archive.h"

namespace fs = std::filesystem;

std::atomic<long> g_downloadConnectSeconds{30};
std::atomic<long> g_downloadLowSpeedSeconds{60};
// The installer is the largest file: tens of MB within 10 minutes.
std::atomic<long> g_downloadTotalSeconds{600};

namespace {

// The handles not lent now. Made once and never destroyed (see
// KeptDownloadHandle); the handles stay reachable from it to the end.
struct KeptHandles {
  std::mutex mutex;
  std::vector<CURL*> free;
};

KeptHandles& lf_keptHandles() {
  static KeptHandles& kept = *new KeptHandles;
  return kept;
}

}  // namespace

KeptDownloadHandle::KeptDownloadHandle() : handle_(nullptr) {
  KeptHandles& kept = lf_keptHandles();
  {
    const std::lock_guard lock(kept.mutex);
    if (!kept.free.empty()) {
      handle_ = kept.free.back();
      kept.free.pop_back();
      return;
    }
  }
  handle_ = curl_easy_init();
}

KeptDownloadHandle::~KeptDownloadHandle() {
  if (handle_ == nullptr) {
    return;
  }
  KeptHandles& kept = lf_keptHandles();
  try {
    const std::lock_guard lock(kept.mutex);
    kept.free.push_back(handle_);
  } catch (...) {
    curl_easy_cleanup(handle_);  // no room to keep it
  }
}

namespace {

// libcurl calls it about once a second while a transfer waits, and more
// often while data flows; a non-zero result ends the transfer. A download
// runs on the start-up worker, which the exit waits for.
int lf_endOnExit(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return g_exitInProgress.load() || g_userClosed.load() ? 1 : 0;
}

}  // namespace

std::size_t gf_curlWriteCallback(char* data, std::size_t size, std::size_t count, void* file) {
  auto* out = static_cast<std::ofstream*>(file);
  out->write(data, static_cast<std::streamsize>(size * count));
  return *out ? count : 0;
}

namespace {

// The target of a download, opened only when the first bytes arrive, so
// that a download that fails before any (no connection, a time-out, an
// HTTP error) makes no file and leaves one that was there as it was; the
// add-on scan's stock-file tests mostly fail so, by the hundred, and each
// file made and removed takes the working folder's lock.
class DownloadTarget {
 public:
  DownloadTarget(const fs::path& path, bool binary) : path_(path), binary_(binary) {}

  // Opens (truncates) the file on the first call; false, once logged, when
  // it cannot be opened.
  bool open() {
    if (!tried_) {
      tried_ = true;
      file_.open(path_, binary_ ? std::ios::out | std::ios::trunc | std::ios::binary : std::ios::out | std::ios::trunc);
      if (!file_) {
        gf_logString(fmt::format("could not open output file: {}", gf_pathToUtf8(path_)));
      }
    }
    return file_.is_open();
  }
  std::ofstream& file() { return file_; }
  // Closes the file; false when its last bytes could not be written (a full
  // disk shows here at the latest).
  bool close() {
    file_.close();
    return !file_.fail();
  }
  // An exception of the write function, which must not cross libcurl.
  std::exception_ptr failure;

 private:
  const fs::path& path_;
  bool binary_;
  bool tried_ = false;
  std::ofstream file_;
};

std::size_t lf_writeToTarget(char* data, std::size_t size, std::size_t count, void* target) {
  auto* out = static_cast<DownloadTarget*>(target);
  try {
    if (!out->open()) {
      return 0;
    }
  } catch (...) {
    out->failure = std::current_exception();
    return 0;
  }
  return gf_curlWriteCallback(data, size, count, &out->file());
}

}  // namespace

bool gf_download(CURL* handle, std::string_view url, const fs::path& target, bool binary) {
  if (handle == nullptr) {
    return false;
  }
  try {
    DownloadTarget file(target, binary);
    const std::string address(url);
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "HLCR");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, lf_writeToTarget);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &file);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    // A server that accepts the connection and then stalls must not hold the
    // start-up for ever.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, g_downloadConnectSeconds.load());
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, g_downloadLowSpeedSeconds.load());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, g_downloadTotalSeconds.load());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, lf_endOnExit);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    const CURLcode result = curl_easy_perform(handle);
    if (file.failure) {
      std::rethrow_exception(file.failure);
    }
    // An empty file is still a file: its target is made now.
    return result == CURLE_OK && file.open() && file.close();
  } catch (const std::exception& e) {
    gf_logString(fmt::format("downloader exception: \"{}\", {} => {}", e.what(), url, gf_pathToUtf8(target)));
    return false;
  }
}

namespace {

CurlHandle lf_newHandle() { return CurlHandle(curl_easy_init()); }

// The first line of the version file at `url` ("" when it has none); no
// result when the download failed.
std::optional<std::string> lf_fetchVersionLine(CURL* handle, std::string_view url) {
  if (!gf_download(handle, url, g_versionFilePath, false)) {
    gf_logError(fmt::format("downloading \"{}\" failed", url));
    return std::nullopt;
  }
  std::ifstream in;
  if (!gf_openInputFile(in, g_versionFilePath)) {
    return std::string();
  }
  const std::vector<std::string> lines = gf_readLines(in);
  in.close();
  gf_removeIfExists(g_versionFilePath);
  return lines.empty() ? std::string() : lines.front();
}

// The installer's published digest: a "sha256" member of the one-line JSON
// form of release/version.json.
std::string lf_publishedSha256(const std::string& versionLine) {
  const nlohmann::json object = nlohmann::json::parse(versionLine, nullptr, false);
  if (object.is_object() && object.contains("sha256") && object["sha256"].is_string()) {
    return object["sha256"].get<std::string>();
  }
  return {};
}

// Streams one archive entry into install_new_version.exe; a failed or
// partial write leaves no file behind.
bool lf_unzipInstallerEntry(const std::string& archiveName, const ZipEntry& entry) {
  gf_removeIfExists(g_installerExePath);
  std::ofstream out(g_installerExePath, std::ios::out | std::ios::trunc | std::ios::binary);
  const int code = out ? entry.readContent(out, ZipEntry::kDefaultChunkSize) : -1;
  out.close();
  if (code != 0 || !out) {
    gf_logError(fmt::format("unzipping error code : {}", code));
    gf_removeIfExists(g_installerExePath);
    return false;
  }
  gf_logString(fmt::format("{} unzipped to {}", archiveName, gf_pathToUtf8(g_installerExePath)));
  return true;
}

// The installer is announced only when the entry that remains was written
// whole and, where the server publishes one, matches its digest.
bool lf_downloadInstaller(const Version& version, const std::string& expectedSha256) {
  const std::string archiveName = fmt::format("setup_{}_d_v{}.zip", "HLCR", version.toString());
  CurlHandle handle = lf_newHandle();
  bool written = false;
  if (gf_download(handle.get(), gf_downloadBaseUrl() + "release/" + archiveName, archiveName, true)) {
    gf_logString(fmt::format("downloaded {}", archiveName));
    ZipArchive archive(archiveName, "");
    if (archive.open(ZipArchive::ReadOnly, false)) {
      for (const ZipEntry& entry : archive.getEntries()) {
        if (entry.isFile()) {
          written = lf_unzipInstallerEntry(archiveName, entry);
        }
      }
      archive.close();
    } else {
      gf_logError(fmt::format("could not open {}", archiveName));
    }
  } else {
    g_mainWindow.setInfo(fmt::format("Downloading program installer file version {} failed", version.toString()),
                         true);
  }
  if (written && !expectedSha256.empty()) {
    const std::optional<std::string> actual = gf_sha256FileHex(g_installerExePath);
    if (!actual || *actual != gf_lowerAscii(expectedSha256)) {
      gf_logError(fmt::format("{} does not match the published sha256 of version {}, removed",
                              gf_pathToUtf8(g_installerExePath), version.toString()));
      gf_removeIfExists(g_installerExePath);
      written = false;
    }
  }
  gf_removeIfExists(archiveName);
  return written;
}

// One entry of the add-on data archive: file entries become stem + ".txt" in
// airports/my_simaddon, whatever folders or extension the entry had, so no
// entry name can write outside that folder.
void lf_unzipSimaddonEntry(int& counter, const ZipEntry& entry) {
  const std::string& name = entry.getName();
  if (name.empty() || name.back() == '/') {
    return;
  }
  const std::size_t slash = name.find_last_of("/\\");
  const std::string element = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::string stem = gf_pathToUtf8(gf_utf8ToPath(element).stem());
  if (stem.empty() || stem == "." || stem == "..") {
    return;
  }
  ++counter;
  gf_writeTextFile(entry.readAsText(), g_mySimaddonFolder / gf_utf8ToPath(stem + ".txt"), false);
}

// Downloads `archiveName` from the server's base folder and writes its file
// entries, read as text, over `target`; `written`, when given, receives the
// text of the last entry whose write succeeded, which is what `target` then
// holds (none when no write succeeded).
bool lf_downloadTextArchive(const std::string& archiveName, const fs::path& target, std::string_view downloadError,
                            std::string_view unzipError, std::optional<std::string>* written) {
  CurlHandle handle = lf_newHandle();
  bool result = false;
  if (!gf_download(handle.get(), gf_downloadBaseUrl() + archiveName, archiveName, true)) {
    gf_logError(downloadError);
  } else {
    ZipArchive archive(archiveName, "");
    if (archive.open(ZipArchive::ReadOnly, false)) {
      for (const ZipEntry& entry : archive.getEntries()) {
        if (!entry.isFile()) {
          continue;
        }
        std::string text = entry.readAsText();
        if (gf_writeTextFile(text, target, false) && written != nullptr) {
          *written = std::move(text);
        }
      }
      archive.close();
      result = true;
    } else {
      gf_removeIfExists(target);
      gf_logError(unzipError);
    }
  }
  gf_removeIfExists(archiveName);
  return result;
}

}  // namespace

Version gf_fetchVersion(CURL* handle, std::string_view url) {
  return Version::parse(lf_fetchVersionLine(handle, url).value_or(std::string()));
}

std::string gf_serverSimFolderUrl(bool msfs2020Folder) {
  return gf_downloadBaseUrl() + (MSFS_2020.value || msfs2020Folder ? "MSFS/" : "MSFS2024/");
}

void gf_checkProgramUpdate() {
  std::string versionLine;
  {
    CurlHandle handle = lf_newHandle();
    versionLine = lf_fetchVersionLine(handle.get(), gf_downloadBaseUrl() + "release/version.json").value_or("");
  }
  const Version server = Version::parse(versionLine);
  if (server == Version{}) {
    gf_logError("Program Version file not found?");
    return;
  }
  if (!(server > g_programVersion)) {
    return;
  }
  if (lf_downloadInstaller(server, lf_publishedSha256(versionLine))) {
    const fs::path installer = gf_utf8ToPath(PROGRAM_INSTALL_PATH.value()) / g_installerExePath;
    throw hcy::UserErrorException(99, fmt::format("New version {} available. Exit here, and run as administrator:   \"{}\"",
                                                  server.toString(), gf_pathToUtf8(installer)));
  }
  g_mainWindow.setInfo("The downloading/unzipping of the new version failed? Try manually via orvendale website",
                       true);
}

bool gf_updateMySimAddon() {
  CurlHandle handle = lf_newHandle();
  const Version server = gf_fetchVersion(handle.get(), gf_downloadBaseUrl() + "mysimaddon24" + "/version.json");
  if (server == Version{}) {
    gf_logError("No mysimaddon version info found at the HLCR server?");
    return false;
  }
  const std::string archiveName = "my_simaddon2024.zip";
  bool result = false;
  if (server > Version::parse(MYSIMADDON24_VERSION.value()) &&
      gf_download(handle.get(), gf_downloadBaseUrl() + "mysimaddon24/" + archiveName, archiveName, true)) {
    if (fs::exists(g_mySimaddonFolder)) {
      gf_removeAllFiles(g_mySimaddonFolder);
    } else {
      fs::create_directory(g_mySimaddonFolder);
    }
    ZipArchive archive(archiveName, "");
    if (archive.open(ZipArchive::ReadOnly, false)) {
      int counter = 0;
      for (const ZipEntry& entry : archive.getEntries()) {
        lf_unzipSimaddonEntry(counter, entry);
      }
      archive.close();
      g_mainWindow.setInfo(fmt::format("{} unzipped {} files", archiveName, counter), true);
      MYSIMADDON24_VERSION.set(server.toString());
      g_mainWindow.setInfo(fmt::format("mysimaddon has been updated to version {}", server.toString()), true);
      result = true;
    } else {
      gf_logError(fmt::format("could not open {}", archiveName));
    }
  }
  handle.reset();
  gf_removeIfExists(archiveName);
  return result;
}

bool gf_downloadDbase(const fs::path& target, std::optional<std::string>* written) {
  return lf_downloadTextArchive("dbase.zip", target, "downloading dbase failed?", "unzipping dbase failed?", written);
}

bool gf_downloadAigRegcodes(const fs::path& target) {
  return lf_downloadTextArchive("AIG-regcodes.zip", target, "downloading AIG-regcodes failed?",
                                "unzipping AIG-regcodes failed?", nullptr);
}
