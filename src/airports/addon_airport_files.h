// What an airport decoded from an installed add-on airport becomes in the
// program's own airport folders: a link file naming the maker's archived
// file of the airport, a file generated from the decoded stands, or, for an
// airport the MSFS 2024 decoder cannot read, a TBLO entry that names it for
// offline learning.
//
// Runs on the add-on scan's tasks, several at once. The publisher look-up
// only reads (the data base, the packages' manifests); the files are written
// by the scan's own thread when it takes each BGL file's results in walk
// order (HeldAddonWrites), and one at a time for each file otherwise.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "airports/airport_files.h"
#include "core/held_lines.h"

// Set once any airport was linked or any file generated; cleared only when
// the served simulator is switched.
extern std::atomic<bool> g_airportScanSucceeded;
// TBLO entries of the scan, shown by the main window.
extern std::atomic<int> g_tbloCount;

// Set while no emptying of the generated-files folders (an earlier scan's
// files going) is under way; cleared by the scan while one is.
extern std::atomic<bool> g_addonFoldersReady;

// A temporary file that a decoding task wrote for a held write, beside the
// file it is to replace; removed when it goes without having been renamed
// over that file, so that a write never applied leaves nothing behind.
class AddonTemporary {
 public:
  AddonTemporary() = default;
  explicit AddonTemporary(std::filesystem::path path) : path_(std::move(path)) {}
  AddonTemporary(AddonTemporary&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  AddonTemporary& operator=(AddonTemporary&& other) noexcept;
  AddonTemporary(const AddonTemporary&) = delete;
  AddonTemporary& operator=(const AddonTemporary&) = delete;
  ~AddonTemporary() { remove(); }

  bool empty() const { return path_.empty(); }
  // Renames it over `file` (gf_renameOver); afterwards it is gone either way.
  std::error_code renameOver(const std::filesystem::path& file);

 private:
  void remove();
  std::filesystem::path path_;
};

// One file written for a decoded airport.
struct AddonFileWrite {
  enum class Kind {
    kLink,         // a link file: the airport counts as found
    kAirportFile,  // a generated airport file: found once written
    kTbloEntry,    // a TBLO entry: counted in g_tbloCount
  };
  Kind kind = Kind::kLink;
  std::filesystem::path file;
  std::string text;  // the whole content, without the line end a text file gets
  // The place of the write among the task's held lines: the scan-log lines
  // and the log lines that the task added before it.
  std::size_t scanLogLinesBefore = 0;
  std::size_t logLinesBefore = 0;
  // The content in a temporary file already, written by the task; empty
  // when the scan's thread writes `text` itself.
  AddonTemporary temporary;
};
// While one lives on a thread (a decoding task of the scan), that thread's
// writes go into it instead, with their place among its held lines; the scan
// applies them when it takes the BGL file's results. So a file decoded
// beyond a walk error or an exit leaves no file behind, and of two packages
// that hold one airport the later one in the walk writes last, as on one
// thread, whichever is decoded first. The task writes each content to a
// temporary file of its own beside the target (a name no other write
// shares), so that applying it is a rename; while the folders are being
// emptied (g_addonFoldersReady cleared), and where the temporary file cannot
// be written, the content stays in memory for the scan's thread to write.
using HeldAddonWrites = LineHold<struct AddonWritesTag, AddonFileWrite>;
// Writes the file (renames its temporary file over it, or writes it through
// a temporary file of its own when there is none or the rename fails) and
// sets what its kind tells: g_airportScanSucceeded, g_tbloCount, or the
// scan-log line of a generated file that could not be written.
void gf_applyAddonWrite(AddonFileWrite write);

// archive/simaddon/<ICAO>.xml.
std::optional<std::string> gf_simaddonArchivePath(const std::string& icao);
// archive/thirdparty/<publisher, blanks as %20>/<ICAO>.xml, when the data
// base lists the airport for the publisher; `archivedCount` from its item.
std::optional<std::string> gf_thirdpartyArchivePath(const std::string& publisher, const std::string& icao,
                                                    int& archivedCount);

// Writes <ICAO>.xml of the decoded stands into my_simaddon (publisher
// "simaddon") or my_thirdparty; nothing for an airport without stands.
// A folder that cannot be created throws.
void gf_generateAirportFile(Apf& apf, int helipads);

// A BGL file that MSFS 2024 keeps in a form the decoder cannot read: finds
// its ICAO code and, unless the archive holds the airport, writes its TBLO
// entry.
void gf_notRecognisedAirport(const std::filesystem::path& bglPath);

// The served simulator was switched: no airport of the new one is linked or
// generated yet. Any thread.
void gf_clearAirportScanSucceeded();
