#include "airports/addon_airport_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <ios>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "airports/airport_data.h"
#include "airports/airport_archives.h"
#include "airports/package_publishers.h"
#include "airports/scan_log.h"
#include "core/data_folders.h"
#include "core/file_ops.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/text.h"
#include "core/text_files.h"
#include "core/utf.h"
#include "core/xml_util.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"

namespace fs = std::filesystem;

std::atomic<bool> g_airportScanSucceeded{false};
std::atomic<int> g_tbloCount{0};
std::atomic<bool> g_addonFoldersReady{true};

namespace {

constexpr const char* kSimaddon = "simaddon";
constexpr const char* kUnknown = "unknown";

// Writes not held for a scan: one writer at a time for each file, so that
// two threads writing the same airport's file never write it at once.
// Writers of different files go side by side. One of these at a time.
std::array<std::mutex, 64> g_addonWriteMutexes;

std::mutex& lf_writeMutexOf(const fs::path& file) {
  return g_addonWriteMutexes[fs::hash_value(file) % g_addonWriteMutexes.size()];
}

// Link files and TBLO entries are text with a line end (gf_writeTextFile),
// generated airport files their bytes as they are (gf_writeXmlFileText).
bool lf_isTextFile(AddonFileWrite::Kind kind) { return kind != AddonFileWrite::Kind::kAirportFile; }

bool lf_writeNow(const AddonFileWrite& write) {
  return lf_isTextFile(write.kind) ? gf_writeTextFile(write.text, write.file, true)
                                   : gf_writeXmlFileText(write.text, write.file);
}

// The content in a temporary file of its own beside the target: the file's
// name with a number no other write of the process gets, so that two tasks
// writing the same airport's file never share one. Empty when it could not
// be written.
AddonTemporary lf_writeTemporary(const AddonFileWrite& write) {
  static std::atomic<unsigned long> next{0};
  fs::path temporary = write.file;
  temporary += fmt::format(".{}.tmp", next++);
  const bool text = lf_isTextFile(write.kind);
  const std::error_code error =
      gf_writeTemporaryFile(temporary, text ? std::ios::out : std::ios::binary, [&write, text](std::ostream& out) {
        out.write(write.text.data(), static_cast<std::streamsize>(write.text.size()));
        if (text) {
          out << '\n';
        }
      });
  return error ? AddonTemporary() : AddonTemporary(std::move(temporary));
}

// Held for the scan when the thread holds its writes, else written now.
void lf_write(AddonFileWrite::Kind kind, fs::path file, std::string text) {
  AddonFileWrite write;
  write.kind = kind;
  write.file = std::move(file);
  write.text = std::move(text);
  std::vector<AddonFileWrite>* held = HeldAddonWrites::current();
  if (held == nullptr) {
    gf_applyAddonWrite(std::move(write));
    return;
  }
  if (g_addonFoldersReady) {
    write.temporary = lf_writeTemporary(write);
  }
  if (const std::vector<std::string>* lines = HeldScanLogLines::current()) {
    write.scanLogLinesBefore = lines->size();
  }
  if (const std::vector<std::string>* lines = HeldLogLines::current()) {
    write.logLinesBefore = lines->size();
  }
  held->push_back(std::move(write));
}

// A code that names a file of its own in our folders: the data base's codes
// are outside input, and a separator or a dot name would leave the folder.
bool lf_isPlainFileName(const std::string& code) {
  return !code.empty() && code != "." && code != ".." && code.find_first_of("/\\:") == std::string::npos;
}

void lf_createFolder(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) {
    return;
  }
  fs::create_directories(folder, error);
  if (error) {
    throw fs::filesystem_error("create_directory", folder, error);
  }
}

bool lf_linkSimaddon(const std::string& icao) {
  const std::optional<std::string> archivePath = gf_simaddonArchivePath(icao);
  if (!archivePath) {
    gf_addScanLogLine(fmt::format("{} does not exist as simaddon", icao));
    return false;
  }
  lf_write(AddonFileWrite::Kind::kLink, g_mySimaddonFolder / gf_icaoTxtPath(icao), *archivePath);
  gf_addScanLogLine(fmt::format("{} airport {} linked to {}", kSimaddon, icao, *archivePath));
  return true;
}

bool lf_linkThirdparty(const std::string& publisher, const std::string& icao, int& archivedCount) {
  const std::optional<std::string> archivePath = gf_thirdpartyArchivePath(publisher, icao, archivedCount);
  if (!archivePath) {
    gf_addScanLogLine(fmt::format("thirdparty {} {} does not exist", publisher, icao));
    return false;
  }
  lf_write(AddonFileWrite::Kind::kLink, g_myThirdpartyFolder / gf_icaoTxtPath(icao), *archivePath);
  gf_addScanLogLine(fmt::format("thirdparty airport {} linked to {}", icao, *archivePath));
  return true;
}

// The ICAO code of a not recognised airport: its file name, the title of
// its package's manifest, or a -code- in its path; empty when none fits.
std::string lf_notRecognisedIcao(const fs::path& bglPath, const std::string& pathText) {
  const std::string stem = gf_upperAscii(gf_pathToUtf8(bglPath.stem()));
  if (stem.size() == 4 && gf_findAirport(stem)) {
    gf_addScanLogLine(fmt::format("Not recognised airport has ICAO code \"{}\" as BGL stem", stem));
    return stem;
  }
  const std::optional<ManifestInfo> manifest = gf_searchManifest(pathText);
  if (!manifest) {
    return {};
  }
  for (const Airport& airport : g_airports) {
    if (!airport.code.empty() && manifest->title.compare(0, airport.code.size(), airport.code) == 0) {
      gf_addScanLogLine(fmt::format("Not recognised airport has ICAO \"{}\" in title \"{}\" of manifest",
                                    airport.code, manifest->title));
      return airport.code;
    }
  }
  for (const Airport& airport : g_airports) {
    if (gf_inAirportList(pathText, airport)) {
      gf_addScanLogLine(
          fmt::format("Not recognised airport has ICAO \"{}\" in BGL path \"{}\"", airport.code, pathText));
      return airport.code;
    }
  }
  gf_addScanLogLine(fmt::format("==================> Not recognised airport lost ... \"{}\"", pathText));
  return {};
}

}  // namespace

AddonTemporary& AddonTemporary::operator=(AddonTemporary&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

std::error_code AddonTemporary::renameOver(const fs::path& file) {
  return gf_renameOver(std::exchange(path_, {}), file);
}

void AddonTemporary::remove() {
  if (!path_.empty()) {
    std::error_code ignored;
    fs::remove(std::exchange(path_, {}), ignored);
  }
}

void gf_applyAddonWrite(AddonFileWrite write) {
  const std::lock_guard<std::mutex> lock(lf_writeMutexOf(write.file));
  // A failed rename leaves the old file: written again, it reports its failure.
  const bool written = (!write.temporary.empty() && !write.temporary.renameOver(write.file)) || lf_writeNow(write);
  switch (write.kind) {
    case AddonFileWrite::Kind::kLink:
      g_airportScanSucceeded = true;
      return;
    case AddonFileWrite::Kind::kAirportFile:
      if (written) {
        g_airportScanSucceeded = true;
      } else {
        gf_addScanLogLine(fmt::format("{}Generating {} did not succeed", "===> ", gf_pathToUtf8(write.file)));
      }
      return;
    case AddonFileWrite::Kind::kTbloEntry:
      ++g_tbloCount;
      return;
  }
}

std::optional<std::string> gf_simaddonArchivePath(const std::string& icao) {
  if (!g_dbSimAddons20.contains(icao)) {
    return std::nullopt;
  }
  return fmt::format("archive/{}/{}.xml", kSimaddon, icao);
}

std::optional<std::string> gf_thirdpartyArchivePath(const std::string& publisher, const std::string& icao,
                                                    int& archivedCount) {
  std::string escaped;
  for (const char c : publisher) {
    escaped += c == ' ' ? std::string("%20") : std::string(1, c);
  }
  const std::vector<ThirdPartyEntry>& entries = MSFS_2020.value ? g_dbThirdParties20 : g_dbThirdParties24;
  const gf_readPrefixedNumber readCount{publisher, icao, archivedCount};
  for (const ThirdPartyEntry& entry : entries) {
    if (entry.publisher == publisher && std::any_of(entry.airports.begin(), entry.airports.end(), readCount)) {
      return fmt::format("archive/thirdparty/{}/{}.xml", escaped, icao);
    }
  }
  return std::nullopt;
}

bool Apf::linkArchived(const std::string& bglPath, int& archivedCount) {
  BGLpath = bglPath;
  PublisherInfo found = gf_findPublisher(BGLpath);
  publisher = std::move(found.publisher);
  manufacturer = std::move(found.manufacturer);
  creator = std::move(found.creator);
  title = std::move(found.title);
  archivedCount = 0;
  if (publisher == kUnknown || !lf_isPlainFileName(name)) {
    return false;
  }
  return publisher == kSimaddon ? lf_linkSimaddon(name) : lf_linkThirdparty(publisher, name, archivedCount);
}

namespace {

// By id, stands of the same id in their order. The order is found on keys
// of each id's first eight bytes (gf_leadingBytesKey; equal heads compare
// the whole ids), and the stands are then moved into their places in the
// vector, cycle by cycle of the order: sorting the stands themselves moved
// each of them (with its options, tracks and texts) many times over, and a
// new vector of them (for a large airport fresh memory from the system)
// cost more than the sort.
void lf_sortStandsById(std::vector<Stand>& stands) {
  struct Key {
    std::uint64_t head = 0;
    std::size_t index = 0;
  };
  std::vector<Key> keys(stands.size());
  for (std::size_t i = 0; i < stands.size(); ++i) {
    keys[i] = {gf_leadingBytesKey(stands[i].id), i};
  }
  std::stable_sort(keys.begin(), keys.end(), [&stands](const Key& a, const Key& b) {
    return a.head != b.head ? a.head < b.head : stands[a.index].id < stands[b.index].id;
  });
  // A key's index becomes its own once its stand is in place; the stand
  // that goes next in the cycle is fetched ahead.
  for (std::size_t start = 0; start < stands.size(); ++start) {
    if (keys[start].index == start) {
      continue;
    }
    Stand held = std::move(stands[start]);
    std::size_t at = start;
    for (;;) {
      const std::size_t from = keys[at].index;
      keys[at].index = at;
      if (from == start) {
        stands[at] = std::move(held);
        break;
      }
      __builtin_prefetch(&stands[keys[from].index]);
      stands[at] = std::move(stands[from]);
      at = from;
    }
  }
}

}  // namespace

void gf_generateAirportFile(Apf& apf, int helipads) {
  if (apf.stands.empty() || !lf_isPlainFileName(apf.name)) {
    return;
  }
  const fs::path& folder = apf.publisher == kSimaddon ? g_mySimaddonFolder : g_myThirdpartyFolder;
  const std::string fileName = gf_pathToUtf8(gf_icaoXmlPath(apf.name));
  const std::size_t count = apf.stands.size();
  std::string line = fmt::format("Generated {}: {} position{}", fileName, count, count >= 2 ? "s" : "");
  if (helipads > 0) {
    line += fmt::format(", of which {} helipad{}", helipads, gf_pluralS(helipads));
  }
  gf_addScanLogLine(std::move(line));
  lf_sortStandsById(apf.stands);
  const fs::path file = folder / gf_icaoXmlPath(apf.name);
  // Made on the task; the scan's own thread only writes the text.
  std::string text = apf.generatedFileText();
  lf_createFolder(folder);
  lf_write(AddonFileWrite::Kind::kAirportFile, file, std::move(text));
}

void gf_notRecognisedAirport(const fs::path& bglPath) {
  const std::string pathText = gf_pathToUtf8(bglPath);
  gf_addScanLogLine(fmt::format("\n==> Not recognised airport {}", pathText));
  const std::string icao = lf_notRecognisedIcao(bglPath, pathText);
  if (icao.empty()) {
    return;
  }
  Apf apf;
  apf.name = icao;
  int archivedCount = 0;
  if (apf.linkArchived(pathText, archivedCount) || apf.publisher == kSimaddon || !lf_isPlainFileName(icao)) {
    return;
  }
  const std::string fileName = gf_pathToUtf8(gf_icaoXmlPath(icao));
  lf_createFolder(g_tbloFolder);
  // Plain text despite its name: the offline learners take it as is.
  lf_write(AddonFileWrite::Kind::kTbloEntry, g_tbloFolder / fileName,
           fmt::format("{}\n{} by {}, title: {} crea: {} manu: {}", pathText, icao, apf.publisher, apf.title,
                       apf.creator, apf.manufacturer));
  gf_addScanLogLine(fmt::format("==> TBLO entry {} created ", fileName));
}

void gf_clearAirportScanSucceeded() { g_airportScanSucceeded = false; }
