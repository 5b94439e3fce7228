// Small BGL files for the add-on airport tests, written byte by byte: the
// file header, the section table, one subsection header per section, then
// the records one after the other. Every size and offset is a multiple of 4.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hcy::test {

struct BglParking {
  unsigned nameCode = 10;  // "g"
  unsigned type = 1;
  unsigned number = 1;
  unsigned extraItems = 0;  // 4-byte items after the 56 fixed bytes
  float radius = 20.0F;     // metres
  float heading = 90.0F;    // degrees
  double latitude = 52.3;
  double longitude = 4.76;
};

struct BglSection {
  std::uint32_t type = 3;  // airport
  std::uint32_t flags = 0;
  std::size_t firstRecord = 0;  // index into the records of the file
};

// The packed form of an identifier ("EHAM").
std::uint32_t bglIcao(const std::string& code);
std::uint32_t bglLatitude(double degrees);
std::uint32_t bglLongitude(double degrees);

// A record of `id` whose bytes after the 6-byte header are `body` (padded
// with zeros to a multiple of 4); its size field covers the whole record.
std::string bglRecord(std::uint16_t id, const std::string& body);
std::string bglHelipad(double latitude, double longitude, float sizeMetres);
std::string bglParkingList(const std::vector<BglParking>& entries);
std::string bglAirport(const std::string& icao, std::uint32_t altitudeMm, const std::vector<std::string>& subrecords);
std::string bglAirportRaw(std::uint32_t packedIcao, std::uint32_t altitudeMm, const std::vector<std::string>& subrecords);

// The whole file. The default is one airport section over all records.
std::string bglFile(const std::vector<std::string>& records, const std::vector<BglSection>& sections = {BglSection{}});

// Replaces the 32-bit value at a byte offset.
void bglPatch(std::string& bytes, std::size_t offset, std::uint32_t value);

}  // namespace hcy::test
