#include "airports/bgl_decoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "airports/addon_airport_files.h"
#include "airports/airport_data.h"
#include "airports/scan_log.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/scan_tasks.h"
#include "core/text.h"
#include "core/utf.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kHeaderSize = 0x38;  // bytes
constexpr std::size_t kMinimumBytes = 60;
constexpr std::size_t kSectionTableWord = 14;  // byte 56
constexpr std::uint32_t kAirportSection = 3;
constexpr std::uint32_t kSectionSkipped = 0x10000;
constexpr std::uint32_t kAirportRecord = 0x56;
constexpr std::uint32_t kHelipadRecord = 0x26;
constexpr std::uint32_t kParkingListRecord = 0xE7;
// MSFS 2024 keeps some airports in a newer record the decoder cannot read.
constexpr std::uint32_t kNotRecognisedRecord = 0x113;
constexpr std::size_t kAirportFixedWords = 17;  // 68 bytes before the sub-records
constexpr std::size_t kParkingFixedWords = 14;  // 56 bytes of each parking entry
// Parking types of a parking entry (bits 8..11 of its first word), those the
// decoder tells apart: 1..7 and 14 are ramps, 8..11 and 15 gates and docks.
enum BglParkingType : unsigned {
  kParkingNone = 0,
  kRampGa = 1,
  kRampCargo = 5,
  kRampMilitaryCombat = 7,
  kParkingFuel = 12,
  kParkingVehicles = 13,
  kRampGaExtra = 14,
};

constexpr double kLatitudePerUnit = 180.0 / 536870912.0;        // 2^29 units for 180 degrees
constexpr double kLongitudePerUnit = 360.0 / (3.0 * 268435456.0);  // 3 * 2^28 units for 360 degrees
constexpr double kFeetPerMetre = 3.2808399;
constexpr int kLowestAltitude = -20;     // feet
constexpr int kHighestAltitude = 10000;  // feet

constexpr const char* kSuffixes[] = {"a", "b", "c", "d", "e", "f"};

[[noreturn, gnu::noinline, gnu::cold]] void lf_throwBeyondEnd(const BglWords& words, std::size_t index) {
  throw std::out_of_range(fmt::format("BGL word {} beyond the end of the file ({} words)", index, words.size()));
}

// Read for every field of every record: the test stays inline, the error's
// text is made out of line.
inline std::uint32_t lf_word(BglWords& words, std::size_t index) {
  if (index >= words.size()) [[unlikely]] {
    lf_throwBeyondEnd(words, index);
  }
  return words[index];
}

float lf_float(BglWords& words, std::size_t index) { return std::bit_cast<float>(lf_word(words, index)); }

std::uint32_t lf_recordId(BglWords& words, std::size_t position) { return lf_word(words, position) & 0xFFFF; }

// Bytes 2..5 of a record: its size in bytes, signed.
std::int32_t lf_recordSize(BglWords& words, std::size_t position) {
  const std::uint32_t low = lf_word(words, position) >> 16;
  const std::uint32_t high = lf_word(words, position + 1) & 0xFFFF;
  return static_cast<std::int32_t>(low | (high << 16));
}

std::optional<std::string> lf_readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian words; a last partial word is padded with zero bytes.
BglWordBuffer lf_toWords(const std::string& bytes) {
  BglWordBuffer words((bytes.size() + 3) / 4, 0);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(words.data(), bytes.data(), bytes.size());
  } else {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      words[i / 4] |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * (i % 4));
    }
  }
  return words;
}

// The windows of files decoded, kept for the next files of the scan: fresh
// memory for each cost a page fault for every 4 kB of it (the kernel clears
// each page it hands out), and the unmapping after. 256 kB stays in a
// core's own cache with room to spare; the scan gives the buffers back when
// it ends.
constexpr std::size_t kWindowWords = 256 * 1024 / 4;
constexpr std::size_t kKeptBuffers = 16;
// Words of the window kept before the word that moves it on: a record's
// fields are read in any order, so those of the record the walk is at may
// lie before the word that left the window.
constexpr std::size_t kWindowBackWords = 64;
std::mutex g_keptWordsMutex;
std::vector<BglWordBuffer> g_keptWords;  // guarded by g_keptWordsMutex

BglWordBuffer lf_takeKeptBuffer() {
  BglWordBuffer buffer;
  {
    const std::lock_guard lock(g_keptWordsMutex);
    if (!g_keptWords.empty()) {
      buffer = std::move(g_keptWords.back());
      g_keptWords.pop_back();
    }
  }
  buffer.resize(kWindowWords);  // its words are set as they are read
  return buffer;
}

void lf_keepBuffer(BglWordBuffer&& buffer) {
  if (buffer.capacity() != kWindowWords) {
    return;  // a whole file's
  }
  const std::lock_guard lock(g_keptWordsMutex);
  if (g_keptWords.size() < kKeptBuffers) {
    g_keptWords.push_back(std::move(buffer));
  }
}

struct Position {
  double latitude = 0.0;
  double longitude = 0.0;
};

Position lf_position(BglWords& words, std::size_t longitudeWord, std::size_t latitudeWord) {
  return {90.0 - lf_word(words, latitudeWord) * kLatitudePerUnit,
          lf_word(words, longitudeWord) * kLongitudePerUnit - 180.0};
}

// Inside the globe, and not the null area that stands for "no position".
bool lf_usable(const Position& p) {
  if (!(p.latitude >= -90.0 && p.latitude <= 90.0 && p.longitude >= -180.0 && p.longitude <= 180.0)) {
    return false;
  }
  return !(p.latitude >= 0.0 && p.latitude <= 0.0009 && p.longitude >= 0.0 && p.longitude <= 0.05);
}

int lf_altitudeFeet(std::uint32_t millimetres) {
  const double feet = std::round(millimetres * kFeetPerMetre / 1000.0);
  return (feet < kLowestAltitude || feet > kHighestAltitude) ? 0 : static_cast<int>(feet);
}

// The stand ids of the same id family: the base id, or it with a suffix.
bool lf_inFamily(const std::string& id, const std::string& base) {
  if (id == base) {
    return true;
  }
  return id.size() == base.size() + 1 && id.compare(0, base.size(), base) == 0 && id.back() >= 'a' &&
         id.back() <= 'f';
}

// Walks the records of one airport section from `first` to the end of the
// file; false when the whole file was handed over as not recognised.
bool lf_walkRecords(std::size_t first, BglWords& words, const fs::path& path) {
  std::size_t position = first;
  for (;;) {
    const std::uint32_t id = lf_recordId(words, position);
    const std::int32_t size = lf_recordSize(words, position);
    if (!MSFS_2020.value && id == kNotRecognisedRecord) {
      gf_notRecognisedAirport(path);
      return false;
    }
    if (id == kAirportRecord) {
      bool valid = false;
      const std::string icao = gf_decodeIdentifierOrRegionCode(lf_word(words, position + 10), valid);
      if (valid) {
        gf_decodeAirport(position, words, size / 4, icao, path);
      }
    }
    const std::int64_t next = static_cast<std::int64_t>(position) + size / 4;
    if (next <= static_cast<std::int64_t>(position) || next >= static_cast<std::int64_t>(words.size())) {
      return true;
    }
    position = static_cast<std::size_t>(next);
  }
}

void lf_decodeFile(BglFile& file) {
  const fs::path& path = file.path();
  BglWords words(file);
  if (words.bytes() < kMinimumBytes) {
    return;
  }
  if (words[1] != kHeaderSize) {
    return;
  }
  const std::uint32_t sections = words[5];
  for (std::uint32_t i = 0; i < sections; ++i) {
    const std::size_t entry = kSectionTableWord + 5 * static_cast<std::size_t>(i);
    if (lf_word(words, entry) != kAirportSection || (lf_word(words, entry + 1) & kSectionSkipped) != 0) {
      continue;
    }
    const std::size_t subsection = lf_word(words, entry + 3) / 4;
    const std::size_t first = lf_word(words, subsection + 2) / 4;
    if (first >= words.size()) {
      continue;
    }
    if (!lf_walkRecords(first, words, path)) {
      return;
    }
  }
}

}  // namespace

std::string gf_decodeIdentifierOrRegionCode(std::uint32_t value, bool& valid) {
  std::string text;
  bool blank = false;
  try {
    std::uint32_t number = value >> 5;
    if (number > 37) {
      std::vector<std::uint32_t> digits;
      while (number > 37) {
        digits.push_back(number % 38);
        number /= 38;
      }
      digits.push_back(number);
      for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
        if (*digit == 0) {
          text += ' ';
          blank = true;
        } else if (*digit >= 2 && *digit <= 11) {
          text += static_cast<char>(*digit + 46);
        } else {
          text += static_cast<char>(*digit + 53);
        }
      }
    }
  } catch (const std::exception&) {
    gf_logString(fmt::format("! Exception in {}", "lf_decodeIdentifierOrRegionCode"));
    blank = text.find(' ') != std::string::npos;
  }
  valid = text.size() == 4 && !blank;
  return text;
}

namespace {

constexpr const char* kPrefixes[] = {"", "r", "p", "np", "ep", "sep", "sp", "swp", "wp", "nwp", "g", ""};
constexpr unsigned kNameCodes = 64;

// The first name code whose prefix is that of each name code: the codes of
// one prefix ("p" is both 2 and 59) give the same ids.
const std::array<unsigned char, kNameCodes>& lf_prefixClasses() {
  static const std::array<unsigned char, kNameCodes> classes = [] {
    std::array<unsigned char, kNameCodes> first{};
    for (unsigned code = 0; code < kNameCodes; ++code) {
      unsigned same = 0;
      while (gf_parkingNamePrefix(same) != gf_parkingNamePrefix(code)) {
        ++same;
      }
      first[code] = static_cast<unsigned char>(same);
    }
    return first;
  }();
  return classes;
}

constexpr unsigned kIdNumberBits = 12;
constexpr unsigned kIdSuffixBits = 3;

}  // namespace

std::string gf_parkingNamePrefix(unsigned nameCode) {
  if (nameCode < std::size(kPrefixes)) {
    return kPrefixes[nameCode];
  }
  return std::string(1, static_cast<char>(nameCode + 53));
}

std::uint32_t StandIds::key(unsigned nameCode, unsigned number, unsigned suffix) {
  return (static_cast<std::uint32_t>(lf_prefixClasses()[nameCode]) << (kIdNumberBits + kIdSuffixBits)) |
         (number << kIdSuffixBits) | suffix;
}

void StandIds::reserve(std::size_t more) {
  std::size_t slots = std::max<std::size_t>(slots_.size(), kFewestSlots);
  while (slots < 2 * (count_ + more)) {
    slots *= 2;
  }
  if (slots != slots_.size()) {
    rehash(slots);
  }
}

bool StandIds::insert(std::uint32_t key) {
  if (2 * (count_ + 1) > slots_.size()) {
    rehash(std::max<std::size_t>(2 * slots_.size(), kFewestSlots));
  }
  const std::size_t mask = slots_.size() - 1;
  // Fibonacci hashing: the product's top bits mix all of the key's, where
  // ids of one number and another prefix differ only in its high bits.
  for (std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);;
       slot = (slot + 1) & mask) {
    if (slots_[slot] == key + 1) {
      return false;
    }
    if (slots_[slot] == 0) {
      slots_[slot] = key + 1;
      ++count_;
      return true;
    }
  }
}

void StandIds::rehash(std::size_t slots) {
  std::vector<std::uint32_t> old(slots, 0);
  old.swap(slots_);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots));
  count_ = 0;
  for (const std::uint32_t stored : old) {
    if (stored != 0) {
      insert(stored - 1);
    }
  }
}

void gf_addHelipad(std::size_t position, BglWords& words, Apf& apf, AirportWork& work) {
  const float size = lf_float(words, position + 7);
  const Position place = lf_position(words, position + 3, position + 4);
  const std::string placeText = gf_latLonText(place.latitude, place.longitude);
  if (!lf_usable(place)) {
    gf_addScanLogLine("lat/lon helipad incorrect (skipped): " + placeText);
    return;
  }
  // A broken size would give a stand no aircraft fits on, and "nan" in the file.
  if (!std::isfinite(size)) {
    gf_addScanLogLine(fmt::format("skipped helipad with size {:.1F} meters, in {}", size, apf.BGLpath));
    return;
  }
  const bool twice = std::any_of(work.helipads.begin(), work.helipads.end(), [&](const auto& known) {
    return known.first == place.latitude && known.second == place.longitude;
  });
  if (twice) {
    gf_addScanLogLine("double helipad " + apf.airport_name + " (skipped) " + placeText);
    return;
  }
  work.helipads.emplace_back(place.latitude, place.longitude);
  apf.stands.emplace_back(fmt::format("helipad{}", work.helipadCounter), std::vector<StandOption>{},
                          StandPlace{place.latitude, place.longitude, 0.0}, size * 0.5, false, false, true);
  ++work.helipadCounter;
}

void gf_addParkingPositions(std::size_t position, BglWords& words, Apf& apf,
                            StandIds& ids, bool& duplicate, const fs::path& path) {
  const std::string pathText = gf_pathToUtf8(path);
  const std::uint32_t count = lf_word(words, position + 1) >> 16;
  std::size_t entry = position + 2;
  // Room for as many stands as the list names and the file can hold, so
  // that the stands (each with its options and tracks) are not moved again
  // and again as the list grows.
  const std::size_t room = std::min<std::size_t>(count, (words.size() - std::min(entry, words.size())) / kParkingFixedWords);
  apf.stands.reserve(apf.stands.size() + room);
  ids.reserve(room);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t head = lf_word(words, entry);
    const std::size_t current = entry;
    entry += kParkingFixedWords + (head >> 24);
    const float radius = lf_float(words, current + 1);
    // Written so that a NaN radius is skipped too.
    if (!(radius > 1.0F && radius < 200.0F)) {
      gf_addScanLogLine(fmt::format("skipped position with radius {:.1F} meters, in {}", radius, pathText));
      continue;
    }
    const unsigned type = (head >> 8) & 0xF;
    if (type == kParkingNone || type == kParkingFuel || type == kParkingVehicles) {
      continue;  // not a stand
    }
    const Position place = lf_position(words, current + 7, current + 8);
    if (!lf_usable(place)) {
      gf_addScanLogLine(fmt::format("lat/lon: {}, incorrect (skipped) ", gf_latLonText(place.latitude, place.longitude)));
      continue;
    }
    const float degrees = lf_float(words, current + 2);
    if (!std::isfinite(degrees)) {
      gf_addScanLogLine(fmt::format("skipped position with heading {:.1F}, in {}", degrees, pathText));
      continue;
    }
    const unsigned nameCode = head & 0x3F;
    const unsigned number = (head >> 12) & 0xFFF;
    unsigned suffix = 0;
    while (suffix <= std::size(kSuffixes) && !ids.insert(StandIds::key(nameCode, number, suffix))) {
      ++suffix;
    }
    std::string id = gf_parkingNamePrefix(nameCode) + std::to_string(number);
    if (suffix > 0) {
      duplicate = true;
      if (suffix > std::size(kSuffixes)) {
        gf_addScanLogLine(fmt::format("{}Warning more then 6 the same ids {}, in {}", "===> ", id, pathText));
        continue;
      }
      id += kSuffixes[suffix - 1];
    }
    const bool suffixed = suffix > 0;
    const double heading = degrees == 0.0F ? kTwoPi : degrees * kDegToRad;
    const bool ramp = (type >= kRampGa && type <= kRampMilitaryCombat) || type == kRampGaExtra;
    Stand& stand = apf.stands.emplace_back(std::move(id), std::vector<StandOption>{},
                                           StandPlace{place.latitude, place.longitude, heading}, radius,
                                           type == kRampCargo, ramp, false);
    stand.matched = suffixed;
  }
}

void gf_renumberDuplicateIds(Apf& apf) {
  for (;;) {
    const auto marked = std::find_if(apf.stands.begin(), apf.stands.end(), [](const Stand& s) { return s.matched; });
    if (marked == apf.stands.end()) {
      return;
    }
    const std::string base = marked->id.substr(0, marked->id.size() - 1);
    std::vector<Stand*> family;
    for (Stand& stand : apf.stands) {
      if (lf_inFamily(stand.id, base)) {
        stand.matched = false;
        family.push_back(&stand);
      }
    }
    std::stable_sort(family.begin(), family.end(), [](const Stand* a, const Stand* b) { return a->radius > b->radius; });
    for (std::size_t i = 0; i < family.size(); ++i) {
      family[i]->id = i == 0 ? base : base + kSuffixes[i - 1];
    }
  }
}

void gf_decodeAirport(std::size_t record, BglWords& words, std::int64_t sizeWords, const std::string& icao,
                      const fs::path& path) {
  Apf apf;
  apf.name = icao;
  int archivedCount = 0;
  const bool linked = apf.linkArchived(gf_pathToUtf8(path), archivedCount);
  if (!MSFS_2020.value && linked) {
    return;
  }
  apf.altitude = lf_altitudeFeet(lf_word(words, record + 5));
  apf.RT_traffic_week = 0;
  apf.Qf_real = 0;
  apf.Qf_soft = 0;
  if (const auto name = g_airportNames.find(icao)) {
    apf.airport_name = *name;
  }
  AirportWork work;
  const std::int64_t end = static_cast<std::int64_t>(record) + sizeWords;
  std::int64_t position = static_cast<std::int64_t>(record + kAirportFixedWords);
  while (position < end) {
    const auto at = static_cast<std::size_t>(position);
    const std::uint32_t id = lf_recordId(words, at);
    const std::int32_t size = lf_recordSize(words, at);
    if (id == kHelipadRecord) {
      gf_addHelipad(at, words, apf, work);
    } else if (id == kParkingListRecord) {
      bool duplicate = false;
      gf_addParkingPositions(at, words, apf, work.ids, duplicate, path);
      if (duplicate) {
        gf_renumberDuplicateIds(apf);
      }
      break;
    }
    if (size / 4 <= 0) {
      break;
    }
    position += size / 4;
  }
  for (Stand& stand : apf.stands) {
    stand.matched = false;
  }
  const int count = static_cast<int>(apf.stands.size());
  const bool moreThanArchived = count > archivedCount && apf.publisher != "simaddon";
  if (moreThanArchived) {
    gf_addScanLogLine(fmt::format("{}{} has {} parkpos while archived one has {}", "===> ", icao, count, archivedCount));
  }
  if (!linked || moreThanArchived) {
    gf_generateAirportFile(apf, work.helipadCounter - 1);
  }
}

bool BglFile::open() {
  if (!opened_) {
    opened_ = true;
    in_.open(path_, std::ios::binary | std::ios::ate);
    if (in_) {
      size_ = in_.tellg();
      at_ = size_;
    }
  }
  return static_cast<bool>(in_);
}

std::optional<std::uint64_t> BglFile::size() {
  if (!open() || size_ < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size_);
}

std::size_t BglFile::read(std::uint64_t offset, char* into, std::size_t count) {
  if (!open() || count == 0) {
    return 0;
  }
  const auto from = static_cast<std::streamoff>(offset);
  if (at_ != from) {
    in_.clear();
    in_.seekg(from);
  }
  in_.read(into, static_cast<std::streamsize>(count));
  const auto got = static_cast<std::size_t>(in_.gcount());
  at_ = in_ ? from + static_cast<std::streamoff>(got) : -1;
  return got;
}

bool BglFile::hasAirportSection() {
  if (!open() || size_ <= 14) {
    return false;
  }
  at_ = -1;  // read here with the stream's own position
  // The header is read as 14 words even from a file shorter than that.
  std::string head(kHeaderSize, '\0');
  in_.seekg(0);
  in_.read(head.data(), static_cast<std::streamsize>(std::min<std::streamoff>(size_, kHeaderSize)));
  const std::uint64_t sections = lf_toWords(head)[5];
  if (sections == 0 || static_cast<std::uint64_t>(size_) <= kHeaderSize + 20 * sections) {
    return false;
  }
  // The table follows the header: read on from where the header ended.
  head.resize(static_cast<std::size_t>(kHeaderSize + 20 * sections));
  if (!in_.read(head.data() + kHeaderSize, static_cast<std::streamsize>(head.size() - kHeaderSize))) {
    return false;
  }
  headWords_ = lf_toWords(head);
  for (std::uint64_t i = 0; i < sections; ++i) {
    if (headWords_[kSectionTableWord + 5 * i] == kAirportSection) {
      return true;
    }
  }
  return false;
}

BglWords::BglWords(BglFile& file) : file_(file) {
  const std::optional<std::uint64_t> size = file.size();
  if constexpr (std::endian::native == std::endian::little) {
    if (size) {
      bytes_ = static_cast<std::size_t>(*size);
      size_ = (bytes_ + 3) / 4;
      buffer_ = lf_takeKeptBuffer();
      return;
    }
  }
  if (const std::optional<std::string> whole = lf_readBytes(file.path())) {
    bytes_ = whole->size();
    buffer_ = lf_toWords(*whole);
    size_ = buffer_.size();
    count_ = size_;
    whole_ = true;
  }
}

BglWords::~BglWords() { lf_keepBuffer(std::move(buffer_)); }

std::uint32_t BglWords::load(std::size_t index) {
  const BglWordBuffer& head = file_.head();
  if (whole_ || index < head.size()) {
    return whole_ ? buffer_[index] : head[index];
  }
  const std::size_t start = index > kWindowBackWords ? index - kWindowBackWords : 0;
  const std::size_t count = std::min(kWindowWords, size_ - start);
  // Moving on, the words the new window shares with the old one stay.
  std::size_t kept = 0;
  if (start > first_ && start < first_ + count_) {
    kept = first_ + count_ - start;
    std::memmove(buffer_.data(), buffer_.data() + (start - first_), kept * sizeof(std::uint32_t));
  }
  char* into = reinterpret_cast<char*>(buffer_.data() + kept);
  const std::size_t from = (start + kept) * sizeof(std::uint32_t);
  const std::size_t room = (count - kept) * sizeof(std::uint32_t);
  const std::size_t wanted = std::min(room, bytes_ - std::min(from, bytes_));
  const std::size_t got = file_.read(from, into, wanted);
  // The end of the file, also of one that shrank meanwhile: nought bytes.
  std::memset(into + got, 0, room - got);
  first_ = start;
  count_ = count;
  return buffer_[index - start];
}

bool gf_hasAirportSection(const fs::path& path) {
  BglFile file(path);
  return file.hasAirportSection();
}

void gf_releaseBglBuffers() {
  std::vector<BglWordBuffer> released;
  const std::lock_guard lock(g_keptWordsMutex);
  released.swap(g_keptWords);
}

namespace {

void lf_decodeLogged(BglFile& file) {
  try {
    lf_decodeFile(file);
  } catch (const std::exception&) {
    gf_logError(fmt::format("Exception in lf_toParkingPositions: {}", gf_pathToUtf8(file.path())));
    throw;
  }
}

}  // namespace

void gf_toParkingPositions(BglFile& file) {
  const TaskDoneGuard done;
  lf_decodeLogged(file);
}

void gf_toParkingPositions(const fs::path& path) {
  const TaskDoneGuard done;
  BglFile file(path);
  lf_decodeLogged(file);
}
