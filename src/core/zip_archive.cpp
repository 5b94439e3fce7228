#include "core/zip_archive.h"

#include <zip.h>

#include <array>
#include <vector>

namespace {

struct EntryFile {
  explicit EntryFile(zip_file_t* opened) : file(opened) {}
  ~EntryFile() {
    if (file != nullptr) {
      zip_fclose(file);
    }
  }
  EntryFile(const EntryFile&) = delete;
  EntryFile& operator=(const EntryFile&) = delete;
  zip_file_t* file;
};

}  // namespace

ZipArchive::ZipArchive(std::string path, std::string password)
    : path_(std::move(path)), password_(std::move(password)) {}

ZipArchive::~ZipArchive() { close(); }

bool ZipArchive::open(OpenMode /*mode*/, bool checkConsistency) {
  close();
  int error = 0;
  handle_ = zip_open(path_.c_str(), ZIP_RDONLY | (checkConsistency ? ZIP_CHECKCONS : 0), &error);
  if (handle_ != nullptr && !password_.empty()) {
    zip_set_default_password(handle_, password_.c_str());
  }
  return handle_ != nullptr;
}

void ZipArchive::close() {
  if (handle_ != nullptr) {
    zip_discard(handle_);  // read-only: nothing to write back
    handle_ = nullptr;
  }
}

std::vector<ZipEntry> ZipArchive::getEntries() const {
  std::vector<ZipEntry> entries;
  if (handle_ == nullptr) {
    return entries;
  }
  const zip_int64_t count = zip_get_num_entries(handle_, 0);
  entries.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(handle_, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || stat.name == nullptr) {
      continue;
    }
    const std::uint64_t size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
    entries.push_back(ZipEntry(this, static_cast<std::uint64_t>(i), stat.name, size));
  }
  return entries;
}

std::string ZipEntry::readAsText() const {
  if (archive_->handle_ == nullptr || size_ > kMaxTextSize) {
    return {};
  }
  EntryFile entry(zip_fopen_index(archive_->handle_, index_, 0));
  if (entry.file == nullptr) {
    return {};
  }
  std::string text(static_cast<std::size_t>(size_), '\0');
  zip_uint64_t done = 0;
  while (done < size_) {
    const zip_int64_t got = zip_fread(entry.file, text.data() + done, size_ - done);
    if (got <= 0) {
      return {};
    }
    done += static_cast<zip_uint64_t>(got);
  }
  return text;
}

int ZipEntry::readContent(std::ostream& out, std::uint64_t chunkSize) const {
  if (archive_->handle_ == nullptr) {
    return ZIP_ER_INVAL;
  }
  EntryFile entry(zip_fopen_index(archive_->handle_, index_, 0));
  if (entry.file == nullptr) {
    return zip_error_code_zip(zip_get_error(archive_->handle_));
  }
  std::vector<char> chunk(static_cast<std::size_t>(chunkSize > 0 ? chunkSize : kDefaultChunkSize));
  for (;;) {
    const zip_int64_t got = zip_fread(entry.file, chunk.data(), chunk.size());
    if (got < 0) {
      return zip_error_code_zip(zip_file_get_error(entry.file));
    }
    if (got == 0) {
      return 0;
    }
    out.write(chunk.data(), static_cast<std::streamsize>(got));
    if (!out) {
      return -1;
    }
  }
}
