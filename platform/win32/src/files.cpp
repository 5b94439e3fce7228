#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "handle_table.h"

namespace {

class FileObject : public win32_layer::KernelObject {
 public:
  explicit FileObject(int descriptor) : descriptor_(descriptor) {}
  ~FileObject() override { ::close(descriptor_); }
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

// The Windows error for a failed open(2). A missing file and a missing folder
// on the way to it are both ENOENT here, but two different errors there.
DWORD lf_openError(int error, const std::string& path) {
  switch (error) {
    case ENOENT: {
      const auto slash = path.find_last_of('/');
      if (slash != std::string::npos && slash != 0) {
        struct stat folder {};
        if (::stat(path.substr(0, slash).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
          return ERROR_PATH_NOT_FOUND;
        }
      }
      return ERROR_FILE_NOT_FOUND;
    }
    case ENOTDIR:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:  // EACCES, EPERM and anything the file system refuses otherwise
      return ERROR_ACCESS_DENIED;
  }
}

HANDLE lf_fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                          LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                          DWORD /*dwFlagsAndAttributes*/, HANDLE /*hTemplateFile*/) {
  if (lpFileName == nullptr || dwDesiredAccess != static_cast<DWORD>(GENERIC_READ) ||
      dwCreationDisposition != OPEN_EXISTING) {
    return lf_fail(ERROR_INVALID_PARAMETER);
  }
  if (lpFileName[0] == 0) {
    return lf_fail(ERROR_PATH_NOT_FOUND);
  }
  const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lpFileName, -1, nullptr, 0, nullptr, nullptr);
  if (needed == 0) {
    // A name with an unpaired surrogate has no UTF-8 form, so no such file
    // can exist here.
    return lf_fail(ERROR_FILE_NOT_FOUND);
  }
  std::string path(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lpFileName, -1, path.data(), needed, nullptr, nullptr);
  path.pop_back();  // the terminating null

  int descriptor = -1;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    return lf_fail(lf_openError(errno, path));
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return lf_fail(ERROR_ACCESS_DENIED);  // what Windows answers for a folder
  }
  return win32_layer::addHandle(std::make_shared<FileObject>(descriptor));
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  const auto file = win32_layer::findHandleOf<FileObject>(hFile);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpOverlapped != nullptr || lpNumberOfBytesRead == nullptr ||
      (lpBuffer == nullptr && nNumberOfBytesToRead != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* buffer = static_cast<char*>(lpBuffer);
  DWORD total = 0;
  while (total < nNumberOfBytesToRead) {
    const ssize_t got = ::read(file->descriptor(), buffer + total, nNumberOfBytesToRead - total);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      *lpNumberOfBytesRead = total;
      SetLastError(ERROR_READ_FAULT);
      return FALSE;
    }
    if (got == 0) {
      break;  // end of file
    }
    total += static_cast<DWORD>(got);
  }
  *lpNumberOfBytesRead = total;
  return TRUE;
}
