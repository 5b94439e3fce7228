// The fixed-notation numbers of the written files (FixedText) against fmt's
// "{:.Nf}": the same text for every double and every number of decimals
// (0..17), in capitals too. A difference is a finding (abort). The input's
// first eight bytes are the double, the ninth the decimals (its low five
// bits, modulo 18) and the capitals (its top bit). A second value from the
// same bytes lies beside a decimal half at that many decimals, where the
// quick rounding must hand over to the exact conversion: the bytes as a
// whole number of 53 bits, plus a half, over the power of ten.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/xml_util.h"
#include "sandbox.h"

HCY_FUZZ_NO_SET_UP

namespace {

void lf_requireFmtText(double value, int decimals, bool capitals) {
  const std::string expected =
      capitals ? fmt::format("{:.{}F}", value, decimals) : fmt::format("{:.{}f}", value, decimals);
  if (FixedText(value, decimals, capitals).view() != expected) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, 9> bytes{};
  std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
  double value = 0.0;
  std::memcpy(&value, bytes.data(), sizeof value);
  std::int64_t whole = 0;
  std::memcpy(&whole, bytes.data(), sizeof whole);
  const int decimals = (bytes[8] & 0x1F) % 18;
  const bool capitals = (bytes[8] & 0x80) != 0;
  lf_requireFmtText(value, decimals, capitals);
  const double nearHalf = (static_cast<double>(whole >> 11) + 0.5) / std::pow(10.0, decimals);
  lf_requireFmtText(nearHalf, decimals, capitals);
  return 0;
}
