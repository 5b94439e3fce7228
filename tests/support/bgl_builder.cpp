#include "support/bgl_builder.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace hcy::test {

namespace {

void lf_put(std::string& bytes, std::size_t offset, std::uint32_t value) {
  if (bytes.size() < offset + 4) {
    bytes.resize(offset + 4, '\0');
  }
  for (int i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

void lf_putFloat(std::string& bytes, std::size_t offset, float value) {
  lf_put(bytes, offset, std::bit_cast<std::uint32_t>(value));
}

// A record of `size` bytes: id and size in its first 6 bytes.
std::string lf_recordOfSize(std::uint16_t id, std::size_t size) {
  std::string bytes(size, '\0');
  bytes[0] = static_cast<char>(id & 0xFF);
  bytes[1] = static_cast<char>(id >> 8);
  const auto value = static_cast<std::uint32_t>(size);
  for (int i = 0; i < 4; ++i) {
    bytes[2 + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  return bytes;
}

}  // namespace

std::uint32_t bglIcao(const std::string& code) {
  std::uint32_t number = 0;
  for (const char c : code) {
    const std::uint32_t digit = (c >= '0' && c <= '9') ? static_cast<std::uint32_t>(c - '0' + 2)
                                                       : static_cast<std::uint32_t>(c - 'A' + 12);
    number = number * 38 + digit;
  }
  return number << 5;
}

std::uint32_t bglLatitude(double degrees) {
  return static_cast<std::uint32_t>(std::llround((90.0 - degrees) * 536870912.0 / 180.0));
}

std::uint32_t bglLongitude(double degrees) {
  return static_cast<std::uint32_t>(std::llround((degrees + 180.0) * 3.0 * 268435456.0 / 360.0));
}

std::string bglRecord(std::uint16_t id, const std::string& body) {
  std::string bytes = lf_recordOfSize(id, (6 + body.size() + 3) / 4 * 4);
  bytes.replace(6, body.size(), body);
  return bytes;
}

std::string bglHelipad(double latitude, double longitude, float sizeMetres) {
  std::string bytes = lf_recordOfSize(0x26, 32);
  lf_put(bytes, 12, bglLongitude(longitude));
  lf_put(bytes, 16, bglLatitude(latitude));
  lf_putFloat(bytes, 28, sizeMetres);
  return bytes;
}

std::string bglParkingList(const std::vector<BglParking>& entries) {
  std::size_t size = 8;
  for (const BglParking& entry : entries) {
    size += 56 + 4 * entry.extraItems;
  }
  std::string bytes = lf_recordOfSize(0xE7, size);
  bytes[6] = static_cast<char>(entries.size() & 0xFF);
  bytes[7] = static_cast<char>(entries.size() >> 8);
  std::size_t at = 8;
  for (const BglParking& entry : entries) {
    lf_put(bytes, at, entry.nameCode | (entry.type << 8) | (entry.number << 12) | (entry.extraItems << 24));
    lf_putFloat(bytes, at + 4, entry.radius);
    lf_putFloat(bytes, at + 8, entry.heading);
    lf_put(bytes, at + 28, bglLongitude(entry.longitude));
    lf_put(bytes, at + 32, bglLatitude(entry.latitude));
    at += 56 + 4 * entry.extraItems;
  }
  return bytes;
}

std::string bglAirportRaw(std::uint32_t packedIcao, std::uint32_t altitudeMm, const std::vector<std::string>& subrecords) {
  std::size_t size = 68;
  for (const std::string& sub : subrecords) {
    size += sub.size();
  }
  std::string bytes = lf_recordOfSize(0x56, size);
  lf_put(bytes, 20, altitudeMm);
  lf_put(bytes, 40, packedIcao);
  std::size_t at = 68;
  for (const std::string& sub : subrecords) {
    bytes.replace(at, sub.size(), sub);
    at += sub.size();
  }
  return bytes;
}

std::string bglAirport(const std::string& icao, std::uint32_t altitudeMm, const std::vector<std::string>& subrecords) {
  return bglAirportRaw(bglIcao(icao), altitudeMm, subrecords);
}

std::string bglFile(const std::vector<std::string>& records, const std::vector<BglSection>& sections) {
  std::string bytes(56, '\0');
  lf_put(bytes, 0, 0x19920201);
  lf_put(bytes, 4, 0x38);
  lf_put(bytes, 20, static_cast<std::uint32_t>(sections.size()));
  const std::size_t subsections = 56 + 20 * sections.size();
  std::vector<std::size_t> recordOffsets;
  std::size_t at = subsections + 16 * sections.size();
  for (const std::string& record : records) {
    if (record.size() % 4 != 0) {
      throw std::logic_error("BGL records are whole words");
    }
    recordOffsets.push_back(at);
    at += record.size();
  }
  recordOffsets.push_back(at);  // a section may start at the end
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::size_t entry = 56 + 20 * i;
    lf_put(bytes, entry, sections[i].type);
    lf_put(bytes, entry + 4, sections[i].flags);
    lf_put(bytes, entry + 8, 1);
    lf_put(bytes, entry + 12, static_cast<std::uint32_t>(subsections + 16 * i));
    lf_put(bytes, entry + 16, 0);
  }
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::size_t header = subsections + 16 * i;
    lf_put(bytes, header, 0);
    lf_put(bytes, header + 4, 1);
    lf_put(bytes, header + 8, static_cast<std::uint32_t>(recordOffsets.at(sections[i].firstRecord)));
    lf_put(bytes, header + 12, 0);
  }
  for (const std::string& record : records) {
    bytes += record;
  }
  return bytes;
}

void bglPatch(std::string& bytes, std::size_t offset, std::uint32_t value) { lf_put(bytes, offset, value); }

}  // namespace hcy::test
