/*
 * Writes, copies, lists and removes files, changing a target only once its new content is
 * complete. Writing and copying share one path: they fill a sibling file named after the target
 * plus a suffix, then pass it to gf_renameOver, the one step that touches the target. Write
 * failures come back as error codes taken from errno, while copying and listing let exceptions
 * through. The sibling's name is fixed for each target, so two writers of the same target must not
 * overlap.
 */
#include "core/file_ops.h"

#include <windows.h>
// shlobj.h needs the types of windows.h before it.
#include <shlobj.h>

#include <cerrno>
#include <cwchar>
#include <exception>
#include <fstream>

#include "core/data_folders.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/text.h"
#include "core/utf.h"

namespace {

bool lf_isXmlExtension(const std::filesystem::path& extension) {
  const std::string text = gf_pathToUtf8(extension);
  // The length counts the dot, so ".xml" and ".XmL" go on to the letter test while ".xmlx" and an
  // empty extension stop here.
  if (text.size() != 4 || text[0] != '.') {
    return false;
  }
  static constexpr char kUpper[] = "XML";
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = text[i + 1];
    if (gf_upperAscii(c) != kUpper[i]) {
      return false;
    }
  }
  return true;
}

std::filesystem::path lf_withSuffix(const std::filesystem::path& path, const char* suffix) {
  std::filesystem::path temporary = path;
  // += extends the file name itself, "a.xml" to "a.xml.tmp", where /= would name a child; staying
  // in the same folder keeps the later rename on one volume.
  temporary += suffix;
  return temporary;
}

// Used on failure paths, where an error of the clean-up must not hide the one being reported.
void lf_removeQuietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

std::error_code gf_streamFailure() {
  const int reason = errno;
  return reason != 0 ? std::error_code(reason, std::generic_category()) : std::make_error_code(std::errc::io_error);
}

std::error_code gf_writeTemporaryFile(const std::filesystem::path& temporary, std::ios::openmode mode,
                                      const std::function<void(std::ostream&)>& write) {
  std::ofstream file;
  errno = 0;
  file.open(temporary, mode | std::ios::out | std::ios::trunc);
  if (!file.is_open()) {
    return gf_streamFailure();  // nothing was made, so nothing is removed
  }
  try {
    write(file);
  } catch (...) {
    // Windows does not normally delete a file that is still open, so the close comes before the
    // removal.
    file.close();
    lf_removeQuietly(temporary);
    throw;
  }
  file.close();  // flushes: a full disk shows here at the latest
  // A stream's failure state persists, so this one test covers the writes as well as the close.
  if (!file) {
    // The reason is read before the removal, whose own system calls may change errno.
    const std::error_code error = gf_streamFailure();
    lf_removeQuietly(temporary);
    return error;
  }
  return {};
}

std::error_code gf_renameOver(const std::filesystem::path& temporary, const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    lf_removeQuietly(temporary);
  }
  return error;
}

std::error_code gf_writeFileReplacing(const std::filesystem::path& path, std::ios::openmode mode,
                                      const std::function<void(std::ostream&)>& write) {
  const std::filesystem::path temporary = lf_withSuffix(path, ".tmp");
  if (const std::error_code error = gf_writeTemporaryFile(temporary, mode, write)) {
    return error;
  }
  return gf_renameOver(temporary, path);
}

bool gf_copyOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::filesystem::path temporary = lf_withSuffix(to, ".copying");
  // copy_file without options fails on an existing target, so a leftover of an interrupted copy
  // has to go first.
  std::filesystem::remove(temporary);
  try {
    if (!std::filesystem::copy_file(from, temporary)) {
      return false;
    }
  } catch (...) {
    lf_removeQuietly(temporary);  // a copy that a full disk stopped half-way
    throw;
  }
  if (const std::error_code error = gf_renameOver(temporary, to)) {
    throw std::filesystem::filesystem_error("cannot rename", temporary, to, error);
  }
  return true;
}

bool gf_removeIfExists(const std::filesystem::path& path) {
  // symlink_status: a link to nowhere still exists and is removed itself.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path))) {
    return true;
  }
  return std::filesystem::remove(path);
}

int gf_countFiles(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder)) {
    return 0;
  }
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      ++count;
    }
  }
  return count;
}

std::vector<std::string> gf_listXmlFiles() {
  std::vector<std::string> codes;
  codes.reserve(512);
  // Unlike gf_countFiles, a missing folder raises the iterator's exception here instead of
  // counting as empty.
  for (const auto& entry : std::filesystem::directory_iterator(g_myThirdpartyFolder)) {
    if (!entry.is_regular_file()) {
      continue;
    }
    const std::filesystem::path& file = entry.path();
    // The name is measured in characters, not bytes, so four non-ASCII letters pass too.
    if (std::string stem = gf_pathToUtf8(file.stem()); lf_isXmlExtension(file.extension()) && gf_utf8CharacterCount(stem) == 4) {
      codes.push_back(std::move(stem));
    }
  }
  return codes;
}

void gf_removeAllFiles(const std::filesystem::path& folder) {
  try {
    if (!std::filesystem::exists(folder) || !std::filesystem::is_directory(folder)) {
      return;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      // remove gives false only for an entry that is already gone; a locked file or a subfolder
      // with content throws, which ends the loop and leaves the later entries in place.
      if (!std::filesystem::remove(entry.path())) {
        gf_logString(gf_pathToUtf8(entry.path()) + " could not be removed");
      }
    }
  } catch (const std::exception& e) {
    throw hcy::UserErrorException(5, e.what());
  }
}

std::filesystem::path gf_knownFolderPath(int csidl) {
  WCHAR path[MAX_PATH] = {};
  // Any result but S_OK gives the empty path, even a success code such as S_FALSE.
  if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) {
    return {};
  }
  return gf_utf8ToPath(gf_utf16ToUtf8(std::wstring_view(path, std::wcslen(path))));
}
