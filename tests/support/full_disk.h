// A full disk, made real for the files of this process: while a FullDisk
// lives, no file the process writes can grow past `bytes` (the process's
// file-size limit), and a write past it fails in the system call with "File
// too large", as a write to a full disk fails with "No space left on
// device". Unlike file permissions the limit also binds root, and nothing
// outside the test's folder is touched. The system's signal for such a
// write is ignored meanwhile. Windows has no such limit: there `available()`
// is false and the object does nothing.
#pragma once

#include <cstdint>

namespace hcy::test {

class FullDisk {
 public:
  explicit FullDisk(std::uint64_t bytes);
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  static bool available();

 private:
  std::uint64_t previousLimit_ = 0;
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace hcy::test
