// The few POSIX calls the tests use, for the Windows build of the logic
// tests (included ahead of every test source there): the environment through
// the C run-time's _putenv_s, which getenv reads, and the re-entrant time
// conversions through their _s forms; M_PI, which mingw's <cmath> gives
// only on request. Windows' headers also define `near`
// and `far` as empty macros (16-bit pointer words), which tests use as names.
#pragma once

#ifdef _WIN32
#define _USE_MATH_DEFINES  // M_PI
#include <windows.h>

#include <cstdlib>
#include <ctime>

#undef near
#undef far

inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && std::getenv(name) != nullptr) {
    return 0;
  }
  return _putenv_s(name, value);
}

inline int unsetenv(const char* name) { return _putenv_s(name, ""); }

inline std::tm* gmtime_r(const std::time_t* time, std::tm* result) {
  return gmtime_s(result, time) == 0 ? result : nullptr;
}

inline char* asctime_r(const std::tm* time, char* buffer) {
  // Callers give the 26 characters that asctime's form needs.
  return asctime_s(buffer, 26, time) == 0 ? buffer : nullptr;
}
#endif
