#include "core/version.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

const Version g_programVersion{10, 9, 4};

namespace {

bool lf_isDigit(char c) { return c >= '0' && c <= '9'; }

// The separator of the three-number form: any one character but a line end.
bool lf_isSeparator(char c) { return c != '\n' && c != '\r'; }

// Where the three numbers of "digits, one character, digits, one character,
// digits" stand in the whole text, the first and then the second taken as
// long as they can be (the texts a greedy pattern match would give); none
// when the text has another shape. Linear in the text's length: a version
// line comes from outside, and may be any length.
struct NumberSpans {
  std::string_view major, minor, patch;
};

std::optional<NumberSpans> lf_threeNumbers(std::string_view text) {
  const std::size_t n = text.size();
  if (n < 5) {
    return std::nullopt;
  }
  // run[i]: the number of digits from position i on.
  std::vector<std::size_t> run(n + 1, 0);
  for (std::size_t i = n; i-- > 0;) {
    run[i] = lf_isDigit(text[i]) ? run[i + 1] + 1 : 0;
  }
  std::size_t tail = 0;  // digits at the end of the text
  while (tail < n && lf_isDigit(text[n - 1 - tail])) {
    ++tail;
  }
  if (tail == 0) {
    return std::nullopt;
  }
  // The first number as long as possible, then the second: the first
  // lengths for which the rest still fits.
  for (std::size_t first = std::min(run[0], n - 4); first >= 1; --first) {
    if (!lf_isSeparator(text[first])) {
      continue;
    }
    const std::size_t second = first + 1;
    // The second separator must leave at least one digit and only digits.
    const std::size_t secondLength = std::min(run[second], n - 2 - second);
    if (secondLength == 0) {
      continue;
    }
    // The longest second number whose separator is followed by digits to
    // the end; shorter ones are tried only while that fails.
    for (std::size_t length = secondLength; length >= 1; --length) {
      const std::size_t separator = second + length;
      if (separator + 1 < n - tail) {
        break;  // shorter second numbers leave non-digits behind
      }
      if (lf_isSeparator(text[separator])) {
        return NumberSpans{text.substr(0, first), text.substr(second, length), text.substr(separator + 1)};
      }
    }
  }
  return std::nullopt;
}

// A decimal number that fits a signed 32-bit int; none when it does not.
std::optional<int> lf_toInt(std::string_view digits) {
  long long value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int>::max()) {
      return std::nullopt;
    }
  }
  return static_cast<int>(value);
}

// A member that is a JSON integer within 32 bits; none for any other kind
// (a float, a boolean, a text, null) and for a value beyond that range.
std::optional<int> lf_intMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) {
    return std::nullopt;
  }
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
      return std::nullopt;
    }
    return static_cast<int>(value);
  }
  const auto value = found->get<std::int64_t>();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

}  // namespace

Version Version::parse(std::string_view text) {
  Version version;
  if (text.empty()) {
    return version;
  }
  // Any single character separates the numbers, nothing may stand around
  // them. A number beyond an int ends the reading there.
  if (const std::optional<NumberSpans> spans = lf_threeNumbers(text)) {
    int* const fields[] = {&version.major, &version.minor, &version.patch};
    const std::string_view parts[] = {spans->major, spans->minor, spans->patch};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::optional<int> value = lf_toInt(parts[i]);
      if (!value) {
        break;
      }
      *fields[i] = *value;
    }
    return version;
  }
  const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
  if (!object.is_object()) {
    return version;
  }
  // Read in order; the first member that is missing or no 32-bit integer
  // ends the reading, and what was read before it stays.
  int* const fields[] = {&version.major, &version.minor, &version.patch};
  const char* const keys[] = {"major", "minor", "patch"};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<int> value = lf_intMember(object, keys[i]);
    if (!value) {
      break;
    }
    *fields[i] = *value;
  }
  return version;
}

std::string Version::toString() const { return fmt::format("{}.{}.{}", major, minor, patch); }
