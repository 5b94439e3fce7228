// The fixed-notation numbers: a double's eight bytes and the decimals, at
// the rounding edges of the written files' numbers.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "seeds.h"

namespace hcy::fuzz::seeds {

namespace {

void lf_numberSeed(const std::string& name, double value, std::uint8_t decimals) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  bytes += static_cast<char>(decimals);
  seed("fixed_text", name, bytes);
}

}  // namespace

void numberSeeds() {
  lf_numberSeed("tie", 0.125, 2);
  lf_numberSeed("below-half", 0.15, 1);
  lf_numberSeed("negative-zero", -0.0, 1);
  lf_numberSeed("latitude", 52.3000005, 6);
  lf_numberSeed("heading", 359.95, 0x81);
  lf_numberSeed("whole-numbers-end", 4503599627370495.5, 0);
  lf_numberSeed("seventeen", 1e-17, 17);
  lf_numberSeed("nan", std::numeric_limits<double>::quiet_NaN(), 0x81);
}

}  // namespace hcy::fuzz::seeds
