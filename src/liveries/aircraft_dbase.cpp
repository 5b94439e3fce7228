#include "liveries/aircraft_dbase.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/data_folders.h"
#include "core/downloads.h"
#include "core/exceptions.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/memory_release.h"
#include "core/scan_tasks.h"
#include "core/text.h"
#include "core/utf.h"
#include "liveries/dbase_items.h"

namespace fs = std::filesystem;

DbaseSet g_dbModels;
DbaseSet g_dbHighPerformance;
DbaseSet g_dbHeavy;
DbaseSet g_dbLarge;
DbaseSet g_dbBuzjet;
DbaseSet g_dbRotorcraft;
DbaseSet g_dbCargoTypes;
std::vector<std::vector<std::string>> g_dbSimilarGroups;
DbaseSet g_dbAirlines;
DbaseSet g_dbCargoOperators;
std::vector<std::vector<std::string>> g_dbPublisherGroups;
std::map<std::string, double, std::less<>> g_dbHalfWingspans;
double g_dbMaxHalfWingspan = 0.0;
std::array<double, 6> g_categoryHalfSpans{};
std::unordered_map<std::string, std::string> g_dbModelFixes;
DbaseSet g_dbSimAddons20;
std::vector<ThirdPartyEntry> g_dbThirdParties20;
std::vector<ThirdPartyEntry> g_dbThirdParties24;
RegistrationTable g_dbRegistrations;

namespace {


// The scrambled codes shift every digit and capital along this alphabet by
// an amount that grows with the position in the code; other bytes ('-',
// lower case) pass unchanged, so a code keeps its length and never gains a
// comma or a blank. Airline codes are hex pairs masked per position.
constexpr std::string_view kCodeAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::array<unsigned, 3> kAirlineMask = {0x2A, 0x51, 0x17};

// The position of each byte in kCodeAlphabet, -1 for a byte outside it: a
// table in place of a search per character, as every registration of the
// data base goes through here.
constexpr std::array<int, 256> kAlphabetPositions = [] {
  std::array<int, 256> positions{};
  positions.fill(-1);
  for (std::size_t i = 0; i < kCodeAlphabet.size(); ++i) {
    positions[static_cast<unsigned char>(kCodeAlphabet[i])] = static_cast<int>(i);
  }
  return positions;
}();

std::string lf_unshift(std::string_view code) {
  std::string plain(code);
  constexpr int size = static_cast<int>(kCodeAlphabet.size());
  int shift = 11;  // (11 + 5 * i) % size for the byte at i, kept without a division per byte
  for (char& c : plain) {
    const int at = kAlphabetPositions[static_cast<unsigned char>(c)];
    if (at >= 0) {
      const int moved = at - shift;
      c = kCodeAlphabet[static_cast<std::size_t>(moved < 0 ? moved + size : moved)];
    }
    shift += 5;
    if (shift >= size) {
      shift -= size;
    }
  }
  return plain;
}

bool lf_isTrue(std::string_view value) {
  const char first = value.empty() ? '\0' : value[0];
  return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

[[noreturn]] void lf_throwEmpty(const char* section, const char* item, const char* attribute) {
  throw hcy::UserErrorException(61, fmt::format("In an xml file section {} {} {} is empty ", section, item, attribute));
}

void lf_readDbaseTypeSet(const pugi::xml_document& document, const char* section, DbaseSet& set, const char* item) {
  DbaseSet scrambled;
  gf_readDbaseList(document, section, scrambled, item, "types");
  for (const std::string& code : scrambled) {
    set.insert(gf_unscrambleCode3(code));
  }
}

void lf_readDbaseAirlineSet(const pugi::xml_document& document, const char* section, DbaseSet& set) {
  DbaseSet scrambled;
  gf_readDbaseList(document, section, scrambled, "ICAO", "codes");
  for (const std::string& code : scrambled) {
    set.insert(gf_unscrambleAirline(code));
  }
}

void lf_readSimilarGroups(const pugi::xml_document& document) {
  g_dbSimilarGroups.reserve(64);
  for (const pugi::xml_node& item : document.child("similar_types").children("similar")) {
    std::vector<std::string> group;
    for (const std::string& code : gf_splitBy(item.attribute("types").value())) {
      group.push_back(gf_unscrambleCode3(code));
    }
    std::sort(group.begin(), group.end());
    g_dbSimilarGroups.push_back(std::move(group));
  }
  g_dbSimilarGroups.shrink_to_fit();
}

void lf_buildPublisherGroups(const std::vector<std::string>& names) {
  for (const std::string& text : names) {
    std::vector<std::string> group = gf_splitBy(text);
    group.shrink_to_fit();
    g_dbPublisherGroups.push_back(std::move(group));
  }
  g_dbPublisherGroups.shrink_to_fit();
}

void lf_readPublishers(const pugi::xml_document& document, const fs::path& path) {
  try {
    g_dbPublisherGroups.reserve(640);
    std::vector<std::string> names;
    for (const pugi::xml_node& item : document.child("publishers").children("pub")) {
      names.emplace_back(item.attribute("names").value());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    lf_buildPublisherGroups(names);
  } catch (const std::exception& e) {
    throw hcy::SysErrorException(
        299, fmt::format("exception {} in reading publishers from \"{}\"", e.what(), gf_pathToUtf8(path)));
  }
}

void lf_readWingspans(const pugi::xml_document& document, const fs::path& path) {
  try {
    bool anyValid = false;
    for (const pugi::xml_node& item : document.child("wingspans").children("wingspan")) {
      const std::string type = gf_unscrambleCode3(item.attribute("type").value());
      if (type.empty() || !g_dbModels.contains(type)) {
        gf_logError(fmt::format("wingspan model {} is no valid model, skipped", type));
        continue;
      }
      const double half = std::strtod(item.attribute("meters").value(), nullptr) * 0.5 * kNmPerMetre;
      // A span that is no positive finite number ("nan", "inf", "-30", 0)
      // would make its category's average one too.
      if (!std::isfinite(half) || half <= 0.0) {
        gf_logError(fmt::format("wingspan {} of model {} is no positive number, skipped",
                                item.attribute("meters").value(), type));
        continue;
      }
      g_dbHalfWingspans.emplace(type, half);  // a later entry of the type keeps the first value
      g_dbMaxHalfWingspan = std::max(g_dbMaxHalfWingspan, half);
      anyValid = true;
    }
    if (anyValid) {
      gf_categoryAverageSpans();
    }
  } catch (const std::exception& e) {
    throw hcy::SysErrorException(
        288, fmt::format("exception {} in reading wingspans from \"{}\"", e.what(), gf_pathToUtf8(path)));
  }
}

void lf_readFixes(const pugi::xml_document& document) {
  for (const pugi::xml_node& item : document.child("fixes").children("fx")) {
    const std::string wrong = item.attribute("wro").value();
    const std::string right = item.attribute("cor").value();
    if (right.empty() || !g_dbModels.contains(right)) {
      gf_logError(fmt::format("wrong fix {}->{}, the latter is not a valid model", wrong, right));
      continue;
    }
    if (!g_dbModelFixes.emplace(wrong, right).second) {
      gf_logError(fmt::format("wrong part of fix: \"{}\", already exists, skipped", wrong));
    }
  }
}

void lf_readDbaseThirdParties(const pugi::xml_document& document, const char* section, std::vector<ThirdPartyEntry>& list,
                              const char* item) {
  for (const pugi::xml_node& node : document.child(section).children(item)) {
    list.push_back(ThirdPartyEntry{node.attribute("pub").value(), gf_splitBy(node.attribute("arpts").value())});
  }
}

RegistrationItem lf_registrationItem(const pugi::xml_node& item) {
  RegistrationItem fields;
  for (const pugi::xml_attribute& attribute : item.attributes()) {
    gf_setItemField(fields, attribute.name(), attribute.value());
  }
  return fields;
}

// The items of a share as parsed nodes, read as PlainItems reads the text:
// the reader of a file that is not in the plain form.
class NodeItems {
 public:
  explicit NodeItems(std::span<const pugi::xml_node> nodes) : nodes_(nodes) {}

  ItemStep next(RegistrationItem& item) {
    if (at_ == nodes_.size()) {
      return ItemStep::kEnd;
    }
    item = lf_registrationItem(nodes_[at_++]);
    return ItemStep::kItem;
  }

 private:
  std::span<const pugi::xml_node> nodes_;
  std::size_t at_ = 0;
};

// An airline or operator code that gf_unscrambleAirline reads without an
// error line or an exception: none, or six hex digits.
bool lf_isQuietAirline(std::string_view code) {
  return code.empty() ||
         (code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return gf_hexDigitValue(c) >= 0; }));
}

void lf_logRepeatedRegistration(std::string_view registration) {
  gf_logError(fmt::format("regcode {} already exists", registration));
}

bool lf_isQuietItem(const RegistrationItem& fields) {
  return lf_isQuietAirline(fields.airl) && lf_isQuietAirline(fields.opr);
}

void lf_appendQuietItem(RegistrationTable& table, const RegistrationItem& fields) {
  // An empty code unscrambles to an empty text, no value.
  table.append(RegistrationView{gf_unscrambleRegcode(fields.reg), gf_unscrambleAirline(fields.airl),
                                gf_unscrambleCode3(fields.type), gf_unscrambleAirline(fields.opr),
                                lf_isTrue(fields.cargo)});
}

template <class Items>
void lf_readRegistrationItems(Items items) {
  RegistrationItem fields;
  while (items.next(fields) == ItemStep::kItem) {
    if (lf_isQuietItem(fields)) {
      lf_appendQuietItem(g_dbRegistrations, fields);
      continue;
    }
    // This item logs a line or throws: the items before it go into the
    // table first, so that the error lines keep the order of the file and
    // a failed read keeps every entry before the failure.
    g_dbRegistrations.indexAppended(lf_logRepeatedRegistration);
    const std::string key = gf_unscrambleRegcode(fields.reg);
    const std::string airline = gf_unscrambleAirline(fields.airl);
    const std::string icaoType = gf_unscrambleCode3(fields.type);
    const std::string operatorCode = gf_unscrambleAirline(fields.opr);
    if (!g_dbRegistrations.tryAdd(RegistrationView{key, airline, icaoType, operatorCode, lf_isTrue(fields.cargo)})) {
      lf_logRepeatedRegistration(key);
    }
  }
}

// The data base's 300000 items are read in shares side by side: below this
// many items a share's task and the copy of its entries cost more than
// they save, and more shares than kMostItemShares gain little more.
constexpr std::size_t kItemsPerShare = 25000;
constexpr std::size_t kMostItemShares = 8;
// An item of the plain form takes some 45 bytes of the text: the shares of
// the text are counted from its size.
constexpr std::size_t kBytesPerPlainItem = 45;

std::size_t lf_shareCount(std::size_t items) {
  const std::size_t tasks = static_cast<std::size_t>(std::max(1, g_taskLimit.load()));
  return std::clamp(std::min(items / kItemsPerShare, tasks), std::size_t{1}, kMostItemShares);
}

// What a task read of its share: the entries of the items before the first
// one that would log a line or throw, and the reader standing at that item.
// The rest of the share is read on the main loop, item by item, where its
// lines keep the order of the file; `plain` says whether the reader can, to
// the share's end.
template <class Items>
struct QuietItems {
  RegistrationTable entries;
  Items rest;
  bool plain = true;
};

template <class Items>
QuietItems<Items> lf_readQuietItems(Items items) {
  QuietItems<Items> quiet{{}, items};
  RegistrationItem fields;
  ItemStep step = items.next(fields);
  while (step == ItemStep::kItem && lf_isQuietItem(fields)) {
    lf_appendQuietItem(quiet.entries, fields);
    quiet.rest = items;
    step = items.next(fields);
  }
  // The main loop reads the rest item by item, and can only where the text
  // is plain to the share's end.
  while (step == ItemStep::kItem) {
    step = items.next(fields);
  }
  quiet.plain = step == ItemStep::kEnd;
  return quiet;
}

// No future (an invalid one) when no task slot is free or no task can
// start: the share is then read on the main loop.
template <class Items>
std::future<QuietItems<Items>> lf_startQuietRead(const Items& share) {
  if (!gf_tryTakeTaskSlot()) {
    return {};
  }
  auto task = std::make_shared<std::packaged_task<QuietItems<Items>()>>([share] {
    const TaskDoneGuard done;
    return lf_readQuietItems(share);
  });
  std::future<QuietItems<Items>> result = task->get_future();
  try {
    gf_startScanTask([task] { (*task)(); });
  } catch (const std::system_error&) {
    gf_taskDone();  // the slot of the task that never ran
    return {};
  }
  return result;
}

template <class Items>
std::optional<QuietItems<Items>> lf_takeQuietItems(std::future<QuietItems<Items>>& read) {
  if (!read.valid()) {
    return std::nullopt;
  }
  try {
    return read.get();
  } catch (const std::future_error&) {
    return std::nullopt;  // a task that was dropped unrun
  }
}

// The tasks read the text or the document: each has ended before it goes,
// also when the main loop's reading throws.
template <class Items>
struct QuietReadsEnded {
  std::vector<std::future<QuietItems<Items>>>& reads;
  ~QuietReadsEnded() {
    for (std::future<QuietItems<Items>>& read : reads) {
      if (read.valid()) {
        read.wait();
      }
    }
  }
};

// The shares read side by side, the first on the main loop; none when one
// of them is not plain. Nothing is logged and no table written yet.
template <class Items>
std::optional<std::vector<QuietItems<Items>>> lf_readSharesQuietly(const std::vector<Items>& shares) {
  std::vector<std::future<QuietItems<Items>>> reads;
  const QuietReadsEnded<Items> ended{reads};
  for (std::size_t n = 1; n < shares.size(); ++n) {
    reads.push_back(lf_startQuietRead(shares[n]));
  }
  std::vector<QuietItems<Items>> read;
  read.push_back(lf_readQuietItems(shares[0]));
  for (std::size_t n = 1; n < shares.size(); ++n) {
    std::optional<QuietItems<Items>> quiet = lf_takeQuietItems(reads[n - 1]);
    read.push_back(quiet ? std::move(*quiet) : lf_readQuietItems(shares[n]));
  }
  if (!std::all_of(read.begin(), read.end(), [](const QuietItems<Items>& quiet) { return quiet.plain; })) {
    return std::nullopt;
  }
  return read;
}

// The shares' entries into the table, in the order of the file: the table
// receives exactly the entries, index steps and lines that reading the
// items one by one gives.
template <class Items>
void lf_keepShares(std::vector<QuietItems<Items>>& shares) {
  g_dbRegistrations.clear();
  std::size_t entries = 0;
  for (const QuietItems<Items>& share : shares) {
    entries += share.entries.size();
  }
  g_dbRegistrations.reserve(entries);
  for (QuietItems<Items>& share : shares) {
    g_dbRegistrations.append(share.entries);
    share.entries.clear();
    lf_readRegistrationItems(share.rest);
  }
  g_dbRegistrations.indexAppended(lf_logRepeatedRegistration);
}

void lf_readRegistrations(const pugi::xml_document& document) {
  std::vector<pugi::xml_node> items;
  for (const pugi::xml_node& item : document.child("dbase").children("db")) {
    items.push_back(item);
  }
  const std::span<const pugi::xml_node> all(items);
  const std::size_t shares = lf_shareCount(items.size());
  const std::size_t shareSize = (items.size() + shares - 1) / shares;
  std::vector<NodeItems> pieces;
  for (std::size_t first = 0; pieces.size() < shares; first = std::min(first + shareSize, items.size())) {
    pieces.emplace_back(all.subspan(first, std::min(shareSize, items.size() - first)));
  }
  // Nodes are always read to their end: there is no text that is not plain.
  std::optional<std::vector<QuietItems<NodeItems>>> read = lf_readSharesQuietly(pieces);
  lf_keepShares(*read);
}

// The items of the section's text in shares of about the same size, each
// beginning where an item may begin.
std::vector<PlainItems> lf_plainShares(std::string_view items) {
  const std::size_t shares = lf_shareCount(items.size() / kBytesPerPlainItem);
  std::vector<PlainItems> pieces;
  std::size_t first = 0;
  for (std::size_t n = 1; n <= shares; ++n) {
    const std::size_t end =
        n == shares ? items.size() : gf_itemStartFrom(items, std::max(first, n * items.size() / shares));
    pieces.emplace_back(items.substr(first, end - first));
    first = end;
  }
  return pieces;
}

using PlainShares = std::vector<QuietItems<PlainItems>>;

// The file's text with its items in the plain form: `document` then holds
// the rest of the file, parsed in place from `outside` (the text without
// the items), and the items are read in shares. None (and `document` to be
// parsed again) when the text is not so.
std::optional<PlainShares> lf_readPlainItems(std::string_view text, pugi::xml_document& document, std::string& outside) {
  const std::optional<DbaseItemsText> found = gf_findDbaseItems(text);
  if (!found) {
    return std::nullopt;
  }
  outside.reserve(text.size() - (found->end - found->begin));
  outside.append(text.substr(0, found->begin)).append(text.substr(found->end));
  if (!document.load_buffer_inplace(outside.data(), outside.size())) {
    return std::nullopt;
  }
  // The document's <dbase> must be the one found: parsed in place, a name
  // points into the text it was read from. A "<dbase" in a comment or inside
  // another element fails this, and so does a text the parser converted
  // (one in UTF-16 or Latin-1).
  if (document.child("dbase").name() != outside.data() + found->nameAt) {
    return std::nullopt;
  }
  return lf_readSharesQuietly(lf_plainShares(text.substr(found->begin, found->end - found->begin)));
}

void lf_parseDbaseDocument(pugi::xml_document& document, const fs::path& path, std::optional<std::string>& written) {
  const pugi::xml_parse_result parsed = written ? document.load_buffer_inplace(written->data(), written->size())
                                                : document.load_file(path.c_str());
  if (!parsed) {
    throw hcy::UserErrorException(60,
                                  fmt::format("\"{}\" not read because of {}", gf_pathToUtf8(path), parsed.description()));
  }
}

// Fills every table from the file, whose document goes when the reading
// ends. `written` is the text the file was written with: read where it
// lies, it spares reading the file back into a second copy. Without it (the
// write failed), the file is parsed as it is.
void lf_readDbaseFile(const fs::path& path, std::optional<std::string> written) {
  pugi::xml_document document;
  std::string outside;
  std::optional<PlainShares> plainItems;
  if (written) {
    plainItems = lf_readPlainItems(*written, document, outside);
  }
  if (!plainItems) {
    lf_parseDbaseDocument(document, path, written);
  }
  gf_clearDbase();
  lf_readDbaseTypeSet(document, "aircrafts", g_dbModels, "aircraft");
  lf_readDbaseTypeSet(document, "high_performance", g_dbHighPerformance, "hpf");
  lf_readDbaseTypeSet(document, "heavy", g_dbHeavy, "hvy");
  lf_readDbaseTypeSet(document, "large", g_dbLarge, "lar");
  lf_readDbaseTypeSet(document, "buzjet", g_dbBuzjet, "bzj");
  lf_readDbaseTypeSet(document, "rotorcraft", g_dbRotorcraft, "rot");
  lf_readDbaseTypeSet(document, "cargo_types", g_dbCargoTypes, "cargo_type");
  lf_readSimilarGroups(document);
  lf_readDbaseAirlineSet(document, "ICAO_airlines", g_dbAirlines);
  lf_readDbaseAirlineSet(document, "cargo_operators", g_dbCargoOperators);
  lf_readPublishers(document, path);
  lf_readWingspans(document, path);
  lf_readFixes(document);
  gf_readDbaseList(document, "simaddons20", g_dbSimAddons20, "simaddon20", "arpts");
  g_dbThirdParties20.reserve(600);
  lf_readDbaseThirdParties(document, "thirdparties20", g_dbThirdParties20, "thirdpartie20");
  lf_readDbaseThirdParties(document, "thirdparties24", g_dbThirdParties24, "thirdpartie24");
  if (plainItems) {
    lf_keepShares(*plainItems);
  } else {
    lf_readRegistrations(document);
  }
}

}  // namespace

AircraftCategory gf_aircraftCategory(std::string_view type) {
  if (g_dbLarge.contains(type)) {
    return kLarge;
  }
  if (g_dbHeavy.contains(type)) {
    return kHeavy;
  }
  if (g_dbBuzjet.contains(type)) {
    return kBuzjet;
  }
  if (g_dbRotorcraft.contains(type)) {
    return kRotorcraft;
  }
  if (g_dbHighPerformance.contains(type)) {
    return kHighPerf;
  }
  return kLight;
}

const std::string& gf_categoryName(int category) {
  static const std::array<std::string, 6> names = {"Light", "Buzjets", "Large", "Heavy", "HighPerf", "Rotorcraft"};
  if (category < 0 || category >= static_cast<int>(names.size())) {
    throw std::out_of_range("aircraft category " + std::to_string(category));
  }
  return names[static_cast<std::size_t>(category)];
}

double gf_halfWingspanNm(std::string_view type) {
  if (const auto entry = g_dbHalfWingspans.find(type); entry != g_dbHalfWingspans.end()) {
    return entry->second;
  }
  return g_categoryHalfSpans[static_cast<std::size_t>(gf_aircraftCategory(type))];
}

std::string gf_unscrambleCode3(std::string_view code) {
  if (code.empty()) {
    return {};
  }
  if (code.size() == 3 || code.size() == 4) {
    return lf_unshift(code);
  }
  // Any other length stands for a two-character code.
  const std::string doubled = std::string(code) + std::string(code);
  return lf_unshift(std::string_view(doubled).substr(0, 2));
}

std::string gf_unscrambleAirline(std::string_view code) {
  if (code.empty()) {
    return {};
  }
  if (code.size() == 3) {
    gf_logError(fmt::format("Unencrypted airline {} in decrypt airl?", code));
    return std::string(code);
  }
  const auto fail = [code] { return std::runtime_error(fmt::format("decrypt airl \"{}\" error", code)); };
  if (code.size() != 6) {
    throw fail();
  }
  std::string plain(3, ' ');
  for (std::size_t j = 0; j < 3; ++j) {
    const int high = gf_hexDigitValue(code[2 * j]);
    const int low = gf_hexDigitValue(code[2 * j + 1]);
    if (high < 0 || low < 0) {
      throw fail();
    }
    plain[j] = static_cast<char>(static_cast<unsigned>(high * 16 + low) ^ kAirlineMask[j]);
  }
  return plain;
}

std::string gf_unscrambleRegcode(std::string_view code) { return lf_unshift(code); }

void gf_readDbaseList(const pugi::xml_document& document, const char* section, DbaseSet& set, const char* item,
                      const char* attribute) {
  for (const pugi::xml_node& node : document.child(section).children(item)) {
    for (std::string& piece : gf_splitBy(node.attribute(attribute).value())) {
      set.insert(std::move(piece));
    }
  }
  if (set.empty()) {
    lf_throwEmpty(section, item, attribute);
  }
}

void gf_categoryAverageSpans() {
  std::array<double, 6> sums{};
  std::array<int, 6> counts{};
  for (const auto& [type, half] : g_dbHalfWingspans) {
    const auto category = static_cast<std::size_t>(gf_aircraftCategory(type));
    sums[category] += half;
    ++counts[category];
  }
  // A category without any entry keeps 0 rather than 0/0.
  for (std::size_t i = 0; i < sums.size(); ++i) {
    g_categoryHalfSpans[i] = counts[i] > 0 ? sums[i] / counts[i] : 0.0;
  }
}

void gf_clearDbase() {
  for (DbaseSet* set : {&g_dbModels, &g_dbHighPerformance, &g_dbHeavy, &g_dbLarge, &g_dbBuzjet, &g_dbRotorcraft,
                        &g_dbCargoTypes, &g_dbAirlines, &g_dbCargoOperators, &g_dbSimAddons20}) {
    set->clear();
  }
  g_dbSimilarGroups.clear();
  g_dbPublisherGroups.clear();
  g_dbHalfWingspans.clear();
  g_dbMaxHalfWingspan = 0.0;
  g_categoryHalfSpans.fill(0.0);
  g_dbModelFixes.clear();
  g_dbThirdParties20.clear();
  g_dbThirdParties24.clear();
  g_dbRegistrations.clear();
}

bool gf_readDbase() {
  const fs::path path = g_inputFolder / "temp2.xml";
  std::optional<std::string> written;
  if (!gf_downloadDbase(path, &written)) {
    throw hcy::SysErrorException(23, "data base could not be read from on-line?");
  }
  lf_readDbaseFile(path, std::move(written));
  // The document's memory (its parse is several times the tables' size) and
  // the text it was parsed from are not needed again.
  gf_releaseFreedMemory();
  if (fs::exists(path)) {
    fs::remove(path);
  }
  return true;
}

