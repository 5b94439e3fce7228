// Reading zip archives: a small wrapper over libzip with the calls the
// downloads need (open read-only, list the entries, read one whole or stream
// it out in chunks).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct zip;

class ZipArchive;

// One entry of an open archive; valid while the archive stays open.
class ZipEntry {
 public:
  const std::string& getName() const { return name_; }
  bool isDirectory() const { return !name_.empty() && name_.back() == '/'; }
  bool isFile() const { return !isDirectory(); }
  std::uint64_t getSize() const { return size_; }

  // The whole entry as text; empty when it cannot be read or is larger than
  // kMaxTextSize (text entries are data files of a few megabytes; a larger
  // one is not what we asked the server for).
  std::string readAsText() const;

  // Streams the entry into `out` in chunks of `chunkSize` bytes; 0 on
  // success, else a libzip error code (or -1 when `out` failed).
  int readContent(std::ostream& out, std::uint64_t chunkSize = kDefaultChunkSize) const;

  static constexpr std::uint64_t kDefaultChunkSize = 524288;
  static constexpr std::uint64_t kMaxTextSize = 256ULL * 1024 * 1024;

 private:
  friend class ZipArchive;
  ZipEntry(const ZipArchive* archive, std::uint64_t index, std::string name, std::uint64_t size)
      : archive_(archive), index_(index), name_(std::move(name)), size_(size) {}

  const ZipArchive* archive_;
  std::uint64_t index_;
  std::string name_;
  std::uint64_t size_;
};

class ZipArchive {
 public:
  enum OpenMode { ReadOnly };

  explicit ZipArchive(std::string path, std::string password = {});
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Opens the archive; `checkConsistency` asks libzip for its extra checks.
  bool open(OpenMode mode = ReadOnly, bool checkConsistency = false);
  bool isOpen() const { return handle_ != nullptr; }
  std::vector<ZipEntry> getEntries() const;
  void close();

 private:
  friend class ZipEntry;
  std::string path_;
  std::string password_;
  zip* handle_ = nullptr;
};
