#include "liveries/registration_codes.h"

#include <fmt/format.h>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "core/data_folders.h"
#include "core/downloads.h"
#include "core/flat_index.h"
#include "core/file_ops.h"
#include "core/log.h"
#include "core/text.h"
#include "core/text_files.h"
#include "core/thread_role.h"
#include "core/utf.h"
#include "core/window_state.h"
#include "core/xml_util.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/liveries_scanned.h"
#include "liveries/livery_index.h"
#include "liveries/livery_record.h"

namespace fs = std::filesystem;

FlatStringMap<std::string_view> g_regcodeLiveries;
std::vector<std::string_view> g_specialLiveries;
std::vector<std::string> g_dontUseTitles;

bool gf_isDontUseTitle(const std::string& title) {
  return std::find(g_dontUseTitles.begin(), g_dontUseTitles.end(), title) != g_dontUseTitles.end();
}
std::vector<std::string> g_regcodeMessages;

namespace {

// Registrations are at most 12 characters; of a livery with several, each
// must also have at least 3.
constexpr std::size_t kMaxRegcodeLength = 12;
constexpr std::size_t kMinRegcodeLength = 3;
// How many codes ahead of the one bound the merge fetches a slot.
constexpr std::size_t kCodesFetchedAhead = 16;

std::vector<std::string> lf_toVector(std::list<std::string>&& codes) {
  return {std::make_move_iterator(codes.begin()), std::make_move_iterator(codes.end())};
}

// The attributes of a <livery> of AIG-regcodes.xml.
constexpr std::array<std::string_view, 3> kAigAttributes{"title", "reg", "special"};

// The codes of a line with two or more: those of 3 to 12 characters, each
// other one reported.
struct lf_joinValidRegcodes {
  const std::string& path;
  bool& result;

  std::vector<std::string> operator()(const std::list<std::string>& codes) const {
    std::string joined;
    for (const std::string& code : codes) {
      if (code.size() >= kMinRegcodeLength && code.size() <= kMaxRegcodeLength) {
        joined += code + ",";
      } else {
        gf_logError(fmt::format("wrong regcode length \"{}\" in {}", code, path));
        result = false;
      }
    }
    if (!joined.empty()) {
      joined.pop_back();
    }
    return lf_toVector(gf_splitCommaSortedUnique(joined));
  }
};

// One line of a registration code text file: "title", "title;codes" or
// "title;codes;#".
struct lf_parseRegcodeLine {
  std::string path;
  std::vector<RegcodeEntry>& list;
  bool& result;

  void operator()(const std::string& line) const {
    const std::vector<std::string> fields = gf_splitSemicolonTrim(line);
    if (fields.empty()) {
      return;
    }
    if (fields.size() > 3) {
      gf_logError(fmt::format("{}: wrong format \"{}\"", path, line));
      result = false;
      return;
    }
    const std::string& title = fields[0];
    if (fields.size() == 1) {
      if (!title.empty()) {
        list.push_back(RegcodeEntry{title, {}, false});
      }
      return;
    }
    const std::string& codesField = fields[1];
    std::list<std::string> codes = gf_splitCommaSortedUnique(codesField);
    if (codes.empty()) {
      return;
    }
    if (codes.size() == 1) {
      if (codesField.size() > kMaxRegcodeLength) {
        gf_logError(fmt::format("wrong regcode length \"{}\" in {}", codesField, path));
        result = false;
        return;
      }
      // A registration of its own is one aircraft's livery: special.
      list.push_back(RegcodeEntry{title, lf_toVector(std::move(codes)), true});
      return;
    }
    std::vector<std::string> valid = lf_joinValidRegcodes{path, result}(codes);
    if (valid.empty()) {
      gf_logError(fmt::format("{} ; regs empty? ", path));
      return;
    }
    const bool special = fields.size() == 3 && fields[2] == "#";
    list.push_back(RegcodeEntry{title, std::move(valid), special});
  }
};

// The indexed titles, each the index's own text of it, so that a binding
// refers to the title the index holds. One walk of the index per processing,
// in place of one walk per look-up; on a flat index, as a node per title of
// some 20000 cost more than the look-ups.
class TitleViews {
  auto titleAt() const {
    return [this](std::size_t position) { return titles_[position]; };
  }

 public:
  std::optional<std::string_view> find(std::string_view title) const {
    const std::size_t found = index_.find(title, FlatIndex::hashOf(title), titleAt());
    if (found == FlatIndex::npos) {
      return std::nullopt;
    }
    return titles_[found];
  }

  // Room for `count` titles, so that adding them never rebuilds the index
  // (each rebuild hashes every title added so far once more).
  void reserve(std::size_t count) {
    titles_.reserve(count);
    index_.reserve(count, titles_.size(), titleAt());
  }

  void add(std::string_view title) {
    const std::size_t hash = FlatIndex::hashOf(title);
    if (index_.find(title, hash, titleAt()) == FlatIndex::npos) {
      titles_.push_back(title);
      index_.add(hash, titles_.size() - 1, titleAt());
    }
  }

 private:
  std::vector<std::string_view> titles_;
  FlatIndex index_;
};

TitleViews lf_indexedTitles() {
  TitleViews views;
  std::size_t count = 0;
  for (const auto& [airline, types] : g_liveriesByAirline) {
    for (const auto& [type, candidates] : types) {
      count += candidates.size();
    }
  }
  views.reserve(count);
  for (const auto& [airline, types] : g_liveriesByAirline) {
    for (const auto& [type, candidates] : types) {
      for (const auto& candidate : candidates) {
        views.add(candidate.title);
      }
    }
  }
  return views;
}

void lf_addInlineRegcode(const TitleViews& views, const LiveryData& livery, std::vector<std::string>& clashes) {
  if (livery.atc_id.empty()) {
    return;
  }
  const std::optional<std::string_view> title = views.find(livery.title);
  if (!title) {
    clashes.push_back(fmt::format("==> [{:3} {:4}] {} \"{}\" not available, system error, should not happen?",
                                  livery.airline, livery.type, livery.atc_id, livery.title));
    return;
  }
  const auto [bound, added] = g_regcodeLiveries.emplace(livery.atc_id, *title);
  if (!added && bound->second != *title) {
    clashes.push_back(
        fmt::format("{} \"{}\" => already in use by \"{}\"", livery.atc_id, livery.title, bound->second));
  }
}

// Binds the codes of the entries to their indexed titles; a later binding
// replaces an earlier one.
void lf_mergeRegcodeEntries(const TitleViews& views, const std::vector<RegcodeEntry>& list) {
  std::size_t codeCount = g_regcodeLiveries.size();
  for (const RegcodeEntry& entry : list) {
    codeCount += entry.codes.size();
  }
  g_regcodeLiveries.reserve(codeCount);
  long long added = 0;
  long long replaced = 0;
  long long special = 0;
  // Every code's hash in list order, so that the slot of the code some
  // places ahead is fetched while this one is bound: in a table of
  // megabytes the slot is a miss of the cache, most of a binding's time.
  std::vector<std::size_t> hashes;
  hashes.reserve(codeCount - g_regcodeLiveries.size());
  for (const RegcodeEntry& entry : list) {
    for (const std::string& code : entry.codes) {
      hashes.push_back(FlatStringMap<std::string_view>::hashOf(code));
    }
  }
  std::size_t next = 0;  // the position in `hashes` of the entry's first code
  for (const RegcodeEntry& entry : list) {
    const std::size_t first = next;
    next += entry.codes.size();
    const std::optional<std::string_view> title = views.find(entry.title);
    if (!title) {
      continue;  // not installed
    }
    for (std::size_t n = 0; n < entry.codes.size(); ++n) {
      if (first + n + kCodesFetchedAhead < hashes.size()) {
        g_regcodeLiveries.prefetch(hashes[first + n + kCodesFetchedAhead]);
      }
      const std::string& code = entry.codes[n];
      const auto [bound, isNew] = g_regcodeLiveries.try_emplace_hashed(hashes[first + n], code, *title);
      if (!isNew && bound->second != *title) {
        g_regcodeMessages.push_back(
            fmt::format("   regcode {} for \"{}\", instead of the same for \"{}\"", code, *title, bound->second));
        bound->second = *title;
        ++replaced;
      } else {
        bound->second = *title;
        ++added;
      }
    }
    if (entry.special) {
      g_specialLiveries.push_back(*title);
      ++special;
    }
  }
  std::string summary = fmt::format("{} new regcode{} added", added, gf_pluralS(added));
  if (replaced > 0) {
    summary += fmt::format(", {} regcode{} replaced", replaced, gf_pluralS(replaced));
  }
  if (special > 0) {
    summary += fmt::format(", {} regcode{} defined as special", special, gf_pluralS(special));
  }
  g_regcodeMessages.push_back(std::move(summary));
}

fs::path lf_aigRegcodesPath() { return g_inputFolder / "AIG-regcodes.xml"; }

bool lf_hasUserFiles() { return gf_countFiles(g_myRegcodesFolder) > 0; }

// What becomes of AIG-regcodes.xml once read: copied into its two backups
// and left, or moved into them for a reading that deletes it afterwards
// (saving two copies of some megabytes and a removal).
enum class AigFileAfter { kKept, kMovedIntoBackups };

bool lf_readAigFile(const fs::path& path, std::vector<RegcodeEntry>& list, AigFileAfter after) {
  pugi::xml_document document;
  if (!document.load_file(path.c_str())) {
    gf_logError(fmt::format("Failed to load {}", gf_pathToUtf8(path)));
    return false;
  }
  const pugi::xml_node root = document.child("AIG-regcodes");
  list.reserve(list.size() + static_cast<std::size_t>(std::distance(root.begin(), root.end())));
  std::vector<std::string_view> scrambled;
  for (const pugi::xml_node& livery : root.children("livery")) {
    const auto [titleValue, reg, special] = gf_attributeValues(livery, kAigAttributes);
    const std::string_view title = titleValue == nullptr ? std::string_view() : titleValue;
    if (title.empty()) {
      continue;
    }
    // Sorted as scrambled texts; the plain codes keep that order.
    gf_splitViewsBy(reg == nullptr ? "" : reg, scrambled);
    std::sort(scrambled.begin(), scrambled.end());
    scrambled.erase(std::unique(scrambled.begin(), scrambled.end()), scrambled.end());
    std::vector<std::string> codes;
    codes.reserve(scrambled.size());
    for (const std::string_view code : scrambled) {
      codes.push_back(gf_unscrambleRegcode(code));
    }
    list.push_back(RegcodeEntry{std::string(title), std::move(codes), special != nullptr && gf_isTrueValue(special)});
  }
  if (after == AigFileAfter::kKept) {
    gf_keepTwoBackups(path);
  } else {
    gf_moveIntoBackups(path);
  }
  const auto count = static_cast<long long>(list.size());
  gf_log(fmt::format("{} liverie{} read from {}", count, gf_pluralS(count), gf_pathToUtf8(path)));
  return true;
}

void lf_dontUseTitlesFromAig(const fs::path& path) {
  std::vector<RegcodeEntry> list;
  lf_readAigFile(path, list, AigFileAfter::kMovedIntoBackups);
  long long count = 0;
  for (const RegcodeEntry& entry : list) {
    if (entry.codes.empty()) {
      g_dontUseTitles.push_back(entry.title);
      ++count;
    }
  }
  gf_log(fmt::format("{} don't use title{} read", count, gf_pluralS(count)));
  gf_removeIfExists(path);
}

void lf_dontUseTitlesFromFolder() {
  std::vector<RegcodeEntry> list;
  gf_readRegcodeFolder(g_myRegcodesFolder, list);
  long long count = 0;
  for (const RegcodeEntry& entry : list) {
    if (entry.codes.empty()) {
      g_dontUseTitles.push_back(entry.title);
      ++count;
    }
  }
  gf_log(fmt::format("{} don't use title{} read from files in {}", count, gf_pluralS(count),
                     gf_pathToUtf8(g_myRegcodesFolder)));
}

void lf_processAigRegcodes(const TitleViews& views, const fs::path& path) {
  g_regcodeMessages.push_back("Processing file " + gf_pathToUtf8(path));
  std::vector<RegcodeEntry> list;
  if (!lf_readAigFile(path, list, AigFileAfter::kMovedIntoBackups)) {
    g_regcodeMessages.push_back(fmt::format(
        "There were errors in processing the AIG-regcode file \"{}\", see the Log.txt", gf_pathToUtf8(path)));
  }
  lf_mergeRegcodeEntries(views, list);
}

void lf_processMyRegcodes(const TitleViews& views) {
  if (!lf_hasUserFiles()) {
    return;
  }
  const std::string folder = gf_pathToUtf8(g_myRegcodesFolder);
  g_regcodeMessages.push_back("Processing files in " + folder);
  std::vector<RegcodeEntry> list;
  if (!gf_readRegcodeFolder(g_myRegcodesFolder, list)) {
    g_mainWindow.setInfo(
        fmt::format("There were errors in processing the regcode files in folder \"{}\", see the Log.txt", folder),
        true);
  }
  lf_mergeRegcodeEntries(views, list);
}

}  // namespace

bool gf_readRegcodeFolder(const fs::path& folder, std::vector<RegcodeEntry>& list) {
  bool result = true;
  try {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (!entry.is_regular_file() || !gf_upperEquals(".TXT", gf_pathToUtf8(entry.path().extension()))) {
        continue;
      }
      const std::string path = gf_pathToUtf8(entry.path());
      gf_log(fmt::format("Processing regcodes file \"{}\"", path));
      // A file that cannot be read is an error of the folder, not an empty
      // file: the user's codes in it would be lost without a word.
      std::ifstream in;
      if (!gf_openInputFile(in, entry.path())) {
        throw std::runtime_error(fmt::format("cannot read {}", path));
      }
      std::vector<std::string> lines = gf_readLines(in);
      if (in.bad()) {
        throw std::runtime_error(fmt::format("cannot read {}", path));
      }
      // Editors on Windows like to start a UTF-8 file with a byte-order
      // mark; it is no part of the first title.
      if (!lines.empty() && lines.front().rfind("\xEF\xBB\xBF", 0) == 0) {
        lines.front().erase(0, 3);
      }
      const lf_parseRegcodeLine parse{path, list, result};
      for (const std::string& line : lines) {
        parse(line);
      }
    }
  } catch (const std::exception& e) {
    gf_logError(fmt::format("Error in reading regcode file {}, what: {}", gf_pathToUtf8(folder), e.what()));
    return false;
  }
  const auto count = static_cast<long long>(list.size());
  gf_log(fmt::format("{} liverie{} read", count, gf_pluralS(count)));
  return result;
}

bool gf_readAigRegcodes(const fs::path& path, std::vector<RegcodeEntry>& list) {
  return lf_readAigFile(path, list, AigFileAfter::kKept);
}

void gf_readDontUseTitles() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const fs::path path = lf_aigRegcodesPath();
  if (gf_downloadAigRegcodes(path)) {
    lf_dontUseTitlesFromAig(path);
  } else {
    gf_logError(fmt::format("reading {} failed?", gf_pathToUtf8(path)));
  }
  if (lf_hasUserFiles()) {
    lf_dontUseTitlesFromFolder();
  }
}

namespace {

void lf_addInlineRegcodes(const TitleViews& views) {
  g_regcodeLiveries.reserve(g_regcodeLiveries.size() + g_liveries.size());
  std::vector<std::string> clashes;
  for (const LiveryData& livery : g_liveries) {
    lf_addInlineRegcode(views, livery, clashes);
  }
  if (clashes.empty()) {
    return;
  }
  if (!fs::exists(g_outputErrorsFolder)) {
    fs::create_directories(g_outputErrorsFolder);
  }
  const fs::path report = g_outputErrorsFolder / "InlineRegcodes.txt";
  if (gf_writeLines(clashes, report)) {
    gf_log(fmt::format("{} in-line regcode clashes, see \"{}\"", clashes.size(), gf_pathToUtf8(report)));
  }
}

void lf_processRegcodeFiles(const TitleViews& views) {
  g_regcodeMessages.clear();
  const fs::path path = lf_aigRegcodesPath();
  if (gf_downloadAigRegcodes(path)) {
    lf_processAigRegcodes(views, path);
    gf_removeIfExists(path);
  } else {
    gf_logError("reading AIG-regcodes failed?");
  }
  lf_processMyRegcodes(views);
  const fs::path report = g_outputInfoFolder / "OfflineRegcodes.txt";
  gf_removeIfExists(report);
  if (!g_regcodeMessages.empty()) {
    if (gf_writeLines(g_regcodeMessages, report)) {
      gf_log(fmt::format("Offline regcode files processed, results can be found in \"{}\"", gf_pathToUtf8(report)));
    }
    if (!g_specialLiveries.empty()) {
      gf_log(fmt::format("{} special liveries", g_specialLiveries.size()));
    }
  }
}

}  // namespace

void gf_addInlineRegcodes() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  lf_addInlineRegcodes(lf_indexedTitles());
}

void gf_processRegcodeFiles() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  lf_processRegcodeFiles(lf_indexedTitles());
}

void gf_bindRegcodes() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  const TitleViews views = lf_indexedTitles();
  lf_addInlineRegcodes(views);
  lf_processRegcodeFiles(views);
}
