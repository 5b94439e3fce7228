#include "core/time_text.h"

#include <array>

std::string gf_utcTimeText(std::time_t time) {
  std::tm calendar{};
#ifdef _WIN32
  gmtime_s(&calendar, &time);
#else
  gmtime_r(&time, &calendar);
#endif
  // strftime in the C locale gives asctime's form; asctime itself shares one
  // buffer between threads.
  std::array<char, 32> text{};
  const std::size_t length = std::strftime(text.data(), text.size(), "%a %b %e %H:%M:%S %Y", &calendar);
  return std::string(text.data(), length);
}
