#include "core/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace {

// Fields up to each separator in turn, as a stream's getline reads them.
template <typename Out>
void lf_splitTrim(std::string_view text, char separator, Out& out) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      out.emplace_back(gf_trimView(text.substr(start)));
      break;
    }
    out.emplace_back(gf_trimView(text.substr(start, end - start)));
    start = end + 1;
  }
}

}  // namespace

std::string gf_trim(std::string_view text) { return std::string(gf_trimView(text)); }

std::string_view gf_trimView(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kTrimSet);
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(kTrimSet);
  return text.substr(first, last - first + 1);
}

std::vector<std::string> gf_splitSemicolonTrim(std::string_view text) {
  std::vector<std::string> fields;
  fields.reserve(16);
  lf_splitTrim(text, ';', fields);
  return fields;
}

std::vector<std::string> gf_splitBy(std::string_view text) {
  std::vector<std::string> fields;
  fields.reserve(24);
  lf_splitTrim(text, ',', fields);
  return fields;
}

std::vector<std::string> gf_splitSortedUnique(std::string_view text) {
  std::vector<std::string> fields = gf_splitBy(text);
  std::sort(fields.begin(), fields.end());
  fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
  return fields;
}

void gf_splitViewsBy(std::string_view text, std::vector<std::string_view>& fields) {
  fields.clear();
  lf_splitTrim(text, ',', fields);
}

std::list<std::string> gf_splitCommaSortedUnique(std::string_view text) {
  std::vector<std::string> fields = gf_splitSortedUnique(text);
  return {std::make_move_iterator(fields.begin()), std::make_move_iterator(fields.end())};
}

std::string gf_splitColon(std::string_view text, std::string& rest) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    rest.clear();
    return std::string(text);
  }
  if (text.find(':', colon + 1) == std::string_view::npos) {
    rest = text.substr(colon + 1);
  }
  return std::string(text.substr(0, colon));
}

void gf_normaliseSeparators(std::string& text) {
  if (text.find_first_of(kTrimSet) == std::string::npos) {
    return;
  }
  std::string joined;
  joined.reserve(271);
  for (const std::string& field : gf_splitBy(text)) {
    joined += field;
    joined += ',';
  }
  if (!joined.empty()) {
    joined.pop_back();
  }
  text = std::move(joined);
}

std::string gf_betweenQuotes(std::string_view text) {
  const std::size_t first = text.find('"');
  if (first == std::string_view::npos) {
    return std::string(text);
  }
  const std::size_t second = text.find('"', first + 1);
  if (second == std::string_view::npos) {
    return {};
  }
  return std::string(text.substr(first + 1, second - first - 1));
}

std::uint64_t gf_leadingBytesKey(std::string_view text) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < sizeof key; ++i) {
    key = key << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0U);
  }
  return key;
}

std::string gf_upperAscii(std::string text) {
  for (char& c : text) {
    c = gf_upperAscii(c);
  }
  return text;
}

std::string gf_lowerAscii(std::string text) {
  for (char& c : text) {
    c = gf_lowerAscii(c);
  }
  return text;
}

bool gf_upperEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (gf_upperAscii(b[i]) != a[i]) {
      return false;
    }
  }
  return true;
}

bool gf_equalsWithStar(std::string_view a, std::string_view b) {
  return b.size() == a.size() + 1 && b.back() == '*' && b.substr(0, a.size()) == a;
}

std::string gf_pluralS(long long n) { return n == 1 || n < 0 ? std::string() : std::string("s"); }

std::string gf_formatDecimal(float value) {
  if (std::isnan(value) || value != std::trunc(value)) {
    return fmt::format("{:.1F}", value);
  }
  return fmt::format("{:.0f}", value);
}

std::string gf_latLonText(double latitude, double longitude) {
  return fmt::format("{:.6f},{:.6f}", latitude, longitude);
}

std::string gf_bannerLine(int width, int extra, bool newlineBefore, bool newlineAfter, std::string_view text) {
  int w = width + extra;
  if (w % 2 != 0) {
    ++w;
  }
  if (!text.empty() && static_cast<long long>(text.size()) > static_cast<long long>(w) - 3) {
    return std::string(text);
  }
  std::string line = newlineBefore ? "\n" : "";
  if (text.empty()) {
    line.append(static_cast<std::size_t>(std::max(w, 0)), '*');
  } else {
    const auto stars = static_cast<std::size_t>(std::max(w / 2 - 1, 0));
    line.append(stars, '*');
    line += ' ';
    line += text;
    line += ' ';
    line.append(stars, '*');
  }
  if (newlineAfter) {
    line += '\n';
  }
  return line;
}
