#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "handle_table.h"

namespace {

// Ownership is a matter of threads of one process: only the creator can be
// given it, so it lives in this process's state of the named mutex.
struct MutexState {
  std::mutex guard;
  std::thread::id owner;
  int recursion = 0;
};

class MutexObject : public win32_layer::KernelObject {
 public:
  MutexObject(std::shared_ptr<MutexState> state, int lockDescriptor)
      : state_(std::move(state)), lockDescriptor_(lockDescriptor) {}
  ~MutexObject() override {
    if (lockDescriptor_ >= 0) {
      ::close(lockDescriptor_);  // drops this handle's share of the lock
    }
  }
  MutexObject(const MutexObject&) = delete;
  MutexObject& operator=(const MutexObject&) = delete;
  MutexState& state() { return *state_; }

 private:
  std::shared_ptr<MutexState> state_;
  int lockDescriptor_;
};

std::mutex g_namedMutex;
std::map<std::string, std::weak_ptr<MutexState>> g_namedStates;

// Lock-file names: every byte outside [A-Za-z0-9._-] becomes %XX, so the
// backslash of "Global\" and the '$' often used in names are safe and two
// different names never share a file.
std::string lf_safeName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string safe;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        byte == '.' || byte == '_' || byte == '-') {
      safe.push_back(c);
    } else {
      safe.push_back('%');
      safe.push_back(kHex[byte >> 4]);
      safe.push_back(kHex[byte & 0x0F]);
    }
  }
  return safe;
}

DWORD lf_errnoToError(int error) {
  switch (error) {
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

// Opens a lock file of this user, refusing links and files of other users
// (a planted file in the shared temp folder must not hold our lock).
int lf_openLockFile(const std::filesystem::path& path, DWORD& error) {
  int descriptor = -1;
  do {
    descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    error = lf_errnoToError(errno);
    return -1;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    ::close(descriptor);
    error = ERROR_ACCESS_DENIED;
    return -1;
  }
  return descriptor;
}

bool lf_flock(int descriptor, int operation) {
  int result = 0;
  do {
    result = ::flock(descriptor, operation);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// Every open handle holds a shared lock on the mutex's file. Whoever can take
// it exclusively is alone, so the mutex did not exist. Turning that exclusive
// lock into a shared one is not atomic with flock, so the test and the turn
// happen under a second, per-user lock that every opener takes first.
int lf_openNamed(std::string_view name, bool& created, DWORD& error) {
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ignored);
  if (folder.empty()) {
    error = ERROR_PATH_NOT_FOUND;
    return -1;
  }
  const std::string prefix = "hlcr-mutex-" + std::to_string(::geteuid());
  const int guard = lf_openLockFile(folder / (prefix + ".guard"), error);
  if (guard < 0) {
    return -1;
  }
  if (!lf_flock(guard, LOCK_EX)) {
    error = ERROR_ACCESS_DENIED;
    ::close(guard);
    return -1;
  }
  const int descriptor = lf_openLockFile(folder / (prefix + "-" + lf_safeName(name)), error);
  if (descriptor >= 0) {
    created = lf_flock(descriptor, LOCK_EX | LOCK_NB);
    if (!lf_flock(descriptor, LOCK_SH | LOCK_NB)) {
      ::close(descriptor);
      ::close(guard);
      error = ERROR_ACCESS_DENIED;
      return -1;
    }
  }
  ::close(guard);
  return descriptor;
}

}  // namespace

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES /*lpMutexAttributes*/, BOOL bInitialOwner, LPCSTR lpName) {
  std::string_view name = lpName == nullptr ? std::string_view() : std::string_view(lpName);
  if (name.size() > MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  bool created = true;
  int descriptor = -1;
  std::shared_ptr<MutexState> state;
  if (lpName == nullptr) {
    state = std::make_shared<MutexState>();
  } else {
    static constexpr std::string_view kLocal = "Local\\";
    if (name.substr(0, kLocal.size()) == kLocal) {
      name.remove_prefix(kLocal.size());
    }
    DWORD error = ERROR_SUCCESS;
    std::lock_guard lock(g_namedMutex);
    descriptor = lf_openNamed(name, created, error);
    if (descriptor < 0) {
      SetLastError(error);
      return nullptr;
    }
    auto& known = g_namedStates[std::string(name)];
    state = known.lock();
    if (!state) {
      state = std::make_shared<MutexState>();
      known = state;
    }
  }
  if (created && bInitialOwner) {
    std::lock_guard lock(state->guard);
    state->owner = std::this_thread::get_id();
    state->recursion = 1;
  }
  HANDLE handle = win32_layer::addHandle(std::make_shared<MutexObject>(std::move(state), descriptor));
  SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return handle;
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  const auto mutex = win32_layer::findHandleOf<MutexObject>(hMutex);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  MutexState& state = mutex->state();
  std::lock_guard lock(state.guard);
  if (state.recursion == 0 || state.owner != std::this_thread::get_id()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--state.recursion == 0) {
    state.owner = std::thread::id();
  }
  return TRUE;
}
