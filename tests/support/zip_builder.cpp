#include "support/zip_builder.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace hcy::test {

void writeZip(const std::filesystem::path& path, const ZipEntries& entries) {
  int error = 0;
  // libzip takes UTF-8 names on every system.
  const std::u8string utf8Path = path.u8string();
  zip_t* archive = zip_open(reinterpret_cast<const char*>(utf8Path.c_str()), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    throw std::runtime_error("cannot create " + path.string());
  }
  for (const auto& [name, content] : entries) {
    if (!name.empty() && name.back() == '/') {
      zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    // libzip reads the buffer when the archive is closed: keep a copy alive
    // until then by letting libzip free it. An empty entry needs no buffer
    // (libzip would not free one of length 0).
    void* copy = nullptr;
    if (!content.empty()) {
      copy = std::malloc(content.size());
      std::memcpy(copy, content.data(), content.size());
    }
    zip_source_t* source = zip_source_buffer(archive, copy, content.size(), copy != nullptr ? 1 : 0);
    if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("cannot add " + name);
    }
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace hcy::test
