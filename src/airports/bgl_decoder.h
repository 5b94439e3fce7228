// The decoder of the BGL files of installed add-on airports: one scan task
// per file reads its airport records and turns each valid airport into an
// airport file (a link to the maker's archived file, or a file generated
// from the decoded parking positions and helipads).
//
// Only the few fields we need are read; the file is seen as little-endian
// 32-bit words, and any read past its end is a std::out_of_range error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "airports/airport_files.h"

// The task body for one BGL file. Ends with gf_taskDone on every way out;
// an error is logged and thrown on to the scan.
void gf_toParkingPositions(const std::filesystem::path& path);

// Gives back the buffers that the decodings of the scan kept for the files
// after them; the scan calls it when it ends.
void gf_releaseBglBuffers();

// Quick test for the scan: the file's section table lists an airport
// section.
bool gf_hasAirportSection(const std::filesystem::path& path);

// A packed identifier: base 38 digits above the low 5 bits. `valid` when it
// gives exactly 4 characters without a blank.
std::string gf_decodeIdentifierOrRegionCode(std::uint32_t value, bool& valid);

// The stand-id prefix of a parking name code (0..63).
std::string gf_parkingNamePrefix(unsigned nameCode);

// What one airport's decoding keeps while it reads the sub-records.
struct AirportWork {
  std::unordered_set<std::string> ids;  // parking stand ids given so far
  int helipadCounter = 1;     // number of the next helipad
  std::vector<std::pair<double, double>> helipads;  // latitude, longitude of those added
};

// Gives words without a value of their own when none is asked for: a file is
// read straight into its words, and zeroing a buffer of a whole BGL file first
// cost a tenth of the decoding.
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

using BglWords = std::vector<std::uint32_t, BglWordAllocator<std::uint32_t>>;

void gf_decodeAirport(std::size_t record, const BglWords& words, std::int64_t sizeWords, const std::string& icao,
                      const std::filesystem::path& path);
void gf_addHelipad(std::size_t position, const BglWords& words, Apf& apf, AirportWork& work);
void gf_addParkingPositions(std::size_t position, const BglWords& words, Apf& apf, std::unordered_set<std::string>& ids,
                            bool& duplicate, const std::filesystem::path& path);
// Letters the stands of one id by decreasing radius: the largest keeps the
// plain id.
void gf_renumberDuplicateIds(Apf& apf);
