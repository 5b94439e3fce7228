// Downloads from the maker's server: version files, the program installer,
// the MSFS 2024 add-on airport data, the aircraft data base and the
// registration codes.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/version.h"

// Gives an easy handle back to libcurl when its scope ends.
struct gf_curlCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, gf_curlCleanup>;

// An easy handle lent to one download at a time from handles kept for the
// process's life, for downloads from one server in a row: the add-on scan's
// stock-file tests ask the maker's server hundreds of times, and a kept
// handle keeps its connection to it. Each download of gf_download sets all
// it uses, so a handle needs no reset. The kept handles are never cleaned
// up: cleaned up when a thread ended, a handle on Windows came after
// libcurl's global cleanup at the program's exit.
class KeptDownloadHandle {
 public:
  KeptDownloadHandle();   // a free kept handle, or a new one
  ~KeptDownloadHandle();  // kept again for the next download
  KeptDownloadHandle(const KeptDownloadHandle&) = delete;
  KeptDownloadHandle& operator=(const KeptDownloadHandle&) = delete;

  CURL* get() const { return handle_; }  // null when libcurl could not make one

 private:
  CURL* handle_;
};

// Every download ends, as a failure when the server does not answer within
// the connect bound, sends less than one byte a second for the speed bound,
// or has not sent the whole file within the total bound (a server that
// trickles). Real seconds; tests lower them. Before any bound is hit, a
// download ends within a second of an exit request.
extern std::atomic<long> g_downloadConnectSeconds;
extern std::atomic<long> g_downloadLowSpeedSeconds;
extern std::atomic<long> g_downloadTotalSeconds;

// Writes a received block into the open file (a std::ofstream); libcurl's
// write function of gf_download.
std::size_t gf_curlWriteCallback(char* data, std::size_t size, std::size_t count, void* file);

// Fetches `url` into `target` ("wb" when binary, else text mode); true when
// the whole transfer ended without error (HTTP 400 and above fail). The
// target is opened when the first bytes arrive, or at the end of a transfer
// of no bytes: a download that fails before any bytes arrive makes no file
// (and leaves one that was there as it was).
bool gf_download(CURL* handle, std::string_view url, const std::filesystem::path& target, bool binary);

// The version in the first line of the version file at `url`; 0.0.0 when
// there is none.
Version gf_fetchVersion(CURL* handle, std::string_view url);

// The download base URL followed by "MSFS/" when MSFS_2020 is on or
// `msfs2020Folder` is set, else "MSFS2024/".
std::string gf_serverSimFolderUrl(bool msfs2020Folder);

// Looks for a newer program version; when its installer was unpacked, ends
// the start-up with user error 99 naming install_new_version.exe.
void gf_checkProgramUpdate();

// Fetches newer MSFS 2024 add-on airport data into airports/my_simaddon;
// true when new data was unpacked.
bool gf_updateMySimAddon();

// Download the archive and unpack its file entries as text into `target`.
// For the data base, `written` (when given) receives the text `target` was
// last written with, so that it can be read without reading the file back;
// none when no write succeeded.
bool gf_downloadDbase(const std::filesystem::path& target, std::optional<std::string>* written = nullptr);
bool gf_downloadAigRegcodes(const std::filesystem::path& target);
