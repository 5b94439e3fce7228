#include "support/full_disk.h"

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#include <stdexcept>
#endif

namespace hcy::test {

#ifndef _WIN32

namespace {

void lf_setFileSizeLimit(rlim_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    throw std::runtime_error("the file-size limit cannot be set");
  }
}

}  // namespace

FullDisk::FullDisk(std::uint64_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  previousLimit_ = limit.rlim_cur;
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  lf_setFileSizeLimit(bytes);
}

FullDisk::~FullDisk() {
  lf_setFileSizeLimit(previousLimit_);
  std::signal(SIGXFSZ, previousHandler_);
}

bool FullDisk::available() { return true; }

#else

FullDisk::FullDisk(std::uint64_t /*bytes*/) {}
FullDisk::~FullDisk() = default;
bool FullDisk::available() { return false; }

#endif

}  // namespace hcy::test
