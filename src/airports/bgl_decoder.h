// The decoder of the BGL files of installed add-on airports: one scan task
// per file reads its airport records and turns each valid airport into an
// airport file (a link to the maker's archived file, or a file generated
// from the decoded parking positions and helipads).
//
// Only the few fields we need are read; the file is seen as little-endian
// 32-bit words, and any read past its end is a std::out_of_range error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "airports/airport_files.h"

// A packed identifier: base 38 digits above the low 5 bits. `valid` when it
// gives exactly 4 characters without a blank.
std::string gf_decodeIdentifierOrRegionCode(std::uint32_t value, bool& valid);

// The stand-id prefix of a parking name code (0..63).
std::string gf_parkingNamePrefix(unsigned nameCode);

// The parking stand ids one airport has given so far, each packed in a
// number (the kind of its prefix, its number, its suffix): a set of strings
// cost an allocation and a hash of a text for every stand, and a walk over
// its nodes to free them.
class StandIds {
 public:
  // The id's number: its name code (0..63, those of the same prefix alike),
  // its number (0..4095) and its suffix (0 none, 1..6 "a".."f").
  static std::uint32_t key(unsigned nameCode, unsigned number, unsigned suffix);
  // Room for this many more ids without a rehash.
  void reserve(std::size_t more);
  // False when the id was given already.
  bool insert(std::uint32_t key);

 private:
  static constexpr std::size_t kFewestSlots = 16;

  void rehash(std::size_t slots);

  std::vector<std::uint32_t> slots_;  // key + 1, 0 = free; a power of two of them
  unsigned shift_ = 64;               // 64 - log2 of the slots' count
  std::size_t count_ = 0;
};

// What one airport's decoding keeps while it reads the sub-records.
struct AirportWork {
  StandIds ids;  // parking stand ids given so far
  int helipadCounter = 1;     // number of the next helipad
  std::vector<std::pair<double, double>> helipads;  // latitude, longitude of those added
};

// Gives words without a value of their own when none is asked for: a file is
// read straight into its words (a window of them, or all of them), and
// zeroing a buffer of a whole BGL file first cost a tenth of the decoding.
template <typename T>
struct BglWordAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = BglWordAllocator<U>;
  };
  BglWordAllocator() = default;
  template <typename U>
  explicit BglWordAllocator(const BglWordAllocator<U>& /*other*/) noexcept {}
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Arguments>
  void construct(U* place, Arguments&&... arguments) {
    ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
  }
};

using BglWordBuffer = std::vector<std::uint32_t, BglWordAllocator<std::uint32_t>>;

// A BGL file of the scan, read from one open file: its header and section
// table for the airport-section test, then windows of the rest for the
// decoding (BglWords), only when the table lists an airport section. Opening a file
// for the test and again for the decoding cost the scan an open, a close
// and a read for every airport file; a file without an airport section
// still costs no more than its test.
class BglFile {
 public:
  explicit BglFile(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }

  // The file's section table lists an airport section; false when the file
  // cannot be opened or read, or is too short for its table. Reads the
  // header and the table.
  bool hasAirportSection();

  // The file's size in bytes; none when it cannot be opened or told.
  std::optional<std::uint64_t> size();
  // Reads up to `count` bytes from the byte `offset` into `into`: the bytes
  // read, fewer where the file ends or cannot be read further.
  std::size_t read(std::uint64_t offset, char* into, std::size_t count);
  // The header and the section table as words, once the test has read
  // them; else none.
  const BglWordBuffer& head() const { return headWords_; }

 private:
  bool open();

  std::filesystem::path path_;
  std::ifstream in_;
  bool opened_ = false;
  std::streamoff size_ = -1;  // bytes; -1 when it cannot be told
  std::streamoff at_ = -1;    // where the stream stands; -1 when not known
  BglWordBuffer headWords_;
};

// The words of a BGL file as the decoder walks them, little-endian, a last
// word the file ends inside with nought in its missing bytes; read a
// window at a time into a buffer kept for the next files of the scan. Read
// whole, a file of a megabyte or more went into memory that the cache could
// not hold, and the walk from record to record then waited on memory for
// the first word of each, where most of a file is records the walk steps
// over. The window moves with the walk: forward, it reads on where it
// ended, keeping its last words for the fields of a record that lie before
// the word that moved it; a jump past it reads only from there. The header
// and the section table come from the test's read. A file whose size
// cannot be told, and any file on a big-endian machine, is read whole.
class BglWords {
 public:
  explicit BglWords(BglFile& file);
  ~BglWords();  // the buffer is kept for the next file
  BglWords(const BglWords&) = delete;
  BglWords& operator=(const BglWords&) = delete;

  std::size_t bytes() const { return bytes_; }  // the file's, 0 when it cannot be read
  std::size_t size() const { return size_; }    // words
  // The word at `index`, which is below size().
  std::uint32_t operator[](std::size_t index) {
    const std::size_t offset = index - first_;
    return offset < count_ ? buffer_[offset] : load(index);
  }

 private:
  std::uint32_t load(std::size_t index);

  BglFile& file_;
  BglWordBuffer buffer_;
  std::size_t bytes_ = 0;
  std::size_t size_ = 0;
  std::size_t first_ = 0;  // the window's first word
  std::size_t count_ = 0;  // and its count
  bool whole_ = false;     // the buffer holds the whole file
};

// The task body for one BGL file (the whole file read, whether or not its
// airport-section test was made). Ends with gf_taskDone on every way out;
// an error is logged and thrown on to the scan.
void gf_toParkingPositions(BglFile& file);
void gf_toParkingPositions(const std::filesystem::path& path);

// Gives back the buffers that the decodings of the scan kept for the files
// after them; the scan calls it when it ends.
void gf_releaseBglBuffers();

// BglFile::hasAirportSection of the file at the path.
bool gf_hasAirportSection(const std::filesystem::path& path);

void gf_decodeAirport(std::size_t record, BglWords& words, std::int64_t sizeWords, const std::string& icao,
                      const std::filesystem::path& path);
void gf_addHelipad(std::size_t position, BglWords& words, Apf& apf, AirportWork& work);
void gf_addParkingPositions(std::size_t position, BglWords& words, Apf& apf, StandIds& ids, bool& duplicate,
                            const std::filesystem::path& path);
// Letters the stands of one id by decreasing radius: the largest keeps the
// plain id.
void gf_renumberDuplicateIds(Apf& apf);
